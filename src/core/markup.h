// Outside text (file names, SSIDs, job names, error texts, host names) must
// not change what widget markup does: escape it first.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// text with <, >, & and quotes turned into entities (invalid UTF-8 replaced)
// and without bidirectional formatting characters (U+202A..U+202E,
// U+2066..U+2069, U+200E, U+200F, U+061C), which would reorder it on screen.
std::string markup_escape(std::string_view text);

// Characters of escaped text as shown: an entity ("&amp;") or a UTF-8
// sequence is one character.
size_t markup_shown_length(std::string_view markup);
// What escaped text shows from its n-th shown character on.
std::string_view markup_shown_from(std::string_view markup, size_t n);

// text cut to at most max_bytes bytes without splitting a UTF-8 sequence.
std::string utf8_truncate(std::string_view text, size_t max_bytes);

}  // namespace orvane
