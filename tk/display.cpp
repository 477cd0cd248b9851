#include "tk/display.h"

#include <tcl.h>
#include <tk.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <unordered_map>

#include "text/bidi.h"
#include "text/bidi_line.h"
#include "text/ltr_runs.h"
#include "tk/clipboard.h"
#include "tk/interp.h"
#include "tk/widget.h"

namespace tk {
namespace {

std::optional<TextMode> g_forced;
std::optional<TextMode> g_system;  // asked once: the windowing system never changes

}  // namespace

TextMode text_mode() {
    if (g_forced) return *g_forced;
    if (!initialised()) return TextMode::Plain;
    if (!g_system) {
        const std::string ws = call({"tk", "windowingsystem"});
        g_system = ws == "x11"     ? TextMode::Visual
                   : ws == "win32" ? TextMode::LtrRuns
                                   : TextMode::Plain;
    }
    return *g_system;
}

void force_text_mode(std::optional<TextMode> mode) { g_forced = mode; }

bool needs_visual_text() { return text_mode() == TextMode::Visual; }

void force_visual_text(std::optional<bool> on) {
    force_text_mode(on ? std::optional(*on ? TextMode::Visual : TextMode::Plain) : std::nullopt);
}

namespace {

// Which font Tk draws each character of `font` in: 0 for the font's own
// family, another number for each family its fallback finds. Tk answers
// `font actual` for a character with the same search its drawing does.
// Answers are kept per font and family (a named font's family can be
// configured again).
bidi::FontOf fonts_of(std::string_view font) {
    static std::unordered_map<std::string, int> family_ids;
    static std::unordered_map<std::string, std::unordered_map<char32_t, int>> known;
    const std::string desc(font);
    const std::string family = call({"font", "actual", desc, "-family"});
    auto* chars = &known[desc + '\0' + family];
    return [desc, family, chars](char32_t c) {
        if (c < 0x80) return 0;  // every font the program uses has ASCII
        if (auto it = chars->find(c); it != chars->end()) return it->second;
        int id = -1;  // not one character to Tcl (beyond its 16-bit range)
        try {
            const std::string got = call(
                {"font", "actual", desc, "-family", "--", bidi::to_utf8(std::u32string(1, c))});
            id = got == family ? 0
                               : family_ids.emplace(got, static_cast<int>(family_ids.size()) + 1)
                                     .first->second;
        } catch (const Error&) {
        }
        chars->emplace(c, id);
        return id;
    };
}

}  // namespace

std::string display(std::string_view logical, std::string_view font) {
    switch (text_mode()) {
        case TextMode::Visual:
            return bidi::visual(logical);
        case TextMode::LtrRuns:
            if (!bidi::has_rtl(logical)) return std::string(logical);
            try {
                return bidi::prereordered(logical, fonts_of(font));
            } catch (const Error&) {
                return std::string(logical);  // not a font Tk knows: as the system lays it out
            }
        case TextMode::Plain:
            break;
    }
    return std::string(logical);
}

namespace {

// Tk allocates a font (a fontconfig sort on X11) whenever a description is
// used while nothing holds it, and frees it again as soon as nothing does:
// measuring the text of a label that does not exist yet did that for every
// candidate line. Each font description measured is allocated once and held
// for the program's life; widths already measured are remembered as well.
struct Measures {
    std::unordered_map<std::string, Tk_Font> fonts;
    std::unordered_map<std::string, double> widths;  // description, NUL, text
};

Measures& measures() {
    static Measures m;
    return m;
}

// A font description ("{Noto Sans Arabic UI} 10 bold") always measures the
// same; a named font (one word, such as TkDefaultFont) can be reconfigured,
// so it is measured afresh every time.
bool fixed_font(std::string_view font) { return font.find(' ') != std::string_view::npos; }

Tk_Font held_font(Measures& m, std::string_view font) {
    auto it = m.fonts.find(std::string(font));
    if (it != m.fonts.end()) return it->second;
    Tcl_Interp* in = interp();
    Obj desc = obj(font);
    Tk_Font f = Tk_AllocFontFromObj(in, Tk_MainWindow(in), desc.get());
    if (!f) {
        std::string msg = Tcl_GetStringResult(in);
        Tcl_ResetResult(in);
        throw Error(msg);
    }
    return m.fonts.emplace(std::string(font), f).first->second;
}

}  // namespace

double text_width(std::string_view text, std::string_view font) {
    if (!fixed_font(font))
        return Cmd{"font", "measure", font, "-displayof", ".", text}.run().real();
    Measures& m = measures();
    std::string key;
    key.reserve(font.size() + 1 + text.size());
    key.append(font).push_back('\0');
    key.append(text);
    if (auto it = m.widths.find(key); it != m.widths.end()) return it->second;
    const double w = Tk_TextWidth(held_font(m, font), text.data(), static_cast<int>(text.size()));
    if (m.widths.size() > 50000) m.widths.clear();  // bounded, whatever is measured
    m.widths.emplace(std::move(key), w);
    return w;
}

double pixels(const Value& distance) { return Cmd{"winfo", "fpixels", ".", distance}.run().real(); }

std::string display_wrapped(std::string_view logical, double width, std::string_view font) {
    const TextMode mode = text_mode();
    if (mode == TextMode::Plain || !bidi::has_rtl(logical)) return std::string(logical);
    if (!(width > 0)) return display(logical, font);
    const std::string f(font);
    auto measure = [&f](std::string_view s) { return text_width(s, f); };
    if (mode == TextMode::LtrRuns) {
        try {
            return bidi::prereordered_wrapped(logical, width, measure, fonts_of(font));
        } catch (const Error&) {
            return std::string(logical);
        }
    }
    return bidi::visual_wrapped(logical, width, measure);
}

std::vector<ShownLine> display_lines(std::string_view paragraph, double width,
                                     std::string_view font) {
    std::vector<ShownLine> out;
    if (text_mode() != TextMode::LtrRuns || !bidi::has_rtl(paragraph)) {
        const std::string all = display_wrapped(paragraph, width, font);
        std::string_view rest = all;
        for (std::size_t nl; (nl = rest.find('\n')) != std::string_view::npos;
             rest.remove_prefix(nl + 1))
            out.push_back({bidi::to_u32(rest.substr(0, nl)), {}});
        out.push_back({bidi::to_u32(rest), {}});
        return out;
    }
    const std::string f(font);
    const bool rtl = bidi::rtl_paragraph(paragraph);
    const auto lines = width > 0 ? bidi::wrap(paragraph, width,
                                              [&f](std::string_view s) { return text_width(s, f); })
                                 : std::vector<std::string>{std::string(paragraph)};
    const std::u32string all = bidi::to_u32(paragraph);
    std::size_t at = 0;  // where the next line starts in the paragraph
    try {
        const bidi::FontOf fonts = fonts_of(font);
        for (const auto& line : lines) {
            const std::u32string u = bidi::to_u32(line);
            at = std::min(all.find(u, at), all.size());
            bidi::Drawn d = bidi::prereordered_map(line, rtl, fonts);
            for (auto& k : d.from)
                if (k != bidi::Drawn::npos) k += at;
            out.push_back({std::move(d.text), std::move(d.from)});
            at += u.size();
        }
    } catch (const Error&) {
        out.assign(1, {all, {}});
    }
    return out;
}

std::string widget_font(const Widget& w) {
    std::string font;
    try {
        font = w.cget("-font");
    } catch (const Error&) {
        // A themed button has no -font: its style's font draws it.
    }
    if (!font.empty()) return font;
    // Themed widgets leave -font empty and take their style's font.
    std::string style;
    try {
        style = w.cget("-style");
    } catch (const Error&) {
        return "TkDefaultFont";  // a classic widget without a font of its own
    }
    if (style.empty()) style = call({"winfo", "class", w.path()});
    font = call({"ttk::style", "lookup", style, "-font"});
    return font.empty() ? "TkDefaultFont" : font;
}

// ---- read-out text boxes ----

namespace {

constexpr const char* kLogical = "display.logical";
constexpr const char* kLines = "display.lines";  // logical line of each shown line
constexpr const char* kWidth = "display.width";  // width the lines were broken for
constexpr const char* kBound = "display.bound";
constexpr const char* kTags = "display.tags";

std::vector<std::string> split_lines(std::string_view s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = s.find('\n', start)) != std::string_view::npos; start = nl + 1)
        out.emplace_back(s.substr(start, nl - start));
    out.emplace_back(s.substr(start));
    return out;
}

