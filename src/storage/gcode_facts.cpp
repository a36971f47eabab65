#include "storage/gcode_facts.h"

#include <Eina.h>
#include <Emile.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace orvane {

namespace {

// A print of more than a year is no estimate; a spool of more than 100 kg or
// 1000 km of filament is no filament count.
constexpr int64_t MAX_SECONDS = 366LL * 86400;
constexpr double MAX_GRAMS = 100000;
constexpr double MAX_METRES = 1000000;

bool space(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// The text of a comment line after its ';', trimmed; false for a line that
// is no comment.
bool comment_of(std::string_view line, std::string_view *body)
{
    line = trim(line);
    if (line.empty() || line.front() != ';') return false;
    *body = trim(line.substr(1));
    return true;
}

bool starts(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// A non-negative number at the start of s, in C notation whatever the
// locale; s moves past it.
bool number_take(std::string_view *s, double *out)
{
    const char *begin = s->data(), *end = begin + s->size();
    double v = 0;
    auto [ptr, ec] = std::from_chars(begin, end, v, std::chars_format::fixed);
    if (ec != std::errc() || ptr == begin || !std::isfinite(v) || v < 0) return false;
    s->remove_prefix(static_cast<size_t>(ptr - begin));
    *out = v;
    return true;
}

// A list of numbers ("12.3", "12.3, 4.5", "1.23m, 0.5m", "12.34 g (0.03 lb)"),
// each optionally followed by unit, summed: one per extruder. Anything else
// gives false.
bool number_sum(std::string_view s, std::string_view unit, double *out)
{
    double sum = 0;
    s = trim(s);
    for (;;) {
        double v;
        if (!number_take(&s, &v)) return false;
        sum += v;
        s = trim(s);
        if (!unit.empty() && starts(s, unit)) s = trim(s.substr(unit.size()));
        if (s.empty() || s.front() == '(') break;
        if (s.front() != ',') return false;
        s = trim(s.substr(1));
    }
    if (!std::isfinite(sum)) return false;
    *out = sum;
    return true;
}

// Seconds of a unit word ("h", "hours", "min", "s"); 0 for none.
int64_t unit_seconds(std::string_view word)
{
    static constexpr struct {
        std::string_view name;
        int64_t seconds;
    } units[] = {
        {"d", 86400},  {"day", 86400},     {"days", 86400},     {"h", 3600},    {"hr", 3600},
        {"hrs", 3600}, {"hour", 3600},     {"hours", 3600},     {"m", 60},      {"min", 60},
        {"mins", 60},  {"minute", 60},     {"minutes", 60},     {"s", 1},       {"sec", 1},
        {"secs", 1},   {"second", 1},      {"seconds", 1},
    };
    for (const auto &u : units)
        if (u.name == word) return u.seconds;
    return 0;
}

// After the name of a fact: its separator (':' or '='), then the value.
bool value_after(std::string_view body, std::string_view name, std::string_view *value)
{
    if (!starts(body, name)) return false;
    std::string_view rest = trim(body.substr(name.size()));
    if (rest.empty() || (rest.front() != ':' && rest.front() != '=')) return false;
    *value = trim(rest.substr(1));
    return true;
}

// One thumbnail block found in the text, its base64 still encoded.
struct candidate {
    int width, height;
    gcode_image_format format;
    std::string base64;
};

// "64x64 1234" after "thumbnail begin": size and base64 length.
bool block_header(std::string_view s, int *w, int *h, size_t *len)
{
    s = trim(s);
    auto take_int = [&s](long long *v) {
        const char *b = s.data(), *e = b + s.size();
        auto [ptr, ec] = std::from_chars(b, e, *v);
        if (ec != std::errc() || ptr == b) return false;
        s.remove_prefix(static_cast<size_t>(ptr - b));
        s = trim(s);
        return true;
    };
    long long lw, lh, ll;
    if (!take_int(&lw) || s.empty() || (s.front() != 'x' && s.front() != 'X')) return false;
    s = trim(s.substr(1));
    if (!take_int(&lh) || !take_int(&ll) || !s.empty()) return false;
    if (lw < 1 || lh < 1 || lw > GCODE_THUMBNAIL_MAX_SIDE || lh > GCODE_THUMBNAIL_MAX_SIDE) return false;
    // Base64 of an image that fits in the window, in whole groups of four.
    if (ll < 4 || ll > static_cast<long long>(GCODE_FACTS_WINDOW) || ll % 4) return false;
    *w = static_cast<int>(lw);
    *h = static_cast<int>(lh);
    *len = static_cast<size_t>(ll);
    return true;
}

bool base64_char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
}

struct parser {
    gcode_facts facts;
    std::vector<candidate> candidates;
    // The block being read: its header, and whether it is still sound.
    bool in_block = false;
    bool block_ok = false;
    size_t block_len = 0;
    std::string_view block_end;
    candidate block;

    void block_start(std::string_view header, gcode_image_format format, std::string_view end)
    {
        in_block = true;
        block = {0, 0, format, {}};
        block_end = end;
        block_ok = block_header(header, &block.width, &block.height, &block_len);
        if (block_ok) block.base64.reserve(block_len);
    }

    void block_line(std::string_view line)
    {
        std::string_view body;
        if (!comment_of(line, &body)) {   // code before the end marker
            in_block = false;
            return;
        }
        if (body == block_end) {
            in_block = false;
            if (block_ok && block.base64.size() == block_len) candidates.push_back(std::move(block));
            return;
        }
        // A comment that is no base64 ends the block unfinished, and is
        // read as what it is.
        if (!std::all_of(body.begin(), body.end(), base64_char)) {
            in_block = false;
            fact_line(body);
            return;
        }
        if (!block_ok) return;
        if (block.base64.size() + body.size() > block_len) {
            block_ok = false;
            block.base64.clear();
            block.base64.shrink_to_fit();
            return;
        }
        block.base64.append(body);
    }

    void fact_line(std::string_view body)
    {
        std::string_view value;
        double v;
        if (starts(body, "thumbnail begin")) {
            block_start(body.substr(15), GCODE_IMAGE_PNG, "thumbnail end");
        } else if (starts(body, "thumbnail_PNG begin")) {
            block_start(body.substr(19), GCODE_IMAGE_PNG, "thumbnail_PNG end");
        } else if (starts(body, "thumbnail_JPG begin")) {
            block_start(body.substr(19), GCODE_IMAGE_JPEG, "thumbnail_JPG end");
        } else if (facts.seconds < 0 && (value_after(body, "estimated printing time (normal mode)", &value) ||
                                         value_after(body, "total estimated time", &value) ||
                                         value_after(body, "Build time", &value))) {
            facts.seconds = gcode_duration_parse(value);
        } else if (facts.seconds < 0 && starts(body, "model printing time")) {
            // "model printing time: 1h 2m; total estimated time: 1h 5m"
            size_t at = body.find("total estimated time");
            if (at != std::string_view::npos && value_after(body.substr(at), "total estimated time", &value))
                facts.seconds = gcode_duration_parse(value);
        } else if (facts.seconds < 0 && (starts(body, "TIME:") || starts(body, "PRINT.TIME:"))) {
            facts.seconds = gcode_duration_parse(body.substr(body.find(':') + 1));
        } else if (facts.grams < 0 && (value_after(body, "filament used [g]", &value) ||
                                       value_after(body, "total filament weight [g]", &value) ||
                                       value_after(body, "Plastic weight", &value))) {
            if (number_sum(value, "g", &v) && v <= MAX_GRAMS) facts.grams = v;
        } else if (facts.metres < 0 && value_after(body, "filament used [mm]", &value)) {
            if (number_sum(value, "", &v) && v / 1000 <= MAX_METRES) facts.metres = v / 1000;
        } else if (facts.metres < 0 && value_after(body, "Filament length", &value)) {
            if (number_sum(value, "mm", &v) && v / 1000 <= MAX_METRES) facts.metres = v / 1000;
        } else if (facts.metres < 0 && value_after(body, "Filament used", &value)) {
            if (number_sum(value, "m", &v) && v <= MAX_METRES) facts.metres = v;
        }
    }

    void text(std::string_view text)
    {
        in_block = false;   // a block does not go on from one window into the other
        while (!text.empty()) {
            size_t nl = text.find('\n');
            std::string_view line = text.substr(0, nl);
            text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
            if (in_block) {
                block_line(line);
                continue;
            }
            std::string_view body;
            if (comment_of(line, &body)) fact_line(body);
        }
        in_block = false;
    }

    // The candidate nearest 64 x 64 whose base64 and image header are
    // sound; PNG before JPEG when equally near.
    void thumbnail_pick()
    {
        auto distance = [](const candidate &c) { return std::abs(c.width - 64) + std::abs(c.height - 64); };
        std::stable_sort(candidates.begin(), candidates.end(), [&](const candidate &a, const candidate &b) {
            if (distance(a) != distance(b)) return distance(a) < distance(b);
            return a.format < b.format;
        });
        for (const candidate &c : candidates) {
            Eina_Strbuf *in = eina_strbuf_new();
            if (!in) return;
            eina_strbuf_append_length(in, c.base64.data(), c.base64.size());
            Eina_Binbuf *out = emile_base64_decode(in);
            eina_strbuf_free(in);
            if (!out) continue;
            const unsigned char *bytes = eina_binbuf_string_get(out);
            size_t size = eina_binbuf_length_get(out);
            int w = 0, h = 0;
            if (bytes && gcode_image_size(bytes, size, c.format, &w, &h) && w <= GCODE_THUMBNAIL_MAX_SIDE &&
                h <= GCODE_THUMBNAIL_MAX_SIDE) {
                facts.thumbnail.width = w;
                facts.thumbnail.height = h;
                facts.thumbnail.format = c.format;
                facts.thumbnail.image.assign(bytes, bytes + size);
                eina_binbuf_free(out);
                return;
            }
            eina_binbuf_free(out);
        }
    }
};

uint32_t be32(const unsigned char *p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// A whole PNG: its signature, its header first and its end chunk last.
bool png_size(const unsigned char *d, size_t n, int *w, int *h)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n < 45 || std::memcmp(d, signature, 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0 ||
        std::memcmp(d + n - 8, "IEND", 4) != 0)
        return false;
    uint32_t pw = be32(d + 16), ph = be32(d + 20);
    if (pw == 0 || ph == 0 || pw > 0x7fffffff || ph > 0x7fffffff) return false;
    *w = static_cast<int>(pw);
    *h = static_cast<int>(ph);
    return true;
}

// The first frame header (SOF0 .. SOF15 but DHT, JPG and DAC) among the
// segments of a JPEG that is whole.
bool jpeg_size(const unsigned char *d, size_t n, int *w, int *h)
{
    // A whole JPEG ends with its end marker.
    if (n < 4 || d[0] != 0xff || d[1] != 0xd8 || d[n - 2] != 0xff || d[n - 1] != 0xd9) return false;
    size_t at = 2;
    while (at + 4 <= n) {
        if (d[at] != 0xff) return false;
        unsigned char marker = d[at + 1];
        if (marker == 0xff) {   // fill byte
            at++;
            continue;
        }
        size_t len = (size_t{d[at + 2]} << 8) | d[at + 3];
        if (len < 2) return false;
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
            if (at + 9 > n || len < 7) return false;
            int fh = (d[at + 5] << 8) | d[at + 6], fw = (d[at + 7] << 8) | d[at + 8];
            if (fw == 0 || fh == 0) return false;
            *w = fw;
            *h = fh;
            return true;
        }
        if (marker == 0xd9 || marker == 0xda) return false;   // end, or scan data before any frame
        at += 2 + len;
    }
    return false;
}

}  // namespace

