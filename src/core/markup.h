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

// A name (a file's, a job's) escaped as markup_escape does, with every
// control character (U+0000..U+001F, U+007F..U+009F) drawn as "?": a label
// ignores them, and "new<LF>line" would look like "newline", another file.
std::string markup_escape_name(std::string_view name);

// Characters of escaped text as shown: an entity ("&amp;") or a UTF-8
// sequence is one character.
size_t markup_shown_length(std::string_view markup);
// What escaped text shows from its n-th shown character on.
std::string_view markup_shown_from(std::string_view markup, size_t n);

// text cut to at most max_bytes bytes without splitting a UTF-8 sequence.
std::string utf8_truncate(std::string_view text, size_t max_bytes);

}  // namespace orvane