long long to_ll(const std::string& s) {
    try {
        return std::stoll(s);
    } catch (const std::exception&) {
        return 0;
    }
}

// The width the box's lines can take, in pixels.
double inner_width(const Widget& box) {
    double w = Cmd{"winfo", "width", box.path()}.run().real();
    if (w <= 1) w = Cmd{"winfo", "reqwidth", box.path()}.run().real();
    for (const char* o : {"-borderwidth", "-highlightthickness", "-padx"})
        w -= 2 * pixels(Value(box.cget(o)));
    return w - 2;  // keeps Tk from breaking a line we measured as fitting
}

void render(const Widget& box) {
    const std::string logical = attr(box, kLogical).value_or("");
    const std::string tags = attr(box, kTags).value_or("");
    const double width = inner_width(box);
    const std::string font = box.cget("-font");
    std::string shown, map;
    const auto lines = split_lines(logical);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = display_wrapped(lines[i], width, font);
        const size_t count = static_cast<size_t>(std::count(line.begin(), line.end(), '\n')) + 1;
        for (size_t k = 0; k < count; ++k) map += std::to_string(i) + " ";
        if (i > 0) shown += '\n';
        shown += line;
    }
    const std::string state = box.cget("-state");
    box.call({"configure", "-state", "normal"});
    box.call({"delete", "1.0", "end"});
    box.call({"insert", "1.0", shown, tags});
    box.call({"configure", "-state", state});
    set_attr(box, kLines, map);
    set_attr(box, kWidth, std::to_string(static_cast<long long>(width)));
}

