/* Answers Eeze's disk lookups for simulated media, so that the real orvane
 * binary lists the simulator's USB stick and SD card. Loaded with
 * LD_PRELOAD; the media are read from the file named by ORVANE_SIM_DISKS,
 * one per line: "<mount point> <usb|flash|internal|cdrom> <device path>".
 * Mount points it does not list go to the real Eeze. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <Eeze.h>
#include <Eeze_Disk.h>

/* A simulated disk, handed to callers under the Eeze_Disk pointer type. The functions below tell
   it from a real one by its address in the disks list. Each successful lookup allocates a new
   record, so looking up one mount point twice gives two, each to be freed on its own. */
struct sim_disk {
    char mount[512];
    char devpath[256];
    Eeze_Disk_Type type;
    struct sim_disk *next;
};

static struct sim_disk *disks;

/* Compares addresses only and never reads through the pointer, so a real Eeze handle can be passed
   in; that one, like NULL, gives NULL. */
static struct sim_disk *find(const void *disk)
{
    for (struct sim_disk *d = disks; d; d = d->next)
        if ((const void *)d == disk) return d;
    return NULL;
}

static Eeze_Disk_Type parse_type(const char *t)
{
    if (!strcmp(t, "usb")) return EEZE_DISK_TYPE_USB;
    if (!strcmp(t, "flash")) return EEZE_DISK_TYPE_FLASH;
    if (!strcmp(t, "internal")) return EEZE_DISK_TYPE_INTERNAL;
    if (!strcmp(t, "cdrom")) return EEZE_DISK_TYPE_CDROM;
    return EEZE_DISK_TYPE_UNKNOWN;
}

Eeze_Disk *eeze_disk_new_from_mount(const char *mount_point)
{
    const char *file = getenv("ORVANE_SIM_DISKS");
    /* Without the variable, a mount point or a readable file, f stays NULL and the lookup goes to
       the real library. The file is read again on each lookup, so edits to it take effect at the
       next one. */
    FILE *f = file && mount_point ? fopen(file, "r") : NULL;
    if (f) {
        char line[1024], mount[512], type[32], dev[256];
        while (fgets(line, sizeof line, f)) {
            /* Each width is one less than its buffer, leaving room for the terminator. A line with
               fewer than three fields is skipped. */
            if (sscanf(line, "%511s %31s %255s", mount, type, dev) != 3) continue;
            if (strcmp(mount, mount_point)) continue;
            struct sim_disk *d = calloc(1, sizeof *d);
            if (!d) break;
            snprintf(d->mount, sizeof d->mount, "%s", mount);
            snprintf(d->devpath, sizeof d->devpath, "%s", dev);
            d->type = parse_type(type);
            d->next = disks;
            disks = d;
            fclose(f);
            return (Eeze_Disk *)d;
        }
        fclose(f);
    }
    /* RTLD_NEXT finds the definition loaded after this one; calling the function by name would
       come straight back here. */
    Eeze_Disk *(*real)(const char *) = (Eeze_Disk * (*)(const char *)) dlsym(RTLD_NEXT, "eeze_disk_new_from_mount");
    return real ? real(mount_point) : NULL;
}

void eeze_disk_scan(Eeze_Disk *disk)
{
    /* A simulated disk got its type and path when it was created, and the real library must not be
       handed a record it did not make. */
    if (find(disk)) return;
    void (*real)(Eeze_Disk *) = (void (*)(Eeze_Disk *))dlsym(RTLD_NEXT, "eeze_disk_scan");
    if (real) real(disk);
}

Eeze_Disk_Type eeze_disk_type_get(Eeze_Disk *disk)
{
    struct sim_disk *d = find(disk);
    if (d) return d->type;
    Eeze_Disk_Type (*real)(Eeze_Disk *) = (Eeze_Disk_Type(*)(Eeze_Disk *))dlsym(RTLD_NEXT, "eeze_disk_type_get");
    return real ? real(disk) : EEZE_DISK_TYPE_UNKNOWN;
}

const char *eeze_disk_devpath_get(Eeze_Disk *disk)
{
    struct sim_disk *d = find(disk);
    /* The string belongs to the record and is valid until eeze_disk_free(). */
    if (d) return d->devpath;
    const char *(*real)(Eeze_Disk *) = (const char *(*)(Eeze_Disk *))dlsym(RTLD_NEXT, "eeze_disk_devpath_get");
    return real ? real(disk) : NULL;
}

const char *eeze_disk_mount_point_get(Eeze_Disk *disk)
{
    struct sim_disk *d = find(disk);
    if (d) return d->mount;
    const char *(*real)(Eeze_Disk *) = (const char *(*)(Eeze_Disk *))dlsym(RTLD_NEXT, "eeze_disk_mount_point_get");
    return real ? real(disk) : NULL;
}

void eeze_disk_free(Eeze_Disk *disk)
{
    /* Walks the links rather than the records, so that unlinking the first record needs no case of
       its own. */
    struct sim_disk **p = &disks;
    while (*p && (void *)*p != (void *)disk) p = &(*p)->next;
    if (*p) {
        struct sim_disk *d = *p;
        *p = d->next;
        free(d);
        return;
    }
    void (*real)(Eeze_Disk *) = (void (*)(Eeze_Disk *))dlsym(RTLD_NEXT, "eeze_disk_free");
    if (real) real(disk);
}
