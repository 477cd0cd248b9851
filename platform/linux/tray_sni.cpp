// The tray icon as a StatusNotifierItem: the object /StatusNotifierItem
// (org.kde.StatusNotifierItem) and its menu /MenuBar (com.canonical.dbusmenu)
// on a private session-bus connection, offered to the panel's
// org.kde.StatusNotifierWatcher now and whenever a watcher appears later.
//
// Only the owner's UI thread uses the connection (in the constructor and in
// `pump`), and nothing there waits for an answer except the connection's
// own greeting. A small thread of ours waits on the connection's socket and
// calls `wake` when something arrives, then waits for `pump` before it
// looks again, so an idle copy costs nothing at all.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/linux/dbus_lib.h"
#include "platform/linux/fd_linux.h"
#include "platform/tray.h"
#include "text/utf8_path.h"

namespace platform {

namespace {

using namespace dbus_lib;

constexpr const char* WATCHER = "org.kde.StatusNotifierWatcher";
constexpr const char* ITEM_PATH = "/StatusNotifierItem";
constexpr const char* ITEM_IFACE = "org.kde.StatusNotifierItem";
constexpr const char* MENU_PATH = "/MenuBar";
constexpr const char* MENU_IFACE = "com.canonical.dbusmenu";
constexpr const char* PROPS_IFACE = "org.freedesktop.DBus.Properties";
constexpr const char* BUS = "org.freedesktop.DBus";

// Sent word for word in answer to Introspect. Nothing ties it to the handlers, so a method or
// property added to item_method, menu_method or the property writers has to be added here by hand,
// with the same signature.
constexpr const char* INTROSPECTION =
    "<node>"
    "<interface name='org.kde.StatusNotifierItem'>"
    "<property name='Category' type='s' access='read'/>"
    "<property name='Id' type='s' access='read'/>"
    "<property name='Title' type='s' access='read'/>"
    "<property name='Status' type='s' access='read'/>"
    "<property name='WindowId' type='i' access='read'/>"
    "<property name='IconName' type='s' access='read'/>"
    "<property name='IconThemePath' type='s' access='read'/>"
    "<property name='ToolTip' type='(sa(iiay)ss)' access='read'/>"
    "<property name='ItemIsMenu' type='b' access='read'/>"
    "<property name='Menu' type='o' access='read'/>"
    "<method name='Activate'><arg type='i' direction='in'/><arg type='i' direction='in'/></method>"
    "<method name='SecondaryActivate'><arg type='i' direction='in'/>"
    "<arg type='i' direction='in'/></method>"
    "<method name='ContextMenu'><arg type='i' direction='in'/><arg type='i' direction='in'/></method>"
    "<method name='Scroll'><arg type='i' direction='in'/><arg type='s' direction='in'/></method>"
    "<signal name='NewToolTip'/><signal name='NewIcon'/><signal name='NewTitle'/>"
    "<signal name='NewStatus'><arg type='s'/></signal>"
    "</interface>"
    "<interface name='com.canonical.dbusmenu'>"
    "<property name='Version' type='u' access='read'/>"
    "<property name='TextDirection' type='s' access='read'/>"
    "<property name='Status' type='s' access='read'/>"
    "<method name='GetLayout'><arg type='i' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='u' direction='out'/>"
    "<arg type='(ia{sv}av)' direction='out'/></method>"
    "<method name='GetGroupProperties'><arg type='ai' direction='in'/><arg type='as' direction='in'/>"
    "<arg type='a(ia{sv})' direction='out'/></method>"
    "<method name='GetProperty'><arg type='i' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='v' direction='out'/></method>"
    "<method name='Event'><arg type='i' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='v' direction='in'/><arg type='u' direction='in'/></method>"
    "<method name='EventGroup'><arg type='a(isvu)' direction='in'/>"
    "<arg type='ai' direction='out'/></method>"
    "<method name='AboutToShow'><arg type='i' direction='in'/><arg type='b' direction='out'/></method>"
    "<method name='AboutToShowGroup'><arg type='ai' direction='in'/><arg type='ai' direction='out'/>"
    "<arg type='ai' direction='out'/></method>"
    "<signal name='LayoutUpdated'><arg type='u'/><arg type='i'/></signal>"
    "</interface>"
    "</node>";

// False when either side is null, which lets the handlers pass libdbus getters straight in: a
// message without an interface or a member gives null there.
bool same(const char* a, const char* b) { return a && b && std::string_view(a) == b; }

// dbusmenu reads "_" as the mark of a keyboard shortcut.
std::string menu_label(std::string_view label) {
    // Doubling the mark makes it a plain character again: "a_b" goes out as "a__b" and is shown as
    // "a_b".
    std::string out;
    for (char c : label) {
        out += c;
        if (c == '_') out += '_';
    }
    return out;
}

}  // namespace

// State of one icon. `m` guards `pumping` and `stopping`, the two flags both threads touch; the
// rest, apart from the waiter's own descriptors and `wake`, belongs to the UI thread. The object
// must stay at one address, because the message filter and the waiter both hold a plain pointer to
// it.
struct TrayIcon::Impl {
    TrayLook look;
    std::vector<TrayItem> items;
    std::function<void()> on_activate;
    // Called from the waiter and also from the UI thread, in `start` and `flush`. It should only
    // arrange for a later `pump`: one that waited for the UI thread would hang `stop_waiter`,
    // which joins the waiter from there.
    std::function<void()> wake;

