// Tcl variables that widgets bind to (-textvariable, -variable).
#pragma once

#include <string>

#include "tk/interp.h"
#include "tk/value.h"

namespace tk {

// A uniquely named global Tcl variable, unset when this object goes.
class Var {
  public:
    explicit Var(const Value& initial = Value(std::string()));
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
    Var(Var&& o) noexcept : name_(std::move(o.name_)) { o.name_.clear(); }
    ~Var();

    const std::string& name() const { return name_; }
    // The value as text; Error when the variable cannot be read.
    std::string get() const;
    Obj get_obj() const;
    // The value as a whole number; Error when it is not one.
    long long get_int() const;
    // The value as a number; Error when it is not one.
    double get_double() const;
    void set(const Value& v) const;

  private:
    std::string name_;
};

}  // namespace tk
