/*
 * Answers ListUnitsFiltered and the property reads of mount units over Eldbus from a list of units
 * kept in memory. The state is one fake_systemd object, which the Eldbus callbacks get back from
 * the interface they are called on, through object data stored under string keys. Adding a unit
 * puts it in the list, registers an object at its escaped path and can then send UnitNew; removal
 * drops the object and the entry and can then send UnitRemoved. Stopping has to unregister the
 * unit objects before it closes the service, because they were registered on that service's
 * connection.
 */
#include "fake_systemd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace orvane::sim {

namespace {

constexpr const char *BUS_NAME = "org.freedesktop.systemd1";
constexpr const char *MANAGER_PATH = "/org/freedesktop/systemd1";
constexpr const char *MANAGER_IFACE = "org.freedesktop.systemd1.Manager";
constexpr const char *MOUNT_IFACE = "org.freedesktop.systemd1.Mount";
// The manager's interface carries data under FAKE_KEY, a unit's interface under both keys, so a
// property read can reach its unit as well as the shared log of reads.
constexpr const char *FAKE_KEY = "fake_systemd";
constexpr const char *UNIT_KEY = "fake_unit";

fake_systemd *fake_of(const Eldbus_Service_Interface *iface)
{
    return static_cast<fake_systemd *>(eldbus_service_object_data_get(iface, FAKE_KEY));
}

// One record of the reply: name, description, load state, active state,
// sub state, followed unit, unit path, job id, job type, job path.
void unit_record_append(Eldbus_Message_Iter *array, const fake_unit &u)
{
    Eldbus_Message_Iter *rec = nullptr;
    // The record must be closed before the next one is opened in the same array, which is why
    // opening and closing both sit in this function.
    eldbus_message_iter_arguments_append(array, "(ssssssouso)", &rec);
    // The name serves as the description too, and the states are fixed, so a listed unit reads as
    // loaded, active and mounted, with no job (id 0, path "/").
    eldbus_message_iter_arguments_append(rec, "ssssssouso", u.name.c_str(), u.name.c_str(), "loaded", "active",
                                         "mounted", "", u.path.c_str(), 0u, "", "/");
    eldbus_message_iter_container_close(array, rec);
}

Eldbus_Message *list_units_filtered(const Eldbus_Service_Interface *iface, const Eldbus_Message *msg)
{
    fake_systemd *fs = fake_of(iface);
    // When fake_record returns true, the handler returns null and so hands Eldbus no reply to
    // send.
    if (fake_record(fs->svc, msg)) return nullptr;
    Eldbus_Message *reply = eldbus_message_method_return_new(msg);
    Eldbus_Message_Iter *it = eldbus_message_iter_get(reply);
    Eldbus_Message_Iter *array = nullptr;
    // The array is opened even when no unit is listed, so the reply then holds an empty array and
    // still matches its signature. The states argument has no influence here; the listed flag
    // decides.
    eldbus_message_iter_arguments_append(it, "a(ssssssouso)", &array);
    for (const auto &u : fs->units)
        if (u->listed) unit_record_append(array, *u);
    eldbus_message_iter_container_close(it, array);
    return reply;
}

const Eldbus_Method manager_methods[] = {
    {"ListUnitsFiltered", ELDBUS_ARGS({"as", "states"}), ELDBUS_ARGS({"a(ssssssouso)", "units"}),
     list_units_filtered, 0},
    {nullptr, nullptr, nullptr, nullptr, 0},
};

// Both signals carry the unit's id and object path, the same "so" body that the two emit functions
// at the end build.
const Eldbus_Signal manager_signals[] = {
    {"UnitNew", ELDBUS_ARGS({"s", "id"}, {"o", "unit"}), 0},
    {"UnitRemoved", ELDBUS_ARGS({"s", "id"}, {"o", "unit"}), 0},
    {nullptr, nullptr, 0},
};

const Eldbus_Service_Interface_Desc manager_desc = {
    MANAGER_IFACE, manager_methods, manager_signals, nullptr, nullptr, nullptr,
};

// Appends value to the variant iter as the property's declared type.
void value_append(Eldbus_Message_Iter *iter, const std::string &type, const std::string &value)
{
    // The text in value is used for "s" and "o"; the other types get a fixed value. A unit with
    // where_type "u" answers 7 whatever its mount point is.
    if (type == "s" || type == "o")
        eldbus_message_iter_basic_append(iter, type[0], value.c_str());
    else if (type == "i" || type == "u")
        eldbus_message_iter_basic_append(iter, type[0], 7);
    else if (type == "b")
        eldbus_message_iter_basic_append(iter, 'b', EINA_TRUE);
    else if (type == "d")
        eldbus_message_iter_basic_append(iter, 'd', 1.5);
}

Eina_Bool unit_property_get(const Eldbus_Service_Interface *iface, const char *propname, Eldbus_Message_Iter *iter,
                            const Eldbus_Message *request, Eldbus_Message **error)
{
    auto *u = static_cast<fake_unit *>(eldbus_service_object_data_get(iface, UNIT_KEY));
    fake_systemd *fs = fake_of(iface);
    if (!u) return EINA_FALSE;
    // The read is logged before the error check, so a refused read is counted as well. Reading
    // Result logs s:"org.freedesktop.systemd1.Mount" s:"Result".
    if (fs) {
        std::string args = "s:\"" + std::string(MOUNT_IFACE) + "\" s:\"" + propname + "\"";
        fs->property_reads.push_back({"Get", u->path, args});
    }
    // One getter serves both properties: a name other than "Result" is taken as "Where", which
    // holds as long as unit_register declares just these two.
    bool is_result = strcmp(propname, "Result") == 0;
    const std::string &err = is_result ? u->result_error : u->where_error;
    if (!err.empty()) {
        *error = eldbus_message_error_new(request, err.c_str(), "refused by the test");
        return EINA_FALSE;
    }
    value_append(iter, is_result ? u->result_type : u->where_type, is_result ? u->result : u->where);
    return EINA_TRUE;
}

// The property table borrows the unit's type strings and the descriptor borrows the table, so the
// unit must keep its address while it is registered. It does, because the list holds units by
// unique_ptr and growing the vector moves the pointers, not the units.
void unit_register(fake_systemd *fs, fake_unit *u)
{
    u->props[0] = {"Result", u->result_type.c_str(), unit_property_get, nullptr, 0};
    u->props[1] = {"Where", u->where_type.c_str(), unit_property_get, nullptr, 0};
    u->props[2] = {nullptr, nullptr, nullptr, nullptr, 0};
    u->desc.reset(new Eldbus_Service_Interface_Desc{MOUNT_IFACE, nullptr, nullptr, u->props, nullptr, nullptr});
    u->iface = eldbus_service_interface_register(fs->svc.conn, u->path.c_str(), u->desc.get());
    if (u->iface) {
        eldbus_service_object_data_set(u->iface, UNIT_KEY, u);
        eldbus_service_object_data_set(u->iface, FAKE_KEY, fs);
    }
}

void unit_unregister(fake_unit *u)
{
    // iface is null for a unit that shares the object of an earlier one. Clearing it below makes a
    // second call do nothing.
    if (u->iface) eldbus_service_interface_unregister(u->iface);
    u->iface = nullptr;
}

}  // namespace

