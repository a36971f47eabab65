// What the print pages show of a file's own facts: the texts, the one-bit
// picture (fitting and dithering), the pre-print page with the preview
// beside the job name, and the progress page's estimate while the printer
// tells no time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <Ecore_File.h>

#include "print_app.h"
#include "screens/print/print_facts.h"
#include "screens/print/print_screens.h"
#include "storage/gcode_reader.h"
#include "ui/one_bit_image.h"

using namespace orvane;
using namespace orvane::test;
using namespace orvane::sim;

namespace {

std::string sample(const char *name)
{
    const char *dir = getenv("ORVANE_SAMPLES_DIR");
    return std::string(dir ? dir : "/nonexistent") + "/" + name;
}

double lit_share(const std::vector<uint8_t> &bits)
{
    size_t on = 0;
    for (uint8_t b : bits) on += b;
    return bits.empty() ? 0 : static_cast<double>(on) / bits.size();
}

grey_image flat(int w, int h, uint8_t level)
{
    return {w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, level)};
}

// The canvas as the display gets it, every pixel's colour counted.
std::map<uint32_t, int> screen_colours(Evas *evas)
{
    Ecore_Evas *ee = ecore_evas_ecore_evas_get(evas);
    ecore_evas_manual_render(ee);
    int w = 0, h = 0;
    ecore_evas_geometry_get(ee, nullptr, nullptr, &w, &h);
    auto *data = static_cast<const uint32_t *>(ecore_evas_buffer_pixels_get(ee));
    std::map<uint32_t, int> n;
    for (int i = 0; data && i < w * h; i++) n[data[i] & 0xffffff]++;
    return n;
}

}  // namespace

TEST(PrintFacts, Texts)
{
    const struct {
        int32_t seconds;
        const char *text;
    } times[] = {
        {-1, ""}, {0, "< 1 min"}, {59, "< 1 min"}, {60, "1 min"}, {3599, "59 min"},
        {3600, "1 h 00 min"}, {3723, "1 h 02 min"}, {93784, "26 h 03 min"},
    };
    for (const auto &c : times) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(print_facts_time_text(c.seconds), c.text);
    }
    const struct {
        int32_t seconds;
        double grams, metres;
        const char *summary;
    } summaries[] = {
        {3723, 12.3, 4.1, "1 h 02 min \u00b7 12 g"},   // the weight before the length
        {3723, 3.21, -1, "1 h 02 min \u00b7 3.2 g"},
        {600, -1, 2.345, "10 min \u00b7 2.3 m"},
        {-1, 12.6, -1, "13 g"},
        {1540, -1, -1, "25 min"},
        {-1, -1, -1, ""},
    };
    for (const auto &c : summaries) {
        SCOPED_TRACE(c.summary);
        gcode_facts f;
        f.seconds = c.seconds;
        f.grams = c.grams;
        f.metres = c.metres;
        EXPECT_EQ(print_facts_summary(f), c.summary);
    }
    EXPECT_EQ(print_estimate_text(3723), "Estimate: 1 h 02 min");
    EXPECT_EQ(print_estimate_text(30), "Estimate: &lt; 1 min") << "markup for a label";
    EXPECT_EQ(print_estimate_text(-1), "");
}

// Both ditherings light as many pixels as the grey level asks, over the
// whole range; black stays black and white white.
TEST(OneBitImage, DitheringKeepsTheGreyLevel)
{
    for (dither_method m : {DITHER_ORDERED, DITHER_DIFFUSION}) {
        for (int level : {0, 1, 32, 64, 128, 192, 250, 255}) {
            SCOPED_TRACE(std::to_string(m) + " level " + std::to_string(level));
            std::vector<uint8_t> bits = dither(flat(48, 48, static_cast<uint8_t>(level)), m);
            ASSERT_EQ(bits.size(), 48u * 48u);
            EXPECT_NEAR(lit_share(bits), level / 255.0, 0.03);
            if (level == 0) {
                EXPECT_EQ(lit_share(bits), 0.0);
            }
            if (level == 255) {
                EXPECT_EQ(lit_share(bits), 1.0);
            }
        }
    }
    // Ordered dithering of a flat level repeats every 8 pixels; error
    // diffusion does not have to.
    std::vector<uint8_t> bits = dither(flat(48, 48, 100), DITHER_ORDERED);
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++) ASSERT_EQ(bits[y * 48 + x], bits[(y + 8) * 48 + x + 8]);
}

