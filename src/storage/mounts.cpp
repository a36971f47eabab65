#include "storage/mounts.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/dbus_util.h"
#include "core/log.h"
#include "storage/disk.h"

namespace orvane {

namespace {

// systemd's side of the bus: its name, the mount units' interface, the
// manager's members and the properties read of a unit.
constexpr const char *SYSTEMD_BUS = "org.freedesktop.systemd1";
constexpr const char *MOUNT_IFACE = "org.freedesktop.systemd1.Mount";
constexpr const char *MANAGER_LIST_UNITS_FILTERED = "ListUnitsFiltered";
constexpr const char *MANAGER_UNIT_NEW = "UnitNew";
constexpr const char *MANAGER_UNIT_REMOVED = "UnitRemoved";
constexpr const char *MOUNT_RESULT = "Result";
constexpr const char *MOUNT_WHERE = "Where";
constexpr const char *UNIT_STATE_MOUNTED = "mounted";

// A listed record, with its node in the application state's list and its
// place in that list (a number that grows with each record listed).
struct listed_mount {
    mount_data *mount;
    Eina_List *node;
    unsigned long order;
};

// A property read waiting for its turn.
struct waiting_read {
    mount_data *mount;
    const char *name;
    Eldbus_Message_Cb cb;
};

// At most this many property reads are on the bus at once; the checks of
// a storm of new units wait their turn in order, so the bus never holds
// thousands of the program's calls and other requests are not kept waiting
// behind them.
constexpr size_t READS_MAX = 8;

// Everything mount tracking keeps for one connection: what it was given
// at start-up and its records. Shutdown resets it whole.
struct tracking {
    Eldbus_Connection *conn = nullptr;
    Eldbus_Proxy *manager = nullptr;
    Eina_List **mounts = nullptr;
    mounts_listener listener{};
    // Records waiting for their "Result" or "Where" reply. They are in no
    // list the application state can see, so they are kept here to be
    // released at exit; a reply for a record no longer here (cancelled at
    // exit) is ignored.
    std::unordered_set<mount_data *> in_flight;
    // The same records by unit name, in name order: a removal finds a
    // record whose name begins with the removed one without walking them
    // all.
    std::map<std::string, std::vector<mount_data *>, std::less<>> in_flight_names;
    // The listed records by unit name, in name order, oldest first: a
    // removal finds and unlinks its record, also one whose name only begins
    // with the removed one, without walking the list. A record leaves it
    // when it is freed.
    std::map<std::string, std::deque<listed_mount>, std::less<>> listed;
    unsigned long listed_count = 0;
    size_t reads_out = 0;              // property reads on the bus
    std::deque<waiting_read> waiting;  // reads waiting for a free slot
};
tracking _tracking;

// The range of keys of an index in name order that begin with name.
template <typename Index>
auto prefix_range(Index &index, std::string_view name)
{
    auto first = index.lower_bound(name);
    auto last = first;
    while (last != index.end() && std::string_view(last->first).substr(0, name.size()) == name) ++last;
    return std::pair{first, last};
}

void media_changed()
{
    if (_tracking.listener.changed) _tracking.listener.changed(_tracking.listener.data);
}

void in_flight_put(mount_data *mount)
{
    if (!_tracking.in_flight.insert(mount).second) return;
    if (mount->id) _tracking.in_flight_names[mount->id].push_back(mount);
}

bool in_flight_take(mount_data *mount)
{
    if (!_tracking.in_flight.erase(mount)) return false;
    if (!mount->id) return true;
    auto it = _tracking.in_flight_names.find(std::string_view(mount->id));
    if (it == _tracking.in_flight_names.end()) return true;
    std::erase(it->second, mount);
    if (it->second.empty()) _tracking.in_flight_names.erase(it);
    return true;
}

void listed_add(mount_data *mount)
{
    *mount->mounts = eina_list_append(*mount->mounts, mount);
    listed_mount rec{mount, eina_list_last(*mount->mounts), _tracking.listed_count++};
    _tracking.listed[mount->id].push_back(rec);
}

// A listed record leaves the index and the application state's list.
void listed_take(mount_data *mount)
{
    if (!mount->id) return;
    auto it = _tracking.listed.find(std::string_view(mount->id));
    if (it == _tracking.listed.end()) return;
    auto &same = it->second;
    for (auto rec = same.begin(); rec != same.end(); ++rec)
        if (rec->mount == mount) {
            if (mount->mounts && eina_list_data_get(rec->node) == mount)
                *mount->mounts = eina_list_remove_list(*mount->mounts, rec->node);
            same.erase(rec);
            break;
        }
    if (same.empty()) _tracking.listed.erase(it);
}

// The listed record that a removal of name takes: the first in the list
// whose unit name begins with name (the same as _mount_find_cb over the
// list, from its start); null when there is none.
const listed_mount *listed_find(const char *name)
{
    const listed_mount *first = nullptr;
    auto [from, to] = prefix_range(_tracking.listed, name);
    for (auto it = from; it != to; ++it)
        if (!it->second.empty() && (!first || it->second.front().order < first->order)) first = &it->second.front();
    return first;
}

// A record still being checked whose unit name begins with name, or null.
mount_data *in_flight_find(const char *name)
{
    auto [from, to] = prefix_range(_tracking.in_flight_names, name);
    for (auto it = from; it != to; ++it)
        if (!it->second.empty()) return it->second.front();
    return nullptr;
}

enum class admission_kind { DETECTED, INSERTED };

void _on_result_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending);
void _on_where_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending);

