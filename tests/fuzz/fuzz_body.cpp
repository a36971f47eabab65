/*
 * Turns a stream of input bytes into D-Bus values and appends them to a message, through Eldbus or
 * libdbus. The input decides everything: a mode picks the signature to write, the signature is
 * split into complete types, and append_one recurses through each type, reading its values as it
 * goes. The templates are shared by two small writers with the same put, open and close, so both
 * libraries consume the input in the same way. One budget per body limits values and text across
 * all nesting levels.
 */
#include "fuzz_body.h"

#include <algorithm>
#include <cstring>

#include "core/dbus_util.h"


namespace orvane::fuzz {

// All other reads come down to this one. At the end it returns 0 without moving, so a body begun
// on short input can still be finished.
uint8_t fuzz_input::byte()
{
    if (!n) return 0;
    n--;
    return *p++;
}

uint16_t fuzz_input::u16()
{
    // Low byte first: 0x34, 0x12 gives 0x1234. The low half is read in its own statement because
    // the operands of | have no fixed order of evaluation; u32 and u64 do the same.
    uint16_t lo = byte();
    return static_cast<uint16_t>(lo | (byte() << 8));
}

uint32_t fuzz_input::u32()
{
    uint32_t lo = u16();
    return lo | (static_cast<uint32_t>(u16()) << 16);
}

uint64_t fuzz_input::u64()
{
    uint64_t lo = u32();
    return lo | (static_cast<uint64_t>(u32()) << 32);
}

fuzz_input fuzz_input::slice(size_t len)
{
    // Clamping keeps the slice inside the input and n from wrapping below zero.
    len = std::min(len, n);
    fuzz_input out{p, len};
    p += len;
    n -= len;
    return out;
}

fuzz_input fuzz_input::sized_slice()
{
    size_t len = byte();
    // 255 is only a marker: the bytes 255, 0, 1 ask for 256 bytes.
    if (len == 255) len = u16();
    return slice(len);
}

// read_path picks by remainder, so adding or reordering entries changes which path an input byte
// stands for.
const std::vector<std::string> known_paths = {
    "/org/freedesktop/systemd1/unit/fuzz0_2emount",
    "/org/freedesktop/systemd1/unit/fuzz1_2emount",
    "/org/freedesktop/systemd1/unit/fuzz2_2emount",
    "/org/freedesktop/systemd1/unit/fuzz3_2emount",
    "/",
    "/nl/quorvel/printer",
    "/nl/quorvel/network/service_0",
    "/org/freedesktop/systemd1/unit/media_2dusb_2emount",
};

namespace {

// random_type uses the position in this string as the type number, and its container cases start
// at 12, right after the last letter.
constexpr const char BASIC_TYPES[] = "ybnqiuxtdsog";
constexpr size_t BASIC_COUNT = sizeof BASIC_TYPES - 1;
// Longer signatures are cut back to a basic type: libdbus allows 255
// bytes, and bodies that wide find nothing the narrow ones do not.
constexpr size_t TYPE_MAX = 48;

bool is_basic(char c)
{
    return memchr(BASIC_TYPES, c, BASIC_COUNT) != nullptr;
}

// Length of the complete type starting at sig[pos].
size_t complete_len(const std::string &sig, size_t pos)
{
    // For "a{sv}" at 0, the array adds 1 to the length of "{sv}", which is 4, giving 5. The loop
    // in the bracket case steps over whole nested types, so an inner bracket does not end the
    // outer one.
    if (pos >= sig.size()) return 0;
    char c = sig[pos];
    if (c == 'a') return 1 + complete_len(sig, pos + 1);
    if (c == '(' || c == '{') {
        char close = c == '(' ? ')' : '}';
        size_t i = pos + 1;
        while (i < sig.size() && sig[i] != close) i += std::max<size_t>(1, complete_len(sig, i));
        return i - pos + 1;
    }
    return 1;
}

// Length of the valid UTF-8 sequence at s[0..n) that is not NUL (a string
// on the bus holds none), 0 when there is none.
size_t utf8_len(const unsigned char *s, size_t n)
{
    // NUL is ruled out first because it is valid UTF-8 by itself. The first byte is read
    // unchecked, so n must be at least 1.
    return s[0] == 0 ? 0 : orvane::utf8_sequence_length(s, n);
}

// A container being written, through Eldbus or through libdbus: the same
// values either way, so both harnesses read the same inputs alike.
struct eldbus_writer {
    Eldbus_Message_Iter *it = nullptr;

