// Removable media followed through systemd's mount units.
#pragma once

#include <Eeze.h>
#include <Eeze_Disk.h>
#include <Eldbus.h>


namespace orvane {

struct mount_data {
    char *id;
    Eldbus_Proxy *proxy;      // holds the reference eldbus_proxy_get gave; null once listed
    Eeze_Disk *disk;
    Eina_List **mounts;
    Eldbus_Object *object;    // the unit's object, one reference held; null once listed
    Eldbus_Pending *pending;  // the property read in flight, if any
};

// How mount tracking reports that media came or went (the list changed).
struct mounts_listener {
    void (*changed)(void *data);
    void *data;
};

// Where tracked media are kept (the list is this module's to change; its
// owner only reads it) and the connection unit objects are reached on.
void mounts_init(Eldbus_Connection *conn, Eina_List **mounts);
// Sets the listener (copied; null: nobody listens).
void mounts_listener_set(const mounts_listener *listener);
// Follows systemd's units through its manager and asks for the mounted
// ones.
void mounts_start(Eldbus_Proxy *manager);
// True once mounts_start() had a manager to follow.
bool mounts_started();
// Asks systemd for the mounted units again (a new systemd instance):
// units already tracked or being checked are not taken twice.
void mounts_relist();

void _on_list_units_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending);
void _on_unit_new_ret(void *data, const Eldbus_Message *msg);
void _on_unit_removed_ret(void *data, const Eldbus_Message *msg);
// Releases a record: out of whatever tracks it (its read cancelled, or out
// of the list and its index), then freed with its disk, proxy and object.
// A record nothing tracks is only freed.
void orvane_disk_free(mount_data *mount);
int _mount_find_cb(const void *record, const void *name);
// Newly allocated copy of the text after the last "." of path, or null.
char *ecore_file_ext_get(const char *path);
// Releases every listed record and every record still waiting for a
// property reply (at exit, before the bus connection goes).
void mounts_shutdown();
// Records admitted but not yet listed or released (their checks run).
unsigned int mounts_in_flight();
// Property reads on the bus now (the others of mounts_in_flight() wait).
unsigned int mounts_reads_out();

}  // namespace orvane
