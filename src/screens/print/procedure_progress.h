// The progress page of a long procedure, refreshed on its update event.
#pragma once

#include <Elementary.h>

#include "printer/procedures.h"

namespace orvane {

Evas_Object *ui_widget_progress(Evas_Object *parent, procedure_data *procedure);

}  // namespace orvane
