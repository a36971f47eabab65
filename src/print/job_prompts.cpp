/*
 * Callbacks here return without touching their arguments, and the two functions with an
 * Evas_Object result give null, which callers must accept.
 */
#include "print/job_prompts.h"

namespace orvane {

void _print_abort_confirm_cb(void *data, Evas_Object *obj, void *event_info)
{
    
}

void _print_abort_cb(void *data, Evas_Object *obj, void *event_info)
{
    
}

Evas_Object * orvane_print_ignore(orvane_data *state)
{
    return nullptr;
}

Eina_Bool _timer_print_unblock_cb(void *data)
{
    // For an Ecore timer, EINA_FALSE ends it after this run.
    return EINA_FALSE;
}

void _print_ignore_cb(void *data, Evas_Object *obj, void *event_info)
{
    
}

Evas_Object * orvane_clean_print_bed(orvane_data *state)
{
    return nullptr;
}

void _cleaned_bed_cb(void *data, Evas_Object *obj, void *event_info)
{
    
}

}  // namespace orvane
