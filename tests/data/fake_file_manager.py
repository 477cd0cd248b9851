#!/usr/bin/python3
"""A stand-in desktop file manager on the session bus.

Owns org.freedesktop.FileManager1, appends every ShowItems request to the
file named by argv[1] (one JSON line: the URIs and the startup id) and
creates argv[2] once the name is owned, so a test knows it may call. With
argv[3], each answer waits that many seconds (the request is logged first).
"""
import json
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="uris" direction="in"/>
      <arg type="s" name="startup_id" direction="in"/>
    </method>
  </interface>
</node>
"""

log_path, ready_path = sys.argv[1], sys.argv[2]
delay_s = float(sys.argv[3]) if len(sys.argv) > 3 else 0.0
node = Gio.DBusNodeInfo.new_for_xml(XML)


def on_call(conn, sender, path, iface, method, params, invocation):
    uris, startup_id = params.unpack()
    with open(log_path, "a", encoding="utf-8") as f:
        f.write(json.dumps({"method": method, "uris": uris, "startup_id": startup_id}) + "\n")
    if delay_s > 0:
        GLib.timeout_add(int(delay_s * 1000), lambda: invocation.return_value(None) or False)
    else:
        invocation.return_value(None)


def on_bus(conn, name):
    conn.register_object("/org/freedesktop/FileManager1", node.interfaces[0], on_call, None, None)


def on_name(conn, name):
    open(ready_path, "w").close()


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1",
                 Gio.BusNameOwnerFlags.NONE, on_bus, on_name, lambda *a: sys.exit(1))
GLib.MainLoop().run()
