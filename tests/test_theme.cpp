// The theme overlay's compact styles, read back from real widgets in the
// buffer engine: the dial page stays inside the 128 x 64 window with every
// text it shows, the file rows are small enough for three to show, the
// focused one inverted; every kind of page is drawn in black and white only,
// and the font keeps look-alike letter pairs apart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "screens/menus/dials.h"
#include "page_kinds.h"
#include "screens_fixture.h"
#include "ui_settle.h"
#include "ui/dial.h"
#include "ui/ui_stack.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// A part's place on the canvas.
Geometry part_geometry(Evas_Object *widget, const char *part)
{
    Evas_Object *edje = elm_layout_edje_get(widget);
    Geometry g, o = geometry_of(edje);
    edje_object_part_geometry_get(edje, part, &g.x, &g.y, &g.w, &g.h);
    g.x += o.x;
    g.y += o.y;
    return g;
}

bool inside(const Geometry &g, int width, int height)
{
    return g.w > 0 && g.h > 0 && g.x >= 0 && g.y >= 0 && g.x + g.w <= width && g.y + g.h <= height;
}

// Width a one-line text needs in the font of a TEXT part: more than the
// part's width means it is cut.
int text_width_needed(Evas_Object *widget, const char *part)
{
    auto *shown = const_cast<Evas_Object *>(
        edje_object_part_object_get(elm_layout_edje_get(widget), part));
    if (!shown) return -1;
    const char *font = nullptr;
    Evas_Font_Size size = 0;
    evas_object_text_font_get(shown, &font, &size);
    Evas_Object *probe = evas_object_text_add(evas_object_evas_get(widget));
    evas_object_text_font_set(probe, font, size);
    evas_object_text_text_set(probe, edje_object_part_text_get(elm_layout_edje_get(widget), part));
    int w = 0;
    evas_object_geometry_get(probe, nullptr, nullptr, &w, nullptr);
    evas_object_del(probe);
    return w;
}

struct Pixels {
    const uint32_t *data = nullptr;
    int stride = 0;
    explicit Pixels(Evas *evas)
    {
        Ecore_Evas *ee = ecore_evas_ecore_evas_get(evas);
        ecore_evas_manual_render(ee);
        data = static_cast<const uint32_t *>(ecore_evas_buffer_pixels_get(ee));
        ecore_evas_geometry_get(ee, nullptr, nullptr, &stride, nullptr);
    }
    // Share of light pixels in a rectangle.
    double light_share(const Geometry &g) const
    {
        int light = 0, all = 0;
        for (int y = g.y; y < g.y + g.h; y++)
            for (int x = g.x; x < g.x + g.w; x++) {
                uint32_t p = data[y * stride + x];
                light += ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) > 3 * 128;
                all++;
            }
        return all ? static_cast<double>(light) / all : 0.0;
    }
};

}  // namespace