std::string fake_systemd_unit_path(const std::string &name)
{
    // systemd keeps [A-Za-z0-9] and writes every other byte as _XX.
    std::string out = "/org/freedesktop/systemd1/unit/";
    // The byte must be unsigned: a negative char would be widened and print as more than two hex
    // digits. "media-usb.mount" becomes "media_2dusb_2emount".
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            snprintf(buf, sizeof buf, "_%02x", c);
            out += buf;
        }
    }
    return out;
}

fake_systemd *fake_systemd_start()
{
    auto *fs = new fake_systemd;
    fs->svc.bus_name = BUS_NAME;
    fs->svc.path = MANAGER_PATH;
    fs->svc.interface = MANAGER_IFACE;
    fs->svc.conn = fake_connection_open();
    if (!fs->svc.conn) {
        delete fs;
        return nullptr;
    }
    fs->svc.iface = eldbus_service_interface_register(fs->svc.conn, MANAGER_PATH, &manager_desc);
    if (fs->svc.iface) eldbus_service_object_data_set(fs->svc.iface, FAKE_KEY, fs);
    // The name is requested after the manager interface is in place, so a client that sees the
    // name appear can call it at once.
    fake_name_request(fs->svc);
    return fs;
}

void fake_systemd_stop(fake_systemd *fs)
{
    if (!fs) return;
    // Eldbus still refers to the descriptors inside the units, so the objects go before the memory
    // that describes them.
    for (auto &u : fs->units) unit_unregister(u.get());
    fs->units.clear();
    fake_service_close(fs->svc);
    delete fs;
}

// Returns the first unit of that name, or null. The list keeps ownership, so the pointer ends with
// the unit's removal.
fake_unit *fake_systemd_unit_find(fake_systemd *fs, const std::string &name)
{
    for (auto &u : fs->units)
        if (u->name == name) return u.get();
    return nullptr;
}

fake_unit *fake_systemd_unit_add(fake_systemd *fs, const std::string &name, const std::string &where,
                                 const std::string &result, bool emit)
{
    auto u = std::make_unique<fake_unit>();
    u->name = name;
    u->path = fake_systemd_unit_path(name);
    u->where = where;
    u->result = result;
    // The pointer is taken before the move below empties u.
    fake_unit *raw = u.get();
    fs->units.push_back(std::move(u));
    // A unit of the same name keeps its one object.
    bool shared = std::any_of(fs->units.begin(), fs->units.end() - 1,
                              [&](const auto &o) { return o->path == raw->path && o->iface; });
    // The search above leaves out the last entry, which is the new unit itself. Adding
    // "media-usb.mount" twice gives two records in the list but one object, and its properties are
    // answered from the first unit.
    if (!shared) unit_register(fs, raw);
    if (emit) fake_systemd_emit_unit_new(fs, raw->name, raw->path);
    return raw;
}

void fake_systemd_unit_remove(fake_systemd *fs, const std::string &name, bool emit)
{
    auto it = std::find_if(fs->units.begin(), fs->units.end(), [&](const auto &u) { return u->name == name; });
    if (it == fs->units.end()) return;
    // The path is copied because erasing the unit frees it, and the signal below still needs it.
    std::string path = (*it)->path;
    unit_unregister(it->get());
    fs->units.erase(it);
    if (emit) fake_systemd_emit_unit_removed(fs, name, path);
}

void fake_systemd_emit_unit_new(fake_systemd *fs, const std::string &name, const std::string &path)
{
    fake_emit_args(fs->svc, "UnitNew", "so", name.c_str(), path.c_str());
}

void fake_systemd_emit_unit_removed(fake_systemd *fs, const std::string &name, const std::string &path)
{
    fake_emit_args(fs->svc, "UnitRemoved", "so", name.c_str(), path.c_str());
}

int fake_systemd_reads_of(const fake_systemd *fs, const std::string &name)
{
    // The quotes make the match exact: "Where" is found in s:"Where", while a part such as "Wher"
    // is not.
    int n = 0;
    for (const auto &r : fs->property_reads)
        if (r.args.find("\"" + name + "\"") != std::string::npos) n++;
    return n;
}

}  // namespace orvane::sim
