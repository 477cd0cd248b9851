/*
 * Loads libdbus at the first call and opens private session bus connections; a failed load or
 * connection ends in std::runtime_error.
 */
#include "platform/linux/dbus_lib.h"

#include <stdexcept>

namespace platform::dbus_lib {

const Dbus& dbus() {
    static lazy_lib::Lazy<Dbus> lib("libdbus-1.so.3");
    try {
        return lib.get();
    } catch (const lazy_lib::LoadError& e) {
        throw std::runtime_error(e.what());
    }
}

Connection session_bus() {
    const Dbus& d = dbus();
    d.dbus_threads_init_default();
    Error err;
    Connection bus(d.dbus_bus_get_private(DBUS_BUS_SESSION, &err.e));
    if (!bus) throw std::runtime_error(err.text());
    // libdbus ends the process when a bus connection drops, unless told otherwise.
    d.dbus_connection_set_exit_on_disconnect(bus.get(), FALSE);
    return bus;
}

}  // namespace platform::dbus_lib
