#!/usr/bin/python3
"""A stand-in XDG desktop portal with a file chooser, on the session bus.

Owns org.freedesktop.portal.Desktop and answers OpenFile and SaveFile on
/org/freedesktop/portal/desktop. Appends every call to the file named by
argv[1] (one JSON line: method, parent window, title and the options, the
folder as text) and a Close of a request as {"method": "Close", "path": ...};
creates argv[2] once the name is owned, so a test knows it may call.
The file named by argv[3] says how each request ends, read at each call:
"uri:<file URI>" (chosen), "cancel" (the user cancelled), "never" (no
answer at all, as while the user thinks).
"""
import json
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="SaveFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
  </interface>
</node>
"""

log_path, ready_path, mode_path = sys.argv[1], sys.argv[2], sys.argv[3]
node = Gio.DBusNodeInfo.new_for_xml(XML)
requests = []


def log(entry):
    with open(log_path, "a", encoding="utf-8") as f:
        f.write(json.dumps(entry, ensure_ascii=False) + "\n")


def plain(value):
    """Options as JSON holds them: tuples as lists."""
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    return value


def on_request_call(conn, sender, path, iface, method, params, invocation):
    log({"method": method, "path": path})
    invocation.return_value(None)


def on_call(conn, sender, path, iface, method, params, invocation):
    with open(mode_path, encoding="utf-8") as f:
        mode = f.read().strip()
    parent, title, options = params.unpack()
    token = options.get("handle_token", "t")
    handle = "/org/freedesktop/portal/desktop/request/%s/%s" % (
        sender[1:].replace(".", "_"), token)
    entry = {"method": method, "parent": parent, "title": title}
    for key, value in options.items():
        if key != "current_folder":
            entry[key] = plain(value)
    # The folder as text, and whether its bytes end in the NUL the portal wants.
    folder = params.get_child_value(2).lookup_value("current_folder", None)
    if folder is not None:
        raw = bytes(folder.get_data_as_bytes().get_data())
        entry["current_folder"] = raw.rstrip(b"\0").decode("utf-8", "replace")
        entry["current_folder_nul"] = raw.endswith(b"\0")
    log(entry)
    requests.append(conn.register_object(handle, node.interfaces[1], on_request_call, None, None))
    invocation.return_value(GLib.Variant("(o)", (handle,)))
    if mode == "never":
        return

    def respond():
        if mode == "cancel":
            body = GLib.Variant("(ua{sv})", (1, {}))
        else:
            uri = mode[len("uri:"):]
            body = GLib.Variant("(ua{sv})", (0, {"uris": GLib.Variant("as", [uri])}))
        conn.emit_signal(sender, handle, "org.freedesktop.portal.Request", "Response", body)
        return False

    GLib.timeout_add(50, respond)


def on_bus(conn, name):
    conn.register_object("/org/freedesktop/portal/desktop", node.interfaces[0], on_call, None,
                         None)


def on_name(conn, name):
    open(ready_path, "w").close()


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop",
                 Gio.BusNameOwnerFlags.NONE, on_bus, on_name, lambda *a: sys.exit(1))
GLib.MainLoop().run()