// The longest dial label with a three-digit value and an end text: label,
// value, end text and the button under them all inside the window, the
// label not cut, the texts not on top of each other.
// The longest label with a three-digit value, and the longest unit.
TEST(ThemeDial, LongestDialsFitTheWindow)
{
    struct dial_case {
        procedure_key key;
        const char *label;
        double value;
        double value_end;
        const char *value_text;
        const char *end_text;
    };
    const dial_case cases[] = {
        {PROC_HOTEND_HEATUP_0, "Buildplate temperature", 300, 210, "300", " | 210 °C"},
        {PROC_RETRACTION_SPEED, "Retraction speed", 150, 150, "150", " | 150 mm / s"},
    };
    for (const dial_case &c : cases) {
        SCOPED_TRACE(c.end_text);
        Screens s(false);
        settings_dial_data dial = dials[c.key];
        dial.label = c.label;
        dial.value = c.value;
        dial.value_end = c.value_end;
        dial.method_set = nullptr;
        dial.method_get = nullptr;
        ASSERT_EQ(dial_end_text(&dial), c.end_text);

        Evas_Object *page = ui_widget_slider(s.navi, s.navi, &dial);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(ui_stack_push(s.navi, page, PAGE_NORMAL), nullptr);
        s.settle();

        int w = 0, h = 0;
        s.window_size(&w, &h);
        EXPECT_EQ(w, 128);
        EXPECT_EQ(h, 64);

        auto sliders = widgets_of(page, "Elm_Slider");
        ASSERT_EQ(sliders.size(), 1u);
        Evas_Object *slider = sliders[0];
        ASSERT_EQ(text_of(slider), c.label);

        Geometry label = part_geometry(slider, "elm.text");
        Geometry value = part_geometry(slider, "elm.units");
        Geometry end_part = part_geometry(slider, "elm.swallow.end");
        EXPECT_TRUE(inside(label, w, h)) << label.x << "," << label.y << " " << label.w << "x" << label.h;
        EXPECT_TRUE(inside(value, w, h)) << value.x << "," << value.y << " " << value.w << "x" << value.h;
        EXPECT_TRUE(inside(end_part, w, h)) << end_part.x << "," << end_part.y << " " << end_part.w << "x" << end_part.h;
        EXPECT_LE(text_width_needed(slider, "elm.text"), label.w) << "the label is cut";
        EXPECT_EQ(std::string(edje_object_part_text_get(elm_layout_edje_get(slider), "elm.units")), c.value_text);
        EXPECT_LE(text_width_needed(slider, "elm.units"), value.w) << "the value is cut";

        // The end text is a label swallowed in "end": its text fits its place.
        auto *end = static_cast<Evas_Object *>(elm_object_part_content_get(slider, "end"));
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(text_of(end), c.end_text);
        Geometry end_geo = geometry_of(end);
        int end_min = 0;
        evas_object_size_hint_min_get(end, &end_min, nullptr);
        EXPECT_TRUE(inside(end_geo, w, h));
        EXPECT_GE(end_geo.w, end_min) << "the end text is cut";
        EXPECT_GE(end_geo.x, value.x + value.w) << "the end text follows the value";
        EXPECT_GE(value.y, label.y + label.h) << "value and end text below the label";

        Evas_Object *done = widget_by_text(page, "Elm_Button", "Click when done");
        ASSERT_NE(done, nullptr);
        Geometry button = geometry_of(done);
        EXPECT_TRUE(inside(button, w, h)) << button.x << "," << button.y << " " << button.w << "x" << button.h;
        EXPECT_GE(button.h, 9) << "room for a line of text";
        EXPECT_GE(button.y, end_geo.y + end_geo.h) << "the button is below the texts";
        EXPECT_GE(button.y, value.y + value.h);
    }
}

