// Logging: one log domain, "orvane", for every diagnostic of the program.
// The macros keep file, function and line, as eina's own macros do.
#pragma once

#include <Eina.h>

namespace orvane {

// The domain index; -1 (eina's global domain) until log_init() ran.
extern int _log_dom;

// Registers the "orvane" domain (idempotent). Called first thing at start-up
// and by the test harness.
void log_init();
void log_shutdown();

}  // namespace orvane

#define ORVANE_LOG(level, ...) \
    eina_log_print(::orvane::_log_dom, level, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define CRI(...) ORVANE_LOG(EINA_LOG_LEVEL_CRITICAL, __VA_ARGS__)
#define ERR(...) ORVANE_LOG(EINA_LOG_LEVEL_ERR, __VA_ARGS__)
#define WRN(...) ORVANE_LOG(EINA_LOG_LEVEL_WARN, __VA_ARGS__)
#define INF(...) ORVANE_LOG(EINA_LOG_LEVEL_INFO, __VA_ARGS__)
#define DBG(...) ORVANE_LOG(EINA_LOG_LEVEL_DBG, __VA_ARGS__)
