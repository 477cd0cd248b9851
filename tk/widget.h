// Widgets by path name, made and configured through the option filters.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tk/hooks.h"
#include "tk/interp.h"
#include "tk/value.h"

namespace tk {

class Widget {
  public:
    Widget() = default;
    Widget(std::string path, std::string type) : path_(std::move(path)), type_(std::move(type)) {}
    // The main window ".".
    static Widget root();
    // A widget that exists, by path; its type is what our layer recorded
    // when it was made, else Tk's class name.
    static Widget at(std::string_view path);

    const std::string& path() const { return path_; }
    // The Tk command that made it ("label", "ttk::button", ...); "root" for ".".
    const std::string& type() const { return type_; }
    bool valid() const { return !path_.empty(); }
    bool exists() const;
    Widget parent() const;
    // True when `path` is this widget or lies inside it.
    bool contains(std::string_view path) const;

    void configure(Options opts) const;
    std::string cget(std::string_view option) const;
    // A widget subcommand with raw arguments: `path sub args...`. Nothing
    // here is filtered; option lists go through `item` instead.
    Obj call(std::initializer_list<Arg> args) const;
    // A subcommand that carries an option list for something inside the
    // widget (canvas items, text tags, menu entries, ...): `head` then the
    // filtered options.
    Obj item(Site site, std::string_view detail, std::initializer_list<Arg> head,
             Options opts) const;

    void pack(const Options& opts = {}) const;
    void grid(const Options& opts = {}) const;
    void place(const Options& opts = {}) const;
    void destroy() const;
    std::vector<Widget> children() const;

    bool operator==(const Widget& o) const { return path_ == o.path_; }

  private:
    std::string path_;
    std::string type_;
};

// Makes a widget of Tk type `type` ("frame", "ttk::label", "text", ...)
// inside `parent`, with a fresh path name. The option list passes the
// filters (Site::Create) first.
Widget make(const Widget& parent, std::string_view type, Options opts = {});

// Per-widget flags and attributes that live as long as the widget.
void set_raw_colors(const Widget& w, bool on);
bool raw_colors(const Widget& w);
// True when the widget or any widget above it has raw colours set.
bool is_raw(std::string_view path);
void set_attr(const Widget& w, const std::string& key, std::string value);
std::optional<std::string> attr(const Widget& w, const std::string& key);

// C++ callbacks as Tcl commands. The command is deleted when `owner` is
// destroyed; exceptions are kept by report_callback_error, never passed
// to Tcl. Returns the command's name, usable as a -command value.
using Callback = std::function<void(const std::vector<std::string>& args)>;
std::string command(const Widget& owner, Callback fn);
std::string command(const Widget& owner, std::function<void()> fn);

// Adds a binding beside those already on `tag` (a path, class or "all").
// `fields` are Tk's %-fields ("%W", "%D", ...) passed to `fn` in order.
void bind(std::string_view tag, std::string_view event, const std::vector<std::string>& fields,
          const Widget& owner, Callback fn);
// Like `bind`, but when `fn` returns true the event stops there: no later
// binding, of this tag or of the tags after it, runs for it.
using StoppingCallback = std::function<bool(const std::vector<std::string>& args)>;
void bind_or_stop(std::string_view tag, std::string_view event,
                  const std::vector<std::string>& fields, const Widget& owner, StoppingCallback fn);

// Calls `fn` once when `w` itself is destroyed (not when a child of it
// goes), in addition to the bindings it already has: how a page ties its
// end (stopping a worker, a sound, an engine) to its frame.
void on_destroy(const Widget& w, std::function<void()> fn);

}  // namespace tk
