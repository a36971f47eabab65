// What the screens are given: the naviframe they push on, the footer of the
// list page being built, the chosen job, the media being tracked and read
// access to the printer's state. Button and row callbacks get this record as
// their data; the bus connection and proxies are not in it.
#pragma once

#include <Eina.h>
#include <Elementary.h>

#include "printer/print_data.h"
#include "printer/printer_data.h"
#include "printer/procedures.h"
#include "ui/ui_stack.h"

namespace orvane {

struct screen_context {
    Evas_Object *navi;
    Evas_Object *footer;        // footer label of the list page built last
    printer_data printer;
    print_data print;           // the job chosen on a file page
    Eina_List *mounts;          // mount_data records, newest last (kept by mount tracking)
    procedure_data *procedures;
};

// A button or row callback (data: the screen context) that goes back to the
// page below, as the stack's pop does.
inline void _cb_content_prev_set(void *data, Evas_Object *, void *)
{
    auto *state = static_cast<screen_context *>(data);
    if (!state) return;
    ui_stack_pop(state->navi);
}

}  // namespace orvane
