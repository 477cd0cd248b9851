#include "tk/mirrored_bar.h"

#include <tk.h>

#include <cstddef>
#include <string>

#include "tk/interp.h"

namespace tk {
namespace {

// The few parts of Tk's themed-element interface used here, as the Ttk
// package hands them out (its stubs table, version 8.6): declared here
// because the headers that hold them are private to Tk's sources.
struct Box {
    int x, y, width, height;
};
struct Padding {
    short left, top, right, bottom;
};
using State = unsigned int;
using SizeProc = void(void*, void*, Tk_Window, int*, int*, Padding*);
using DrawProc = void(void*, void*, Tk_Window, Drawable, Box, State);
struct OptionSpec {
    const char* name;
    Tk_OptionType type;
    int offset;
    const char* default_value;
};
struct ElementSpec {
    int version;  // 2: the 8.6 element interface
    std::size_t record_size;
    OptionSpec* options;
    SizeProc* size;
    DrawProc* draw;
};
struct Stubs {
    int magic, epoch, revision;
    void* hooks;
    void* (*get_theme)(Tcl_Interp*, const char*);
    void* unused[5];
    void* (*register_element)(Tcl_Interp*, void*, const char*, ElementSpec*, void*);
};
constexpr int STUB_MAGIC = static_cast<int>(0xFCA3BACF);

struct Record {
    Tcl_Obj* background;
    Tcl_Obj* border;
    Tcl_Obj* thickness;
};

OptionSpec OPTIONS[] = {
    {"-background", TK_OPTION_COLOR, offsetof(Record, background), "#ffd12e"},
    {"-bordercolor", TK_OPTION_COLOR, offsetof(Record, border), "#323745"},
    {"-thickness", TK_OPTION_PIXELS, offsetof(Record, thickness), "15"},
    {nullptr, TK_OPTION_BOOLEAN, 0, nullptr},
};

void size(void*, void* record, Tk_Window tkwin, int* width, int* height, Padding*) {
    int thickness = 15;
    Tk_GetPixelsFromObj(nullptr, tkwin, static_cast<Record*>(record)->thickness, &thickness);
    *width = *height = thickness + 4;
}

void draw(void*, void* record, Tk_Window tkwin, Drawable d, Box b, State) {
    // The widget placed the bar from its left end; the same length from
    // the right end is the mirror image within the widget.
    b.x = Tk_Width(tkwin) - b.x - b.width;
    // Inset as the theme's own bar, clear of the trough's border.
    b.x += 2, b.y += 2, b.width -= 4, b.height -= 4;
    if (b.width <= 2 || b.height <= 2) return;
    auto* r = static_cast<Record*>(record);
    XColor* fill = Tk_GetColorFromObj(tkwin, r->background);
    XColor* line = Tk_GetColorFromObj(tkwin, r->border);
    if (!fill || !line) return;
    Display* display = Tk_Display(tkwin);
    XFillRectangle(display, d, Tk_GCForColor(fill, d), b.x, b.y, static_cast<unsigned>(b.width),
                   static_cast<unsigned>(b.height));
    XDrawRectangle(display, d, Tk_GCForColor(line, d), b.x, b.y, static_cast<unsigned>(b.width - 1),
                   static_cast<unsigned>(b.height - 1));
}

ElementSpec SPEC = {2, sizeof(Record), OPTIONS, size, draw};

}  // namespace

bool mirror_horizontal_progress_bars(std::string_view theme) {
    Tcl_Interp* in = interp();
    void* table = nullptr;
    if (!Tcl_PkgRequireEx(in, "Ttk", "8.6", 0, &table) || !table) return false;
    const auto* stubs = static_cast<const Stubs*>(table);
    if (stubs->magic != STUB_MAGIC) return false;
    void* t = stubs->get_theme(in, std::string(theme).c_str());
    if (!t) return false;
    return stubs->register_element(in, t, "Horizontal.Progressbar.pbar", &SPEC, nullptr) != nullptr;
}

}  // namespace tk