void read_send(mount_data *mount, const char *name, Eldbus_Message_Cb cb)
{
    mount->pending = eldbus_proxy_property_get(mount->proxy, name, cb, mount);
    if (!mount->pending) {
        ERR("Could not read %s of %s", name, mount->id);
        orvane_disk_free(mount);
        return;
    }
    _tracking.reads_out++;
}

void property_read(mount_data *mount, const char *name, Eldbus_Message_Cb cb)
{
    in_flight_put(mount);
    if (_tracking.reads_out >= READS_MAX) {
        _tracking.waiting.push_back({mount, name, cb});
        return;
    }
    read_send(mount, name, cb);
}

// A read was answered: the next waiting one goes out.
void read_done(mount_data *mount)
{
    mount->pending = nullptr;
    if (_tracking.reads_out > 0) _tracking.reads_out--;
    while (_tracking.reads_out < READS_MAX && !_tracking.waiting.empty()) {
        waiting_read next = _tracking.waiting.front();
        _tracking.waiting.pop_front();
        read_send(next.mount, next.name, next.cb);
    }
}

// Unit admission, shared by the start-up reply and "UnitNew". Returns false
// when the unit could not be taken in (logged).
// Whether a record of the unit is listed or still being checked.
bool unit_known(const char *name)
{
    return _tracking.in_flight_names.count(std::string_view(name)) ||
           _tracking.listed.count(std::string_view(name));
}

bool unit_admit(const char *name, const char *path, admission_kind kind)
{
    if (!_tracking.mounts || !name) return false;
    // A unit reported again (a repeated signal, the list of a restarted
    // systemd) keeps its one record.
    if (unit_known(name)) {
        DBG("Medium %s already known", name);
        return true;
    }
    Eldbus_Object *obj = _tracking.conn ? eldbus_object_get(_tracking.conn, SYSTEMD_BUS, path) : nullptr;
    if (!obj) {
        WRN("Could not get org.freedesktop.systemd1-mount object. (%s)", path);
        return false;
    }
    auto *mount = static_cast<mount_data *>(calloc(1, sizeof(mount_data)));
    if (!mount) {
        ERR("Unable to allocate memory for mountpoint %s", name);
        eldbus_object_unref(obj);
        return false;
    }
    mount->object = obj;
    mount->id = strdup(name);
    if (!mount->id) {
        ERR("Unable to allocate memory for id %s", name);
        orvane_disk_free(mount);
        return false;
    }
    mount->proxy = eldbus_proxy_get(obj, MOUNT_IFACE);
    if (!mount->proxy) {
        WRN("Could not get dbus proxy for (%s).", name);
        orvane_disk_free(mount);
        return false;
    }
    mount->mounts = _tracking.mounts;
    if (kind == admission_kind::DETECTED)
        ERR("Medium detected (%s)", name);
    else
        ERR("Medium inserted (%s)", name);
    property_read(mount, MOUNT_RESULT, _on_result_ret);
    return true;
}

// The string inside a property reply ("v" holding "s"), or null after
// logging why not. A null result means the record is to be dropped.
const char *property_string(const Eldbus_Message *msg)
{
    if (dbus_msg_is_error(msg)) return nullptr;
    Eldbus_Message_Iter *variant = nullptr;
    if (!dbus_msg_signature_is(msg, "v") || !eldbus_message_arguments_get(msg, "v", &variant)) {
        ERR("Message content does not match expected \"v\" signature. (%s)", dbus_msg_signature(msg));
        return nullptr;
    }
    char *inner = eldbus_message_iter_signature_get(variant);
    bool is_string = inner && strcmp(inner, "s") == 0;
    const char *value = nullptr;
    if (!is_string || !eldbus_message_iter_arguments_get(variant, "s", &value)) {
        ERR("Message content does not match expected \"s\" signature. (%s)", inner ? inner : "");
        free(inner);
        return nullptr;
    }
    free(inner);
    return value;
}

