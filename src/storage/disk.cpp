/*
 * Routes disk lookups through one replaceable table pointer that is never null.
 */
#include "storage/disk.h"

namespace orvane {

namespace {

const disk_ops eeze_ops = {
    eeze_disk_new_from_mount,
    eeze_disk_scan,
    eeze_disk_type_get,
    eeze_disk_devpath_get,
    eeze_disk_mount_point_get,
    eeze_disk_free,
};

const disk_ops *current = &eeze_ops;

}  // namespace

const disk_ops &disk()
{
    return *current;
}

void disk_ops_set(const disk_ops *ops)
{
    // Only the pointer is kept, so the table must outlive its use.
    current = ops ? ops : &eeze_ops;
}

}  // namespace orvane
