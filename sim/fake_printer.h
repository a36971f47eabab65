// The simulated printer service: "nl.quorvel.printer" at
// "/nl/quorvel/printer", interface "nl.quorvel". Its state is in plain
// fields that tests (and a simulator built on top) set directly; every call
// is recorded in svc.calls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <Eldbus.h>

#include "fake_bus.h"

namespace orvane::sim {

// One metadata value. type is the D-Bus code it is sent as: 'd', 'i' or
// 's'; a wrong type for a key is given by picking another code (for
// example "target" as 'i').
struct fake_meta_value {
    char type = 'd';
    double d = 0.0;
    int32_t i = 0;
    std::string s;

    static fake_meta_value dbl(double v) { return {'d', v, 0, {}}; }
    static fake_meta_value integer(int32_t v) { return {'i', 0.0, v, {}}; }
    static fake_meta_value text(std::string v) { return {'s', 0.0, 0, std::move(v)}; }
};

using fake_meta_entry = std::pair<std::string, fake_meta_value>;

struct fake_printer_error {
    uint8_t level = 255;   // 255: nothing to show
    uint16_t code = 0;
    std::string text;
};

struct fake_printer {
    fake_service svc;
    // "getAvailableProcedures": key and executable flag.
    std::vector<std::pair<std::string, bool>> available;
    // "getActiveProcedures": key and key of its current step.
    std::vector<std::pair<std::string, std::string>> active;
    fake_printer_error error;
    // "getProcedureMetaData": entries in the order they are sent, per
    // procedure key; an unknown key answers an empty dictionary.
    std::map<std::string, std::vector<fake_meta_entry>> metadata;
    bool start_result = true;     // answer of "startProcedure"
    bool message_result = true;   // answer of "messageProcedure"
    // What the last started "PRINT" was given.
    std::string print_name;
    std::string print_url;
};

fake_printer *fake_printer_start();
void fake_printer_stop(fake_printer *fp);

// Sets (or adds) one metadata entry of a procedure.
void fake_printer_meta_set(fake_printer *fp, const std::string &proc_key, const std::string &key,
                           const fake_meta_value &value);

// Appends metadata entries as an "a{sv}" dictionary to iter (for overrides
// that build their own bodies).
void fake_printer_append_meta(Eldbus_Message_Iter *iter, const std::vector<fake_meta_entry> &entries);

// Signals.
void fake_printer_emit_start(fake_printer *fp, const char *key, const char *step);
void fake_printer_emit_next_step(fake_printer *fp, const char *key, const char *step);
void fake_printer_emit_finished(fake_printer *fp, const char *key);
void fake_printer_emit_error(fake_printer *fp, uint8_t level, uint16_t code, const char *text);

}  // namespace orvane::sim
