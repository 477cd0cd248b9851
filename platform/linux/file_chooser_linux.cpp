// The desktop's file dialogs: the XDG desktop portal first (the desktop's
// own dialog, also inside a sandbox), then the dialog program of the
// desktop (kdialog under KDE, zenity elsewhere, the other one when the
// first is missing).
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "platform/file_chooser.h"
#include "platform/linux/dbus_lib.h"
#include "platform/process.h"
#include "platform/uri.h"

namespace platform {

namespace {

using Answer = FileChooserAnswer;

// The two empty answers steer choose_files: cancelled ends the request, while unavailable sends it
// on from the portal to a dialog program.
Answer cancelled() { return {Answer::Kind::cancelled, {}}; }
Answer unavailable() { return {Answer::Kind::unavailable, {}}; }
// An empty list becomes cancelled, so an answer of kind chosen carries at least one path.
Answer chosen(std::vector<std::string> paths) {
    if (paths.empty()) return cancelled();
    return {Answer::Kind::chosen, std::move(paths)};
}

// The glob patterns of a filter: words split at blanks; Tk's ".txt" is
// "*.txt", and "*.*" (any file, to Tk) is "*".
std::vector<std::string> globs(const std::string& patterns) {
    std::vector<std::string> out;
    std::istringstream words(patterns);
    std::string w;
    // ">>" skips runs of blanks and never yields an empty word, so front() below is valid. ".txt
    // *.md *.*" gives "*.txt", "*.md", "*".
    while (words >> w) {
        if (w == "*.*") w = "*";
        if (w.front() == '.') w = "*" + w;
        out.push_back(w);
    }
    return out;
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// ---- The portal ----------------------------------------------------------

constexpr const char* PORTAL = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* CHOOSER = "org.freedesktop.portal.FileChooser";
constexpr const char* REQUEST = "org.freedesktop.portal.Request";
// How often the wait for the answer looks whether it was stopped.
constexpr int STOP_LOOK_MS = 100;

using namespace dbus_lib;

// A null name matches nothing: libdbus returns null for a header field a message lacks, and an
// error that was not set has a null name.
bool same(const char* a, std::string_view b) { return a && std::string_view(a) == b; }

// Errors that say there is no file chooser portal to ask.
bool no_portal(const char* error) {
    // A missing reply or a timeout counts as well, so a portal that hangs still leads to a dialog
    // program. Errors outside this list make ask_portal answer cancelled.
    for (const char* e :
         {"org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
          "org.freedesktop.DBus.Error.UnknownMethod", "org.freedesktop.DBus.Error.UnknownInterface",
          "org.freedesktop.DBus.Error.UnknownObject", "org.freedesktop.DBus.Error.NoReply",
          "org.freedesktop.DBus.Error.Timeout", "org.freedesktop.DBus.Error.TimedOut"})
        if (same(error, e)) return true;
    return false;
}

// A filter as the portal takes it: (name, [(0 = glob, pattern)]).
void write_filter(DBusMessageIter* into, const std::pair<std::string, std::string>& f) {
    // A Writer closes its container when it is destroyed, and a container must be closed before
    // its parent takes more. The scopes see to that: p closes at each turn of the loop, then list,
    // then s.
    Writer s(into, DBUS_TYPE_STRUCT, nullptr);
    s.str(f.first);
    Writer list(s.it(), DBUS_TYPE_ARRAY, "(us)");
    for (const auto& g : globs(f.second)) {
        Writer p(list.it(), DBUS_TYPE_STRUCT, nullptr);
        p.u32(0);
        p.str(g);
    }
}

void write_bytes(DBusMessageIter* into, const std::string& text) {
    Writer bytes(into, DBUS_TYPE_ARRAY, DBUS_TYPE_BYTE_AS_STRING);
    // The portal takes the folder as a NUL-terminated byte string.
    for (size_t i = 0; i <= text.size(); ++i) {
        // The loop runs one step past the text to write the NUL: "/a" goes out as three bytes,
        // 0x2f 0x61 0x00, and an index at size() is not read from the string.
        unsigned char b = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
        dbus().dbus_message_iter_append_basic(bytes.it(), DBUS_TYPE_BYTE, &b);
    }
}

// Builds the OpenFile or SaveFile call: parent window, title, then a dictionary of options. A
// folder is picked through OpenFile with "directory" set. The token must be the one ask_portal put
// into the request path it listens on.
Message portal_call(const FileChooserRequest& r, const std::string& token) {
    const bool save = r.kind == ChooserKind::save;
    Message msg(dbus().dbus_message_new_method_call(PORTAL, PORTAL_PATH, CHOOSER,
                                                    save ? "SaveFile" : "OpenFile"));
    if (!msg) throw std::runtime_error("out of memory");
    Writer w(msg.get());
    std::ostringstream parent;
    // The portal wants the X11 window id in hex: 255 becomes "x11:ff". With no parent the string
    // stays empty but is still written, since the arguments go by position.
    if (r.parent) parent << "x11:" << std::hex << r.parent;
    w.str(parent.str());
    w.str(r.title);
    Writer opts(w.it(), DBUS_TYPE_ARRAY, "{sv}");
    dict_entry(opts, "handle_token", "s", [&](Writer& v) { v.str(token); });
    dict_entry(opts, "modal", "b", [](Writer& v) { v.boolean(true); });
    if (r.kind == ChooserKind::folder)
        dict_entry(opts, "directory", "b", [](Writer& v) { v.boolean(true); });
    // The first filter is the one selected at the start; it is written again in the same form
    // because the portal expects current_filter to match an entry of the list.
    if (!r.filters.empty() && r.kind != ChooserKind::folder) {
        dict_entry(opts, "filters", "a(sa(us))", [&](Writer& v) {
            Writer list(v.it(), DBUS_TYPE_ARRAY, "(sa(us))");
            for (const auto& f : r.filters) write_filter(list.it(), f);
        });
        dict_entry(opts, "current_filter", "(sa(us))",
                   [&](Writer& v) { write_filter(v.it(), r.filters.front()); });
    }
    if (save && !r.name.empty())
        dict_entry(opts, "current_name", "s", [&](Writer& v) { v.str(r.name); });
    if (!r.folder.empty())
        dict_entry(opts, "current_folder", "ay", [&](Writer& v) { write_bytes(v.it(), r.folder); });
    // opts closes its array only after this return has handed the message over; the message itself
    // lives on in the caller's handle, so the iterators still point at live data.
    return msg;
}

// The paths of a Response signal: (u response, a{sv} results).
Answer read_response(DBusMessage* signal) {
    Reader args(signal);
    // Response code 0 means the user accepted. A signal without arguments also reads as 0 here,
    // but then fails the array check below and ends as cancelled.
    if (args.u32() != 0) return cancelled();
    args.next();
    if (args.type() != DBUS_TYPE_ARRAY) return cancelled();
    std::vector<std::string> paths;
    // Each Reader made from an iterator steps into one level of nesting: the dictionary, an entry,
    // the variant, then the array of URIs. Advancing an inner one does not move the outer.
    for (Reader entries(args.it()); entries.type() == DBUS_TYPE_DICT_ENTRY; entries.next()) {
        Reader entry(entries.it());
        if (entry.str() != "uris") continue;
        entry.next();
        Reader value(entry.it());
        if (value.type() != DBUS_TYPE_ARRAY) continue;
        for (Reader uris(value.it()); uris.type() == DBUS_TYPE_STRING; uris.next()) {
            std::string path = path_of_file_uri(uris.str());
            // A URI that yields no path is skipped; if none is left, chosen() turns the answer
            // into cancelled.
            if (!path.empty()) paths.push_back(std::move(path));
        }
    }
    return chosen(std::move(paths));
}

// Asks the portal to take its dialog down; not waited for.
void close_request(DBusConnection* c, const std::string& handle) {
    Message msg(dbus().dbus_message_new_method_call(PORTAL, handle.c_str(), REQUEST, "Close"));
    if (!msg) return;
    dbus().dbus_message_set_no_reply(msg.get(), TRUE);
    dbus().dbus_connection_send(c, msg.get(), nullptr);
    // The caller closes its private connection right after this, so a message still in the
    // outgoing queue would be lost without the flush.
    dbus().dbus_connection_flush(c);
}

// Subscribes to the Response signal, sends the call, then reads messages until the answer or a
// stop. Once the portal has accepted the call, the result is chosen or cancelled, never
// unavailable, so a second dialog cannot follow the first.
Answer ask_portal(const FileChooserRequest& r, FileChooserStop& stop) {
    const Dbus* d = nullptr;
    Connection bus;
    try {
        d = &dbus();
        bus = session_bus();
    } catch (const std::exception&) {
        return unavailable();
    }
    DBusConnection* c = bus.get();
    // The request's object is named from our bus name and a token of ours;
    // its Response is listened for before the call, so it cannot come first.
    static std::atomic<unsigned> serial{0};
    // The process id and a counter keep tokens apart, also for dialogs open at the same time on
    // several threads: "qrn4321_1", then "qrn4321_2".
    const std::string token = "qrn" + std::to_string(::getpid()) + "_" + std::to_string(++serial);
    const char* unique = d->dbus_bus_get_unique_name(c);
    std::string sender = unique ? unique : "";
    // The portal drops the leading colon of the bus name and turns dots into underscores: ":1.42"
    // gives ".../request/1_42/qrn4321_1".
    if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
    for (char& ch : sender)
        if (ch == '.') ch = '_';
    std::string handle = std::string(PORTAL_PATH) + "/request/" + sender + "/" + token;
    {
        Message add(d->dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "AddMatch"));
        if (!add) return unavailable();
        Writer(add.get()).str(std::string("type='signal',interface='") + REQUEST +
                              "',member='Response'");
        Error err;
        // Waiting for the bus to confirm the match rule, rather than just sending it, is what
        // guarantees that the rule is in force before the portal is called.
        Message ok(d->dbus_connection_send_with_reply_and_block(c, add.get(), -1, &err.e));
        if (!ok) return unavailable();
    }
    Message call;
    try {
        call = portal_call(r, token);
    } catch (const std::exception&) {
        return unavailable();
    }
    {
        Error err;
        // This reply only names the request; the user's choice comes later in the Response signal.
        // A signal that arrives during this wait stays queued for the loop below.
        Message reply(d->dbus_connection_send_with_reply_and_block(c, call.get(), -1, &err.e));
        if (!reply) return no_portal(err.e.name) ? unavailable() : cancelled();
        // An older portal names the request object itself.
        Reader out(reply.get());
        if (std::string given = out.str(); !given.empty()) handle = given;
    }
    for (;;) {
        // What came in with the reply first, then what the socket brings.
        while (Message m{d->dbus_connection_pop_message(c)}) {
            // The match rule lets in Response signals of other requests too, so the path has to be
            // compared with our handle. Messages that do not fit are released and forgotten.
            if (d->dbus_message_get_type(m.get()) == DBUS_MESSAGE_TYPE_SIGNAL &&
                same(d->dbus_message_get_interface(m.get()), REQUEST) &&
                same(d->dbus_message_get_member(m.get()), "Response") &&
                same(d->dbus_message_get_path(m.get()), handle))
                return read_response(m.get());
        }
        // Looked at only once the queue is empty, so an answer that has already been read in wins
        // over a stop.
        if (stop.stopped()) break;
        // Returns after at most STOP_LOOK_MS, with or without data, so a stop is noticed soon.
        // False means the connection is gone and no answer can come any more.
        if (!d->dbus_connection_read_write(c, STOP_LOOK_MS)) return cancelled();
    }
    close_request(c, handle);
    return cancelled();
}

// ---- Dialog programs -----------------------------------------------------

std::string folder_slash(const std::string& folder) {
    // An empty folder stays empty: a slash added to it would turn the bare name "a.txt" into
    // "/a.txt" in the root.
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + "/";
}

// Decimal here, for the programs' --attach option, unlike the hex form the portal takes.
std::string parent_id(const FileChooserRequest& r) { return std::to_string(r.parent); }

// Whether this zenity asks before replacing a file only when told to
// (3.x; 4.x always asks and no longer knows the option).
bool zenity_knows_confirm(const std::string& zenity) {
    // The help text is looked at once per process and the result kept for later dialogs. If the
    // run fails, knows stays false and the option is left out.
    static std::once_flag once;
    static bool knows = false;
    std::call_once(once, [&] {
        try {
            knows = run({zenity, "--help-file-selection"}, 10).out.find("--confirm-overwrite") !=
                    std::string::npos;
        } catch (const ProcessError&) {
        }
    });
    return knows;
}

std::vector<std::string> zenity_args(const std::string& zenity, const FileChooserRequest& r) {
    std::vector<std::string> a{zenity, "--file-selection"};
    if (!r.title.empty()) a.push_back("--title=" + r.title);
    if (r.parent) a.push_back("--attach=" + parent_id(r));
    if (r.kind == ChooserKind::folder) a.push_back("--directory");
    if (r.kind == ChooserKind::save) {
        a.push_back("--save");
        if (r.confirm_overwrite && zenity_knows_confirm(zenity)) a.push_back("--confirm-overwrite");
        // The slash at the end makes zenity open inside the folder instead of selecting it in its
        // parent: "/home/u" with "a.txt" gives "/home/u/a.txt", and without a name "/home/u/".
        if (!r.folder.empty() || !r.name.empty())
            a.push_back("--filename=" + folder_slash(r.folder) + r.name);
    } else if (!r.folder.empty()) {
        a.push_back("--filename=" + folder_slash(r.folder));
    }
    // zenity's filter form is "name | patterns", for example "Text | *.txt *.md", with one option
    // per filter.
    if (r.kind != ChooserKind::folder)
        for (const auto& [name, patterns] : r.filters)
            a.push_back("--file-filter=" + name + " | " + joined(globs(patterns)));
    return a;
}

std::vector<std::string> kdialog_args(const std::string& kdialog, const FileChooserRequest& r) {
    std::vector<std::string> a{kdialog};
    if (!r.title.empty()) a.insert(a.end(), {"--title", r.title});
    if (r.parent) a.insert(a.end(), {"--attach", parent_id(r)});
    std::string start = r.folder;
    if (r.kind == ChooserKind::save && !r.name.empty()) start = folder_slash(r.folder) + r.name;
    // The filter is passed by position after the start path, so the path must not be left out; "."
    // stands for the current directory.
    if (start.empty()) start = ".";
    switch (r.kind) {
        case ChooserKind::open:
            a.push_back("--getopenfilename");
            break;
        case ChooserKind::save:
            a.push_back("--getsavefilename");
            break;
        case ChooserKind::folder:
            a.push_back("--getexistingdirectory");
            break;
    }
    a.push_back(start);
    if (r.kind != ChooserKind::folder && !r.filters.empty()) {
        // KDE's filter form: "patterns|name", one a line.
        std::string filter;
        // Two filters give "*.txt *.md|Text", a newline, then "*|All". The order is the reverse of
        // zenity's, patterns before name.
        for (const auto& [name, patterns] : r.filters)
            filter += (filter.empty() ? "" : "\n") + joined(globs(patterns)) + "|" + name;
        a.push_back(filter);
    }
    return a;
}

// Runs a dialog program; its standard output is the chosen path.
Answer run_program(const std::vector<std::string>& argv, FileChooserStop& stop) {
    if (stop.stopped()) return cancelled();
    std::optional<Child> child;
    try {
        child.emplace(Child::start(argv, ErrorSink::temp_file, Orphan::killed));
    } catch (const ProcessError&) {
        return unavailable();
    }
    ChildStopScope scope(&stop, *child);
    // Lines are put together again with newlines, because a file name may itself contain one; the
    // whole output counts as a single path.
    std::string out, line;
    while (child->read_line(line)) out += out.empty() ? line : "\n" + line;
    // The program has closed its output and is ending.
    scope.release();
    // The stop is checked again after the program has ended, so a path printed just before a stop
    // is not used. A non-zero exit is how both programs report a dismissed dialog.
    if (child->wait() != 0 || stop.stopped() || out.empty()) return cancelled();
    return chosen({out});
}

bool under_kde() {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    // The variable may hold several names split by colons, so KDE is searched for anywhere in it.
    // Unset counts as not KDE.
    return desktop && std::strstr(desktop, "KDE");
}

Answer ask_program(const FileChooserRequest& r, FileChooserStop& stop) {
    auto zenity = find_program("zenity");
    auto kdialog = find_program("kdialog");
    // With both programs installed, KDE gets kdialog and other desktops zenity; with only one
    // installed, that one is used on either.
    if (kdialog && (under_kde() || !zenity))
        return run_program(kdialog_args(kdialog->string(), r), stop);
    if (zenity) return run_program(zenity_args(zenity->string(), r), stop);
    return unavailable();
}

}  // namespace

// Only the exact value "tk" turns the desktop dialogs off; unset or anything else leaves them on.
bool desktop_file_chooser() {
    const char* only = std::getenv("QRN_FILE_DIALOG");
    return !(only && std::string_view(only) == "tk");
}

// Only unavailable moves on to the next way of asking; a dialog the user dismissed is not followed
// by another. An exception on the way is answered as cancelled rather than passed to the caller.
FileChooserAnswer choose_files(const FileChooserRequest& request, FileChooserStop& stop) {
    if (!desktop_file_chooser()) return unavailable();
    try {
        Answer a = ask_portal(request, stop);
        if (a.kind != Answer::Kind::unavailable) return a;
        return ask_program(request, stop);
    } catch (const std::exception&) {
        return cancelled();
    }
}

}  // namespace platform
