// The disk lookup behind a mount point. Eeze answers by default; tests put
// a table of fake disks in its place.
#pragma once

#include <Eeze.h>
#include <Eeze_Disk.h>

namespace orvane {

struct disk_ops {
    Eeze_Disk *(*new_from_mount)(const char *mount_point);
    void (*scan)(Eeze_Disk *disk);
    Eeze_Disk_Type (*type_get)(Eeze_Disk *disk);
    const char *(*devpath_get)(Eeze_Disk *disk);
    const char *(*mount_point_get)(Eeze_Disk *disk);
    void (*free)(Eeze_Disk *disk);
};

// The lookup in use; Eeze's unless disk_ops_set() replaced it.
const disk_ops &disk();
// Replaces the lookup (null: back to Eeze).
void disk_ops_set(const disk_ops *ops);

}  // namespace orvane