// Fitting keeps proportions and the mean level; transparency is the black
// screen.
TEST(OneBitImage, FitIntoTheBox)
{
    const struct {
        int w, h, fit_w, fit_h;
    } cases[] = {{64, 64, 48, 48}, {300, 150, 48, 24}, {100, 200, 24, 48}, {16, 16, 48, 48}, {1, 500, 1, 48}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // Left half white, right half transparent.
        std::vector<uint32_t> px(static_cast<size_t>(c.w) * c.h);
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++) px[y * c.w + x] = x < c.w / 2 ? 0xffffffff : 0x00000000;
        grey_image g = grey_fit(px.data(), c.w, c.h, c.w, 48);
        EXPECT_EQ(g.width, c.fit_w);
        EXPECT_EQ(g.height, c.fit_h);
        ASSERT_EQ(g.level.size(), static_cast<size_t>(c.fit_w) * c.fit_h);
        if (c.w >= 16) {
            EXPECT_EQ(g.level.front(), 255);
            EXPECT_EQ(g.level.back(), 0);
        }
    }
    EXPECT_EQ(grey_fit(nullptr, 4, 4, 4, 48).level.size(), 0u);
}

// A sample's PNG and JPEG decode from memory into a one-bit image of the
// box's size; bytes that are no picture give none.
TEST(OneBitImage, DecodedFromMemory)
{
    TestWindow w;
    for (const char *name : {"benchy.gcode", "gear_set.gcode"}) {
        SCOPED_TRACE(name);
        gcode_facts facts;
        ASSERT_TRUE(gcode_facts_read_file(sample(name).c_str(), &facts, nullptr, nullptr));
        ASSERT_FALSE(facts.thumbnail.image.empty());
        Evas_Object *img = one_bit_image_add(w.evas(), facts.thumbnail.image.data(), facts.thumbnail.image.size(),
                                             facts.thumbnail.format == GCODE_IMAGE_JPEG ? "jpeg" : "png", 48);
        ASSERT_NE(img, nullptr);
        int iw = 0, ih = 0;
        evas_object_image_size_get(img, &iw, &ih);
        EXPECT_EQ(iw, 48);
        EXPECT_EQ(ih, 48);
        auto *px = static_cast<const uint32_t *>(evas_object_image_data_get(img, EINA_FALSE));
        ASSERT_NE(px, nullptr);
        int on = 0, off = 0;
        for (int i = 0; i < 48 * 48; i++) {
            if (px[i] == 0xffffffff) on++;
            else if (px[i] == 0xff000000) off++;
        }
        evas_object_image_data_set(img, const_cast<uint32_t *>(px));
        EXPECT_EQ(on + off, 48 * 48);
        EXPECT_GT(on, 48 * 48 / 10) << "the drawing shows";
        EXPECT_GT(off, 48 * 48 / 10) << "and the background around it";
        evas_object_del(img);
    }
    const unsigned char junk[] = "\x89PNG\r\n\x1a\n not really a picture at all, no";
    EXPECT_EQ(one_bit_image_add(w.evas(), junk, sizeof junk, "png", 48), nullptr);
}

