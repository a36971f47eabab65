// Button records: what the static screen tables are written in.
#pragma once

#include <cstdint>

#include <Elementary.h>

namespace orvane {

struct button_cb {
    Evas_Smart_Cb func;
    union {
        void *data;
        uint_fast32_t nr;
    };
    const char *info;
};

struct button_def {
    const char *label;   // caption used by wizard pages
    const char *text;    // caption used by the layouts, through gettext
    button_cb cb;
    void *data;
};

void orvane_button_cb_set(button_def *button, const button_cb *cb);
void orvane_button_cb_data_set(button_def *button, void *data);
void orvane_button_data_set(button_def *button, void *data);

extern button_def but_return;
extern button_def but_print_ignore;
extern button_def but_print_abort;
extern button_def but_print_tune;
extern button_def but_print_abort_confirm;
extern button_def but_system_settings;
extern button_def but_system_maintenance;
extern button_def but_mathot_material;
extern button_def but_mathot_hotend;
extern button_def but_hotend_change;
extern button_def but_hotend_settings;
extern button_def but_settings_hotend_1;
extern button_def but_settings_hotend_2;
extern button_def but_change_hotend_1;
extern button_def but_change_hotend_2;
extern button_def but_material_change;
extern button_def but_material_settings;
extern button_def but_settings_material_1;
extern button_def but_settings_material_2;
extern button_def but_change_material_1;
extern button_def but_change_material_2;
extern button_def but_print_local;
extern button_def but_print_mmc;
extern button_def but_print_usb;
extern button_def but_main_print;
extern button_def but_main_mathot;
extern button_def but_main_system;

// Every definition above, for the start-up wiring.
extern button_def *const all_buttons[27];

}  // namespace orvane
