#include "tk/interp.h"

#include <tcl.h>
#include <tk.h>

#include <filesystem>
#include <string_view>
#include <thread>

#include "text/utf8_path.h"
#include "tk/clipboard.h"
#include "tk/timer.h"
#include "tk/utf.h"
#include "tk/widget.h"

namespace tk {
namespace {

Tcl_Interp* g_interp = nullptr;
std::thread::id g_ui_thread;
std::string g_last_callback_error;

void require_ui_thread() {
    if (!g_interp) throw Error("Tk is not started");
    if (std::this_thread::get_id() != g_ui_thread)
        throw Error("Tk used from a thread other than the UI thread");
}

// Background errors from Tk's own scripts (bindings of library widgets)
// are kept like callback errors; Tk's default would open a dialog.
int swallow_bgerror(ClientData, Tcl_Interp*, int objc, Tcl_Obj* const objv[]) {
    if (objc > 1) report_callback_error(Obj(objv[1]).str());
    return TCL_OK;
}

// Input methods (compose keys, IBus and the like) need an input context per
// window, and Tk on X11 makes one for every window at the window's first
// event: two round trips to the X server each, most of the traffic of
// showing a full page. So Tk starts with input methods off, and they are
// turned on by the first key or the first keyboard focus the system gives
// (not the focus Tk moves itself): the page's windows are made and drawn
// without asking, later events make the contexts one by one, and the window
// that takes the first key gets its context before that key is read (Tk
// runs this handler ahead of its own handling of the event).
int turn_on_input_methods(ClientData, XEvent* ev) {
    const bool typed = ev->type == KeyPress || ev->type == KeyRelease;
    const bool system_focus = ev->type == FocusIn && !ev->xfocus.send_event;
    if (!typed && !system_focus) return 0;
    Tk_DeleteGenericHandler(turn_on_input_methods, nullptr);
    try {
        call({"tk", "useinputmethods", 1});
    } catch (const Error&) {
        // Unreachable in practice: Tk keeps reading keys without an input
        // method (Latin-1 characters only, no compose sequences).
    }
    return 0;
}

// Where the program carries its own copy of Tcl's and Tk's library scripts
// (the Windows build, which links Tcl and Tk statically): the folder "tcl"
// of the resource folder beside the program. Elsewhere Tcl finds the
// system's scripts itself.
void use_own_scripts(Tcl_Interp* in) {
    const char* exe = Tcl_GetNameOfExecutable();
    if (!exe) return;
    namespace fs = std::filesystem;
    const fs::path dir = utext::path_from_utf8(exe).parent_path() / "resources" / "tcl";
    std::error_code ec;
    if (!fs::is_regular_file(dir / "tcl8.6" / "init.tcl", ec)) return;
    for (const char* lib : {"tcl", "tk"}) {
        const std::string path =
            utext::generic_utf8_of(dir / utext::path_from_utf8(std::string(lib) + "8.6"));
        Tcl_SetVar(in, (std::string(lib) + "_library").c_str(), path.c_str(), TCL_GLOBAL_ONLY);
    }
}

}  // namespace

Obj::Obj(Tcl_Obj* p) : p_(p) {
    if (p_) Tcl_IncrRefCount(p_);
}
Obj::Obj(const Obj& o) : p_(o.p_) {
    if (p_) Tcl_IncrRefCount(p_);
}
Obj::~Obj() {
    if (p_) Tcl_DecrRefCount(p_);
}

std::string Obj::str() const {
    if (!p_) return {};
    int len = 0;
    const char* s = Tcl_GetStringFromObj(p_, &len);
    return plain_utf8(std::string_view(s, static_cast<size_t>(len)));
}

std::vector<std::string> Obj::list() const {
    std::vector<std::string> out;
    if (!p_) return out;
    int n = 0;
    Tcl_Obj** items = nullptr;
    if (Tcl_ListObjGetElements(g_interp, p_, &n, &items) != TCL_OK)
        throw Error(Tcl_GetStringResult(g_interp));
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out.push_back(Obj(items[i]).str());
    return out;
}

long long Obj::integer() const {
    Tcl_WideInt w = 0;
    if (!p_ || Tcl_GetWideIntFromObj(g_interp, p_, &w) != TCL_OK)
        throw Error(g_interp ? Tcl_GetStringResult(g_interp) : "not a whole number");
    return static_cast<long long>(w);
}

double Obj::real() const {
    double d = 0;
    if (!p_ || Tcl_GetDoubleFromObj(g_interp, p_, &d) != TCL_OK)
        throw Error(g_interp ? Tcl_GetStringResult(g_interp) : "not a number");
    return d;
}

Obj obj(std::string_view s) {
    if (s.find('\0') != std::string_view::npos) {
        const std::string t = tcl_utf8(s);
        return Obj(Tcl_NewStringObj(t.data(), static_cast<int>(t.size())));
    }
    return Obj(Tcl_NewStringObj(s.data(), static_cast<int>(s.size())));
}
Obj obj(long long n) { return Obj(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(n))); }
Obj obj(double d) { return Obj(Tcl_NewDoubleObj(d)); }
Obj obj(const Value& v) {
    if (v.is_text()) return obj(std::string_view(v.text()));
    if (v.is_int()) return obj(v.integer());
    return obj(v.real());
}
Obj list_obj(const std::vector<std::string>& items) {
    Obj l(Tcl_NewListObj(0, nullptr));
    for (const auto& s : items)
        Tcl_ListObjAppendElement(nullptr, l.get(), obj(std::string_view(s)).get());
    return l;
}

