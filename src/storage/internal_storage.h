// The folder the printer keeps its own print files in, listed as internal
// storage.
#pragma once

namespace orvane {

// The folder set here, else the environment variable
// ORVANE_INTERNAL_STORAGE when set and not empty (the service's environment
// file names the folder on the board), else the build-time setting of that
// name.
const char *internal_storage_get();
// Sets the folder (copied); null or empty: back to the environment and the
// build-time setting.
void internal_storage_set(const char *path);

}  // namespace orvane
