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

}  // namespace orvane
