/*
 * Hooks the dark palette and the font mapping into the Tk layer as one filter. An option list
 * passes through DarkLook::options, where its site decides whether and how colours are translated;
 * font names are then mapped whatever the site. Raw widgets keep their colours but still get the
 * font mapping. The same filter styles the root window and arranges the dark title bar of new
 * toplevels.
 */
#include "look/translate.h"

#include <memory>

#include "look/colour_maps.h"
#include "look/fonts.h"
#include "look/theme.h"
#include "tk/hooks.h"

namespace theme {
namespace {

bool g_installed = false;

// Themed Treeview tags take only -background and -foreground colours.
void translate_tree_tag(tk::Options& opts) {
    for (auto& o : opts) {
        if (!o.value.is_text()) continue;
        std::optional<std::string_view> dark;
        if (o.name == "-background")
            dark = lookup(Map::Bg, o.value.text());
        else if (o.name == "-foreground")
            dark = lookup(Map::Fg, o.value.text());
        // A colour that lookup finds nothing for stays as typed.
        if (dark) o.value = tk::Value(*dark);
    }
}

void translate(const tk::Widget& w, std::string_view type, tk::Options& opts) {
    if (!_is_raw(w)) translate_in_place(target_of(type), opts);
}

class DarkLook : public tk::OptionFilter {
  public:
    void options(const tk::Context& ctx, tk::Options& opts) override {
        using tk::Site;
        switch (ctx.site) {
            case Site::Create:
                // The new widget is not known to the layer yet, so the raw
                // test of its path looks at the widgets above it only.
                if (!_is_raw(ctx.widget)) add_defaults(ctx.detail, opts);
                // Runs after add_defaults, so options added there are translated too; the type
                // comes from ctx.detail because the layer does not know the widget yet.
                translate(ctx.widget, ctx.detail, opts);
                break;
            case Site::Configure:
            case Site::CanvasItem:
            case Site::TextTag:
            case Site::TextEmbed:
            case Site::MenuEntry:
            case Site::ListboxItem:
                translate(ctx.widget, ctx.widget.type(), opts);
                break;
            case Site::TreeviewTag:
                if (!_is_raw(ctx.widget)) translate_tree_tag(opts);
                break;
            // Colours pass unchanged at these sites; only the font mapping below applies.
            case Site::TreeviewItem:
            case Site::TreeviewHeading:
            case Site::TreeviewColumn:
            case Site::NotebookTab:
                break;
        }
        map_fonts(opts);
    }

    void created(const tk::Widget& w) override {
        if (w.type() == "toplevel") darken_on_first_map(w);
    }

    void root_created(const tk::Widget& root) override {
        try {
            style(root);
        } catch (const tk::Error&) {
            // The window stays usable with the styling made so far.
        }
    }
};

}  // namespace

bool _is_raw(const tk::Widget& w) { return tk::is_raw(w.path()); }

tk::Options _translate(const tk::Widget& w, const tk::Options& opts) {
    // Works on a copy; for a raw widget that copy comes back unchanged.
    tk::Options out = opts;
    translate(w, w.type(), out);
    return out;
}

void install() {
    if (g_installed) return;
    // A second filter would send each option list through the translation twice.
    g_installed = true;
    tk::add_filter(std::make_shared<DarkLook>());
}

void set_raw_colors(const tk::Widget& window, bool on) { tk::set_raw_colors(window, on); }

}  // namespace theme
