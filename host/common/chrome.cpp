#include <cmath>

#include "blocks/helpers/run_bg.h"
#include "host/common.h"
#include "host/common/polling.h"
#include "host/common/refresh.h"
#include "look/theme.h"
#include "platform/thread.h"
#include "text/utf8_path.h"
#include "tk/tk.h"

namespace common {

namespace {

using theme::ACCENT;
using theme::LINE;
using theme::MUTED;
using theme::SIDE;
using theme::TEXT;

std::string font(int size) { return theme::font(size); }
std::string semibold(int size) { return theme::font(size, true); }

void draw_links(const tk::Widget& box) {
    if (!box.exists()) return;
    for (const auto& child : box.children()) child.destroy();
    for (const auto& [name, url] : current_links().links)
        _link(box, name, url).pack({{"-side", "left"}, {"-padx", 6}});
}

}  // namespace

int brand_size(double scale) {
    int best = 34;
    double best_gap = std::fabs(34.0 * scale - 34.0);
    for (int size : {51, 68}) {
        const double gap = std::fabs(34.0 * scale - size);
        if (gap < best_gap) best = size, best_gap = gap;  // a tie keeps the smaller
    }
    return best;
}

std::optional<std::string> brand_image(const tk::Widget& root, std::string_view kind) {
    try {
        const double ppi = tk::Cmd{"winfo", "fpixels", root.path(), "1i"}.run().real();
        const std::string file =
            std::string(kind) + "_" + std::to_string(brand_size(ppi / 96.0)) + ".png";
        // The brand images have soft (partly transparent) edges, which Tk
        // draws on a true-colour screen by blending the file's own pixels
        // with the background: the palette is not used for them. The first
        // photo shown asks the X server for one colour per palette level,
        // one round trip each; the default 256 levels cost some 20 ms of
        // start-up, 16 levels a sixteenth of that, with the same pixels drawn.
        return tk::call({"image", "create", "photo", "-palette", BRAND_PALETTE, "-file",
                         utext::utf8_of(helpers::resource({"brand", file}))});
    } catch (const tk::Error&) {
        return std::nullopt;  // missing or damaged: the caller shows text instead
    }
}

tk::Widget _link(const tk::Widget& parent, std::string_view text, const std::string& url,
                 std::string_view color, std::string_view font_desc) {
    const std::string fg(color.empty() ? MUTED : color);
    const std::string f = font_desc.empty() ? font(9) : std::string(font_desc);
    std::string bg(theme::BG);
    try {
        bg = parent.cget("-background");
    } catch (const tk::Error&) {
        // a themed frame has no background option: the window's own colour
    }
    auto label =
        tk::make(parent, "label",
                 {{"-text", text}, {"-bg", bg}, {"-fg", fg}, {"-font", f}, {"-cursor", "hand2"}});
    tk::bind(label.path(), "<Enter>", {}, label, [label](const std::vector<std::string>&) {
        label.configure({{"-fg", ACCENT}});
    });
    tk::bind(label.path(), "<Leave>", {}, label, [label, fg](const std::vector<std::string>&) {
        label.configure({{"-fg", fg}});
    });
    tk::bind(label.path(), "<Button-1>", {}, label,
             [url](const std::vector<std::string>&) { open_url(url); });
    return label;
}

tk::Widget brand_header(const tk::Widget& root, std::string_view title, std::string_view subtitle) {
    auto bar = tk::make(root, "frame", {{"-bg", SIDE}});
    bar.pack({{"-side", "top"}, {"-fill", "x"}});
    tk::make(root, "frame", {{"-bg", LINE}, {"-height", 1}})
        .pack({{"-side", "top"}, {"-fill", "x"}});

    tk::Widget logo;
    if (auto img = brand_image(root)) {
        logo = tk::make(bar, "label", {{"-image", *img}, {"-bg", SIDE}, {"-cursor", "hand2"}});
        tk::bind(logo.path(), "<Button-1>", {}, logo,
                 [](const std::vector<std::string>&) { open_url(site()); });
    } else {
        logo =
            tk::make(bar, "label",
                     {{"-text", BRAND}, {"-bg", SIDE}, {"-fg", ACCENT}, {"-font", semibold(15)}});
    }
    logo.pack({{"-side", "right"}, {"-padx", "10 16"}, {"-pady", 10}});

    tk::make(bar, "frame", {{"-bg", LINE}, {"-width", 1}})
        .pack({{"-side", "right"}, {"-fill", "y"}, {"-pady", 14}});

    auto names = tk::make(bar, "frame", {{"-bg", SIDE}});
    names.pack({{"-side", "right"}, {"-padx", 14}});
    tk::make(
        names, "label",
        {{"-text", title}, {"-bg", SIDE}, {"-fg", TEXT}, {"-font", semibold(14)}, {"-anchor", "e"}})
        .pack({{"-anchor", "e"}});
    if (!subtitle.empty())
        tk::make(names, "label",
                 {{"-text", subtitle},
                  {"-bg", SIDE},
                  {"-fg", MUTED},
                  {"-font", font(9)},
                  {"-anchor", "e"}})
            .pack({{"-anchor", "e"}});

    auto buttons = tk::make(bar, "frame", {{"-bg", SIDE}});
    buttons.pack({{"-side", "left"}, {"-padx", 12}});
    const CurrentLinks now = current_links();
    if (!now.donate_url.empty()) {
        auto donate = tk::make(buttons, "ttk::button",
                               {{"-text", now.donate_label}, {"-style", "Accent.TButton"}});
        // The link current at the press: a refresh since start may have changed it.
        donate.configure(
            {{"-command", tk::command(donate, [] { open_url(current_links().donate_url); })}});
        donate.pack({{"-side", "left"}, {"-padx", "0 8"}});
    }
    return buttons;
}

tk::Widget footer(const tk::Widget& root) { return footer(root, LINKS_POLL); }

tk::Widget footer(const tk::Widget& root, const Polling& timing) {
    auto bar = tk::make(root, "frame", {{"-bg", SIDE}});
    bar.pack({{"-side", "bottom"}, {"-fill", "x"}});
    tk::make(root, "frame", {{"-bg", LINE}, {"-height", 1}})
        .pack({{"-side", "bottom"}, {"-fill", "x"}});

    const tk::Options quiet = {{"-bg", SIDE}, {"-fg", MUTED}};
    auto label = [&](const std::string& text, int size) {
        tk::Options o = quiet;
        o.push_back({"-text", text});
        o.push_back({"-font", font(size)});
        return tk::make(bar, "label", std::move(o));
    };
    label(RIGHTS_AR, 9).pack({{"-side", "right"}, {"-padx", "0 14"}, {"-pady", 6}});
    label(RIGHTS_EN, 9).pack({{"-side", "right"}, {"-padx", 4}});
    label("v" + std::string(VERSION), 8).pack({{"-side", "right"}, {"-padx", 8}});

    auto links_box = tk::make(bar, "frame", {{"-bg", SIDE}});
    links_box.pack({{"-side", "left"}, {"-padx", 10}});
    draw_links(links_box);

    // The redraw reads the new cache through current_links(). A refresh
    // that ends after the last look shows from the next start on.
    tk::after_shown(bar, helpers::AFTER_FIRST_FRAME_MS, [bar, timing, links_box] {
        helpers::run_bg_polled(
            bar, timing,
            [req = links_request(), file = links_cache_file()] {
                platform::background_priority();
                return refresh_links_now(req, file);
            },
            [links_box](helpers::Outcome<bool> fresh) {
                if (fresh.ok() && fresh.value()) draw_links(links_box);
            });
    });
    return bar;
}

}  // namespace common
