#include "printer/procedures.h"

namespace orvane {

procedure_data procedures[PROC_LAST];

namespace {
Eldbus_Proxy *_proxy;
}

procedure_data *procedures_init(Eldbus_Proxy *proxy)
{
    _proxy = proxy;
    return procedures;
}

void procedures_shutdown()
{
    if (_proxy) eldbus_proxy_unref(_proxy);
    _proxy = nullptr;
}

Eldbus_Proxy *procedures_proxy_get()
{
    return _proxy;
}

}  // namespace orvane
