// A simulated systemd manager with mount units: "ListUnitsFiltered", the
// signals "UnitNew" and "UnitRemoved", and one object per unit offering the
// "Result" and "Where" properties of "org.freedesktop.systemd1.Mount".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fake_bus.h"

namespace orvane::sim {

struct fake_unit {
    std::string name;     // e.g. "media-usb.mount"
    std::string path;     // object path, systemd's escaping of the name
    std::string result = "success";
    std::string where;    // mount point
    // Types the two properties are served with ("s" as systemd does); a
    // test may pick another type to send a wrong variant.
    std::string result_type = "s";
    std::string where_type = "s";
    // When set, reading that property answers this error name instead.
    std::string result_error;
    std::string where_error;
    bool listed = true;   // part of the "ListUnitsFiltered" reply
    Eldbus_Service_Interface *iface = nullptr;
    Eldbus_Property props[3] = {};
    std::unique_ptr<Eldbus_Service_Interface_Desc> desc;
};

struct fake_systemd {
    fake_service svc;
    std::vector<std::unique_ptr<fake_unit>> units;
    // Every property read: member "Get", args "s:\"<interface>\" s:\"<name>\"",
    // signature holding the object path read from.
    std::vector<recorded_call> property_reads;
};

fake_systemd *fake_systemd_start();
void fake_systemd_stop(fake_systemd *fs);

// systemd's object path of a unit name ("/org/freedesktop/systemd1/unit/...").
std::string fake_systemd_unit_path(const std::string &name);

// Adds a mount unit with its object; with emit, also sends "UnitNew".
fake_unit *fake_systemd_unit_add(fake_systemd *fs, const std::string &name, const std::string &where,
                                 const std::string &result = "success", bool emit = true);
// Removes the unit's object; with emit, also sends "UnitRemoved".
void fake_systemd_unit_remove(fake_systemd *fs, const std::string &name, bool emit = true);
fake_unit *fake_systemd_unit_find(fake_systemd *fs, const std::string &name);

// Sends "UnitNew" / "UnitRemoved" for any name and path (no object needed).
void fake_systemd_emit_unit_new(fake_systemd *fs, const std::string &name, const std::string &path);
void fake_systemd_emit_unit_removed(fake_systemd *fs, const std::string &name, const std::string &path);

// Number of property reads of name ("Result" or "Where").
int fake_systemd_reads_of(const fake_systemd *fs, const std::string &name);

}  // namespace orvane::sim
