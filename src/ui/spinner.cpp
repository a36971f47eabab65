#include "ui/spinner.h"

namespace orvane {

Evas_Object * ui_widget_spinner(Evas_Object *parent, orvane_data *orvane, settings_dial_data *dial_data)
{
    return nullptr;
}

}  // namespace orvane
