/*
 * Returns null for any arguments and creates no widget.
 */
#include "ui/progress.h"

namespace orvane {

Evas_Object * ui_widget_progress(Evas_Object *parent, procedure_data *procedure)
{
    return nullptr;
}

}  // namespace orvane