    void put(char type, uint64_t bits, const char *text)
    {
        // The append call is variadic, so each value must be passed in the C type its type letter
        // implies; the casts do that.
        switch (type) {
        case 'y':
        case 'b':
        case 'q':
        case 'u': eldbus_message_iter_basic_append(it, type, static_cast<unsigned>(bits)); return;
        case 'n':
        case 'i': eldbus_message_iter_basic_append(it, type, static_cast<int32_t>(bits)); return;
        case 'x': eldbus_message_iter_basic_append(it, type, static_cast<int64_t>(bits)); return;
        case 't': eldbus_message_iter_basic_append(it, type, bits); return;
        case 'd': {
            double d;
            // The bits are copied, not converted, so infinities and NaN can occur too.
            memcpy(&d, &bits, sizeof d);
            eldbus_message_iter_basic_append(it, type, d);
            return;
        }
        default: eldbus_message_iter_basic_append(it, type, text); return;
        }
    }
    bool open(char type, const char *sig, eldbus_writer &sub)
    {
        sub.it = eldbus_message_iter_container_new(it, type, sig);
        return sub.it != nullptr;
    }
    void close(eldbus_writer &sub) { eldbus_message_iter_container_close(it, sub.it); }
};

struct dbus_writer {
    DBusMessageIter it{};

    void put(char type, uint64_t bits, const char *text)
    {
        // libdbus reads the value through a pointer, so each one is first narrowed to a variable
        // of its exact width. Signed and unsigned types of one width share a case because their
        // bits are the same.
        switch (type) {
        case 'y': {
            unsigned char v = static_cast<unsigned char>(bits);
            dbus_message_iter_append_basic(&it, type, &v);
            return;
        }
        case 'b': {
            // A D-Bus boolean may only be 0 or 1.
            dbus_bool_t v = static_cast<dbus_bool_t>(bits & 1);
            dbus_message_iter_append_basic(&it, type, &v);
            return;
        }
        case 'n':
        case 'q': {
            uint16_t v = static_cast<uint16_t>(bits);
            dbus_message_iter_append_basic(&it, type, &v);
            return;
        }
        case 'i':
        case 'u': {
            uint32_t v = static_cast<uint32_t>(bits);
            dbus_message_iter_append_basic(&it, type, &v);
            return;
        }
        case 'x':
        case 't':
        case 'd': dbus_message_iter_append_basic(&it, type, &bits); return;
        // For text, libdbus expects the address of the string pointer.
        default: dbus_message_iter_append_basic(&it, type, &text); return;
        }
    }
    bool open(char type, const char *sig, dbus_writer &sub)
    {
        return dbus_message_iter_open_container(&it, type, sig, &sub.it);
    }
    void close(dbus_writer &sub) { dbus_message_iter_close_container(&it, &sub.it); }
};

template <class W>
void append_one(fuzz_input &in, W &iter, const std::string &type, body_budget &budget, int depth);

template <class W>
void append_array(fuzz_input &in, W &iter, const std::string &type, body_budget &budget, int depth)
{
    std::string elem = type.substr(1);
    uint8_t b = in.byte();
    // Mostly short arrays; from 0xF0 on long ones of up to 1024 elements.
    size_t count = b < 0xF0 ? b % 17 : static_cast<size_t>(b - 0xEF) * 64;
    // Elements use up the same budget, so it can reach zero while this loop runs; arrays nested in
    // later elements then come out empty.
    count = std::min(count, budget.values);
    W sub;
    if (!iter.open('a', elem.c_str(), sub)) return;
    for (size_t i = 0; i < count; i++) {
        if (elem[0] == '{') {
            W entry;
            // Dict entries and structs are opened with a null signature, as libdbus requires. The
            // break still reaches the close of the array.
            if (!sub.open('e', nullptr, entry)) break;
            std::string inner = elem.substr(1, elem.size() - 2);
            // For "{sv}", inner is "sv": the key is "s" and the rest, "v", is the value.
            size_t key_len = complete_len(inner, 0);
            append_one(in, entry, inner.substr(0, key_len), budget, depth + 1);
            append_one(in, entry, inner.substr(key_len), budget, depth + 1);
            sub.close(entry);
        } else {
            append_one(in, sub, elem, budget, depth + 1);
        }
    }
    iter.close(sub);
}

template <class W>
void append_one(fuzz_input &in, W &iter, const std::string &type, body_budget &budget, int depth)
{
    // Stops at zero, as an unsigned wrap would lift the limit.
    if (budget.values) budget.values--;
    char c = type[0];
    switch (c) {
    case 'y': iter.put('y', in.byte(), nullptr); return;
    case 'b': iter.put('b', in.byte() & 1, nullptr); return;
    // Sign-extended so that 0xFFFF reaches Eldbus as -1; libdbus keeps the low 16 bits, which mean
    // the same.
    case 'n': iter.put('n', static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(in.u16()))), nullptr); return;
    case 'q': iter.put('q', in.u16(), nullptr); return;
    case 'i': iter.put('i', in.u32(), nullptr); return;
    case 'u': iter.put('u', in.u32(), nullptr); return;
    case 'x': iter.put('x', in.u64(), nullptr); return;
    case 't': iter.put('t', in.u64(), nullptr); return;
    case 'd': iter.put('d', in.u64(), nullptr); return;
    case 's': iter.put('s', 0, read_text(in, budget).c_str()); return;
    case 'o': iter.put('o', 0, read_path(in).c_str()); return;
    // At most 3 types of 48 bytes each, 144 in all, which stays under the 255 allowed.
    case 'g': iter.put('g', 0, random_signature(in, 3, 2).c_str()); return;
    case 'v': {
        // Variants nest at run time; keep the whole body within libdbus's
        // 64 levels.
        std::string inner = random_type(in, depth < 12 ? 2 : 0);
        // From depth 12 on, the inner type is a basic one, which ends the nesting.
        W sub;
        if (!iter.open('v', inner.c_str(), sub)) return;
        append_one(in, sub, inner, budget, depth + 1);
        iter.close(sub);
        return;
    }
    case 'a': append_array(in, iter, type, budget, depth); return;
    case '(': {
        // A struct is opened by itself: the arguments-append form does not
        // take every nested struct signature, and a half-written parent
        // container makes libdbus abort.
        W sub;
        if (!iter.open('r', nullptr, sub)) return;
        for (const std::string &field : split_signature(type.substr(1, type.size() - 2)))
            append_one(in, sub, field, budget, depth + 1);
        iter.close(sub);
        return;
    }
    default: return;
    }
}

