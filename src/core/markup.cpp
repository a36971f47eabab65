#include "core/markup.h"

#include "core/dbus_util.h"

namespace orvane {

std::string markup_escape(std::string_view text)
{
    std::string clean = utf8_sanitize(text);
    std::string out;
    out.reserve(clean.size());
    for (char c : clean) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string utf8_truncate(std::string_view text, size_t max_bytes)
{
    if (text.size() <= max_bytes) return std::string(text);
    size_t end = max_bytes;
    // Step back over continuation bytes so no sequence is split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end--;
    return std::string(text.substr(0, end));
}

}  // namespace orvane