bool gcode_image_size(const unsigned char *data, size_t size, gcode_image_format format, int *width, int *height)
{
    if (!data || !width || !height) return false;
    if (format == GCODE_IMAGE_PNG) return png_size(data, size, width, height);
    if (format == GCODE_IMAGE_JPEG) return jpeg_size(data, size, width, height);
    return false;
}

int32_t gcode_duration_parse(std::string_view text)
{
    std::string_view s = trim(text);
    if (s.empty()) return -1;
    int64_t total = 0;
    bool any = false;
    while (!s.empty()) {
        const char *b = s.data(), *e = b + s.size();
        long long n = 0;
        auto [ptr, ec] = std::from_chars(b, e, n);
        if (ec != std::errc() || ptr == b || n < 0 || n > MAX_SECONDS) return -1;
        s.remove_prefix(static_cast<size_t>(ptr - b));
        s = trim(s);
        size_t letters = 0;
        while (letters < s.size() && ((s[letters] >= 'a' && s[letters] <= 'z') || (s[letters] >= 'A' && s[letters] <= 'Z')))
            letters++;
        int64_t unit = 1;
        if (letters) {
            unit = unit_seconds(s.substr(0, letters));
            if (!unit) return -1;
        } else if (any || !s.empty()) {
            return -1;   // a bare number only stands alone, as seconds
        }
        s = trim(s.substr(letters));
        if (!s.empty() && s.front() == ',') s = trim(s.substr(1));
        total += n * unit;
        if (total > MAX_SECONDS) return -1;
        any = true;
    }
    return any ? static_cast<int32_t>(total) : -1;
}

gcode_facts gcode_facts_parse(std::string_view head, std::string_view tail)
{
    parser p;
    p.text(head);
    p.text(tail);
    p.thumbnail_pick();
    return std::move(p.facts);
}

}  // namespace orvane
