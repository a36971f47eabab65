#include "storage/mounts.h"

namespace orvane {

void _on_list_units_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending)
{
    
}

void _on_unit_new_ret(void *data, const Eldbus_Message *msg)
{
    
}

void _on_unit_removed_ret(void *data, const Eldbus_Message *msg)
{
    
}

void orvane_disk_free(mount_data *mount)
{
    
}

int _mount_find_cb(const void *record, const void *name)
{
    return 0;
}

char * ecore_file_ext_get(const char *path)
{
    return nullptr;
}

void mounts_shutdown(orvane_data *state)
{
    
}

}  // namespace orvane