template <class W>
void append_all(fuzz_input &in, W &iter, const std::string &sig, body_budget &budget)
{
    // Types that cannot stand alone, such as a stray dict entry, are skipped without reading
    // input.
    for (const std::string &type : split_signature(sig))
        if (type[0] == 'a' || type[0] == '(' || type[0] == 'v' || is_basic(type[0]))
            append_one(in, iter, type, budget, 0);
}

template <class W>
void fill(fuzz_input &spec, body_mode mode, W &iter, const std::string &good_sig)
{
    body_budget budget;
    switch (mode) {
    case body_mode::GOOD: append_all(spec, iter, good_sig, budget); return;
    case body_mode::EXTRA:
        append_all(spec, iter, good_sig, budget);
        append_all(spec, iter, random_type(spec, 3), budget);
        return;
    case body_mode::SHORT: {
        std::vector<std::string> types = split_signature(good_sig);
        // At least one type is dropped: with three types, byte 7 keeps 7 % 3 = 1. The empty case
        // avoids a division by zero.
        size_t keep = types.empty() ? 0 : spec.byte() % types.size();
        std::string sig;
        for (size_t i = 0; i < keep; i++) sig += types[i];
        append_all(spec, iter, sig, budget);
        return;
    }
    case body_mode::RANDOM:
    case body_mode::ERROR: append_all(spec, iter, random_signature(spec, 4, 4), budget); return;
    }
}

const char *const ERROR_NAMES[] = {
    "org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NoReply",
    "org.freedesktop.DBus.Error.UnknownMethod",  "org.freedesktop.DBus.Error.Failed",
    "org.freedesktop.DBus.Error.InvalidArgs",    "nl.quorvel.Error.Busy",
};

}  // namespace

std::string utf8_fix(const std::string &raw)
{
    auto *s = reinterpret_cast<const unsigned char *>(raw.data());
    std::string out;
    out.reserve(raw.size());
    size_t i = 0;
    while (i < raw.size()) {
        // A bad byte costs one '?' and the scan resumes at the next byte, so the result is as long
        // as the input.
        size_t len = utf8_len(s + i, raw.size() - i);
        if (len) {
            out.append(raw, i, len);
            i += len;
        } else {
            out += '?';
            i++;
        }
    }
    return out;
}

std::string read_text(fuzz_input &in, body_budget &budget)
{
    uint8_t len = in.byte();
    if (len < 0xF0) {
        fuzz_input raw = in.slice(len);
        std::string text = utf8_fix(std::string(reinterpret_cast<const char *>(raw.p), raw.n));
        // The input is consumed before the budget is checked, so text that is dropped does not
        // shift the values after it.
        if (text.size() > budget.bytes) return "";
        budget.bytes -= text.size();
        return text;
    }
    // 0xF0 gives 4096 bytes and 0xFF gives 65536.
    size_t size = static_cast<size_t>(len - 0xEF) * 4096;
    fuzz_input raw = in.slice(in.byte() % 8 + 1);
    std::string pattern = utf8_fix(std::string(reinterpret_cast<const char *>(raw.p), raw.n));
    if (pattern.empty()) pattern = "x";
    if (size > budget.bytes) return "";
    budget.bytes -= size;
    std::string text;
    // Only whole patterns are added, so no UTF-8 sequence is split. A 3-byte pattern for 4096
    // bytes ends at 4098, hence the extra room.
    text.reserve(size + pattern.size());
    while (text.size() < size) text += pattern;
    return text;
}