    // Null when `start` failed; `pump` and the setters test it before they touch the bus.
    Connection bus;
    std::string bus_name;
    bool watcher = false;          // a watcher was there when we last heard
    std::uint32_t revision = 1;    // of the menu's layout
    // Serial number of the NameHasOwner call, by which on_message knows its answer.
    std::uint32_t has_owner_call = 0;
    std::vector<std::function<void()>> clicked;  // run at the end of pump

    // The socket's waiter.
    std::thread waiter;
    // A pipe whose one use is to end the waiter's poll: a byte written to stop_write makes
    // stop_read readable.
    Fd stop_read, stop_write;
    std::mutex m;
    std::condition_variable cv;
    bool pumping = false;  // woken, pump not yet done
    bool stopping = false;

    void start();
    void wait_loop(int fd);
    void stop_waiter();
    void flush();

    // Queues a message; it may stay in the connection's queue until a flush. libdbus takes its own
    // reference, so the caller still releases its own. A null message, from a failed allocation,
    // is dropped.
    void send(DBusMessage* msg) {
        if (msg) dbus().dbus_connection_send(bus.get(), msg, nullptr);
    }
    void call_bus(const char* member, const std::string& arg,
                  std::optional<std::uint32_t> flags = std::nullopt);
    void offer();
    DBusHandlerResult on_message(DBusMessage* msg);
    bool item_method(DBusMessage* msg, const char* member, Message& reply);
    bool menu_method(DBusMessage* msg, const char* member, Message& reply);
    bool props_method(DBusMessage* msg, const char* member, Message& reply);
    void item_property(Writer& v, const std::string& name);
    const char* item_signature(const std::string& name) const;
    void item_props(Writer& dict);
    void menu_props(Writer& dict);
    void node(Writer& out, int id, bool children);
    void node_props(Writer& dict, int id);
    void signal(const char* path, const char* iface, const char* member);
};

namespace {

// The C callback libdbus runs for each incoming message during dispatch, so on_message runs inside
// `pump`, on the UI thread. `data` is the `this` given to dbus_connection_add_filter.
DBusHandlerResult filter(DBusConnection*, DBusMessage* msg, void* data) {
    return static_cast<TrayIcon::Impl*>(data)->on_message(msg);
}

}  // namespace

// A call to the bus itself whose answer is not waited for: the name and
// the match cannot fail for want of anything we could do about it.
void TrayIcon::Impl::call_bus(const char* member, const std::string& arg,
                              std::optional<std::uint32_t> flags) {
    Message msg(dbus().dbus_message_new_method_call(BUS, "/org/freedesktop/DBus", BUS, member));
    if (!msg) return;
    Writer w(msg.get());
    w.str(arg);
    // RequestName takes a string and a flags word, AddMatch just the string; an argument too many
    // would make the bus refuse the call.
    if (flags) w.u32(*flags);
    dbus().dbus_message_set_no_reply(msg.get(), TRUE);
    send(msg.get());
}

// Offers the icon to the watcher; its answer is not waited for, as the
// watcher shows the icon whatever it answers.
void TrayIcon::Impl::offer() {
    Message msg(dbus().dbus_message_new_method_call(WATCHER, "/StatusNotifierWatcher", WATCHER,
                                                    "RegisterStatusNotifierItem"));
    if (!msg) return;
    Writer w(msg.get());
    w.str(bus_name);
    dbus().dbus_message_set_no_reply(msg.get(), TRUE);
    send(msg.get());
    // Set without waiting for an answer; a later NameOwnerChanged with an empty new owner clears
    // it.
    watcher = true;
}

// Sets up the connection, queues the questions to the bus and starts the waiter. It throws when a
// step fails, and the constructor then takes down whatever was already up. The answers are not
// read here but in the first `pump`.
void TrayIcon::Impl::start() {
    const Dbus& d = dbus();
    bus = session_bus();
    bus_name = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
    if (!d.dbus_connection_add_filter(bus.get(), filter, this, nullptr))
        throw std::runtime_error("out of memory");
    // The bus handles our messages in order, so the name is ours before a
    // watcher hears of it; a panel that starts later shows up as the new
    // owner of the watcher's name.
    call_bus("RequestName", bus_name, DBUS_NAME_FLAG_DO_NOT_QUEUE);
    // Asked for before NameHasOwner below, so a watcher cannot slip in between: one that starts
    // earlier is found by the question, one that starts later is reported by the signal. In the
    // reverse order a watcher starting between the two would go unnoticed.
    call_bus("AddMatch",
             std::string("type='signal',sender='") + BUS +
                 "',member='NameOwnerChanged',arg0='" + WATCHER + "'");
    {
        Message msg(d.dbus_message_new_method_call(BUS, "/org/freedesktop/DBus", BUS,
                                                   "NameHasOwner"));
        if (!msg) throw std::runtime_error("out of memory");
        Writer w(msg.get());
        w.str(WATCHER);
        // Unlike the calls made through call_bus this one wants an answer, so no_reply is not set
        // and the serial is kept for on_message.
        d.dbus_connection_send(bus.get(), msg.get(), &has_owner_call);
    }
    int fd = -1;
    if (!d.dbus_connection_get_unix_fd(bus.get(), &fd)) throw std::runtime_error("no socket");
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    stop_read.reset(p[0]);
    stop_write.reset(p[1]);
    // The first pump reads the answers to the questions above, whichever
    // way they came in.
    pumping = true;
    // The thread starts after `pumping` is set and the pipe exists, so those writes need no lock.
    // It first sleeps on `cv` until the first `pump` is done.
    waiter = std::thread([this, fd] { wait_loop(fd); });
    d.dbus_connection_flush(bus.get());
    wake();
}

// Body of the waiter thread. It takes turns with `pump`: poll sees input, `pumping` goes up,
// `wake` is called, and the loop sleeps until `pump` lowers the flag. Without that turn-taking the
// unread socket would make poll return at once, over and over. It never reads the socket itself.
void TrayIcon::Impl::wait_loop(int fd) {
    for (;;) {
        {
            // The socket stays readable until pump has read it.
            std::unique_lock lock(m);
            cv.wait(lock, [this] { return !pumping || stopping; });
            if (stopping) return;
        }
        pollfd p[2] = {{fd, POLLIN, 0}, {stop_read.get(), POLLIN, 0}};
        int n = ::poll(p, 2, -1);
        // Interrupted by a signal: `pumping` is still false, so the loop passes the wait above and
        // polls again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || p[1].revents) return;
        {
            std::lock_guard lock(m);
            // A stop may have been asked for after poll returned; looking again under the lock
            // avoids a `wake` for an icon that is closing.
            if (stopping) return;
            pumping = true;
        }
        wake();
    }
}

// Sending may read what came in meanwhile into the connection's own
// buffer, where the socket's waiter cannot see it.
void TrayIcon::Impl::flush() {
    dbus().dbus_connection_flush(bus.get());
    // Messages already in libdbus's buffer leave the socket quiet, so poll would not report them.
    // Calling `wake` directly gets them a `pump`.
    if (dbus().dbus_connection_get_dispatch_status(bus.get()) != DBUS_DISPATCH_COMPLETE) wake();
}

// Ends and joins the waiter; does nothing when it was never started or is already joined. The
// thread can be asleep in two places, so both are roused: the notify reaches the wait on `cv`, the
// byte in the pipe reaches poll. `stopping` is set first, so that whichever wakes finds it.
void TrayIcon::Impl::stop_waiter() {
    if (!waiter.joinable()) return;
    {
        std::lock_guard lock(m);
        stopping = true;
    }
    cv.notify_all();
    char b = 0;
    (void)!::write(stop_write.get(), &b, 1);
    waiter.join();
}

void TrayIcon::Impl::signal(const char* path, const char* iface, const char* member) {
    Message msg(dbus().dbus_message_new_signal(path, iface, member));
    if (!msg) return;
    // Of the signals sent here this is the one with arguments: the new revision and the id of the
    // changed part, 0 for the whole menu. The others go out empty, and the panel reads the
    // property again.
    if (same(member, "LayoutUpdated")) {
        Writer w(msg.get());
        w.u32(revision);
        w.i32(0);
    }
    send(msg.get());
}

// The D-Bus type of each item property. It must agree with what item_property writes, since
// callers open the variant with this signature and libdbus expects just that content. Names not
// listed are strings, which fits the empty string item_property ends with.
const char* TrayIcon::Impl::item_signature(const std::string& name) const {
    if (name == "WindowId") return "i";
    if (name == "ToolTip") return "(sa(iiay)ss)";
    if (name == "ItemIsMenu") return "b";
    if (name == "Menu") return "o";
    if (name == "IconPixmap" || name == "OverlayIconPixmap" || name == "AttentionIconPixmap")
        return "a(iiay)";
    return "s";
}

// Writes the bare value of one property into a variant the caller has opened; both Get and GetAll
// come through here, so they cannot disagree.
void TrayIcon::Impl::item_property(Writer& v, const std::string& name) {
    if (name == "Category") return v.str("ApplicationStatus");
    if (name == "Id") return v.str(look.id);
    if (name == "Title") return v.str(look.title);
    if (name == "Status") return v.str("Active");
    if (name == "WindowId") return v.i32(0);
    // The icon file is offered as a name and a folder to look in: /opt/x/app.png gives the name
    // "app" here and the path "/opt/x" below.
    if (name == "IconName") return v.str(utext::utf8_of(look.icon.stem()));
    if (name == "IconThemePath") return v.str(utext::utf8_of(look.icon.parent_path()));
    // False, so that a panel sends Activate for a plain click, the way on_activate gets called,
    // instead of opening the menu.
    if (name == "ItemIsMenu") return v.boolean(false);
    if (name == "Menu") return v.str(MENU_PATH, DBUS_TYPE_OBJECT_PATH);
    if (name == "ToolTip") {
        // Icon name, pixmaps, title and text, in that order. The pixmap array sits in its own
        // block because libdbus wants a nested container closed before the struct takes its next
        // field.
        Writer s(v.it(), DBUS_TYPE_STRUCT, nullptr);
        s.str("");
        { Writer pixmaps(s.it(), DBUS_TYPE_ARRAY, "(iiay)"); }
        s.str(look.title);
        s.str(look.tooltip);
        return;
    }
    // Signatures starting with "a" are the pixmap lists, sent empty; the icon travels by name
    // instead. ToolTip's starts with "(" and was dealt with above.
    if (item_signature(name)[0] == 'a') {
        Writer pixmaps(v.it(), DBUS_TYPE_ARRAY, "(iiay)");
        return;
    }
    v.str("");  // the overlay and attention icons: none
}

void TrayIcon::Impl::item_props(Writer& dict) {
    for (const char* name : {"Category", "Id", "Title", "Status", "WindowId", "IconName",
                             "IconThemePath", "OverlayIconName", "AttentionIconName",
                             "AttentionMovieName", "IconPixmap", "ToolTip", "ItemIsMenu", "Menu"})
        dict_entry(dict, name, item_signature(name), [&](Writer& v) { item_property(v, name); });
}

// The same values as the Get branch for the menu in props_method, which spells them out again:
// change both together.
void TrayIcon::Impl::menu_props(Writer& dict) {
    dict_entry(dict, "Version", "u", [](Writer& v) { v.u32(3); });
    dict_entry(dict, "TextDirection", "s", [](Writer& v) { v.str("rtl"); });
    dict_entry(dict, "Status", "s", [](Writer& v) { v.str("normal"); });
    dict_entry(dict, "IconThemePath", "as",
               [](Writer& v) { Writer none(v.it(), DBUS_TYPE_ARRAY, "s"); });
}

// Item 0 is the menu itself; the items are 1 to n.
void TrayIcon::Impl::node_props(Writer& dict, int id) {
    // The root has no label, and the early return also keeps id - 1 from being used as an index
    // below. Callers have checked that id lies in 0 to items.size().
    if (id == 0) {
        dict_entry(dict, "children-display", "s", [](Writer& v) { v.str("submenu"); });
        return;
    }
    const std::string label = menu_label(items[static_cast<std::size_t>(id - 1)].label);
    dict_entry(dict, "label", "s", [&](Writer& v) { v.str(label); });
    dict_entry(dict, "enabled", "b", [](Writer& v) { v.boolean(true); });
    dict_entry(dict, "visible", "b", [](Writer& v) { v.boolean(true); });
}

// Writes one menu node as (ia{sv}av): id, properties, children. With two items, node(out, 0, true)
// writes id 0 and two variants holding nodes 1 and 2, each with an empty child list. Items have no
// submenus, so the recursion ends after one level.
void TrayIcon::Impl::node(Writer& out, int id, bool children) {
    Writer s(out.it(), DBUS_TYPE_STRUCT, nullptr);
    s.i32(id);
    {
        Writer dict(s.it(), DBUS_TYPE_ARRAY, "{sv}");
        node_props(dict, id);
    }
    Writer kids(s.it(), DBUS_TYPE_ARRAY, "v");
    // The empty array has been opened already and still goes out, as the struct's signature
    // requires its third field.
    if (!children) return;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Writer v(kids.it(), DBUS_TYPE_VARIANT, "(ia{sv}av)");
        node(v, static_cast<int>(i + 1), false);
    }
}

