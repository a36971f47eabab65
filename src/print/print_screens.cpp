/*
 * Both screen functions return null without reading their arguments, and the timer callback
 * returns EINA_FALSE, which ends an Ecore timer.
 */
#include "print/print_screens.h"

namespace orvane {

Evas_Object * orvane_pre_print(Evas_Object *parent, orvane_data *state)
{
    return nullptr;
}

Evas_Object * orvane_print_progress(Evas_Object *parent, orvane_data *state, print_data *print)
{
    return nullptr;
}

Eina_Bool _timer_progress_data_update_cb(void *data)
{
    return EINA_FALSE;
}

}  // namespace orvane
