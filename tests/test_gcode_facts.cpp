// A G-code file's own facts: the comment formats of the common slicers
// (written here from their description), hostile comments, the bounded
// reading of a file's two windows, and the reading off the main loop with
// its cache.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <Ecore_File.h>
#include <Elementary.h>

#include "harness.h"
#include "storage/gcode_facts.h"
#include "storage/gcode_reader.h"

using namespace orvane;
using namespace orvane::test;

// The C++ heap of this process, with its peak: what the reader holds while
// it reads is its buffers and its parse (the toolkit is C).
namespace {
// Bytes now held through operator new, and the highest that figure has been. They count what
// callers asked for, not the 16 bytes cxx_alloc adds to each block. A test copies g_cxx_now into
// g_cxx_peak before a read, so that the peak minus that starting value is what the read itself
// added.
std::atomic<long long> g_cxx_now{0}, g_cxx_peak{0};
// Puts the size of each block in a 16-byte header in front of it, because a plain delete passes no
// size and cxx_free has to know how much to subtract. A request for 100 bytes takes 116 from
// malloc and adds 100 to the count. The header is 16 bytes and not sizeof(size_t), so that the
// caller's pointer keeps malloc's usual 16-byte alignment.
void *cxx_alloc(size_t n)
{
    void *p = malloc(n + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<size_t *>(p) = n;
    long long now = g_cxx_now += static_cast<long long>(n);
    long long peak = g_cxx_peak;
    // Several threads may allocate at once. A failed exchange loads the current peak into the
    // local one, so the loop ends either when this thread has stored its figure or when another
    // has stored one at least as high.
    while (now > peak && !g_cxx_peak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char *>(p) + 16;
}
// Takes only pointers that cxx_alloc returned: it steps back 16 bytes to the header, reads the
// size there and frees the address malloc gave. Deleting null is legal in C++ and must change no
// count.
void cxx_free(void *p)
{
    if (!p) return;
    char *base = static_cast<char *>(p) - 16;
    g_cxx_now -= static_cast<long long>(*reinterpret_cast<size_t *>(base));
    free(base);
}
}  // namespace
// These operators replace the global ones for the whole test program, and they have to be replaced
// together. A block from cxx_alloc starts 16 bytes past malloc's address, so a delete that passed
// it straight to free() would corrupt the heap.
void *operator new(size_t n) { return cxx_alloc(n); }
void *operator new[](size_t n) { return cxx_alloc(n); }
void operator delete(void *p) noexcept { cxx_free(p); }
void operator delete[](void *p) noexcept { cxx_free(p); }
// The size the compiler passes is ignored, as the header already holds it; both forms of delete
// therefore subtract the same figure.
void operator delete(void *p, size_t) noexcept { cxx_free(p); }
void operator delete[](void *p, size_t) noexcept { cxx_free(p); }

namespace {

// Packs three bytes into 24 bits and writes them as four characters of six bits, with '=' for each
// byte lacking at the end. The single byte 0x4D becomes 0x4D0000, whose first two groups are 19
// and 16, giving "TQ==". The output length is thus always a multiple of four, and empty input
// gives an empty string.
std::string base64(const std::vector<unsigned char> &data)
{
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < data.size(); i += 3) {
        unsigned v = data[i] << 16;
        if (i + 1 < data.size()) v |= data[i + 1] << 8;
        if (i + 2 < data.size()) v |= data[i + 2];
        out += chars[(v >> 18) & 63];
        out += chars[(v >> 12) & 63];
        out += i + 1 < data.size() ? chars[(v >> 6) & 63] : '=';
        out += i + 2 < data.size() ? chars[v & 63] : '=';
    }
    return out;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<unsigned char> file_bytes(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

// A picture of w x h saved by Evas as a PNG or JPEG file, its bytes.
std::vector<unsigned char> picture(int w, int h, bool jpeg)
{
    // An Evas image object needs a canvas to live on, so a window is opened just for this call.
    TestWindow win;
    Evas_Object *img = evas_object_image_add(win.evas());
    evas_object_image_colorspace_set(img, EVAS_COLORSPACE_ARGB8888);
    evas_object_image_alpha_set(img, EINA_FALSE);
    evas_object_image_size_set(img, w, h);
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    // Opaque pixels with green rising from left to right and blue from top to bottom. In a picture
    // 64 wide, x = 48 in the top row gives 48 * 255 / 64 = 191, the pixel 0xff00bf00.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) px[static_cast<size_t>(y) * w + x] = 0xff000000 | ((x * 255 / w) << 8) | (y * 255 / h);
    evas_object_image_data_copy_set(img, px.data());
    char path[] = "/tmp/orvane-picture-XXXXXX";
    int fd = mkstemp(path);
    close(fd);
    // Evas chooses the file format by the name's extension, while the mkstemp template has to end
    // in its six X's. The file is therefore made first and renamed afterwards.
    std::string file = std::string(path) + (jpeg ? ".jpg" : ".png");
    rename(path, file.c_str());
    EXPECT_TRUE(evas_object_image_save(img, file.c_str(), nullptr, jpeg ? "quality=90" : nullptr));
    evas_object_del(img);
    std::vector<unsigned char> bytes = file_bytes(file);
    unlink(file.c_str());
    return bytes;
}

// A thumbnail block as slicers write it: base64 in lines of 78.
std::string block(const std::string &kind, int w, int h, const std::string &b64, long len = -1, bool end = true)
{
    // The announced number is the count of base64 characters, without the "; " prefixes and line
    // ends. With len left at -1 it is the true count; a caller passes another value to make the
    // header lie, and end = false to leave the block open. For 100 characters the header ends in
    // "100" and two lines follow, of 78 and 22 characters.
    std::string out = "; " + kind + " begin " + std::to_string(w) + "x" + std::to_string(h) + " " +
                      std::to_string(len < 0 ? static_cast<long>(b64.size()) : len) + "\n";
    for (size_t i = 0; i < b64.size(); i += 78) out += "; " + b64.substr(i, 78) + "\n";
    if (end) out += "; " + kind + " end\n";
    return out + ";\n";
}

// The base64 text of each test picture, with its format and side length in the name. Drawing and
// encoding need a window each time, so the cases share one set through pictures().
struct Pictures {
    std::string png16, png48, png64, png300, jpg64, jpg300;
    Pictures()
    {
        png16 = base64(picture(16, 16, false));
        png48 = base64(picture(48, 48, false));
        png64 = base64(picture(64, 64, false));
        png300 = base64(picture(300, 300, false));
        jpg64 = base64(picture(64, 64, true));
        jpg300 = base64(picture(300, 300, true));
    }
};
const Pictures &pictures()
{
    // Made at the first call, not when the program loads, because picture() opens a window and
    // that needs a running toolkit.
    static Pictures p;
    return p;
}

// The two texts handed to the parser and the facts expected from them. In seconds, grams and
// metres, -1 stands for a fact that the text does not tell.
struct FactsCase {
    const char *name;
    std::string head, tail;
    int32_t seconds;
    double grams, metres;
    int thumb_w, thumb_h;   // 0: no thumbnail
    gcode_image_format format;
};

void expect_facts(const FactsCase &c, const gcode_facts &f)
{
    EXPECT_EQ(f.seconds, c.seconds);
    // Weights and lengths are compared with a tolerance since they come out of sums and unit
    // changes, such as 12.3 + 4.5 or 4123.45 mm to metres, which need not be exact in binary.
    EXPECT_NEAR(f.grams, c.grams, 1e-9);
    EXPECT_NEAR(f.metres, c.metres, 1e-9);
    // Without an expected thumbnail only the image and its format are checked; the width and
    // height are left unexamined.
    if (c.thumb_w) {
        EXPECT_EQ(f.thumbnail.width, c.thumb_w);
        EXPECT_EQ(f.thumbnail.height, c.thumb_h);
        EXPECT_EQ(f.thumbnail.format, c.format);
        EXPECT_FALSE(f.thumbnail.image.empty());
    } else {
        EXPECT_TRUE(f.thumbnail.image.empty());
        EXPECT_EQ(f.thumbnail.format, GCODE_IMAGE_NONE);
    }
}

// Expected values are in seconds, grams and metres whatever unit the comment uses: "1d 2h 3m 4s"
// is 86400 + 7200 + 180 + 4 = 93784, and 5234.1 mm is 5.2341 m. Figures for several extruders are
// added up, so "1.2m, 0.3m" expects 1.5.
std::vector<FactsCase> slicer_cases()
{
    const Pictures &p = pictures();
    // Plain code lines without a comment, put around the facts so that the parser has to pass over
    // them; on their own they must yield nothing.
    const std::string moves = "G28\nG1 X10 Y10 E0.5\nG1 X20 Y10 E1.0\n";
    return {
        {"thumbnails in the header, summary at the end; the one nearest 64 x 64",
         "; generated by a slicer\n" + block("thumbnail", 16, 16, p.png16) + block("thumbnail", 64, 64, p.png64) +
             block("thumbnail", 300, 300, p.png300) + moves,
         moves + "; filament used [mm] = 4123.45\n; filament used [cm3] = 9.92\n; filament used [g] = 12.3\n"
                 "; estimated printing time (normal mode) = 1h 2m 3s\n"
                 "; estimated printing time (silent mode) = 1h 10m 0s\n",
         3723, 12.3, 4.12345, 64, 64, GCODE_IMAGE_PNG},
        {"days in the estimate, two extruders' weights summed",
         moves, "; filament used [g] = 12.3, 4.5\n; estimated printing time (normal mode) = 1d 2h 3m 4s\n",
         93784, 16.8, -1, 0, 0, GCODE_IMAGE_NONE},
        {"the silent mode alone is no estimate", moves,
         "; estimated printing time (silent mode) = 2h 0m 0s\n", -1, -1, -1, 0, 0, GCODE_IMAGE_NONE},
        {"seconds and metres in the header, a thumbnail after them",
         ";FLAVOR:Marlin\n;TIME:5025\n;Filament used: 2.34567m\n;Layer height: 0.2\n" +
             block("thumbnail", 48, 48, p.png48) + moves + ";TIME_ELAPSED:5025.0\n",
         "", 5025, -1, 2.34567, 48, 48, GCODE_IMAGE_PNG},
        {"two extruders' lengths, CRLF line ends",
         ";TIME:600\r\n;Filament used: 1.2m, 0.3m\r\n" + moves, "", 600, -1, 1.5, 0, 0, GCODE_IMAGE_NONE},
        {"a printer's own header", ";START_OF_HEADER\n;PRINT.TIME:4000\n;END_OF_HEADER\n" + moves, "", 4000, -1,
         -1, 0, 0, GCODE_IMAGE_NONE},
        {"the JPEG variant", block("thumbnail_JPG", 64, 64, p.jpg64) + moves,
         "; filament used [g] = 3.21\n; estimated printing time (normal mode) = 25m 40s\n", 1540, 3.21, -1, 64,
         64, GCODE_IMAGE_JPEG},
        {"PNG before JPEG of the same size; a near one before a far one",
         block("thumbnail_JPG", 64, 64, p.jpg64) + block("thumbnail", 64, 64, p.png64) +
             block("thumbnail_JPG", 300, 300, p.jpg300) + moves,
         "", -1, -1, -1, 64, 64, GCODE_IMAGE_PNG},
        {"model and total time on one line, total weight",
         moves, "; model printing time: 1h 2m; total estimated time: 1h 5m 3s\n; total filament weight [g] : 7.5\n",
         3903, 7.5, -1, 0, 0, GCODE_IMAGE_NONE},
        {"units in words",
         ";   Build time: 2 hours 5 minutes\n;   Filament length: 5234.1 mm\n;   Plastic weight: 15.62 g (0.03 lb)\n" +
             moves,
         "", 7500, 15.62, 5.2341, 0, 0, GCODE_IMAGE_NONE},
        {"the first time told wins; code lines are not comments",
         "G1 X1 ; TIME:99\n;TIME:100\n" + moves, "; estimated printing time (normal mode) = 5m\n", 100, -1, -1, 0, 0,
         GCODE_IMAGE_NONE},
        {"nothing told", moves, moves, -1, -1, -1, 0, 0, GCODE_IMAGE_NONE},
        {"empty", "", "", -1, -1, -1, 0, 0, GCODE_IMAGE_NONE},
    };
}

// A PNG whose own header claims 60000 x 60000 pixels.
std::string huge_png()
{
    // A PNG starts with an 8-byte signature, then the 4-byte length and 4-byte type of its first
    // chunk, so the width is at bytes 16 to 19 and the height at 20 to 23, highest byte first.
    // 0xea60 is 60000. The comment around this picture still says 64x64, so only the picture's own
    // header holds the huge size.
    std::vector<unsigned char> png = picture(64, 64, false);
    png[16] = 0, png[17] = 0, png[18] = 0xea, png[19] = 0x60;
    png[20] = 0, png[21] = 0, png[22] = 0xea, png[23] = 0x60;
    return base64(png);
}

// The bytes are cut before encoding, so the base64 is well formed and block() announces its right
// length; only the picture data ends early. The "cut short" case differs: its 40 characters are 30
// bytes, fewer than the 33 that a PNG's signature and first chunk take.
std::string half_png()
{
    std::vector<unsigned char> png = picture(64, 64, false);
    png.resize(png.size() / 2);
    return base64(png);
}

std::vector<FactsCase> hostile_cases()
{
    const Pictures &p = pictures();
    // An estimate of 600 seconds that follows most of the broken blocks. Finding it shows that the
    // parser went on reading after it refused the picture.
    const std::string t = "; estimated printing time (normal mode) = 10m\n";
    std::string bad = p.png64;
    // Four characters outside the base64 alphabet take the place of four others, so the length
    // still matches the announced one and the alphabet is the only thing wrong.
    bad.replace(100, 4, "*&^%");
    std::string junk;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition, and the top eight bits are used, which may be any byte
    // value, line ends and zeros included.
    unsigned seed = 7;
    for (int i = 0; i < 60000; i++) {
        seed = seed * 1103515245 + 12345;
        junk += static_cast<char>(seed >> 24);
    }
    // 'A' is a valid base64 character and 60000 is a multiple of four, so neither the characters
    // nor the announced length is at fault here; the text decodes to zero bytes, which are no
    // picture.
    std::string long_line(60000, 'A');
    return {
        {"bad base64", block("thumbnail", 64, 64, bad) + t, "", 600, -1, -1, 0, 0, GCODE_IMAGE_NONE},
        {"length too long", block("thumbnail", 64, 64, p.png64, static_cast<long>(p.png64.size()) + 400) + t, "",
         600, -1, -1, 0, 0, GCODE_IMAGE_NONE},
        {"length too short", block("thumbnail", 64, 64, p.png64, static_cast<long>(p.png64.size()) - 4) + t, "",
         600, -1, -1, 0, 0, GCODE_IMAGE_NONE},
        {"a 10 MB thumbnail announced", block("thumbnail", 64, 64, p.png64, 10000000) + t, "", 600, -1, -1, 0, 0,
         GCODE_IMAGE_NONE},
        {"no end marker", block("thumbnail", 64, 64, p.png64, -1, false) + "G28\n" + t, "", 600, -1, -1, 0, 0,
         GCODE_IMAGE_NONE},
        {"the end marker of the other kind", block("thumbnail", 64, 64, p.png64, -1, false) +
             "; thumbnail_JPG end\n" + t, "", 600, -1, -1, 0, 0, GCODE_IMAGE_NONE},
        {"a huge size in the comment", block("thumbnail", 60000, 60000, p.png64) + t, "", 600, -1, -1, 0, 0,
         GCODE_IMAGE_NONE},
        {"a huge size in the PNG itself", block("thumbnail", 64, 64, huge_png()) + t, "", 600, -1, -1, 0, 0,
         GCODE_IMAGE_NONE},
        {"a JPEG in a PNG block", block("thumbnail", 64, 64, p.jpg64) + t, "", 600, -1, -1, 0, 0, GCODE_IMAGE_NONE},
        {"the picture cut short", block("thumbnail", 64, 64, p.png64.substr(0, 40)) + t, "", 600, -1, -1, 0, 0,
         GCODE_IMAGE_NONE},
        {"the picture's second half missing, its header whole", block("thumbnail", 64, 64, half_png()) + t, "", 600,
         -1, -1, 0, 0, GCODE_IMAGE_NONE},
        {"a sound one after a broken one", block("thumbnail", 64, 64, bad) + block("thumbnail", 16, 16, p.png16), "",
         -1, -1, -1, 16, 16, GCODE_IMAGE_PNG},
        {"binary junk", "; thumbnail begin 64x64 4000\n" + junk, junk, -1, -1, -1, 0, 0, GCODE_IMAGE_NONE},
        {"one long line of base64", "; thumbnail begin 64x64 60000\n; " + long_line + "\n; thumbnail end\n", "", -1,
         -1, -1, 0, 0, GCODE_IMAGE_NONE},
        {"numbers that are not", ";TIME:-5\n;Filament used: nanm\n; filament used [g] = 1e999\n" +
             std::string("; estimated printing time (normal mode) = 5 fortnights\n"),
         "", -1, -1, -1, 0, 0, GCODE_IMAGE_NONE},
        {"an estimate of centuries", ";TIME:99999999999\n", "", -1, -1, -1, 0, 0, GCODE_IMAGE_NONE},
    };
}

}  // namespace

// The parser gets its two windows as strings, without a file; how a file is split into them is
// tested further down.
TEST(GcodeFacts, SlicerFormats)
{
    for (const FactsCase &c : slicer_cases()) {
        SCOPED_TRACE(c.name);
        expect_facts(c, gcode_facts_parse(c.head, c.tail));
    }
}

// Hostile comments give no picture, and what else is sound is still read.
TEST(GcodeFacts, HostileComments)
{
    // The cases, with their pictures and junk, are all built before the first pass of the loop, so
    // their memory is part of the starting figure and not of the peak.
    for (const FactsCase &c : hostile_cases()) {
        SCOPED_TRACE(c.name);
        long long before = g_cxx_now;
        // The peak starts afresh for each case. The bound grows with the real input, not with what
        // a comment claims: 1000 bytes of text allow 7096. A parser that set aside the 10 MB
        // announced in one case would go far past it.
        g_cxx_peak = before;
        auto t0 = std::chrono::steady_clock::now();
        gcode_facts f = gcode_facts_parse(c.head, c.tail);
        auto took = std::chrono::steady_clock::now() - t0;
        expect_facts(c, f);
        // At most the base64 of the blocks and one picture on top of the
        // input; a runaway parse would take far longer than this bound.
        EXPECT_LT(g_cxx_peak - before, static_cast<long long>(3 * (c.head.size() + c.tail.size()) + 4096));
        EXPECT_LT(took, std::chrono::seconds(1));
    }
}

TEST(GcodeFacts, Durations)
{
    // A bare number counts as seconds, but two numbers without units are refused. One bad part
    // spoils the whole text: "1h -2m" gives -1, not 3600. "400d" is 34560000 seconds, which an
    // int32_t could hold, so the limit on durations lies below that of the type.
    const struct {
        const char *text;
        int32_t seconds;
    } cases[] = {
        {"3723", 3723},       {"1h 2m 3s", 3723},       {"1d 2h 3m 4s", 93784}, {"25m 40s", 1540},
        {"59s", 59},          {"2 hours 5 minutes", 7500}, {"1 hour, 1 minute", 3660}, {" 10m ", 600},
        {"", -1},             {"h", -1},                {"5 fortnights", -1},   {"12 3", -1},
        {"-5", -1},           {"1h -2m", -1},           {"400d", -1},           {"9999999999999999999999", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(gcode_duration_parse(c.text), c.seconds);
    }
}

namespace {

// The file exists as long as the object does, so the object has to outlive each reading that uses
// its path.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string &text)
    {
        char tmpl[] = "/tmp/orvane-gcode-XXXXXX";
        int fd = mkstemp(tmpl);
        path = tmpl;
        if (fd >= 0) {
            size_t done = 0;
            // write() may take fewer bytes than it was given, so it is called until the whole text
            // is out. An error ends the loop and leaves a shorter file, which shows up in the
            // test's own checks.
            while (done < text.size()) {
                ssize_t n = write(fd, text.data() + done, text.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            close(fd);
        }
    }
    ~TempFile() { unlink(path.c_str()); }
};

}  // namespace

// A 10 MB file: a thumbnail whose base64 runs over megabytes, the estimate
// at the very end. Only the two windows are read: the estimate is found,
// there is no picture, and the C++ heap never holds more than a few
// windows' worth while reading.
TEST(GcodeFacts, LargeFileReadInBoundedMemoryAndTime)
{
    // The begin marker lies in the head window and the end marker in the tail window, with
    // megabytes between them, so neither window holds a whole block.
    std::string big = "; thumbnail begin 64x64 10000000\n";
    std::string line = "; " + std::string(76, 'Q') + "\n";
    while (big.size() < 10 * 1024 * 1024) big += line;
    big += "; thumbnail end\nG28\n; filament used [g] = 40.5\n; estimated printing time (normal mode) = 9h 8m 7s\n";
    TempFile large(big);
    TempFile small(";TIME:60\n");
    big.clear();
    // clear() alone would keep the capacity; this gives the 10 MB back before the starting figure
    // is taken.
    big.shrink_to_fit();

    gcode_facts facts;
    int64_t mtime = 0, size = 0;
    long long before = g_cxx_now;
    g_cxx_peak = before;
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(gcode_facts_read_file(large.path.c_str(), &facts, &mtime, &size));
    auto large_time = std::chrono::steady_clock::now() - t0;
    // Taken before the checks, so that memory they allocate does not count as the reader's.
    long long peak = g_cxx_peak - before;
    EXPECT_EQ(facts.seconds, 9 * 3600 + 8 * 60 + 7);
    EXPECT_NEAR(facts.grams, 40.5, 1e-9);
    EXPECT_TRUE(facts.thumbnail.image.empty());
    // The size reported is that of the whole file, although only its two windows were read.
    EXPECT_GE(size, 10 * 1024 * 1024);
    EXPECT_GT(mtime, 0);
    EXPECT_LT(peak, static_cast<long long>(4 * GCODE_FACTS_WINDOW)) << "peak " << peak;

    // A runaway read (all of it, or a loop over its junk) would take far
    // longer; two windows take a millisecond or so.
    EXPECT_LT(large_time, std::chrono::seconds(1));
}

// The two windows: the head ends at a whole line, the tail starts at one;
// a file no larger than one window is read once, as the head.
TEST(GcodeFacts, WindowsOfAFile)
{
    const std::string filler = "G1 X1 Y1 E0.01\n";
    struct {
        const char *name;
        std::string text;
        int32_t seconds;
        double grams;
    } cases[] = {
        {"small: both in the head", ";TIME:61\n" + filler + "; filament used [g] = 2\n", 61, 2},
        {"large: head and tail", [&] {
             // The time is in the first line and the weight in the last, with more than a window
             // of code between the two windows, so each fact can come from one window only.
             std::string s = ";TIME:62\n";
             while (s.size() < 3 * GCODE_FACTS_WINDOW) s += filler;
             return s + "; filament used [g] = 3\n";
         }(), 62, 3},
        {"between one and two windows", [&] {
             // Too long for the head alone, yet too short for two separate windows; the weight at
             // the end must still be found.
             std::string s = ";TIME:63\n";
             while (s.size() < GCODE_FACTS_WINDOW + 1000) s += filler;
             return s + "; filament used [g] = 4\n";
         }(), 63, 4},
        {"in the middle: not read", [&] {
             // The time starts at least 10 bytes after the head window, and the file goes on to
             // three windows, so the tail starts long after it.
             std::string s;
             while (s.size() < GCODE_FACTS_WINDOW + 10) s += filler;
             s += ";TIME:64\n";
             while (s.size() < 3 * GCODE_FACTS_WINDOW) s += filler;
             return s;
         }(), -1, -1},
        {"a fact cut at the head's end is not half read", [&] {
             std::string s;
             while (s.size() < GCODE_FACTS_WINDOW - 10) s += "G1 X1\n";
             // The loop may run past its mark by part of a line; this sets the length to exactly
             // eight bytes before the window's end.
             s.resize(GCODE_FACTS_WINDOW - 8);
             // The window's last eight bytes are ";TIME:12", so a half-read number would be 12
             // seconds where -1 is expected.
             s += ";TIME:12345\n";
             while (s.size() < 3 * GCODE_FACTS_WINDOW) s += filler;
             return s;
         }(), -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempFile f(c.text);
        gcode_facts facts;
        // The modification time and size are optional: null means the caller does not want them.
        ASSERT_TRUE(gcode_facts_read_file(f.path.c_str(), &facts, nullptr, nullptr));
        EXPECT_EQ(facts.seconds, c.seconds);
        EXPECT_NEAR(facts.grams, c.grams, 1e-9);
    }
    gcode_facts facts;
    // A path that does not exist and one that is a directory both make the read fail, unlike a
    // readable file without facts, which succeeds with each value at -1.
    EXPECT_FALSE(gcode_facts_read_file("/nonexistent/file.gcode", &facts, nullptr, nullptr));
    EXPECT_FALSE(gcode_facts_read_file("/tmp", &facts, nullptr, nullptr));
}

// The sample files made at build time, as the reader reads them.
TEST(GcodeFacts, SampleFiles)
{
    const char *dir = getenv("ORVANE_SAMPLES_DIR");
    // Has to stop the test here, since a std::string is built from dir below and must not be given
    // null.
    ASSERT_TRUE(dir) << "ORVANE_SAMPLES_DIR not set";
    const struct {
        const char *file;
        int32_t seconds;
        double grams, metres;
        int thumb_w;
        gcode_image_format format;
    } cases[] = {
        {"benchy.gcode", 3723, 12.3, 4.12345, 64, GCODE_IMAGE_PNG},
        {"phone_stand.gcode", 5025, -1, 2.34567, 48, GCODE_IMAGE_PNG},
        {"gear_set.gcode", 1540, 3.21, -1, 64, GCODE_IMAGE_JPEG},
        {"cable_clip.gcode", 7500, 15.62, 5.2341, 0, GCODE_IMAGE_NONE},
        {"plain.gcode", -1, -1, -1, 0, GCODE_IMAGE_NONE},
        {"broken/bad_base64.gcode", 600, -1, -1, 0, GCODE_IMAGE_NONE},
        {"broken/length_lies.gcode", 600, -1, -1, 0, GCODE_IMAGE_NONE},
        {"broken/no_end_marker.gcode", 600, -1, -1, 0, GCODE_IMAGE_NONE},
        {"broken/huge_size.gcode", 600, -1, -1, 0, GCODE_IMAGE_NONE},
        {"broken/not_an_image.gcode", 600, -1, -1, 0, GCODE_IMAGE_NONE},
        {"broken/cut_short.gcode", 600, -1, -1, 0, GCODE_IMAGE_NONE},
        {"broken/binary_junk.gcode", -1, -1, -1, 0, GCODE_IMAGE_NONE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        gcode_facts f;
        // The broken samples must be read successfully too: a bad comment costs its own fact, not
        // the whole reading.
        ASSERT_TRUE(gcode_facts_read_file((std::string(dir) + "/" + c.file).c_str(), &f, nullptr, nullptr));
        EXPECT_EQ(f.seconds, c.seconds);
        EXPECT_NEAR(f.grams, c.grams, 1e-9);
        EXPECT_NEAR(f.metres, c.metres, 1e-9);
        // Here the width is checked for files without a picture as well, and has to be 0.
        EXPECT_EQ(f.thumbnail.width, c.thumb_w);
        EXPECT_EQ(f.thumbnail.format, c.format);
    }
}

namespace {

// Receives the result of one reading. The callback writes through the data pointer, so the object
// has to stay alive until the reading has called back or been cancelled. Counting the calls lets a
// test tell none from one, and the copied pointer keeps the facts after the callback returns.
struct Done {
    int calls = 0;
    gcode_facts_ptr facts;
    static void cb(void *data, const gcode_facts_ptr &facts)
    {
        auto *d = static_cast<Done *>(data);
        d->calls++;
        d->facts = facts;
    }
};

}  // namespace

// Read off the main loop, then kept until the file changes; a cancelled
// reading never calls back.
TEST(GcodeReader, ReadInAThreadKeptUntilTheFileChanges)
{
    // The cache is shared by the whole process, so it is emptied first to start from a known
    // state.
    gcode_facts_cache_clear();
    TempFile f(";TIME:120\n; filament used [g] = 5\n");
    EXPECT_EQ(gcode_facts_cached(f.path.c_str()), nullptr);
    Done done;
    // The counter runs on across tests, so only its growth is compared: one request has to add
    // exactly one file read.
    unsigned long reads = gcode_facts_files_read();
    ASSERT_NE(gcode_facts_read(f.path.c_str(), Done::cb, &done), nullptr);
    EXPECT_EQ(done.calls, 0) << "the reading does not call back before the loop runs";
    // The result is delivered from the main loop, so the test has to run the loop while it waits;
    // just sleeping would never let the callback in.
    ASSERT_TRUE(run_until([&] { return done.calls == 1; }));
    ASSERT_TRUE(done.facts);
    EXPECT_EQ(done.facts->seconds, 120);
    EXPECT_EQ(gcode_facts_files_read(), reads + 1);
    gcode_facts_ptr kept = gcode_facts_cached(f.path.c_str());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->seconds, 120);

    // Another modification time: read again.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000000, 0}};
    // Only the modification time is set, to 1000000 seconds, and the access time is left as it is.
    // Content and size stay the same, so the time alone must make the kept facts stale.
    ASSERT_EQ(utimensat(AT_FDCWD, f.path.c_str(), times, 0), 0);
    EXPECT_EQ(gcode_facts_cached(f.path.c_str()), nullptr);

    Done cancelled;
    gcode_reading *r = gcode_facts_read(f.path.c_str(), Done::cb, &cancelled);
    ASSERT_NE(r, nullptr);
    // The handle is not used again after this call. The Done object stays in scope, so a callback
    // that came after all would be counted and fail the check below.
    gcode_facts_read_cancel(r);
    // A reading that does call back shows the loop has run past the
    // cancelled one's end.
    Done after;
    ASSERT_NE(gcode_facts_read(f.path.c_str(), Done::cb, &after), nullptr);
    // Every reading has ended and handed back once no thread runs or waits.
    ASSERT_TRUE(run_until([&] {
        return after.calls == 1 && ecore_thread_active_get() == 0 && ecore_thread_pending_get() == 0;
    }));
    // A few more turns of the loop give a late callback its chance to arrive before the count is
    // checked for zero.
    for (int i = 0; i < 3; i++) ecore_main_loop_iterate();
    EXPECT_EQ(cancelled.calls, 0);

    Done missing;
    // Starting to read a missing file still returns a handle; the failure comes through the
    // callback, called with null facts.
    ASSERT_NE(gcode_facts_read("/nonexistent/x.gcode", Done::cb, &missing), nullptr);
    ASSERT_TRUE(run_until([&] { return missing.calls == 1; }));
    EXPECT_EQ(missing.facts, nullptr);
    // Leaves no facts from this test's files behind for later tests.
    gcode_facts_cache_clear();
}