void _on_result_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *)
{
    auto *mount = static_cast<mount_data *>(data);
    if (!in_flight_take(mount)) return;
    read_done(mount);
    const char *result = property_string(msg);
    if (!result || strncmp(result, "success", 7) != 0) {
        orvane_disk_free(mount);
        return;
    }
    property_read(mount, MOUNT_WHERE, _on_where_ret);
}

bool system_path(const char *where)
{
    for (const char *prefix : {"/dev/", "/proc/", "/run/", "/sys/"})
        if (strncmp(where, prefix, strlen(prefix)) == 0) return true;
    return false;
}

void _on_where_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *)
{
    auto *mount = static_cast<mount_data *>(data);
    if (!in_flight_take(mount)) return;
    read_done(mount);
    const char *where = property_string(msg);
    if (!where || system_path(where)) {
        orvane_disk_free(mount);
        return;
    }
    mount->disk = disk().new_from_mount(where);
    if (!mount->disk) {
        ERR("No disk behind %s", where);
        orvane_disk_free(mount);
        return;
    }
    disk().scan(mount->disk);
    Eeze_Disk_Type type = disk().type_get(mount->disk);
    ERR("Medium mounted at %s of type %d", where, type);
    const char *devpath = disk().devpath_get(mount->disk);
    bool removable = type == EEZE_DISK_TYPE_USB || type == EEZE_DISK_TYPE_FLASH;
    if (removable && !(devpath && strstr(devpath, "mmcblk0"))) {
        // A listed record is never read again: its proxy and object go
        // now. Every object alive sits in the connection's list of free
        // callbacks, which the bus library walks whenever one is freed, so
        // thousands of listed media would make each removal walk them all.
        eldbus_proxy_unref(mount->proxy);
        mount->proxy = nullptr;
        eldbus_object_unref(mount->object);
        mount->object = nullptr;
        listed_add(mount);
        media_changed();
    } else {
        orvane_disk_free(mount);
    }
}

}  // namespace

void mounts_init(Eldbus_Connection *conn, Eina_List **mounts)
{
    _tracking.conn = conn;
    _tracking.mounts = mounts;
}

void mounts_listener_set(const mounts_listener *listener)
{
    _tracking.listener = listener ? *listener : mounts_listener{};
}

void mounts_start(Eldbus_Proxy *manager)
{
    if (!manager) return;
    _tracking.manager = manager;
    eldbus_proxy_signal_handler_add(manager, MANAGER_UNIT_NEW, _on_unit_new_ret, nullptr);
    eldbus_proxy_signal_handler_add(manager, MANAGER_UNIT_REMOVED, _on_unit_removed_ret, nullptr);
    mounts_relist();
}

bool mounts_started()
{
    return _tracking.manager != nullptr;
}

void mounts_relist()
{
    Eldbus_Proxy *manager = _tracking.manager;
    if (!manager) return;
    Eldbus_Message *msg = eldbus_proxy_method_call_new(manager, MANAGER_LIST_UNITS_FILTERED);
    if (!msg) return;
    Eldbus_Message_Iter *iter = eldbus_message_iter_get(msg);
    Eldbus_Message_Iter *array = nullptr;
    if (eldbus_message_iter_arguments_append(iter, "as", &array)) {
        eldbus_message_iter_basic_append(array, 's', UNIT_STATE_MOUNTED);
        eldbus_message_iter_container_close(iter, array);
    } else {
        ERR("Empty container");
    }
    eldbus_proxy_send(manager, msg, _on_list_units_ret, nullptr, -1);
}

void _on_list_units_ret(void *, const Eldbus_Message *msg, Eldbus_Pending *pending)
{
    if (dbus_reply_is_error(msg, pending)) return;
    Eldbus_Message_Iter *array = nullptr;
    if (!dbus_msg_signature_is(msg, "a(ssssssouso)") || !eldbus_message_arguments_get(msg, "a(ssssssouso)", &array)) {
        ERR("Message content does not match expected \"a(ssssssouso)\" signature. (%s)", dbus_msg_signature(msg));
        return;
    }
    Eldbus_Message_Iter *rec = nullptr;
    while (eldbus_message_iter_get_and_next(array, 'r', &rec)) {
        const char *name, *description, *load, *active, *sub, *following, *path, *job_type, *job_path;
        unsigned int job_id;
        if (!eldbus_message_iter_arguments_get(rec, "ssssssouso", &name, &description, &load, &active, &sub,
                                               &following, &path, &job_id, &job_type, &job_path)) {
            ERR("Unable to decode dbus-struct\n");
            continue;
        }
        // A unit that cannot be taken in is logged; the others still are.
        unit_admit(name, path, admission_kind::DETECTED);
    }
}

