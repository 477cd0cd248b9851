#include "look/display_text.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "text/bidi.h"
#include "tk/display.h"
#include "tk/tk.h"

namespace display_text {
namespace {

enum class Kind {
    Plain,     // -text is a display text
    Wrapping,  // -text, broken in reading order at -wraplength
    Choices,   // -values is a list of display texts
};

// Widgets whose texts the user reads but does not edit, by the Tk command
// that makes them or, for widgets our layer did not make, Tk's class.
std::optional<Kind> kind_of(std::string_view type) {
    static const std::map<std::string_view, Kind, std::less<>> kinds = {
        {"label", Kind::Wrapping},         {"Label", Kind::Wrapping},
        {"button", Kind::Wrapping},        {"Button", Kind::Wrapping},
        {"checkbutton", Kind::Wrapping},   {"Checkbutton", Kind::Wrapping},
        {"radiobutton", Kind::Wrapping},   {"Radiobutton", Kind::Wrapping},
        {"menubutton", Kind::Wrapping},    {"Menubutton", Kind::Wrapping},
        {"labelframe", Kind::Plain},       {"Labelframe", Kind::Plain},
        {"ttk::label", Kind::Wrapping},    {"TLabel", Kind::Wrapping},
        {"ttk::button", Kind::Plain},      {"TButton", Kind::Plain},
        {"ttk::checkbutton", Kind::Plain}, {"TCheckbutton", Kind::Plain},
        {"ttk::radiobutton", Kind::Plain}, {"TRadiobutton", Kind::Plain},
        {"ttk::menubutton", Kind::Plain},  {"TMenubutton", Kind::Plain},
        {"ttk::labelframe", Kind::Plain},  {"TLabelframe", Kind::Plain},
        {"ttk::combobox", Kind::Choices},  {"TCombobox", Kind::Choices},
    };
    auto it = kinds.find(type);
    if (it == kinds.end()) return std::nullopt;
    return it->second;
}

// Replaces every option `name` with `v`, or adds it.
void put(tk::Options& opts, std::string_view name, const tk::Value& v) {
    bool found = false;
    for (auto& o : opts)
        if (o.name == name) o.value = v, found = true;
    if (!found) opts.push_back({std::string(name), v});
}

// The font a text is drawn in, asked only for a text that needs it.
using FontFn = std::function<std::string()>;

std::string default_font() { return "TkDefaultFont"; }

// Only the runs of Windows depend on the font (asking costs a call).
std::string runs_font(const FontFn& font) {
    return tk::text_mode() == tk::TextMode::LtrRuns ? font() : default_font();
}

void rewrite_text(tk::Options& opts, std::string_view name, const FontFn& font = default_font) {
    for (auto& o : opts) {
        if (o.name != name || !o.value.is_text()) continue;
        if (!bidi::has_rtl(o.value.text())) continue;
        o.value = tk::display(o.value.text(), runs_font(font));
    }
}

// A Tcl list of display texts; a value that is not a list stays as it is.
void rewrite_list(tk::Options& opts, std::string_view name, const FontFn& font = default_font) {
    for (auto& o : opts) {
        if (o.name != name || !o.value.is_text() || !bidi::has_rtl(o.value.text())) continue;
        try {
            auto items = tk::obj(std::string_view(o.value.text())).list();
            const std::string f = runs_font(font);
            for (auto& item : items) item = tk::display(item, f);
            o.value = tk::list_obj(items).str();
        } catch (const tk::Error&) {
        }
    }
}

// The last text value of option `name`.
std::optional<std::string> last_text(const tk::Options& opts, std::string_view name) {
    std::optional<std::string> v;
    for (const auto& o : opts)
        if (o.name == name) v = o.value.str();
    return v;
}

constexpr const char* kText = "display.text";
constexpr const char* kWrap = "display.wraplength";

// What a wrapping widget was given: its logical text and wrap length.
struct Wrapped {
    std::optional<std::string> text;
    std::optional<std::string> wraplength;
};

// The font of a widget not made yet: its -font, else its style's.
std::string font_at_create(std::string_view type, const tk::Options& opts) {
    if (auto f = last_text(opts, "-font"); f && !f->empty()) return *f;
    if (type.substr(0, 5) != "ttk::") return "TkDefaultFont";
    std::string style;
    if (auto s = last_text(opts, "-style"); s && !s->empty()) {
        style = *s;
    } else {
        std::string name(type.substr(5));
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        style = "T" + name;
    }
    std::string font = tk::call({"ttk::style", "lookup", style, "-font"});
    return font.empty() ? "TkDefaultFont" : font;
}

class Filter : public tk::OptionFilter {
  public:
    void options(const tk::Context& ctx, tk::Options& opts) override {
        // Fields stand at the right edge on every system.
        if (ctx.site == tk::Site::Create) justify_field(ctx.detail, opts);
        if (tk::text_mode() == tk::TextMode::Plain) return;
        switch (ctx.site) {
            case tk::Site::Create:
            case tk::Site::Configure:
                widget(ctx, opts);
                break;
            case tk::Site::NotebookTab:
            case tk::Site::TreeviewHeading:
                rewrite_text(opts, "-text", [&] { return tk::widget_font(ctx.widget); });
                break;
            case tk::Site::TreeviewItem: {
                auto font = [&] { return tk::widget_font(ctx.widget); };
                rewrite_text(opts, "-text", font);
                rewrite_list(opts, "-values", font);
                break;
            }
            case tk::Site::MenuEntry:
                rewrite_text(opts, "-label", [&] { return font_now(ctx.widget, opts); });
                break;
            case tk::Site::CanvasItem:
                canvas_text(opts);
                break;
            default:
                break;
        }
    }

