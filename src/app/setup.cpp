#include "app/setup.h"

#include <cstdlib>

#include "app/log.h"

namespace orvane {

bool orvane_dbus_init(orvane_data *)
{
    return false;
}

void orvane_setup(orvane_data *)
{
}

int _dbus_members_map(Eldbus_Proxy *, menu_entry_def *)
{
    return 0;
}

void orvane_shutdown(orvane_data *state)
{
    if (state->dbus.conn) eldbus_connection_unref(state->dbus.conn);
    state->dbus.conn = nullptr;
    if (char **handlers = state->printer.file_handlers) {
        for (char **h = handlers; *h; h++) free(*h);
    }
    free(state->printer.file_handlers);
    state->printer.file_handlers = nullptr;
    procedures_shutdown();
}

}  // namespace orvane