namespace {

struct PreviewFixture : PrintFixture {
    void SetUp() override
    {
        PrintFixture::SetUp();
        gcode_facts_cache_clear();
    }
    void TearDown() override
    {
        PrintFixture::TearDown();
        // Every reading has handed back before the next test.
        run_until([] { return ecore_thread_active_get() == 0 && ecore_thread_pending_get() == 0; });
        gcode_facts_cache_clear();
    }
    Evas_Object *pre_print(const std::string &path)
    {
        EXPECT_TRUE(orvane_print_data_set(&state.print, path.c_str()));
        Evas_Object *page = orvane_pre_print(navi, &state);
        if (page) push(page, PAGE_PRINTING);
        return page;
    }
    // The pre-print page's upper box: the one the preview hangs on.
    static Evas_Object *upper_box(Evas_Object *page)
    {
        for (Evas_Object *b : find_widgets(page, "Elm_Box"))
            if (evas_object_data_get(b, "print_preview")) return b;
        return nullptr;
    }
    static std::vector<std::string> label_texts(Evas_Object *page)
    {
        std::vector<std::string> out;
        for (Evas_Object *l : find_widgets(page, "Elm_Label")) out.push_back(text_of(l));
        return out;
    }
};

bool has(const std::vector<std::string> &v, const std::string &s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

// A file with a thumbnail: read off the main loop, then the picture beside
// the job name with the time and the filament under it, the page one-bit.
TEST_F(PreviewFixture, PrePrintPageShowsThePreviewBesideTheJobName)
{
    Evas_Object *page = pre_print(sample("benchy.gcode"));
    ASSERT_NE(page, nullptr);
    Evas_Object *box = upper_box(page);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(run_until([&] { return print_preview_image_get(box) != nullptr; }));
    settle();
    Evas_Object *img = print_preview_image_get(box);
    std::vector<std::string> labels = label_texts(page);
    EXPECT_TRUE(has(labels, "benchy"));
    EXPECT_TRUE(has(labels, "1 h 02 min"));
    EXPECT_TRUE(has(labels, "12 g"));
    EXPECT_EQ(button_texts(page), std::vector<std::string>{"ABORT"});

    // The picture at 1:1 in the window, left of the texts, above the button.
    Evas_Coord ix, iy, iw, ih, nx, ny, bx, by;
    evas_object_geometry_get(img, &ix, &iy, &iw, &ih);
    EXPECT_EQ(iw, PRINT_PREVIEW_SIDE);
    EXPECT_EQ(ih, PRINT_PREVIEW_SIDE);
    EXPECT_GE(ix, 0);
    EXPECT_GE(iy, 0);
    evas_object_geometry_get(find_by_text(page, "benchy"), &nx, &ny, nullptr, nullptr);
    EXPECT_GE(nx, ix + iw);
    evas_object_geometry_get(find_by_text(page, "ABORT"), &bx, &by, nullptr, nullptr);
    EXPECT_GE(by, iy + ih);
    EXPECT_LE(by, 64);

    auto colours = screen_colours(w->evas());
    int black = colours[0x000000], white = colours[0xffffff];
    EXPECT_EQ(black + white, 128 * 64) << colours.size() << " colours";
    EXPECT_GT(white, 128 * 64 / 10);

    // A second page of the same file: the kept facts, nothing read again.
    unsigned long reads = gcode_facts_files_read();
    Evas_Object *again = orvane_pre_print(navi, &state);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(print_preview_image_get(upper_box(again)), nullptr);
    EXPECT_EQ(gcode_facts_files_read(), reads);
    evas_object_del(again);
}

// Without a sound thumbnail (none, or a broken one) the page is as it
// always was.
TEST_F(PreviewFixture, NoThumbnailLeavesThePageAsItWas)
{
    for (const char *name : {"cable_clip.gcode", "broken/length_lies.gcode", "broken/cut_short.gcode", "plain.gcode"}) {
        SCOPED_TRACE(name);
        std::string path = sample(name);
        Evas_Object *page = pre_print(path);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(run_until([&] { return gcode_facts_cached(path.c_str()) != nullptr; }));
        for (int i = 0; i < 3; i++) ecore_main_loop_iterate();
        EXPECT_EQ(print_preview_image_get(upper_box(page)), nullptr);
        EXPECT_EQ(label_texts(page), std::vector<std::string>{"Preparing printer ..."});
        elm_naviframe_item_pop(navi);
        settle();
    }
}

// The page goes while its file is being read: the reading is dropped and
// nothing touches the page after.
TEST_F(PreviewFixture, PageGoneBeforeTheReadingEnds)
{
    for (int i = 0; i < 5; i++) {
        gcode_facts_cache_clear();
        ASSERT_TRUE(orvane_print_data_set(&state.print, sample("benchy.gcode").c_str()));
        Evas_Object *page = orvane_pre_print(navi, &state);
        ASSERT_NE(page, nullptr);
        evas_object_del(page);
    }
    ASSERT_TRUE(run_until([] { return ecore_thread_active_get() == 0 && ecore_thread_pending_get() == 0; }));
    for (int i = 0; i < 3; i++) ecore_main_loop_iterate();
}

// The progress page: the slicer's estimate while the printer tells neither
// a time left nor a total time; the printer's time once it does.
TEST_F(PreviewFixture, ProgressPageShowsTheEstimateUntilThePrinterTellsTheTime)
{
    ASSERT_TRUE(orvane_print_data_set(&state.print, sample("benchy.gcode").c_str()));
    print_data *record = procedure_progress(&state.procedures[PROC_PRINT]);
    const struct {
        int32_t time, total;
        const char *text;
    } cases[] = {
        {-1, 0, "Estimate: 1 h 02 min"},
        {0, 0, "Estimate: 1 h 02 min"},
        {600, 0, "Time left: 10 minutes"},
        {0, 3000, "Print time unknown"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        gcode_facts_cache_clear();
        fake_printer_meta_set(fp, "PRINT", "time", fake_meta_value::integer(c.time));
        fake_printer_meta_set(fp, "PRINT", "time_total", fake_meta_value::integer(c.total));
        record->time = c.time;
        record->total_time = c.total;
        Evas_Object *page = orvane_print_progress(navi, &state, record);
        ASSERT_NE(page, nullptr);
        push(page, PAGE_PRINTING);
        ASSERT_TRUE(run_until([&] { return text_of(print_progress_view_get(&state).time) == c.text; }))
            << text_of(print_progress_view_get(&state).time);
        elm_naviframe_item_pop(navi);
        settle();
    }
}
