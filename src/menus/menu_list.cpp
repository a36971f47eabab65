/*
 * Neither function has an effect: one gives null, the other simply returns.
 */
#include "menus/menu_list.h"

namespace orvane {

Evas_Object * menu_widget_list(orvane_data *state, Evas_Object *parent, menu_def *menu)
{
    return nullptr;
}

void _cb_content_prev_set(void *data, Evas_Object *obj, void *event_info)
{
    
}

}  // namespace orvane
