/*
 * Registers and drops one log domain; while none is held, _log_dom is eina's global domain, so the
 * macros keep working.
 */
#include "core/log.h"

namespace orvane {

int _log_dom = EINA_LOG_DOMAIN_GLOBAL;

void log_init()
{
    if (_log_dom != EINA_LOG_DOMAIN_GLOBAL) return;
    int dom = eina_log_domain_register("orvane", EINA_COLOR_CYAN);
    if (dom >= 0) _log_dom = dom;
}

void log_shutdown()
{
    if (_log_dom == EINA_LOG_DOMAIN_GLOBAL) return;
    eina_log_domain_unregister(_log_dom);
    _log_dom = EINA_LOG_DOMAIN_GLOBAL;
}

}  // namespace orvane
