#include "ui/dial.h"

namespace orvane {

Evas_Object * ui_widget_slider(Evas_Object *parent, orvane_data *orvane, settings_dial_data *dial_data)
{
    return nullptr;
}

}  // namespace orvane
