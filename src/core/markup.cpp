#include "core/markup.h"

#include "core/dbus_util.h"

namespace orvane {

namespace {

// Length of the bidirectional formatting character (embeddings, overrides,
// isolates, their terminators, and the three marks) that starts at s, 0
// when there is none. Such a character reorders what follows it on screen,
// so a file name could show as another; the text is valid UTF-8 here.
size_t bidi_control_len(std::string_view s, size_t i)
{
    auto at = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
    if (at(0) == 0xD8 && at(1) == 0x9C) return 2;   // U+061C ARABIC LETTER MARK
    if (at(0) != 0xE2) return 0;
    unsigned b1 = at(1), b2 = at(2);
    if (b1 == 0x80 && (b2 == 0x8E || b2 == 0x8F)) return 3;   // U+200E, U+200F
    if (b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) return 3;     // U+202A..U+202E
    if (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9) return 3;     // U+2066..U+2069
    return 0;
}

}  // namespace

std::string markup_escape(std::string_view text)
{
    std::string clean = utf8_sanitize(text);
    std::string out;
    out.reserve(clean.size());
    for (size_t i = 0; i < clean.size(); i++) {
        if (size_t skip = bidi_control_len(clean, i)) {
            i += skip - 1;
            continue;
        }
        char c = clean[i];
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

std::string markup_escape_name(std::string_view name)
{
    std::string shown;
    shown.reserve(name.size());
    for (size_t i = 0; i < name.size(); i++) {
        auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f) {
            shown += '?';
        } else if (c == 0xc2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(name[i + 1]) <= 0x9f) {
            shown += '?';   // a C1 control, two bytes in UTF-8
            i++;
        } else {
            shown += name[i];
        }
    }
    return markup_escape(shown);
}

std::string utf8_truncate(std::string_view text, size_t max_bytes)
{
    if (text.size() <= max_bytes) return std::string(text);
    size_t end = max_bytes;
    // Step back over continuation bytes so no sequence is split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end--;
    return std::string(text.substr(0, end));
}

namespace {

// Bytes of the shown character at the start of markup (at least one).
size_t shown_char_bytes(std::string_view markup)
{
    if (markup[0] == '&') {
        size_t end = markup.find(';');
        if (end != std::string_view::npos) return end + 1;
    }
    size_t n = utf8_sequence_length(reinterpret_cast<const unsigned char *>(markup.data()), markup.size());
    return n ? n : 1;
}

}  // namespace

size_t markup_shown_length(std::string_view markup)
{
    size_t count = 0;
    while (!markup.empty()) {
        markup.remove_prefix(shown_char_bytes(markup));
        count++;
    }
    return count;
}

std::string_view markup_shown_from(std::string_view markup, size_t n)
{
    for (; n > 0 && !markup.empty(); n--) markup.remove_prefix(shown_char_bytes(markup));
    return markup;
}

}  // namespace orvane