Cmd::Cmd(std::initializer_list<Arg> args) {
    args_.reserve(args.size() + 8);
    for (const auto& a : args) args_.push_back(a.get());
}

Cmd& Cmd::operator<<(const Arg& a) {
    args_.push_back(a.get());
    return *this;
}

Cmd& Cmd::add(const Options& opts) {
    for (const auto& o : opts) {
        args_.push_back(obj(std::string_view(o.name)));
        args_.push_back(obj(o.value));
    }
    return *this;
}

Obj Cmd::run() const {
    require_ui_thread();
    std::vector<Tcl_Obj*> v;
    v.reserve(args_.size());
    for (const auto& a : args_) v.push_back(a.get());
    int rc = Tcl_EvalObjv(g_interp, static_cast<int>(v.size()), v.data(), TCL_EVAL_GLOBAL);
    Obj result(Tcl_GetObjResult(g_interp));
    if (rc != TCL_OK) {
        std::string msg = result.str();
        Tcl_ResetResult(g_interp);
        throw Error(msg);
    }
    Tcl_ResetResult(g_interp);
    return result;
}

std::string call(std::initializer_list<Arg> args) { return Cmd(args).str(); }

void init(const char* argv0) {
    if (g_interp) return;
    Tcl_FindExecutable(argv0);
    Tcl_Interp* in = Tcl_CreateInterp();
    use_own_scripts(in);
    // File names on Linux are UTF-8 whatever the locale says; under LANG=C
    // Tcl would take them as ISO 8859-1 and turn Arabic names from dialogs,
    // glob and the environment into mojibake. Windows file names do not go
    // through the system encoding, so its code page stays.
    const char* os = Tcl_GetVar2(in, "tcl_platform", "platform", TCL_GLOBAL_ONLY);
    if (os && std::string_view(os) == "unix") Tcl_SetSystemEncoding(nullptr, "utf-8");
    // Tk names the application after the last part of argv0. The main
    // window's class (WM_CLASS) gets the same name with its case kept, not
    // Tk's "Tk" or title-cased "Worldclock": a program's windows then match
    // its desktop menu entry.
    Tcl_SetVar2Ex(in, "argv0", nullptr, Tcl_NewStringObj(argv0, -1), TCL_GLOBAL_ONLY);
    if (Tcl_Init(in) != TCL_OK || Tk_Init(in) != TCL_OK) {
        std::string msg = Tcl_GetStringResult(in);
        Tcl_DeleteInterp(in);
        throw Error(msg);
    }
    Tk_Window root_win = Tk_MainWindow(in);
    Tk_SetClass(root_win, Tk_Name(root_win));
    g_interp = in;
    g_ui_thread = std::this_thread::get_id();
    detail::ui_thread_ready();
    defer_input_methods();
    Tcl_CreateObjCommand(in, "::qrn::bgerror", swallow_bgerror, nullptr, nullptr);
    call({"interp", "bgerror", "", "::qrn::bgerror"});
    install_exact_clipboard();
    notify_root_created(Widget::root());
}

bool initialised() { return g_interp != nullptr; }

void defer_input_methods() {
    try {
        if (call({"tk", "windowingsystem"}) != "x11") return;
        call({"tk", "useinputmethods", 0});
        Tk_CreateGenericHandler(turn_on_input_methods, nullptr);
    } catch (const Error&) {
        // Tk keeps its input methods on from the start.
    }
}

Tcl_Interp* interp() {
    require_ui_thread();
    return g_interp;
}
bool on_ui_thread() { return g_interp && std::this_thread::get_id() == g_ui_thread; }

void mainloop() {
    require_ui_thread();
    while (Tk_GetNumMainWindows() > 0) Tcl_DoOneEvent(0);
}

void wait_until(const std::function<bool()>& done) {
    require_ui_thread();
    while (!done() && Tk_GetNumMainWindows() > 0) Tcl_DoOneEvent(0);
}

void update() {
    require_ui_thread();
    while (Tcl_DoOneEvent(TCL_DONT_WAIT)) {
    }
}

void report_callback_error(std::string_view what) { g_last_callback_error = std::string(what); }
std::string last_callback_error() { return g_last_callback_error; }

}  // namespace tk