// Answers the click methods of the item; false means the name is unknown and on_message sends an
// error. Activate queues the callback instead of calling it, because a callback that destroyed the
// icon here would pull the connection out from under libdbus's dispatch. The other three are
// accepted and have no effect.
bool TrayIcon::Impl::item_method(DBusMessage* msg, const char* member, Message& reply) {
    if (same(member, "Activate")) {
        if (on_activate) clicked.push_back(on_activate);
    } else if (!same(member, "SecondaryActivate") && !same(member, "ContextMenu") &&
               !same(member, "Scroll")) {
        return false;
    }
    reply.reset(dbus().dbus_message_new_method_return(msg));
    return true;
}

// Answers the dbusmenu calls; false for an unknown name. Ids come from another process, so each
// branch checks them against `last` before they become an index: with three items, 0 to 3 are
// known and 1 to 3 have a label.
bool TrayIcon::Impl::menu_method(DBusMessage* msg, const char* member, Message& reply) {
    const Dbus& d = dbus();
    const int last = static_cast<int>(items.size());
    Reader in(msg);
    if (same(member, "GetLayout")) {
        const int parent = in.i32();
        in.next();
        const int depth = in.i32();
        if (parent < 0 || parent > last) {
            reply.reset(d.dbus_message_new_error(msg, "com.canonical.dbusmenu.Error.UnknownId",
                                                 "no such item"));
            return true;
        }
        reply.reset(d.dbus_message_new_method_return(msg));
        Writer out(reply.get());
        out.u32(revision);
        // The menu is one level deep, so a depth of 1, 5 or -1 gives the same full list and only 0
        // leaves the children out. An item asked for by itself has none.
        node(out, parent, parent == 0 && depth != 0);
        return true;
    }
    if (same(member, "GetGroupProperties")) {
        std::vector<int> ids;
        if (in.type() == DBUS_TYPE_ARRAY) {
            Reader a(in.it());
            for (; a.type() == DBUS_TYPE_INT32; a.next()) ids.push_back(a.i32());
        }
        // No ids asked for means all of them, the root included.
        if (ids.empty())
            for (int i = 0; i <= last; ++i) ids.push_back(i);
        reply.reset(d.dbus_message_new_method_return(msg));
        Writer out(reply.get());
        Writer arr(out.it(), DBUS_TYPE_ARRAY, "(ia{sv})");
        for (int id : ids) {
            // Unknown ids are left out of the answer, and the others are still served.
            if (id < 0 || id > last) continue;
            Writer s(arr.it(), DBUS_TYPE_STRUCT, nullptr);
            s.i32(id);
            Writer dict(s.it(), DBUS_TYPE_ARRAY, "{sv}");
            node_props(dict, id);
        }
        return true;
    }
    if (same(member, "GetProperty")) {
        const int id = in.i32();
        in.next();
        const std::string name = in.str();
        // Id 0 is refused as well: the root has no label, and id - 1 would be no valid index.
        if (id < 1 || id > last || name != "label") {
            reply.reset(d.dbus_message_new_error(msg, "com.canonical.dbusmenu.Error.UnknownId",
                                                 "no such property"));
            return true;
        }
        reply.reset(d.dbus_message_new_method_return(msg));
        Writer out(reply.get());
        Writer v(out.it(), DBUS_TYPE_VARIANT, "s");
        v.str(menu_label(items[static_cast<std::size_t>(id - 1)].label));
        return true;
    }
    // Takes an event's first two fields, id and kind, and leaves its data and timestamp unread.
    // Event holds them as plain arguments and EventGroup inside a struct, so each passes its own
    // reader. The callback is copied into `clicked` for `pump` to run.
    auto event = [&](Reader& r) {
        const int id = r.i32();
        r.next();
        if (r.str() == "clicked" && id >= 1 && id <= last) {
            const auto& fn = items[static_cast<std::size_t>(id - 1)].on_click;
            if (fn) clicked.push_back(fn);
        }
    };
    if (same(member, "Event")) {
        event(in);
        reply.reset(d.dbus_message_new_method_return(msg));
        return true;
    }
    if (same(member, "EventGroup")) {
        if (in.type() == DBUS_TYPE_ARRAY) {
            Reader a(in.it());
            for (; a.type() == DBUS_TYPE_STRUCT; a.next()) {
                Reader e(a.it());
                event(e);
            }
        }
        reply.reset(d.dbus_message_new_method_return(msg));
        Writer out(reply.get());
        // The list of ids that were not found, always sent empty.
        Writer none(out.it(), DBUS_TYPE_ARRAY, "i");
        return true;
    }
    if (same(member, "AboutToShow")) {
        reply.reset(d.dbus_message_new_method_return(msg));
        Writer out(reply.get());
        // No refresh is needed before showing: set_label announces each change by itself with
        // LayoutUpdated.
        out.boolean(false);
        return true;
    }
    if (same(member, "AboutToShowGroup")) {
        reply.reset(d.dbus_message_new_method_return(msg));
        Writer out(reply.get());
        { Writer updates(out.it(), DBUS_TYPE_ARRAY, "i"); }
        Writer errors(out.it(), DBUS_TYPE_ARRAY, "i");
        return true;
    }
    return false;
}