// File rows: a genlist of the file page's kind (compress mode, homogeneous,
// the default item style) shows four whole rows in the space a list page
// leaves it, black with light text, the focused row white.
TEST(ThemeGenlist, CompactRowsAndTheFocusedOneInverted)
{
    TestWindow w;
    evas_object_resize(w.win, 128, 64);
    // The buffer engine starts focused without telling the window; a focus
    // out and in gives it the focus a window manager would.
    Ecore_Evas *ee = ecore_evas_ecore_evas_get(w.evas());
    ecore_evas_focus_set(ee, EINA_FALSE);
    ecore_evas_focus_set(ee, EINA_TRUE);
    ui_settle(0);
    Evas_Object *list = elm_genlist_add(w.win);
    elm_genlist_homogeneous_set(list, EINA_TRUE);
    evas_object_size_hint_weight_set(list, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    // The list's place on a file page: under the title, above rule and footer.
    evas_object_move(list, 0, 10);
    evas_object_resize(list, 128, 44);
    evas_object_show(list);

    static Elm_Genlist_Item_Class itc = [] {
        Elm_Genlist_Item_Class c{};
        c.version = ELM_GENLIST_ITEM_CLASS_VERSION;
        c.item_style = "default";
        c.func.text_get = [](void *data, Evas_Object *, const char *) -> char * {
            return strdup(static_cast<const char *>(data));
        };
        return c;
    }();
    const char *names[] = {"Return", "benchy.gcode", "cable_clip.gcode", "gear_set.gcode",
                           "phone_stand.gcode"};
    Elm_Object_Item *items[5];
    for (int i = 0; i < 5; i++)
        items[i] = elm_genlist_item_append(list, &itc, const_cast<char *>(names[i]), nullptr,
                                           ELM_GENLIST_ITEM_NONE, nullptr, nullptr);
    elm_genlist_mode_set(list, ELM_LIST_COMPRESS);
    elm_object_focus_set(list, EINA_TRUE);
    elm_object_item_focus_set(items[1], EINA_TRUE);
    EXPECT_TRUE(ui_still(w.win));

    Evas_Object *track = elm_object_item_track(items[1]);
    ASSERT_NE(track, nullptr);
    Geometry row = geometry_of(track);
    elm_object_item_untrack(items[1]);
    Evas_Object *track0 = elm_object_item_track(items[0]);
    Geometry row0 = geometry_of(track0);
    elm_object_item_untrack(items[0]);

    EXPECT_GE(row.h, 9) << "room for a line of text";
    EXPECT_EQ(row.h * 4, 44) << "four whole rows in 44 pixels";
    // Rows as wide as the list but for the 2-pixel scroll bar and its gap
    // (five rows are taller than the list).
    EXPECT_EQ(row.w, 128 - 3);
    EXPECT_EQ(row0.y, 10);
    EXPECT_EQ(row.y, row0.y + row0.h);

    Pixels px(w.evas());
    ASSERT_NE(px.data, nullptr);
    double focused = px.light_share(row), other = px.light_share(row0);
    EXPECT_GT(focused, 0.5) << "the focused row is white";
    EXPECT_LT(focused, 0.95) << "with its name dark on it";
    EXPECT_LT(other, 0.5) << "the others black";
    EXPECT_GT(other, 0.02) << "with their names light";

    // Moving the focus: the new row is inverted. Elementary 1.26 tells a
    // row it lost the focus only while the window's focus highlight is on
    // (and sends "focused" regardless), so the page sends "unfocused" to the
    // row it leaves; the row then turns black again.
    elm_object_item_focus_set(items[2], EINA_TRUE);
    elm_object_item_signal_emit(items[1], "elm,state,unfocused", "elm");
    EXPECT_TRUE(ui_still(w.win));
    Evas_Object *track2 = elm_object_item_track(items[2]);
    Geometry row2 = geometry_of(track2);
    elm_object_item_untrack(items[2]);
    Evas_Object *track1 = elm_object_item_track(items[1]);
    Geometry row1 = geometry_of(track1);
    elm_object_item_untrack(items[1]);
    Pixels after(w.evas());
    EXPECT_GT(after.light_share(row2), 0.5);
    EXPECT_LT(after.light_share(row1), 0.5);
}

namespace {

// The canvas as the display gets it: every pixel's colour, counted.
struct Screen {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    explicit Screen(Evas *evas)
    {
        Ecore_Evas *ee = ecore_evas_ecore_evas_get(evas);
        ecore_evas_manual_render(ee);
        ecore_evas_geometry_get(ee, nullptr, nullptr, &width, &height);
        auto *data = static_cast<const uint32_t *>(ecore_evas_buffer_pixels_get(ee));
        if (data) pixels.assign(data, data + width * height);
    }
    uint32_t at(int x, int y) const { return pixels[y * width + x] & 0xffffff; }
    std::map<uint32_t, int> colours() const
    {
        std::map<uint32_t, int> n;
        for (uint32_t p : pixels) n[p & 0xffffff]++;
        return n;
    }
};

// A file name out of a page kind's name.
std::string shot_name(size_t index, const char *kind, int step)
{
    std::string name = (index < 9 ? "0" : "") + std::to_string(index + 1) + "-";
    for (const char *c = kind; *c; c++)
        name += (isalnum(static_cast<unsigned char>(*c)) ? *c : '-');
    return name + (step ? "-next" : "");
}

// Keeps the screen as a PNG beside the other screenshots of the build, for
// a person to look at.
void save_png(Evas *evas, const Screen &screen, const std::string &name)
{
    const char *build = getenv("ORVANE_BUILD_DIR");
    if (!build || screen.pixels.empty()) return;
    std::string dir = std::string(build) + "/theme-shots";
    ecore_file_mkpath(dir.c_str());
    Evas_Object *img = evas_object_image_add(evas);
    evas_object_image_colorspace_set(img, EVAS_COLORSPACE_ARGB8888);
    evas_object_image_alpha_set(img, EINA_FALSE);
    evas_object_image_size_set(img, screen.width, screen.height);
    evas_object_image_data_copy_set(img, const_cast<uint32_t *>(screen.pixels.data()));
    evas_object_image_save(img, (dir + "/" + name + ".png").c_str(), nullptr, nullptr);
    evas_object_del(img);
}

}  // namespace

// A one-bit panel shows a pixel on or off: every kind of page, as it comes
// up and after one knob step (the focus on another button or row, its
// inverted bar drawn), holds black and white pixels only, some of each,
// and the window stays the display's size.
TEST(ThemePixels, EveryKindOfPageIsBlackAndWhiteOnly)
{
    const auto &kinds = page_kinds();
    for (size_t i = 0; i < kinds.size(); i++) {
        const page_kind &k = kinds[i];
        SCOPED_TRACE(k.name);
        Screens s(false);
        window_focus_in(s.w.win);
        ASSERT_NE(page_kind_show(s, k), nullptr);
        EXPECT_TRUE(ui_still(s.w.win));
        for (int step = 0; step < 2; step++) {
            if (step) {
                s.wheel(1);
                EXPECT_TRUE(ui_still(s.w.win));
            }
            int w = 0, h = 0;
            s.window_size(&w, &h);
            EXPECT_EQ(w, 128);
            EXPECT_EQ(h, 64);
            Screen screen(s.w.evas());
            ASSERT_EQ(screen.pixels.size(), 128u * 64u);
            save_png(s.w.evas(), screen, shot_name(i, k.name, step));
            auto colours = screen.colours();
            int black = colours[0x000000], white = colours[0xffffff];
            int other = 128 * 64 - black - white;
            std::string sample;
            for (int y = 0; y < screen.height && sample.size() < 60; y++)
                for (int x = 0; x < screen.width && sample.size() < 60; x++) {
                    uint32_t p = screen.at(x, y);
                    if (p != 0 && p != 0xffffff) {
                        char buf[32];
                        snprintf(buf, sizeof buf, " %d,%d=%06x", x, y, p);
                        sample += buf;
                    }
                }
            EXPECT_EQ(other, 0) << colours.size() << " colours; step " << step << ":" << sample;
            EXPECT_GT(white, 128 * 64 / 100) << "something is drawn, step " << step;
            EXPECT_GT(black, 128 * 64 / 100) << "step " << step;
        }
        page_kind_end(s);
    }
}

namespace {

// The ink of a text as the theme draws it: a label of the given style on
// the black screen, read back as rows of '#' (on) and '.' (off), trimmed to
// the columns that hold ink.
std::vector<std::string> ink_of(TestWindow &w, const char *style, const char *text)
{
    Evas_Object *label = elm_label_add(w.win);
    if (style) elm_object_style_set(label, style);
    elm_object_text_set(label, text);
    evas_object_move(label, 10, 10);
    evas_object_resize(label, 100, 20);
    evas_object_show(label);
    ui_settle();
    Screen screen(w.evas());
    evas_object_del(label);
    std::vector<std::string> rows;
    if (screen.pixels.empty()) return rows;
    int left = 128, right = -1;
    for (int y = 10; y < 30; y++)
        for (int x = 10; x < 110; x++)
            if (screen.at(x, y) == 0xffffff) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    for (int y = 10; y < 30; y++) {
        std::string row;
        for (int x = left; x <= right; x++) row += screen.at(x, y) == 0xffffff ? '#' : '.';
        if (row.find('#') != std::string::npos || !rows.empty()) rows.push_back(row);
    }
    while (!rows.empty() && rows.back().find('#') == std::string::npos) rows.pop_back();
    return rows;
}

std::string picture(const std::vector<std::string> &rows)
{
    std::string out;
    for (const std::string &r : rows) out += "\n" + r;
    return out;
}

// Columns without ink that run through the whole text: where letters part.
int gaps(const std::vector<std::string> &rows)
{
    if (rows.empty()) return 0;
    int n = 0;
    for (size_t x = 0; x < rows[0].size(); x++) {
        bool empty = true;
        for (const std::string &r : rows) empty = empty && r[x] == '.';
        n += empty && (x == 0 || [&] {
                 for (const std::string &r : rows)
                     if (r[x - 1] != '.') return true;
                 return false;
             }());
    }
    return n;
}

}  // namespace

// The pairs that run together in a small smoothed font: in the theme's
// font at its size "rn" is no "m" and "cl" no "d", in the labels' and in
// the list rows' style: each pair draws another picture, its two letters
// stand apart (a column without ink between them), and the single letter
// is one shape.
TEST(ThemeFont, LookalikePairsDrawApart)
{
    TestWindow w;
    const struct {
        const char *pair, *single;
    } cases[] = {{"rn", "m"}, {"cl", "d"}, {"vv", "w"}, {"nn", "m"}};
    for (const char *style : {"default", "title"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(style) + ": " + c.pair + " / " + c.single);
            auto pair = ink_of(w, style, c.pair);
            auto single = ink_of(w, style, c.single);
            ASSERT_FALSE(pair.empty());
            ASSERT_FALSE(single.empty());
            EXPECT_NE(pair, single) << picture(pair);
            EXPECT_EQ(gaps(pair), 1) << picture(pair);
            EXPECT_EQ(gaps(single), 0) << picture(single);
        }
    }
}

