// Numbers as the user's language writes them.
#pragma once

#include <string>

namespace orvane {

// A text with numbers printed by printf ("6.8 mm") with the decimal point
// of each number (a '.' between two digits) turned into the decimal sign of
// the language the program speaks ("6,8 mm" in Dutch). Other dots stay.
std::string decimal_sign_local(std::string text);

}  // namespace orvane
