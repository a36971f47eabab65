#include "core/numbers.h"

#include <libintl.h>

#include <cctype>
#include <cstring>

namespace orvane {

std::string decimal_sign_local(std::string text)
{
    // The program may speak a language (LANGUAGE) whose locale is not
    // installed, so the catalogue says how that language writes a decimal.
    // TRANSLATORS: the decimal sign of the numbers on the screen ("6.8 mm"); only this sign.
    const char *sign = gettext(".");
    if (!sign || !*sign || strcmp(sign, ".") == 0) return text;
    std::string out;
    out.reserve(text.size());
    auto digit = [&](size_t i) { return i < text.size() && isdigit(static_cast<unsigned char>(text[i])); };
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '.' && i > 0 && digit(i - 1) && digit(i + 1))
            out += sign;
        else
            out += text[i];
    }
    return out;
}

}  // namespace orvane