namespace {
// The unit name and path of a "UnitNew"/"UnitRemoved" signal of a mount
// unit; false (logged when malformed) otherwise.
bool mount_signal_read(const Eldbus_Message *msg, const char **name, const char **path)
{
    if (dbus_msg_is_error(msg)) return false;
    if (!dbus_msg_signature_is(msg, "so") || !eldbus_message_arguments_get(msg, "so", name, path)) {
        ERR("Message content does not match expected \"so\" signature.");
        return false;
    }
    char *ext = ecore_file_ext_get(*name);
    bool is_mount = ext && strcmp(ext, "mount") == 0;
    free(ext);
    return is_mount;
}
}  // namespace

void _on_unit_new_ret(void *, const Eldbus_Message *msg)
{
    const char *name, *path;
    if (!mount_signal_read(msg, &name, &path)) return;
    unit_admit(name, path, admission_kind::INSERTED);
}

void _on_unit_removed_ret(void *, const Eldbus_Message *msg)
{
    const char *name, *path;
    if (!mount_signal_read(msg, &name, &path)) return;
    // Only a check that the path names an object.
    Eldbus_Object *obj = _tracking.conn ? eldbus_object_get(_tracking.conn, SYSTEMD_BUS, path) : nullptr;
    if (!obj) {
        WRN("Could not get org.freedesktop.systemd1-mount object (%s).", path);
        return;
    }
    eldbus_object_unref(obj);
    if (!_tracking.mounts) return;
    const listed_mount *rec = listed_find(name);
    if (!rec) {
        mount_data *checking = in_flight_find(name);
        if (!checking) {
            // A unit that never became a medium (a system mount, a rejected
            // or an already removed medium): nothing of it is tracked.
            DBG("Mount unit %s removed: not a medium", name);
            return;
        }
        // Still being checked: dropped now, its reply finds nothing.
        ERR("Medium remove request (%s)", name);
        ERR("Medium %s removed while being checked", name);
        orvane_disk_free(checking);
        return;
    }
    ERR("Medium remove request (%s)", name);
    mount_data *mount = rec->mount;
    // The index and the list go together: a listed record whose node is
    // not in the list means the tracking lost its way.
    if (mount->mounts != _tracking.mounts || eina_list_data_get(rec->node) != mount) {
        CRI("Mount %s is NULL, this should not happen!", name);
        return;
    }
    orvane_disk_free(mount);
    media_changed();
}

void orvane_disk_free(mount_data *mount)
{
    if (!mount) return;
    // Out of whatever tracks it first. A record being checked loses its
    // read, on the bus (its slot then serves the next waiting read; the
    // cancelled read's handler finds the record no longer in flight) or
    // still waiting for its turn.
    if (in_flight_take(mount)) {
        if (Eldbus_Pending *pending = mount->pending) {
            mount->pending = nullptr;
            eldbus_pending_cancel(pending);
            read_done(mount);
        } else {
            std::erase_if(_tracking.waiting, [mount](const waiting_read &w) { return w.mount == mount; });
        }
    }
    listed_take(mount);
    if (mount->disk) disk().free(mount->disk);
    free(mount->id);
    if (mount->proxy) eldbus_proxy_unref(mount->proxy);
    if (mount->object) eldbus_object_unref(mount->object);
    free(mount);
}

int _mount_find_cb(const void *record, const void *name)
{
    const auto *mount = static_cast<const mount_data *>(record);
    const auto *text = static_cast<const char *>(name);
    if (!mount || !mount->id || !text) return 1;
    return strncmp(text, mount->id, strlen(text));
}

char *ecore_file_ext_get(const char *path)
{
    if (!path) return nullptr;
    const char *dot = strrchr(path, '.');
    if (!dot || dot == path || dot[1] == '\0') return nullptr;
    return strdup(dot + 1);
}

unsigned int mounts_reads_out()
{
    return static_cast<unsigned int>(_tracking.reads_out);
}

unsigned int mounts_in_flight()
{
    return static_cast<unsigned int>(_tracking.in_flight.size());
}

void mounts_shutdown()
{
    // Waiting records are in flight too: they are released below, and no
    // waiting read is sent when a cancelled one frees its slot.
    _tracking.waiting.clear();
    while (!_tracking.in_flight.empty()) orvane_disk_free(*_tracking.in_flight.begin());
    std::vector<mount_data *> listed_now;
    for (const auto &[name, same] : _tracking.listed)
        for (const listed_mount &rec : same) listed_now.push_back(rec.mount);
    for (mount_data *mount : listed_now) orvane_disk_free(mount);
    // Anything else its owner put in the list.
    if (_tracking.mounts) {
        void *mount;
        EINA_LIST_FREE(*_tracking.mounts, mount) orvane_disk_free(static_cast<mount_data *>(mount));
    }
    // The list and the connection belong to the caller: nothing of theirs
    // is reached after this.
    _tracking = tracking{};
}

}  // namespace orvane
