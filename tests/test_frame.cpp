// Room to breathe on the 128 x 64 display, read back from every kind of
// page as the buffer engine draws it: no text or mark (icon, check, radio)
// lights a pixel of the window's outer frame (the inverted bar and the
// rules may run to the edge: they are rectangles, not looked at), no two
// texts touch, and the lines of a wrapped text keep a blank row between
// them.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "page_kinds.h"
#include "screens_fixture.h"
#include "ui_settle.h"

using namespace orvane;
using namespace orvane::test;

namespace {

constexpr int W = 128, H = 64;

std::vector<uint32_t> render(Evas *evas)
{
    Ecore_Evas *ee = ecore_evas_ecore_evas_get(evas);
    ecore_evas_manual_render(ee);
    auto *data = static_cast<const uint32_t *>(ecore_evas_buffer_pixels_get(ee));
    std::vector<uint32_t> out;
    if (data) out.assign(data, data + W * H);
    for (uint32_t &p : out) p &= 0xffffff;
    return out;
}

bool is_kind(Evas_Object *o, const char *kind)
{
    const char *type = evas_object_type_get(o);
    return type && strcmp(type, kind) == 0;
}

void collect(Evas_Object *o, std::vector<Evas_Object *> &out)
{
    if (!evas_object_visible_get(o)) return;
    for (const char *plain : {"rectangle", "line", "polygon", "textgrid", "vg", "snapshot"})
        if (is_kind(o, plain)) return;
    if (is_kind(o, "text") || is_kind(o, "textblock") || is_kind(o, "image")) {
        out.push_back(o);
        return;
    }
    Eina_List *members = evas_object_smart_members_get(o);
    void *m;
    EINA_LIST_FREE(members, m) collect(static_cast<Evas_Object *>(m), out);
}

// What one object puts on the screen: the pixels that change when it is
// hidden (its clip, its place in a row, the bar under it all counted).
struct Ink {
    Evas_Object *obj;
    std::string what;
    std::set<std::pair<int, int>> pixels;
};

std::vector<Ink> inks(Evas *evas)
{
    std::vector<Evas_Object *> objs;
    for (Evas_Object *o = evas_object_bottom_get(evas); o; o = evas_object_above_get(o))
        collect(o, objs);
    std::vector<uint32_t> all = render(evas);
    std::vector<Ink> out;
    for (Evas_Object *o : objs) {
        evas_object_hide(o);
        std::vector<uint32_t> without = render(evas);
        evas_object_show(o);
        Ink ink{o, {}, {}};
        for (int i = 0; i < W * H && i < static_cast<int>(without.size()); i++)
            if (all[i] != without[i]) ink.pixels.insert({i % W, i / W});
        if (ink.pixels.empty()) continue;
        if (is_kind(o, "image")) {
            ink.what = "a mark";
        } else {
            const char *t = is_kind(o, "textblock") ? evas_object_textblock_text_markup_get(o)
                                                     : evas_object_text_text_get(o);
            ink.what = std::string("\"") + (t ? t : "") + "\"";
        }
        out.push_back(std::move(ink));
    }
    render(evas);
    return out;
}

bool on_frame(const std::pair<int, int> &p)
{
    return p.first == 0 || p.second == 0 || p.first == W - 1 || p.second == H - 1;
}

bool touch(const Ink &a, const Ink &b)
{
    for (const auto &p : a.pixels)
        for (int dx = -1; dx <= 1; dx++)
            for (int dy = -1; dy <= 1; dy++)
                if (b.pixels.count({p.first + dx, p.second + dy})) return true;
    return false;
}

// The rows of the font's cell: from the top of "|" to the bottom of "gjy".
int cell_height(Screens &s)
{
    Evas_Object *label = elm_label_add(s.w.win);
    elm_object_text_set(label, "|gjy");
    evas_object_move(label, 10, 10);
    evas_object_resize(label, 20, 20);
    evas_object_show(label);
    ui_settle();
    int top = H, bottom = -1;
    for (const Ink &ink : inks(s.w.evas()))
        for (const auto &p : ink.pixels) {
            top = std::min(top, p.second);
            bottom = std::max(bottom, p.second);
        }
    evas_object_del(label);
    return bottom - top + 1;
}

std::string where(const std::pair<int, int> &p)
{
    return std::to_string(p.first) + "," + std::to_string(p.second);
}

}  // namespace

// The program's catalogue for a language, as start-up binds it ("" for
// English); LANGUAGE is honoured under any locale but C.
bool speak(const char *language)
{
    const char *build = getenv("ORVANE_BUILD_DIR");
    if (!build) return false;
    if (*language)
        setenv("LANGUAGE", language, 1);
    else
        unsetenv("LANGUAGE");
    setenv("LC_ALL", "C.UTF-8", 1);
    if (!setlocale(LC_ALL, "")) return false;
    bindtextdomain("orvane", (std::string(build) + "/share/locale").c_str());
    bind_textdomain_codeset("orvane", "UTF-8");
    textdomain("orvane");
    return !*language || strcmp(gettext("RETURN"), "RETURN") != 0;
}

class Frame : public ::testing::TestWithParam<const char *> {
protected:
    void TearDown() override { speak(""); }
};

INSTANTIATE_TEST_SUITE_P(Languages, Frame, ::testing::Values("", "nl"),
                         [](const auto &info) { return std::string(*info.param ? info.param : "en"); });

TEST_P(Frame, TextsAndMarksKeepOffTheEdgesAndApart)
{
    ASSERT_TRUE(speak(GetParam())) << "no catalogue for \"" << GetParam() << "\"";
    const auto &kinds = page_kinds();
    int cell = 0;
    {
        Screens s(false);
        cell = cell_height(s);
    }
    ASSERT_GE(cell, 7) << "the font's cell";
    for (const page_kind &k : kinds) {
        SCOPED_TRACE(k.name);
        Screens s(false);
        window_focus_in(s.w.win);
        ASSERT_NE(page_kind_show(s, k), nullptr);
        EXPECT_TRUE(ui_still(s.w.win));
        for (int step = 0; step < 2; step++) {
            SCOPED_TRACE("knob steps: " + std::to_string(step));
            if (step) {
                s.wheel(1);
                EXPECT_TRUE(ui_still(s.w.win));
            }
            std::vector<Ink> all = inks(s.w.evas());
            EXPECT_FALSE(all.empty());
            for (size_t i = 0; i < all.size(); i++) {
                for (const auto &p : all[i].pixels)
                    if (on_frame(p)) {
                        ADD_FAILURE() << all[i].what << " on the window's edge at " << where(p);
                        break;
                    }
                // (A check or radio mark is two images, its frame and its tick.)
                for (size_t j = i + 1; j < all.size(); j++)
                    if ((!is_kind(all[i].obj, "image") || !is_kind(all[j].obj, "image")) &&
                        touch(all[i], all[j]))
                        ADD_FAILURE() << all[i].what << " touches " << all[j].what;
                // A wrapped text: each line a cell and a blank row below the one above.
                Evas_Object *o = all[i].obj;
                if (!is_kind(o, "textblock")) continue;
                int prev = 0;
                for (int line = 0;; line++) {
                    int y = 0;
                    if (!evas_object_textblock_line_number_geometry_get(o, line, nullptr, &y, nullptr,
                                                                        nullptr))
                        break;
                    if (line) {
                        EXPECT_GE(y - prev, cell + 1)
                            << all[i].what << ": line " << line << " right under the one above";
                    }
                    prev = y;
                }
            }
        }
        page_kind_end(s);
    }
}
