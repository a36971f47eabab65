// Turns fuzz input bytes into D-Bus message bodies that libdbus accepts:
// random signatures of valid types, valid UTF-8 strings without NUL, valid
// object paths and signatures, bounded depth and size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <Eldbus.h>
#include <dbus/dbus.h>

namespace orvane::fuzz {

// Reads the input front to back; past the end every read gives zeros.
struct fuzz_input {
    const uint8_t *p = nullptr;
    size_t n = 0;

    bool empty() const { return n == 0; }
    uint8_t byte();
    uint16_t u16();
    uint32_t u32();
    uint64_t u64();
    // The next len bytes (fewer at the end) as a reader of their own.
    fuzz_input slice(size_t len);
    // A slice whose length comes first: one byte, or 255 then two bytes.
    fuzz_input sized_slice();
};

// Object paths the generator prefers; the harness serves mount units at
// the first ones.
extern const std::vector<std::string> known_paths;

// Limits of one body. A fake service's connection stalls when one reply
// outgrows what its socket takes at once (about 200 KiB here), which would
// stop the harness rather than test the program; real services send lists
// of tens of entries.
struct body_budget {
    size_t values = 4096;
    size_t bytes = 96u << 10;
};

// Text as libdbus accepts it: every byte that is not part of a valid
// UTF-8 sequence, and NUL, becomes '?'.
std::string utf8_fix(const std::string &raw);
// A string value: a length byte and that many bytes; lengths from 0xF0 on
// build a long text (up to 64 KiB) from a short pattern.
std::string read_text(fuzz_input &in, body_budget &budget);
// A valid object path, one of known_paths or built from the input.
std::string read_path(fuzz_input &in);
// One complete type; containers nest at most depth levels.
std::string random_type(fuzz_input &in, int depth);
// Up to max_types complete types.
std::string random_signature(fuzz_input &in, int max_types, int depth);

// Appends values of every complete type of sig to iter (an Eldbus or a
// libdbus iterator: the same input gives the same values).
void append_values(fuzz_input &in, Eldbus_Message_Iter *iter, const std::string &sig, body_budget &budget);
void append_values(fuzz_input &in, DBusMessageIter *iter, const std::string &sig, body_budget &budget);

// The complete types of sig, in order.
std::vector<std::string> split_signature(const std::string &sig);

// What a body spec asks for.
enum class body_mode { GOOD, EXTRA, SHORT, RANDOM, ERROR };

// Fills msg with a body for a member whose good signature is good_sig,
// as the body spec's mode byte chooses (ERROR is handled by the caller).
body_mode body_mode_of(uint8_t mode_byte);
void body_fill(fuzz_input &spec, body_mode mode, Eldbus_Message *msg, const std::string &good_sig);
void body_fill(fuzz_input &spec, body_mode mode, DBusMessage *msg, const std::string &good_sig);

// An error name from the input (bus errors and one of the printer's own).
const char *error_name(fuzz_input &spec);
// An error reply to call with a name and text from the input.
Eldbus_Message *error_reply(fuzz_input &spec, const Eldbus_Message *call);

}  // namespace orvane::fuzz
