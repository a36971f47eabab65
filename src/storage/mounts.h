// Removable media followed through systemd's mount units.
#pragma once

#include <Eeze.h>
#include <Eeze_Disk.h>
#include <Eldbus.h>

#include "app/orvane_data.h"

namespace orvane {

struct mount_data {
    char *id;
    Eldbus_Proxy *proxy;
    Eeze_Disk *disk;
    Eina_List **mounts;
};

void _on_list_units_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending);
void _on_unit_new_ret(void *data, const Eldbus_Message *msg);
void _on_unit_removed_ret(void *data, const Eldbus_Message *msg);
void orvane_disk_free(mount_data *mount);
int _mount_find_cb(const void *record, const void *name);
// Newly allocated copy of the text after the last "." of path, or null.
char *ecore_file_ext_get(const char *path);
// Releases every listed record (at exit).
void mounts_shutdown(orvane_data *state);

}  // namespace orvane
