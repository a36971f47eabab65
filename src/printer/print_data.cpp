#include "printer/print_data.h"

#include "core/dbus_util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <Ecore.h>
#include <Ecore_File.h>

#include "core/log.h"

namespace orvane {

// Marks a title for the catalogue; the progress page looks it up.
#define N_(text) text

// One row per procedure key; only the procedures that report progress (the
// print, the firmware update and the material wizards' procedures) have a
// record, the others stay zero.
print_data progressbars[PROC_MATERIAL_LOAD + 1] = {
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    /* PROC_PRINT */
    {N_("Printing"), nullptr, nullptr, nullptr, 0, 0, 0.0, nullptr, 0.0, false, false, nullptr,
     nullptr, PROC_PRINT},
    /* PROC_FIRMWARE_UPDATE */
    {N_("Updating firmware"), nullptr, nullptr, nullptr, 0, 0, 0.0, nullptr, 0.0, false, false,
     nullptr, nullptr, PROC_FIRMWARE_UPDATE},
    /* PROC_MATERIAL_UNLOAD */
    {N_("Remove Material"), nullptr, nullptr, nullptr, 0, 0, 0.0, nullptr, 0.0, false, false,
     nullptr, nullptr, PROC_MATERIAL_UNLOAD},
    /* PROC_MATERIAL_LOAD */
    {N_("Insert Material"), nullptr, nullptr, nullptr, 0, 0, 0.0, nullptr, 0.0, false, false,
     nullptr, nullptr, PROC_MATERIAL_LOAD},
};
static_assert(PROC_PRINT == 23 && PROC_FIRMWARE_UPDATE == 24 && PROC_MATERIAL_UNLOAD == 25 &&
                  PROC_MATERIAL_LOAD == 26,
              "progressbars rows are written in procedure_key order");

void print_clear(print_data *print)
{
    if (!print) return;
    free(print->jobname);
    print->jobname = nullptr;
    print->time = 0;
    print->total_time = 0;
    print->value = 0.0;
}

bool orvane_print_data_set(print_data *print, const char *path)
{
    if (!print) return false;
    if (!path) {
        CRI("Incorrect filename passed %s", "(null)");
        return false;
    }

    // Both go onto the bus, which takes only UTF-8. A name in a legacy
    // encoding has no address (the file browser says so before it gets
    // here): keep the previous job rather than send another file's.
    std::string address = file_url_from_path(path);
    if (address.empty()) {
        ERR("No address for %s: its name is not valid UTF-8", utf8_sanitize(path).c_str());
        return false;
    }
    char *url = strdup(address.c_str());
    char *copy = strdup(path);
    char *stripped = ecore_file_strip_ext(ecore_file_file_get(path));
    char *jobname = stripped ? strdup(utf8_sanitize(stripped).c_str()) : nullptr;
    free(stripped);
    if (!url || !jobname || !copy) {
        // Keep the previous job rather than a half-filled one.
        CRI("Unable to allocate the print job for %s", utf8_sanitize(path).c_str());
        free(url);
        free(jobname);
        free(copy);
        return false;
    }

    free(print->url);
    print->url = url;
    free(print->path);
    print->path = copy;
    free(print->jobname);
    print->jobname = jobname;
    print->flags = "";
    print->material = 100.23;
    print->time = 12;
    return true;
}

void orvane_print_data_clear(print_data *job)
{
    if (!job) return;
    free(job->jobname);
    job->jobname = nullptr;
    print_clear(&progressbars[PROC_PRINT]);
    free(job->url);
    job->url = nullptr;
    free(job->path);
    job->path = nullptr;
    job->flags = "";
}

}  // namespace orvane