namespace {

// A text as the theme draws it on a list page's title line (the title
// style, left-aligned, so that two texts start at the same column): the
// window's pixels under the label, as rows of '#' (on) and '.' (off), not
// trimmed, so that two drawings compare column by column and row by row.
std::vector<std::string> drawn(TestWindow &w, const char *text)
{
    Evas_Object *label = elm_label_add(w.win);
    elm_object_style_set(label, "title");
    elm_object_text_set(label, text);
    evas_object_move(label, 10, 10);
    evas_object_resize(label, 60, 12);
    evas_object_show(label);
    ui_settle();
    Screen screen(w.evas());
    evas_object_del(label);
    std::vector<std::string> rows;
    for (int y = 10; y < 22 && !screen.pixels.empty(); y++) {
        std::string row;
        for (int x = 10; x < 40; x++) row += screen.at(x, y) == 0xffffff ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// Columns in which two drawings differ by at least two pixels: a single
// pixel apart is a speck at 1:1, two or more in a column a stroke of its own.
int columns_apart(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    if (a.empty() || a.size() != b.size()) return 0;
    int n = 0;
    for (size_t x = 0; x < a[0].size(); x++) {
        int differ = 0;
        for (size_t y = 0; y < a.size(); y++) differ += a[y][x] != b[y][x];
        n += differ >= 2;
    }
    return n;
}

}  // namespace

// Letters that a glance at the display takes for one another: each pair of
// the groups M/H/W/N, m/n/rn, 1/l/I/|, 0/O/D, 5/S, 8/B and comma/full stop
// is drawn by the theme apart in at least two columns.
TEST(ThemeFont, ConfusableGlyphsDifferInTwoColumns)
{
    TestWindow w;
    const std::vector<std::vector<const char *>> groups = {
        {"M", "H", "W", "N"}, {"m", "n", "rn"}, {"1", "l", "I", "|"},
        {"0", "O", "D"},      {"5", "S"},       {"8", "B"},
        {",", "."},
    };
    for (const auto &group : groups)
        for (size_t i = 0; i < group.size(); i++)
            for (size_t j = i + 1; j < group.size(); j++) {
                auto a = drawn(w, group[i]), b = drawn(w, group[j]);
                SCOPED_TRACE(std::string(group[i]) + " / " + group[j] + picture(a) + "\n" +
                             picture(b));
                ASSERT_FALSE(a.empty());
                ASSERT_NE(std::string(a.size() * a[0].size(), '.'),
                          [&] {
                              std::string all;
                              for (const auto &r : a) all += r;
                              return all;
                          }())
                    << "nothing drawn";
                EXPECT_GE(columns_apart(a, b), 2);
            }
}