// Answers Get and GetAll for both objects. The path picks the object, and the interface asked for
// must belong to it. It returns true in each case, since what it cannot serve gets its own error
// reply here.
bool TrayIcon::Impl::props_method(DBusMessage* msg, const char* member, Message& reply) {
    const Dbus& d = dbus();
    const bool item = same(d.dbus_message_get_path(msg), ITEM_PATH);
    Reader in(msg);
    const std::string iface = in.str();
    in.next();
    if (same(member, "GetAll")) {
        reply.reset(d.dbus_message_new_method_return(msg));
        Writer out(reply.get());
        Writer dict(out.it(), DBUS_TYPE_ARRAY, "{sv}");
        // An interface that does not belong to the path gets an empty dictionary, not an error.
        if (item && iface == ITEM_IFACE) item_props(dict);
        if (!item && iface == MENU_IFACE) menu_props(dict);
        return true;
    }
    if (same(member, "Get")) {
        const std::string name = in.str();
        if (item && iface == ITEM_IFACE) {
            reply.reset(d.dbus_message_new_method_return(msg));
            Writer out(reply.get());
            Writer v(out.it(), DBUS_TYPE_VARIANT, item_signature(name));
            item_property(v, name);
            return true;
        }
        if (!item && iface == MENU_IFACE) {
            reply.reset(d.dbus_message_new_method_return(msg));
            Writer out(reply.get());
            if (name == "Version") {
                Writer v(out.it(), DBUS_TYPE_VARIANT, "u");
                v.u32(3);
            } else if (name == "IconThemePath") {
                Writer v(out.it(), DBUS_TYPE_VARIANT, "as");
                Writer none(v.it(), DBUS_TYPE_ARRAY, "s");
            } else {
                Writer v(out.it(), DBUS_TYPE_VARIANT, "s");
                v.str(name == "TextDirection" ? "rtl" : "normal");
            }
            return true;
        }
    }
    // Reached by Set, by other member names and by a Get whose interface does not fit the path.
    reply.reset(d.dbus_message_new_error(msg, "org.freedesktop.DBus.Error.InvalidArgs",
                                         "no such property"));
    return true;
}

