#include "tk/clipboard.h"

#include <tcl.h>
#include <tk.h>

#include <vector>

#include "tk/interp.h"
#include "tk/utf.h"

namespace tk {
namespace {

// Where Tk's own `clipboard` command goes once ours stands in front of it.
constexpr const char* TK_CLIPBOARD = "::qrn::tk_clipboard";

int collect_piece(ClientData data, Tcl_Interp*, const char* portion) {
    static_cast<std::string*>(data)->append(portion);
    return TCL_OK;
}

// Tk hands a selection that this process owns over in pieces of a few
// thousand bytes, and its `selection get` decodes each piece by itself: a
// character cut between two pieces arrives as two Latin-1 ones. Joined
// here first, the pieces are the text as it was put there.
std::optional<std::string> fetch(Tk_Window win, std::string_view selection) {
    Tcl_Interp* in = interp();
    const Atom sel = Tk_InternAtom(win, std::string(selection).c_str());
    // UTF-8 first: Tk's plain text type on X11 is Latin-1. Windows knows
    // only the plain type, which is Unicode there.
    for (const char* type : {"UTF8_STRING", "STRING"}) {
        std::string got;
        const int rc = Tk_GetSelection(in, win, sel, Tk_InternAtom(win, type), collect_piece, &got);
        Tcl_ResetResult(in);
        if (rc == TCL_OK) return plain_utf8(got);
    }
    return std::nullopt;
}

Tk_Window window_of(std::string_view path) {
    Tcl_Interp* in = interp();
    Tk_Window win = Tk_NameToWindow(in, std::string(path).c_str(), Tk_MainWindow(in));
    if (!win) {
        std::string msg = Tcl_GetStringResult(in);
        Tcl_ResetResult(in);
        throw Error(msg);
    }
    return win;
}

// ::tk::GetSelection, through which every paste of Tk's own widgets goes.
int get_selection(ClientData, Tcl_Interp* in, int objc, Tcl_Obj* const objv[]) {
    if (objc < 2 || objc > 3) {
        Tcl_WrongNumArgs(in, 1, objv, "w ?sel?");
        return TCL_ERROR;
    }
    Tk_Window win = Tk_NameToWindow(in, Tcl_GetString(objv[1]), Tk_MainWindow(in));
    if (!win) return TCL_ERROR;
    auto text = fetch(win, objc == 3 ? Tcl_GetString(objv[2]) : "PRIMARY");
    if (!text) {
        Tcl_SetObjResult(in, Tcl_NewStringObj("could not find default selection", -1));
        Tcl_SetErrorCode(in, "TK", "SELECTION", "NONE", nullptr);
        return TCL_ERROR;
    }
    const std::string t = tcl_utf8(*text);
    Tcl_SetObjResult(in, Tcl_NewStringObj(t.data(), static_cast<int>(t.size())));
    return TCL_OK;
}

// `clipboard`, in front of Tk's: the text of an append is joined first.
// Tk hands the clipboard to other programs as the bytes it holds, and Tk's
// entries copy through string ranges, which split a character past U+FFFF
// into two halves that no other program reads.
int clipboard(ClientData, Tcl_Interp* in, int objc, Tcl_Obj* const objv[]) {
    std::vector<Tcl_Obj*> args(objv, objv + objc);
    Obj name(Tcl_NewStringObj(TK_CLIPBOARD, -1));
    args[0] = name.get();
    Obj joined;
    if (objc >= 3 && std::string_view(Tcl_GetString(objv[1])) == "append") {
        int len = 0;
        const char* s = Tcl_GetStringFromObj(objv[objc - 1], &len);
        const std::string_view data(s, static_cast<std::size_t>(len));
        if (data.find('\xED') != std::string_view::npos) {
            const std::string t = tcl_utf8(plain_utf8(data));
            joined = Obj(Tcl_NewStringObj(t.data(), static_cast<int>(t.size())));
            args.back() = joined.get();
        }
    }
    return Tcl_EvalObjv(in, static_cast<int>(args.size()), args.data(), TCL_EVAL_GLOBAL);
}

}  // namespace

std::optional<std::string> selection_text(const Widget& w, std::string_view selection) {
    return fetch(window_of(w.path()), selection);
}

void set_clipboard(const Widget& w, std::string_view text) {
    call({"clipboard", "clear", "-displayof", w.path()});
    // "--" keeps a text that starts with "-" from reading as an option.
    call({"clipboard", "append", "-displayof", w.path(), "--", text});
}

void install_exact_clipboard() {
    Tcl_Interp* in = interp();
    call({"namespace", "eval", "::qrn", ""});
    call({"rename", "::clipboard", TK_CLIPBOARD});
    Tcl_CreateObjCommand(in, "::clipboard", clipboard, nullptr, nullptr);
    Tcl_CreateObjCommand(in, "::tk::GetSelection", get_selection, nullptr, nullptr);
}

}  // namespace tk
