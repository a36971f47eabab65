// Escaping outside text for widget markup: entities for what markup would
// read, replacement of invalid UTF-8, and no bidirectional formatting
// characters, which would let a file name, SSID or error text reorder what
// the screen shows (a name ending in "\u202Eedocg.exe" shows as
// "exe.gcode").
#include <gtest/gtest.h>

#include <string>

#include "core/markup.h"

using namespace orvane;

namespace {

struct escape_case {
    const char *name;
    std::string in;
    std::string out;
};

const escape_case cases[] = {
    {"plain", "cube.gcode", "cube.gcode"},
    {"markup", "<b>a</b> & \"q\" 'x'", "&lt;b&gt;a&lt;/b&gt; &amp; &quot;q&quot; &apos;x&apos;"},
    {"invalid UTF-8", "caf\xe9.gcode", "caf\xef\xbf\xbd.gcode"},
    {"right-to-left override", "part\u202Eedocg.exe", "partedocg.exe"},
    {"every embedding and override", "a\u202Ab\u202Bc\u202Cd\u202De\u202Ef", "abcdef"},
    {"every isolate", "a\u2066b\u2067c\u2068d\u2069e", "abcde"},
    {"marks", "a\u200Eb\u200Fc\u061Cd", "abcd"},
    {"only controls", "\u202E\u2066\u200F", ""},
    {"override next to markup", "\u202E<i>", "&lt;i&gt;"},
    // Neighbours of the dropped ranges stay: they are no formatting
    // characters (zero-width joiner, line separator, narrow no-break
    // space, word joiner, Arabic letters).
    {"neighbours kept", "\u200D\u2028\u202F\u2060\u206A", "\u200D\u2028\u202F\u2060\u206A"},
    {"right-to-left letters kept", "\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627",
     "\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627"},
    // An override cut by a truncated name is invalid UTF-8, not a control.
    {"cut override", "x\xE2\x80", "x\xef\xbf\xbd\xef\xbf\xbd"},
};

class Escape : public ::testing::TestWithParam<escape_case> {};

TEST_P(Escape, Text)
{
    const escape_case &c = GetParam();
    EXPECT_EQ(markup_escape(c.in), c.out) << c.name;
}

std::string case_name(const ::testing::TestParamInfo<escape_case> &info)
{
    std::string name;
    for (const char *p = info.param.name; *p; p++) name += (isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Escape, ::testing::ValuesIn(cases), case_name);

// Names draw their control characters as "?", so that two files never look
// the same; everything else is escaped as any outside text.
const escape_case name_cases[] = {
    {"plain", "cube.gcode", "cube.gcode"},
    {"line feed", "new\nline.gcode", "new?line.gcode"},
    {"tab and carriage return", "a\tb\rc", "a?b?c"},
    {"escape and delete", "\x1b[2Jx\x7f", "?[2Jx?"},
    {"C1 controls", "a\u0085b\u009bc\u0080", "a?b?c?"},
    {"neighbours of C1 kept", "\u00a0\u00e9\u007e", "\u00a0\u00e9~"},
    {"markup still escaped", "<b>\n", "&lt;b&gt;?"},
    {"invalid UTF-8 still replaced", "caf\xe9\x01", "caf\xef\xbf\xbd?"},
    {"bidi still dropped", "a\u202E\tb", "a?b"},
};

class EscapeName : public ::testing::TestWithParam<escape_case> {};

TEST_P(EscapeName, Text)
{
    const escape_case &c = GetParam();
    EXPECT_EQ(markup_escape_name(c.in), c.out) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, EscapeName, ::testing::ValuesIn(name_cases), case_name);

}  // namespace
