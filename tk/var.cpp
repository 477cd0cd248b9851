/*
 * Ties each object to a global Tcl variable through a generated name, the only state it holds.
 * Reads and writes go through the interpreter, whose failures are thrown as Error.
 */
#include "tk/var.h"

#include <tcl.h>

namespace tk {
namespace {
unsigned long long g_next_var = 0;
}

Var::Var(const Value& initial) : name_("::qrn::var" + std::to_string(++g_next_var)) {
    set(initial);
}

Var::~Var() {
    // A moved-from object has an empty name, so it cannot unset the variable its successor now
    // owns.
    if (!name_.empty() && on_ui_thread()) Tcl_UnsetVar2(interp(), name_.c_str(), nullptr, 0);
}

Obj Var::get_obj() const {
    Tcl_Obj* o = Tcl_GetVar2Ex(interp(), name_.c_str(), nullptr, TCL_LEAVE_ERR_MSG);
    if (!o) {
        // Copied first, because the reset clears the interpreter's message.
        std::string msg = Tcl_GetStringResult(interp());
        Tcl_ResetResult(interp());
        throw Error(msg);
    }
    return Obj(o);
}

std::string Var::get() const { return get_obj().str(); }

long long Var::get_int() const { return get_obj().integer(); }

double Var::get_double() const { return get_obj().real(); }

void Var::set(const Value& v) const {
    if (!Tcl_SetVar2Ex(interp(), name_.c_str(), nullptr, obj(v).get(), TCL_LEAVE_ERR_MSG)) {
        std::string msg = Tcl_GetStringResult(interp());
        Tcl_ResetResult(interp());
        throw Error(msg);
    }
}

}  // namespace tk
