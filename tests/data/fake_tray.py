#!/usr/bin/python3
"""A stand-in desktop panel for tray icons (StatusNotifierItem) on the session bus.

    fake_tray.py watcher LOG READY   owns org.kde.StatusNotifierWatcher, appends
                                     every registration to LOG (one JSON line:
                                     the service named and its sender) and
                                     creates READY once the name is owned
    fake_tray.py props SERVICE       prints the item's properties as JSON
    fake_tray.py layout SERVICE      prints the menu (revision, ids, labels) as JSON
    fake_tray.py click SERVICE ID    sends the menu item ID a "clicked" event
    fake_tray.py activate SERVICE    clicks the icon itself
"""
import json
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>
"""


def watcher(log_path, ready_path):
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    items = []

    def on_call(conn, sender, path, iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            (service,) = params.unpack()
            items.append(service)
            with open(log_path, "a", encoding="utf-8") as f:
                f.write(json.dumps({"service": service, "sender": sender}) + "\n")
        invocation.return_value(None)

    def on_get(conn, sender, path, iface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", items)
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    def on_bus(conn, name):
        conn.register_object("/StatusNotifierWatcher", node.interfaces[0], on_call, on_get, None)

    def on_name(conn, name):
        open(ready_path, "w").close()

    Gio.bus_own_name(Gio.BusType.SESSION, "org.kde.StatusNotifierWatcher",
                     Gio.BusNameOwnerFlags.NONE, on_bus, on_name, lambda *a: sys.exit(1))
    GLib.MainLoop().run()


def call(service, path, iface, method, args, reply):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    return bus.call_sync(service, path, iface, method, args,
                         GLib.VariantType.new(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 5000, None)


def main():
    mode = sys.argv[1]
    if mode == "watcher":
        return watcher(sys.argv[2], sys.argv[3])
    service = sys.argv[2]
    if mode == "props":
        (props,) = call(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties",
                        "GetAll", GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)),
                        "(a{sv})").unpack()
        print(json.dumps(props, ensure_ascii=False))
    elif mode == "layout":
        menu = call(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                    GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")),
                    "(v)").unpack()[0]
        revision, (root_id, root_props, children) = call(
            service, menu, "com.canonical.dbusmenu", "GetLayout",
            GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))").unpack()
        (version,) = call(service, menu, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", ("com.canonical.dbusmenu", "Version")),
                          "(v)").unpack()
        print(json.dumps({"revision": revision, "version": version, "root": root_id,
                          "ids": [c[0] for c in children],
                          "labels": [c[1].get("label", "") for c in children]},
                         ensure_ascii=False))
    elif mode == "click":
        call(service, "/MenuBar", "com.canonical.dbusmenu", "Event",
             GLib.Variant("(isvu)", (int(sys.argv[3]), "clicked", GLib.Variant("i", 0), 0)), None)
    elif mode == "activate":
        call(service, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
             GLib.Variant("(ii)", (0, 0)), None)


if __name__ == "__main__":
    main()
