#include "ui/wizards.h"

namespace orvane {

void ui_init()
{
}

}  // namespace orvane
