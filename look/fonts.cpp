#include "look/fonts.h"

#include <algorithm>

#include "look/theme.h"
#include "tk/interp.h"

namespace theme {
namespace {

bool same_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto low = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        return low(x) == low(y);
    });
}

std::optional<std::string> installed_as(const std::vector<std::string>& installed,
                                        std::string_view family) {
    for (const auto& f : installed)
        if (same_name(f, family)) return f;
    return std::nullopt;
}

// Families to show Arabic text in when FONT is missing, best first.
// Tahoma first: Windows without Segoe UI (and Wine) has it, with Arabic.
constexpr std::string_view STAND_INS[] = {"Tahoma", "Noto Sans Arabic UI", "Noto Sans Arabic",
                                          "DejaVu Sans"};

std::string braced(std::string_view family) {
    std::string out(1, '{');
    out.append(family);
    out += '}';
    return out;
}

}  // namespace

Families choose_families(const std::vector<std::string>& installed) {
    Families f;
    if (auto segoe = installed_as(installed, FONT)) {
        f.regular = *segoe;
        if (auto semi = installed_as(installed, FONT_SEMIBOLD)) {
            f.semibold = *semi;
        } else {
            f.semibold = *segoe;
            f.bold_for_semibold = true;
        }
        return f;
    }
    f.native = false;
    f.regular = std::string(STAND_INS[std::size(STAND_INS) - 1]);
    for (auto cand : STAND_INS) {
        if (auto got = installed_as(installed, cand)) {
            f.regular = *got;
            break;
        }
    }
    for (auto suffix : {" SemiBold", " Semibold", " Medium"}) {
        if (auto semi = installed_as(installed, f.regular + suffix)) {
            f.semibold = *semi;
            return f;
        }
    }
    f.semibold = f.regular;
    f.bold_for_semibold = true;
    return f;
}

const Families& families() {
    // Decided at the first use after Tk started; before that FONT itself
    // stands (there is nothing to show yet).
    static std::optional<Families> chosen;
    static const Families before_tk{std::string(FONT), std::string(FONT_SEMIBOLD)};
    if (chosen) return *chosen;
    if (!tk::initialised() || !tk::on_ui_thread()) return before_tk;
    std::vector<std::string> installed;
    try {
        installed = tk::Cmd{"font", "families"}.run().list();
    } catch (const tk::Error&) {
        // No list: the last stand-in is what fontconfig matches anyway.
    }
    chosen = choose_families(installed);
    return *chosen;
}

std::optional<std::string> map_font(std::string_view desc, const Families& f) {
    if (f.native) return std::nullopt;
    std::string_view family, rest;
    if (!desc.empty() && (desc.front() == '{' || desc.front() == '"')) {
        char close = desc.front() == '{' ? '}' : '"';
        auto end = desc.find(close, 1);
        if (end == std::string_view::npos) return std::nullopt;
        family = desc.substr(1, end - 1);
        rest = desc.substr(end + 1);
    } else {
        // A bare family without spaces cannot be FONT; "Segoe UI" unbraced
        // is itself a whole family name only when nothing follows.
        family = desc;
    }
    std::string out;
    bool semibold = same_name(family, FONT_SEMIBOLD);
    if (semibold) {
        out = braced(f.semibold);
    } else if (same_name(family, FONT)) {
        out = braced(f.regular);
    } else {
        return std::nullopt;
    }
    out += rest;
    if (semibold && f.bold_for_semibold && rest.find("bold") == std::string_view::npos) {
        if (rest.empty()) out += " 0";  // Tk's default size
        out += " bold";
    }
    return out;
}

void map_fonts(tk::Options& opts) {
    for (auto& o : opts) {
        if (o.name != "-font" || !o.value.is_text()) continue;
        if (auto mapped = map_font(o.value.text(), families())) o.value = tk::Value(*mapped);
    }
}

std::string font(int size, bool semibold) {
    const Families& f = families();
    std::string out = braced(semibold ? f.semibold : f.regular);
    out += ' ';
    out += std::to_string(size);
    if (semibold && f.bold_for_semibold) out += " bold";
    return out;
}

void unify_named_fonts() {
    // Only where Tk shapes text itself (Windows): a line that mixes fonts
    // is shaped run by run, which breaks Arabic joining and word order.
    // X11 gets text already shaped and reordered, so nothing changes there.
    if (tk::call({"tk", "windowingsystem"}) != "win32") return;
    const Families& f = families();
    for (const auto& name : tk::Cmd{"font", "names"}.run().list()) {
        if (name.rfind("Tk", 0) != 0 || name == "TkFixedFont") continue;
        tk::call({"font", "configure", name, "-family", f.regular});
    }
}

}  // namespace theme
