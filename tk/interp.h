// The process's one Tcl interpreter with Tk, and the typed way to call it.
//
// Every call goes to Tcl as a list of argument objects (Tcl_EvalObjv); no
// script is ever built from text that holds data, so a pasted "[", "$", "{"
// or "\" reaches Tk unchanged. Only the UI thread (the one that called
// `init`) may use anything in this header.
#pragma once

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tk/value.h"

struct Tcl_Obj;
struct Tcl_Interp;

namespace tk {

// A Tcl error turned into C++: the one way a call into Tcl fails.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An owned reference to a Tcl object.
class Obj {
  public:
    Obj() = default;
    explicit Obj(Tcl_Obj* p);  // takes a new reference
    Obj(const Obj& o);
    Obj(Obj&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Obj& operator=(Obj o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~Obj();

    Tcl_Obj* get() const { return p_; }
    // The text as plain UTF-8 (tk/utf.h): text leaves Tcl only this way.
    std::string str() const;
    std::vector<std::string> list() const;  // throws Error when not a list
    long long integer() const;              // throws Error when not a whole number
    double real() const;                    // throws Error when not a number

  private:
    Tcl_Obj* p_ = nullptr;
};

Obj obj(std::string_view s);  // plain UTF-8 in (tk/utf.h)
Obj obj(long long n);
Obj obj(double d);
Obj obj(const Value& v);
Obj list_obj(const std::vector<std::string>& items);

// One argument of a command: anything that makes a Tcl object.
class Arg {
  public:
    Arg(const char* s) : o_(obj(std::string_view(s))) {}
    Arg(std::string_view s) : o_(obj(s)) {}
    Arg(const std::string& s) : o_(obj(std::string_view(s))) {}
    Arg(int n) : o_(obj(static_cast<long long>(n))) {}
    Arg(long long n) : o_(obj(n)) {}
    Arg(double d) : o_(obj(d)) {}
    Arg(const Value& v) : o_(obj(v)) {}
    Arg(Obj o) : o_(std::move(o)) {}
    const Obj& get() const { return o_; }

  private:
    Obj o_;
};

// A command line of argument objects.
class Cmd {
  public:
    Cmd(std::initializer_list<Arg> args);
    Cmd& operator<<(const Arg& a);
    Cmd& add(const Options& opts);  // names and values in order
    // Runs it; the result object, or Error with Tcl's message.
    Obj run() const;
    std::string str() const { return run().str(); }

  private:
    std::vector<Obj> args_;
};

// Shorthand for Cmd{...}.run().str().
std::string call(std::initializer_list<Arg> args);

// Makes the interpreter and loads Tk on this thread, which becomes the UI
// thread; the application and its window class are named after the last
// part of `argv0`. A second call does nothing. Throws Error when Tk cannot start
// (no display).
void init(const char* argv0);
// On X11, turns Tk's input methods off until the first key or the first
// keyboard focus from the system (see interp.cpp); `init` does it.
void defer_input_methods();
bool initialised();
Tcl_Interp* interp();  // for tk/ only
bool on_ui_thread();

// Runs the event loop until every main window is gone.
void mainloop();
// Handles pending events without waiting (tests and benchmarks).
void update();
// Runs the event loop, inside whatever called it, until `done` is true or
// every main window is gone: the windows are redrawn and answer meanwhile,
// as they do under Tk's own dialogs. `done` is looked at after each event,
// so something must come (a timer of the caller's) to make it true.
void wait_until(const std::function<bool()>& done);

// Where errors raised inside C++ callbacks end up: they never cross into Tcl.
// The last one is kept for tests; nothing is printed.
void report_callback_error(std::string_view what);
std::string last_callback_error();

}  // namespace tk
