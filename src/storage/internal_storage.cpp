#include "storage/internal_storage.h"

#include <cstdlib>
#include <string>

#include "orvane_config.h"

namespace orvane {

namespace {

// The folder a test or a caller chose over the environment; empty: none.
std::string internal_storage_override;

}  // namespace

void internal_storage_set(const char *path)
{
    internal_storage_override = path ? path : "";
}

const char *internal_storage_get()
{
    if (!internal_storage_override.empty()) return internal_storage_override.c_str();
    const char *env = getenv("ORVANE_INTERNAL_STORAGE");
    return env && *env ? env : ORVANE_INTERNAL_STORAGE;
}

}  // namespace orvane
