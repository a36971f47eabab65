// A table of fake disks behind the disk seam: each mount point answers
// with its type and device path; handles are real allocations, so a handle
// freed twice or never freed shows under the sanitizers and in live().
#pragma once

#include <string>
#include <vector>

#include "storage/disk.h"

namespace orvane::test {

struct fake_disk {
    std::string mount_point;
    Eeze_Disk_Type type;
    std::string devpath;
};

struct fake_disk_handle {
    fake_disk disk;
    bool scanned = false;
};

struct fake_disks {
    static std::vector<fake_disk> &table()
    {
        static std::vector<fake_disk> t;
        return t;
    }
    static int &live()
    {
        static int n = 0;
        return n;
    }
    static int &lookups()
    {
        static int n = 0;
        return n;
    }

    static Eeze_Disk *new_from_mount(const char *mount_point)
    {
        lookups()++;
        for (const auto &d : table())
            if (d.mount_point == mount_point) {
                live()++;
                return reinterpret_cast<Eeze_Disk *>(new fake_disk_handle{d});
            }
        return nullptr;
    }
    static fake_disk_handle *of(Eeze_Disk *disk) { return reinterpret_cast<fake_disk_handle *>(disk); }
    static void scan(Eeze_Disk *disk) { of(disk)->scanned = true; }
    static Eeze_Disk_Type type_get(Eeze_Disk *disk) { return of(disk)->scanned ? of(disk)->disk.type : EEZE_DISK_TYPE_UNKNOWN; }
    static const char *devpath_get(Eeze_Disk *disk) { return of(disk)->disk.devpath.c_str(); }
    static const char *mount_point_get(Eeze_Disk *disk) { return of(disk)->disk.mount_point.c_str(); }
    static void free_disk(Eeze_Disk *disk)
    {
        live()--;
        delete of(disk);
    }

    static const disk_ops *ops()
    {
        static const disk_ops o = {new_from_mount, scan, type_get, devpath_get, mount_point_get, free_disk};
        return &o;
    }

    // Installs the table (replacing the previous one) in place of Eeze.
    static void install(std::vector<fake_disk> disks)
    {
        table() = std::move(disks);
        lookups() = 0;
        disk_ops_set(ops());
    }
    static void uninstall() { disk_ops_set(nullptr); }
};

}  // namespace orvane::test
