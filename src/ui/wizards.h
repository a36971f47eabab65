// Wizards: fixed sequences of pages described by static tables. Each page
// is pushed on top of the previous one; leaving the wizard removes them all.
#pragma once

#include <cstdint>

#include <Elementary.h>

#include "core/procedure_key.h"
#include "ui/button_def.h"

namespace orvane {

enum wizard_type { WIZARD_NONE = 0, WIZARD_PROGRESS = 1, WIZARD_END = 2 };

struct wizard_data;

// The widgets of a page wizard_add built, handed to the screen's built
// hook so that it can keep them up to date with what the page stands for.
struct wizard_page_parts {
    Evas_Object *navi;         // the naviframe the page is built for
    Evas_Object *content;      // the page, as it is pushed
    Evas_Object *text;         // the screen's text label, or null
    Evas_Object *progress;     // the bar of a WIZARD_PROGRESS page, or null
    wizard_data *wizard;
    uint_fast8_t page;         // 0-based
};

struct wizard_screen {
    enum wizard_type type;
    const char *text;          // markup, "<br>" breaks lines
    button_def prev_button;    // left; label null: no button
    button_def next_button;    // right; label null: no button
    // Called each time the page is built, with the number the page was
    // built with (the one the pressed button carries).
    void (*func)(uint_fast32_t nr);
    void *data;
    // Called once the page is made, before it is pushed; null: nothing.
    void (*built)(const wizard_page_parts *parts) = nullptr;
};

struct wizard_data {
    uint_fast8_t count;        // computed by wizard_init
    const char *title;
    enum procedure_key proc_key;
    wizard_screen *screens;    // ended by a WIZARD_END screen
};

// The callback record of one wizard button; released with the button.
struct _wizard_next_cb_data {
    Evas_Object *navi;
    wizard_data *wizard;
    uint_fast8_t pagenum;      // page to open, 0-based
    bool pageindex;
    uint_fast32_t nr;
};

void _wizard_count(wizard_data *wizard);
void wizard_init(wizard_data *wizard);

// Builds page pagenum of wizard (the last page when beyond it); the caller
// pushes it as PAGE_WIZARD. nr is the page's number (which nozzle, for
// one), handed to the screen's function and kept with the page. Null for
// a wizard without pages.
Evas_Object *wizard_add(Evas_Object *navi, wizard_data *wizard, uint_fast8_t pagenum,
                        bool pageindex, uint_fast32_t nr = 0);

void _wizard_next_cb(void *data, Evas_Object *obj, void *event_info);
void _wizard_skip_cb(void *data, Evas_Object *obj, void *event_info);

// The wizard and the page number (0-based) of a page wizard_add built;
// false for any other content.
bool wizard_page_get(const Evas_Object *content, wizard_data **wizard, uint_fast8_t *page);
// The number a page wizard_add built was built with; false for any other
// content.
bool wizard_page_nr_get(const Evas_Object *content, uint_fast32_t *nr);
void _wizard_next_del(void *data, Evas *e, Evas_Object *obj, void *event_info);

// Button records currently alive (made and not yet released).
int _wizard_records_alive();

}  // namespace orvane