    void created(const tk::Widget& w) override {
        // Text boxes the user types into keep their text as typed; a
        // right-to-left paragraph at least stands at the right edge.
        if (w.type() == "text" && tk::needs_visual_text()) tk::follow_paragraph_direction(w);
        auto it = pending_.find(w.path());
        if (it == pending_.end()) return;
        remember(w, it->second);
        pending_.erase(it);
    }

  private:
    void widget(const tk::Context& ctx, tk::Options& opts) {
        const std::string_view type =
            ctx.site == tk::Site::Create ? ctx.detail : std::string_view(ctx.widget.type());
        auto kind = kind_of(type);
        if (!kind) return;
        const bool creating = ctx.site == tk::Site::Create;
        auto font = [&] {
            return creating ? font_at_create(type, opts) : font_now(ctx.widget, opts);
        };
        if (*kind == Kind::Choices) return rewrite_list(opts, "-values", font);
        if (*kind == Kind::Plain) return rewrite_text(opts, "-text", font);

        auto text = last_text(opts, "-text");
        auto wrap = last_text(opts, "-wraplength");
        if (!text && !wrap) return;
        Wrapped w = creating ? Wrapped{} : stored(ctx.widget);
        if (text) w.text = text;
        if (wrap) w.wraplength = wrap;

        const double width = w.wraplength ? tk::pixels(*w.wraplength) : 0;
        const bool rtl = w.text && bidi::has_rtl(*w.text);
        if (rtl && width > 0) {
            // Tk would break the display text again, in the wrong order.
            put(opts, "-text", tk::display_wrapped(*w.text, width, font()));
            put(opts, "-wraplength", 0);
        } else {
            if (w.text) put(opts, "-text", rtl ? tk::display(*w.text, runs_font(font)) : *w.text);
            if (w.wraplength) put(opts, "-wraplength", *w.wraplength);
        }
        if (creating)
            pending_[ctx.widget.path()] = w;
        else
            remember(ctx.widget, w);
    }

    // An entry made directly keeps its text exactly as typed, so Tk draws
    // Arabic there unjoined and left to right; standing at the right edge
    // is all the help it gets. The pages' fields are helpers::line_field,
    // which shows a display copy and names its own -justify.
    static void justify_field(std::string_view type, tk::Options& opts) {
        static const std::map<std::string_view, bool, std::less<>> fields = {
            {"entry", true}, {"ttk::entry", true}, {"spinbox", true}, {"ttk::spinbox", true}};
        if (fields.count(type) && !tk::find(opts, "-justify"))
            opts.push_back({"-justify", "right"});
    }

    static std::string font_now(const tk::Widget& w, const tk::Options& opts) {
        if (auto f = last_text(opts, "-font"); f && !f->empty()) return *f;
        return tk::widget_font(w);
    }

    static Wrapped stored(const tk::Widget& w) { return {tk::attr(w, kText), tk::attr(w, kWrap)}; }

    static void remember(const tk::Widget& w, const Wrapped& s) {
        if (s.text) tk::set_attr(w, kText, *s.text);
        if (s.wraplength) tk::set_attr(w, kWrap, *s.wraplength);
    }

    // A canvas text item wraps at its -width; break it in reading order
    // when both come together.
    static void canvas_text(tk::Options& opts) {
        auto text = last_text(opts, "-text");
        if (!text || !bidi::has_rtl(*text)) return;
        auto width = last_text(opts, "-width");
        const double px = width ? tk::pixels(*width) : 0;
        if (px > 0) {
            auto font = last_text(opts, "-font");
            put(opts, "-text", tk::display_wrapped(*text, px, font ? *font : "TkDefaultFont"));
            put(opts, "-width", 0);
        } else {
            auto font = last_text(opts, "-font");
            put(opts, "-text", tk::display(*text, font ? *font : "TkDefaultFont"));
        }
    }

    // Wrapping state of widgets being made, until they exist.
    std::unordered_map<std::string, Wrapped> pending_;
};

}  // namespace

void install() {
    static bool done = false;
    if (done) return;
    done = true;
    tk::add_filter(std::make_shared<Filter>());
}

}  // namespace display_text
