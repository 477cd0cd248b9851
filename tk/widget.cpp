#include "tk/widget.h"

#include <tcl.h>
#include <tk.h>

#include <memory>
#include <unordered_map>

namespace tk {
namespace {

// What our layer knows of a widget besides what Tk holds. An entry lives
// from the widget's making to its DestroyNotify.
struct Info {
    std::string type;
    bool raw_colors = false;
    bool watched = false;
    std::unordered_map<std::string, std::string> attrs;
    std::vector<std::string> commands;
};

std::unordered_map<std::string, Info>& registry() {
    static std::unordered_map<std::string, Info> r;
    return r;
}

unsigned long long g_next_widget = 0;
// Widgets with raw colours set; while there are none, `is_raw` answers at
// once (it runs for every option list).
size_t g_raw_widgets = 0;
unsigned long long g_next_command = 0;

void forget(const std::string& path) {
    auto& r = registry();
    auto it = r.find(path);
    if (it == r.end()) return;
    if (it->second.raw_colors) --g_raw_widgets;
    if (initialised())
        for (const auto& c : it->second.commands) Tcl_DeleteCommand(interp(), c.c_str());
    r.erase(it);
}

void on_structure(ClientData data, XEvent* ev) {
    if (ev->type != DestroyNotify) return;
    auto* path = static_cast<std::string*>(data);
    forget(*path);
    delete path;
}

// Makes sure the registry entry of `path` goes when the widget goes.
Info& watch(const std::string& path) {
    Info& info = registry()[path];
    if (!info.watched) {
        Tk_Window tkwin = Tk_NameToWindow(interp(), path.c_str(), Tk_MainWindow(interp()));
        if (!tkwin) {
            Tcl_ResetResult(interp());
            throw Error("bad window path name \"" + path + "\"");
        }
        Tk_CreateEventHandler(tkwin, StructureNotifyMask, on_structure, new std::string(path));
        info.watched = true;
    }
    return info;
}

// Returns true to stop the event (a binding script that ends in a break).
// Shared, so that a callback whose command is deleted while it runs (its
// widget destroyed under an event loop it runs, as a dialog's) keeps what
// it holds until it returns.
struct CallbackData {
    std::shared_ptr<const StoppingCallback> fn;
};

int run_callback(ClientData data, Tcl_Interp*, int objc, Tcl_Obj* const objv[]) {
    const std::shared_ptr<const StoppingCallback> fn = static_cast<CallbackData*>(data)->fn;
    std::vector<std::string> args;
    args.reserve(static_cast<size_t>(objc > 0 ? objc - 1 : 0));
    for (int i = 1; i < objc; ++i) args.push_back(Obj(objv[i]).str());
    try {
        if ((*fn)(args)) return TCL_BREAK;
    } catch (const std::exception& e) {
        report_callback_error(e.what());
    } catch (...) {
        report_callback_error("unknown error");
    }
    return TCL_OK;
}

void delete_callback(ClientData data) { delete static_cast<CallbackData*>(data); }

}  // namespace

Widget Widget::root() { return Widget(".", "root"); }

Widget Widget::at(std::string_view path) {
    std::string p(path);
    auto it = registry().find(p);
    if (it != registry().end() && !it->second.type.empty()) return Widget(p, it->second.type);
    if (p == ".") return root();
    return Widget(p, tk::call({"winfo", "class", p}));
}

bool Widget::exists() const {
    if (path_.empty() || !initialised()) return false;
    return tk::call({"winfo", "exists", path_}) == "1";
}

Widget Widget::parent() const {
    if (path_ == "." || path_.empty()) return {};
    auto pos = path_.rfind('.');
    return Widget::at(pos == 0 ? std::string_view(".") : std::string_view(path_).substr(0, pos));
}

bool Widget::contains(std::string_view p) const {
    if (p == path_) return true;
    if (path_ == ".") return !p.empty() && p.front() == '.';
    return p.size() > path_.size() && p.substr(0, path_.size()) == path_ && p[path_.size()] == '.';
}

void Widget::configure(Options opts) const {
    apply_filters({*this, Site::Configure, type_}, opts);
    Cmd c{path_, "configure"};
    c.add(opts);
    c.run();
}

std::string Widget::cget(std::string_view option) const { return call({"cget", option}).str(); }

Obj Widget::call(std::initializer_list<Arg> args) const {
    Cmd c{path_};
    for (const auto& a : args) c << a;
    return c.run();
}

Obj Widget::item(Site site, std::string_view detail, std::initializer_list<Arg> head,
                 Options opts) const {
    apply_filters({*this, site, detail}, opts);
    Cmd c{path_};
    for (const auto& a : head) c << a;
    c.add(opts);
    return c.run();
}

void Widget::pack(const Options& opts) const { Cmd{"pack", path_}.add(opts).run(); }
void Widget::grid(const Options& opts) const { Cmd{"grid", path_}.add(opts).run(); }
void Widget::place(const Options& opts) const { Cmd{"place", path_}.add(opts).run(); }
void Widget::destroy() const { tk::call({"destroy", path_}); }

std::vector<Widget> Widget::children() const {
    std::vector<Widget> out;
    for (const auto& p : Cmd{"winfo", "children", path_}.run().list()) out.push_back(Widget::at(p));
    return out;
}

Widget make(const Widget& parent, std::string_view type, Options opts) {
    std::string path = (parent.path() == "." ? std::string() : parent.path()) + ".w" +
                       std::to_string(++g_next_widget);
    Widget w(path, std::string(type));
    forget(path);
    apply_filters({w, Site::Create, type}, opts);
    Cmd c{type, path};
    c.add(opts);
    c.run();
    watch(path).type = std::string(type);
    notify_created(w);
    return w;
}

void set_raw_colors(const Widget& w, bool on) {
    Info& info = watch(w.path());
    if (info.raw_colors != on) on ? ++g_raw_widgets : --g_raw_widgets;
    info.raw_colors = on;
}

bool raw_colors(const Widget& w) {
    auto it = registry().find(w.path());
    return it != registry().end() && it->second.raw_colors;
}

bool is_raw(std::string_view path) {
    if (g_raw_widgets == 0) return false;
    const auto& r = registry();
    std::string p(path);
    while (!p.empty()) {
        auto it = r.find(p);
        if (it != r.end() && it->second.raw_colors) return true;
        if (p == ".") break;
        auto pos = p.rfind('.');
        p = pos == 0 ? "." : p.substr(0, pos);
    }
    return false;
}

void set_attr(const Widget& w, const std::string& key, std::string value) {
    watch(w.path()).attrs[key] = std::move(value);
}

std::optional<std::string> attr(const Widget& w, const std::string& key) {
    auto it = registry().find(w.path());
    if (it == registry().end()) return std::nullopt;
    auto a = it->second.attrs.find(key);
    if (a == it->second.attrs.end()) return std::nullopt;
    return a->second;
}

namespace {

std::string stopping_command(const Widget& owner, StoppingCallback fn) {
    Info& info = watch(owner.path());
    std::string name = "::qrn::cb" + std::to_string(++g_next_command);
    Tcl_CreateObjCommand(interp(), name.c_str(), run_callback,
                         new CallbackData{std::make_shared<const StoppingCallback>(std::move(fn))},
                         delete_callback);
    info.commands.push_back(name);
    return name;
}

}  // namespace

std::string command(const Widget& owner, Callback fn) {
    return stopping_command(owner, [fn = std::move(fn)](const std::vector<std::string>& args) {
        fn(args);
        return false;
    });
}

std::string command(const Widget& owner, std::function<void()> fn) {
    return command(owner,
                   Callback([fn = std::move(fn)](const std::vector<std::string>&) { fn(); }));
}

namespace {

void bind_command(std::string_view tag, std::string_view event,
                  const std::vector<std::string>& fields, const std::string& cmd) {
    // The script holds only our command's name and Tk's own %-fields, which
    // Tk substitutes as properly quoted words.
    std::string script = "+" + cmd;
    for (const auto& f : fields) script += " " + f;
    tk::call({"bind", tag, event, script});
}

}  // namespace

void bind(std::string_view tag, std::string_view event, const std::vector<std::string>& fields,
          const Widget& owner, Callback fn) {
    bind_command(tag, event, fields, command(owner, std::move(fn)));
}

void bind_or_stop(std::string_view tag, std::string_view event,
                  const std::vector<std::string>& fields, const Widget& owner,
                  StoppingCallback fn) {
    bind_command(tag, event, fields, stopping_command(owner, std::move(fn)));
}

void on_destroy(const Widget& w, std::function<void()> fn) {
    // A widget's own commands are deleted before its <Destroy> bindings
    // run, so the handler's command belongs to the main window. <Destroy>
    // also reaches a widget's binding for each child that goes: only the
    // widget's own end counts.
    std::string path = w.path();
    bind(path, "<Destroy>", {"%W"}, Widget::root(),
         [path, fn = std::move(fn)](const std::vector<std::string>& args) {
             if (!args.empty() && args[0] == path) fn();
         });
}

}  // namespace tk