// Sorts what the bus delivers: the answer about the watcher, the watcher coming or going, and
// calls to our two objects. The rest is handed back as not handled, so libdbus can go on with its
// own defaults.
DBusHandlerResult TrayIcon::Impl::on_message(DBusMessage* msg) {
    const Dbus& d = dbus();
    const int type = d.dbus_message_get_type(msg);
    if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
        d.dbus_message_get_reply_serial(msg) == has_owner_call) {
        Reader r(msg);
        // When no watcher runs yet nothing is offered; the NameOwnerChanged match catches it
        // later.
        if (r.boolean()) offer();
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (type == DBUS_MESSAGE_TYPE_SIGNAL && same(d.dbus_message_get_member(msg), "NameOwnerChanged") &&
        same(d.dbus_message_get_interface(msg), BUS)) {
        Reader r(msg);
        if (r.str() != WATCHER) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        // The arguments are name, old owner and new owner; two steps lead to the third, which is
        // empty when the name was given up.
        r.next();
        r.next();
        // A watcher that starts (or starts again) has no icons yet.
        if (!r.str().empty())
            offer();
        else
            watcher = false;
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (type != DBUS_MESSAGE_TYPE_METHOD_CALL) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;

    const char* path = d.dbus_message_get_path(msg);
    const char* iface = d.dbus_message_get_interface(msg);
    const char* member = d.dbus_message_get_member(msg);
    const bool ours = same(path, ITEM_PATH) || same(path, MENU_PATH);
    if (!ours) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    Message reply;
    bool handled = false;
    // D-Bus lets a caller leave out the interface, so for our own methods a null one is accepted
    // and the path alone decides. Properties and Introspect do need theirs named.
    if (same(iface, PROPS_IFACE))
        handled = props_method(msg, member, reply);
    else if (same(iface, "org.freedesktop.DBus.Introspectable") && same(member, "Introspect")) {
        reply.reset(d.dbus_message_new_method_return(msg));
        Writer out(reply.get());
        out.str(INTROSPECTION);
        handled = true;
    } else if (same(path, ITEM_PATH) && (!iface || same(iface, ITEM_IFACE)))
        handled = item_method(msg, member, reply);
    else if (same(path, MENU_PATH) && (!iface || same(iface, MENU_IFACE)))
        handled = menu_method(msg, member, reply);
    // A method call still gets an answer when nobody knows it; otherwise the caller would wait for
    // its timeout.
    if (!handled)
        reply.reset(d.dbus_message_new_error(msg, "org.freedesktop.DBus.Error.UnknownMethod",
                                             "no such method"));
    send(reply.get());
    return DBUS_HANDLER_RESULT_HANDLED;
}

TrayIcon::TrayIcon(TrayLook look, std::vector<TrayItem> items, std::function<void()> on_activate,
                   std::function<void()> wake)
    : impl_(std::make_unique<Impl>()) {
    impl_->look = std::move(look);
    impl_->items = std::move(items);
    impl_->on_activate = std::move(on_activate);
    impl_->wake = std::move(wake);
    // The look, items and callbacks are stored before this, since `start` calls `wake` and the
    // waiter may use it too.
    try {
        impl_->start();
    } catch (const std::exception&) {
        // No library, no bus: no icon, and the program runs on without it.
        impl_->stop_waiter();
        impl_->bus.reset();
    }
}

TrayIcon::~TrayIcon() {
    impl_->stop_waiter();
    // Closing the connection takes the icon off the panel: the watcher
    // follows its owner's name.
}

// False until a `pump` has read the bus's answer about the watcher, so asking right after
// construction says nothing yet. It turns false again when the watcher leaves or the connection is
// lost.
bool TrayIcon::available() const { return impl_->bus && impl_->watcher; }

// Reads, answers and writes all that is waiting without blocking for input, then lets the waiter
// look at the socket again and runs the queued clicks. Call it on the UI thread after each `wake`;
// until then the waiter stays asleep.
void TrayIcon::pump() {
    Impl& s = *impl_;
    if (!s.bus) return;
    const Dbus& d = dbus();
    DBusConnection* c = s.bus.get();
    do {
        // A timeout of 0 takes what has arrived and returns. Dispatch then handles one message per
        // call, hence the inner loop.
        d.dbus_connection_read_write(c, 0);
        while (d.dbus_connection_dispatch(c) == DBUS_DISPATCH_DATA_REMAINS) {
        }
        // Writing what we answered may read more in.
        d.dbus_connection_flush(c);
    } while (d.dbus_connection_get_dispatch_status(c) == DBUS_DISPATCH_DATA_REMAINS);
    const bool connected = d.dbus_connection_get_is_connected(c);
    {
        // Lowered only after the socket has been read, or the waiter would wake us again for the
        // same input.
        std::lock_guard lock(s.m);
        s.pumping = false;
        // A bus that went away leaves the socket readable for good.
        if (!connected) s.stopping = true;
    }
    s.cv.notify_all();
    if (!connected) s.watcher = false;
    // The clicks run last, from a copy: one of them may end this icon.
    auto clicked = std::move(s.clicked);
    s.clicked.clear();
    // A callback may have destroyed this object, so nothing after this point may use `s` or a
    // member.
    for (auto& fn : clicked) fn();
}

// Stores the text even without a bus. The signal carries no text: the panel answers it by reading
// ToolTip again, which is why the look is changed first.
void TrayIcon::set_tooltip(std::string_view text) {
    Impl& s = *impl_;
    if (s.look.tooltip == text) return;
    s.look.tooltip = std::string(text);
    if (!s.bus) return;
    s.signal(ITEM_PATH, ITEM_IFACE, "NewToolTip");
    s.flush();
}

// `item` counts from 0, while the menu's ids count from 1. Changing item 0 for the first time
// moves the revision from 1 to 2 and sends LayoutUpdated(2, 0); a panel that then calls GetLayout
// finds the new label under id 1. An index past the end or an unchanged label is ignored.
void TrayIcon::set_label(std::size_t item, std::string_view label) {
    Impl& s = *impl_;
    if (item >= s.items.size() || s.items[item].label == label) return;
    s.items[item].label = std::string(label);
    ++s.revision;
    if (!s.bus) return;
    s.signal(MENU_PATH, MENU_IFACE, "LayoutUpdated");
    s.flush();
}

}  // namespace platform