std::string read_path(fuzz_input &in)
{
    uint8_t b = in.byte();
    // Three quarters of the byte values pick a known path. Above that, the low two bits give one
    // to four elements: 0xC2 makes three, none of them empty.
    if (b < 0xC0) return known_paths[b % known_paths.size()];
    static constexpr char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
    std::string path;
    for (int e = 0; e < (b & 3) + 1; e++) {
        path += '/';
        int len = in.byte() % 12 + 1;
        for (int i = 0; i < len; i++) path += chars[in.byte() % (sizeof chars - 1)];
    }
    return path;
}

std::string random_type(fuzz_input &in, int depth)
{
    uint8_t b = in.byte() % 16;
    // At depth 0 the container numbers 12 to 15 wrap round to the first four basic types, which
    // ends the recursion.
    if (depth <= 0 || b < BASIC_COUNT) return std::string(1, BASIC_TYPES[b % BASIC_COUNT]);
    std::string out;
    switch (b) {
    case 12: out = "v"; break;
    case 13: out = "a" + random_type(in, depth - 1); break;
    // The key is drawn from the basic types only, as D-Bus demands of dict keys.
    case 14: out = std::string("a{") + BASIC_TYPES[in.byte() % BASIC_COUNT] + random_type(in, depth - 1) + "}"; break;
    default: {
        out = "(";
        // At least one field, since D-Bus has no empty struct.
        int fields = in.byte() % 4 + 1;
        for (int i = 0; i < fields; i++) out += random_type(in, depth - 1);
        out += ")";
        break;
    }
    }
    return out.size() <= TYPE_MAX ? out : "s";
}

std::string random_signature(fuzz_input &in, int max_types, int depth)
{
    int count = in.byte() % (max_types + 1);
    std::string out;
    for (int i = 0; i < count; i++) out += random_type(in, depth);
    return out;
}

std::vector<std::string> split_signature(const std::string &sig)
{
    std::vector<std::string> out;
    for (size_t pos = 0; pos < sig.size();) {
        // The minimum of 1 guarantees progress. "sa{sv}(ii)" splits into "s", "a{sv}" and "(ii)".
        size_t len = std::max<size_t>(1, complete_len(sig, pos));
        out.push_back(sig.substr(pos, len));
        pos += len;
    }
    return out;
}

void append_values(fuzz_input &in, Eldbus_Message_Iter *iter, const std::string &sig, body_budget &budget)
{
    eldbus_writer w{iter};
    append_all(in, w, sig, budget);
}

void append_values(fuzz_input &in, DBusMessageIter *iter, const std::string &sig, body_budget &budget)
{
    // The iterator is a plain struct, so the writer works on a copy, which is stored back for the
    // caller to continue from.
    dbus_writer w{*iter};
    append_all(in, w, sig, budget);
    *iter = w.it;
}

body_mode body_mode_of(uint8_t mode_byte)
{
    // Remainders 0 to 3 fall to the default, so half of all mode bytes give a good body.
    switch (mode_byte % 8) {
    case 4: return body_mode::EXTRA;
    case 5: return body_mode::SHORT;
    case 6: return body_mode::RANDOM;
    case 7: return body_mode::ERROR;
    default: return body_mode::GOOD;
    }
}

void body_fill(fuzz_input &spec, body_mode mode, Eldbus_Message *msg, const std::string &good_sig)
{
    eldbus_writer w{eldbus_message_iter_get(msg)};
    fill(spec, mode, w, good_sig);
}

void body_fill(fuzz_input &spec, body_mode mode, DBusMessage *msg, const std::string &good_sig)
{
    dbus_writer w;
    dbus_message_iter_init_append(msg, &w.it);
    fill(spec, mode, w, good_sig);
}

const char *error_name(fuzz_input &spec)
{
    return ERROR_NAMES[spec.byte() % (sizeof ERROR_NAMES / sizeof ERROR_NAMES[0])];
}

Eldbus_Message *error_reply(fuzz_input &spec, const Eldbus_Message *call)
{
    const char *name = error_name(spec);
    // A fresh budget of 96 KiB exceeds the longest text, so the message is not dropped for size.
    body_budget budget;
    std::string text = read_text(spec, budget);
    return eldbus_message_error_new(call, name, text.c_str());
}

}  // namespace orvane::fuzz