// What <<Copy>> puts on the clipboard: the logical lines the selection
// touches, or the selection itself when none of them is reordered.
void copy_logical(const Widget& box) {
    auto range = box.call({"tag", "ranges", "sel"}).list();
    if (range.size() < 2) return;
    auto line_of = [](const std::string& index) { return to_ll(index.substr(0, index.find('.'))); };
    long long first = line_of(range.front()), last = line_of(range.back());
    if (last > first && range.back().ends_with(".0")) --last;  // ends at a line's start
    std::vector<long long> map;
    std::istringstream in(attr(box, kLines).value_or(""));
    for (long long n; in >> n;) map.push_back(n);
    const auto logical = split_lines(attr(box, kLogical).value_or(""));
    auto logical_line = [&](long long shown) {
        const auto top = static_cast<long long>(map.size()) - 1;
        auto i = static_cast<size_t>(std::clamp<long long>(shown - 1, 0, top));
        return map.empty() ? 0 : static_cast<size_t>(map[i]);
    };
    const size_t from = logical_line(first), to = std::min(logical_line(last), logical.size() - 1);
    std::string text;
    bool reordered = false;
    for (size_t i = from; i <= to; ++i) {
        if (i > from) text += '\n';
        text += logical[i];
        reordered = reordered || bidi::has_rtl(logical[i]);
    }
    if (!reordered) text = box.call({"get", range.front(), range.back()}).str();
    set_clipboard(box, bidi::without_isolates(text));
}

// Elsewhere the box holds the logical text itself; only the marks that
// keep a path or a size in order stay behind.
void copy_plain(const Widget& box) {
    auto range = box.call({"tag", "ranges", "sel"}).list();
    if (range.size() < 2) return;
    set_clipboard(box,
                  bidi::without_isolates(box.call({"get", range.front(), range.back()}).str()));
}

}  // namespace

void justify_paragraphs(const Widget& text) {
    static const char* kTag = "display.rtl";
    if (!text.exists()) return;
    const auto tags = text.call({"tag", "names"}).list();
    if (std::find(tags.begin(), tags.end(), kTag) == tags.end())
        text.item(Site::TextTag, kTag, {"tag", "configure", kTag}, {{"-justify", "right"}});
    text.call({"tag", "remove", kTag, "1.0", "end"});
    const auto lines = split_lines(text.call({"get", "1.0", "end-1c"}).str());
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!bidi::rtl_paragraph(lines[i])) continue;
        const std::string line = std::to_string(i + 1);
        text.call({"tag", "add", kTag, line + ".0", line + ".end"});
    }
}

void follow_paragraph_direction(const Widget& text) {
    auto mark = [text] {
        if (!text.exists() || text.call({"edit", "modified"}).str() != "1") return;
        justify_paragraphs(text);
        text.call({"edit", "modified", 0});
    };
    bind(text.path(), "<<Modified>>", {}, text,
         [mark](const std::vector<std::string>&) { mark(); });
    text.call({"edit", "modified", 1});
    mark();
}

void set_display_text(const Widget& box, std::string_view logical, std::string_view tags) {
    if (text_mode() == TextMode::Plain) {
        box.call({"delete", "1.0", "end"});
        box.call({"insert", "1.0", logical, tags});
        if (attr(box, kBound)) return;
        set_attr(box, kBound, "1");
        const std::string copy = command(box, [box] { copy_plain(box); });
        call({"bind", box.path(), "<<Copy>>", copy + "; break"});
        return;
    }
    set_attr(box, kLogical, std::string(logical));
    set_attr(box, kTags, std::string(tags));
    render(box);
    if (attr(box, kBound)) return;
    set_attr(box, kBound, "1");
    // The X selection would hand the display form to a middle-click paste.
    box.call({"configure", "-exportselection", 0});
    bind(box.path(), "<Configure>", {}, box, [box](const std::vector<std::string>&) {
        const double width = inner_width(box);
        if (static_cast<long long>(width) != to_ll(attr(box, kWidth).value_or("0"))) render(box);
    });
    // Ends with `break`, so Tk's own copy of the display form never runs;
    // the script holds only our command's name.
    const std::string copy = command(box, [box] { copy_logical(box); });
    call({"bind", box.path(), "<<Copy>>", copy + "; break"});
}

}  // namespace tk
