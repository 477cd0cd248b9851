#include "look/colour_maps.h"

#include <array>
#include <cstdint>
#include <string>

#include "look/theme.h"

namespace theme {
namespace {

// Light surfaces and tints, as backgrounds.
constexpr ColourPair BG_TABLE[] = {
    {"#ffffff", BG},
    {"#fff", BG},
    {"white", BG},
    {"#f6f7f9", PANEL},
    {"#f1f3f6", PANEL},
    {"#f1f5f9", PANEL},
    {"#f8fafc", PANEL},
    {"#f3f4f6", PANEL},
    {"#f9fafb", PANEL},
    {"#fffdf7", PANEL},
    {"systembuttonface", PANEL},
    {"#e5e7eb", PANEL2},
    {"#e2e8f0", PANEL2},
    {"#d1d5db", PANEL2},
    {"#cbd5e1", PANEL2},
    // green tints
    {"#dcfce7", "#13261A"},
    {"#f0fdf4", "#13261A"},
    {"#ecfdf5", "#13261A"},
    {"#bbf7d0", "#13261A"},
    // red tints
    {"#fee2e2", "#2B1517"},
    {"#fecaca", "#2B1517"},
    {"#fef2f2", "#2B1517"},
    // blue tints
    {"#eff6ff", "#172036"},
    {"#dbeafe", "#172036"},
    {"#bfdbfe", "#172036"},
    // amber and yellow tints
    {"#fffbeb", "#2A2410"},
    {"#fef08a", "#2A2410"},
    {"#fde68a", "#2A2410"},
    {"#ffedd5", "#2A2410"},
    {"#fef3c7", "#2A2410"},
    {"#fef9c3", "#2A2410"},
    // violet tints
    {"#e9d5ff", "#231A33"},
    {"#f3e8ff", "#231A33"},
    // dark slate surfaces
    {"#111827", "#0B0C10"},
    {"#0f172a", "#0B0C10"},
    {"#1f2937", "#0B0C10"},
};

// Text colours.
constexpr ColourPair FG_TABLE[] = {
    {"#111827", TEXT},
    {"#000000", TEXT},
    {"#000", TEXT},
    {"black", TEXT},
    {"#0f172a", TEXT},
    {"#1f2937", TEXT},
    {"#374151", TEXT},
    {"#222222", TEXT},
    {"#6b7280", MUTED},
    {"#4b5563", MUTED},
    {"#9ca3af", MUTED},
    {"#64748b", MUTED},
    // blues
    {"#1e3a8a", ACCENT},
    {"#1e40af", ACCENT},
    {"#1d4ed8", ACCENT},
    {"#2563eb", ACCENT},
    // greens
    {"#16a34a", GOOD},
    {"#15803d", GOOD},
    {"#166534", GOOD},
    {"#14532d", GOOD},
    // reds
    {"#dc2626", BAD},
    {"#b91c1c", BAD},
    {"#991b1b", BAD},
    {"#7f1d1d", BAD},
    // ambers and oranges
    {"#b45309", WARN},
    {"#92400e", WARN},
    {"#9a3412", WARN},
    {"#d97706", WARN},
    {"#c2410c", WARN},
    // violets
    {"#7c3aed", "#C4B5FD"},
    {"#6d28d9", "#C4B5FD"},
    {"#5b21b6", "#C4B5FD"},
};

// Canvas drawings keep pure black, white and every coloured fill; only
// the near-black and grey tones of text turn light.
constexpr ColourPair ITEM_TABLE[] = {
    {"#111827", TEXT},  {"#0f172a", TEXT},  {"#1f2937", TEXT},
    {"#374151", TEXT},  {"#222222", TEXT},  {"#6b7280", MUTED},
    {"#4b5563", MUTED}, {"#9ca3af", MUTED}, {"#64748b", MUTED},
};

constexpr std::string_view BG_NAMES[] = {
    "-bg",
    "-background",
    "-troughcolor",
    "-activebackground",
    "-disabledbackground",
    "-readonlybackground",
    "-highlightbackground",
};
constexpr std::string_view FG_NAMES[] = {
    "-fg", "-foreground", "-activeforeground", "-insertbackground", "-disabledforeground",
};
constexpr std::string_view ITEM_NAMES[] = {"-fill", "-outline"};

// A small open-addressing table over the lower-cased keys: one pass over
// the value lower-cases and hashes it, so a lookup never allocates.
class Index {
  public:
    explicit Index(std::span<const ColourPair> table) {
        for (const auto& p : table) {
            size_t i = hash(p.key) & MASK;
            while (!slots_[i].key.empty()) i = (i + 1) & MASK;
            slots_[i] = p;
        }
    }

    std::optional<std::string_view> find(std::string_view value) const {
        // No key is longer than this; longer values cannot match.
        char buf[24];
        if (value.empty() || value.size() > sizeof buf) return std::nullopt;
        std::uint32_t h = SEED;
        for (size_t i = 0; i < value.size(); ++i) {
            char c = value[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            buf[i] = c;
            h = (h ^ static_cast<unsigned char>(c)) * PRIME;
        }
        std::string_view key(buf, value.size());
        for (size_t i = h & MASK;; i = (i + 1) & MASK) {
            if (slots_[i].key.empty()) return std::nullopt;
            if (slots_[i].key == key) return slots_[i].colour;
        }
    }

  private:
    // FNV-1a, 32 bits.
    static constexpr std::uint32_t SEED = 2166136261u;
    static constexpr std::uint32_t PRIME = 16777619u;
    static constexpr size_t SIZE = 128;  // a power of two, over twice the largest map
    static constexpr size_t MASK = SIZE - 1;

    static std::uint32_t hash(std::string_view key) {
        std::uint32_t h = SEED;
        for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * PRIME;
        return h;
    }

    std::array<ColourPair, SIZE> slots_{};
};

const Index& index(Map map) {
    static const Index bg(BG_TABLE);
    static const Index fg(FG_TABLE);
    static const Index item(ITEM_TABLE);
    switch (map) {
        case Map::Bg:
            return bg;
        case Map::Fg:
            return fg;
        case Map::Item:
            break;
    }
    return item;
}

bool among(std::span<const std::string_view> names, std::string_view name) {
    for (auto n : names)
        if (n == name) return true;
    return false;
}

// Which map an option name asks for, given the widget it is for.
std::optional<Map> map_for(Target t, std::string_view name) {
    if (!t.plain_button && among(BG_NAMES, name)) return Map::Bg;
    if (among(FG_NAMES, name)) return Map::Fg;
    if (t.canvas && among(ITEM_NAMES, name)) return Map::Item;
    return std::nullopt;
}

// Defaults by widget type; option names as a caller would give them.
const Default FRAME[] = {{"bg", BG}};
const Default LABEL[] = {{"bg", BG}, {"fg", TEXT}};
const Default CANVAS[] = {{"bg", BG}, {"highlightthickness", 0}};
const Default TEXT_BOX[] = {
    {"bg", PANEL},
    {"fg", TEXT},
    {"insertbackground", TEXT},
    {"selectbackground", ACCENT},
    {"selectforeground", ON_ACCENT},
    {"highlightthickness", 1},
    {"highlightbackground", LINE},
    {"highlightcolor", ACCENT},
    {"relief", "flat"},
    {"bd", 0},
};
const Default LISTBOX[] = {
    {"bg", PANEL},
    {"fg", TEXT},
    {"selectbackground", ACCENT},
    {"selectforeground", ON_ACCENT},
    {"highlightthickness", 1},
    {"highlightbackground", LINE},
    {"highlightcolor", ACCENT},
    {"relief", "flat"},
    {"bd", 0},
    {"justify", "right"},  // rows stand at the right edge
};
const Default ENTRY[] = {
    {"bg", PANEL},
    {"fg", TEXT},
    {"insertbackground", TEXT},
    {"selectbackground", ACCENT},
    {"selectforeground", ON_ACCENT},
    {"relief", "flat"},
    {"highlightthickness", 1},
    {"highlightbackground", LINE},
    {"highlightcolor", ACCENT},
};
const Default SPINBOX[] = {
    {"bg", PANEL},
    {"fg", TEXT},
    {"insertbackground", TEXT},
    {"buttonbackground", PANEL2},
};
const Default CHOICE[] = {
    {"bg", BG},
    {"fg", TEXT},
    {"selectcolor", PANEL},
    {"activebackground", BG},
    {"activeforeground", TEXT},
};
const Default BUTTON[] = {
    {"bg", PANEL2},
    {"fg", TEXT},
    {"activebackground", LINE},
    {"activeforeground", TEXT},
};
const Default SCALE[] = {
    {"bg", BG},
    {"fg", TEXT},
    {"troughcolor", PANEL2},
    {"highlightthickness", 0},
};

struct TypeDefaults {
    std::string_view type;
    std::span<const Default> defaults;
};

// Menus, menu buttons, scroll bars, paned windows and every themed widget
// take their look from the styles and the option database instead.
const TypeDefaults DEFAULTS[] = {
    {"frame", FRAME},   {"toplevel", FRAME},  {"labelframe", LABEL},   {"label", LABEL},
    {"message", LABEL}, {"canvas", CANVAS},   {"text", TEXT_BOX},      {"listbox", LISTBOX},
    {"entry", ENTRY},   {"spinbox", SPINBOX}, {"checkbutton", CHOICE}, {"radiobutton", CHOICE},
    {"button", BUTTON}, {"scale", SCALE},
};

// The caller's name for an option, as the defaults table names it.
std::string_view given_name(std::string_view option) {
    if (!option.empty() && option.front() == '-') option.remove_prefix(1);
    if (option == "background") return "bg";
    if (option == "foreground") return "fg";
    return option;
}

}  // namespace

const std::span<const ColourPair> BG_MAP(BG_TABLE);
const std::span<const ColourPair> FG_MAP(FG_TABLE);
const std::span<const ColourPair> ITEM_MAP(ITEM_TABLE);
const std::span<const std::string_view> BG_KEYS(BG_NAMES);
const std::span<const std::string_view> FG_KEYS(FG_NAMES);
const std::span<const std::string_view> ITEM_KEYS(ITEM_NAMES);

std::optional<std::string_view> lookup(Map map, std::string_view value) {
    return index(map).find(value);
}

Target target_of(std::string_view tk_type) {
    // "Canvas" is Tk's class name, which our layer reports for a canvas it
    // did not make itself.
    return {tk_type == "canvas" || tk_type == "Canvas", tk_type == "button"};
}

void translate_in_place(Target target, tk::Options& opts) {
    for (auto& o : opts) {
        if (!o.value.is_text()) continue;
        auto map = map_for(target, o.name);
        if (!map) continue;
        if (auto dark = lookup(*map, o.value.text())) o.value = tk::Value(*dark);
    }
}

std::span<const Default> defaults_for(std::string_view tk_type) {
    for (const auto& d : DEFAULTS)
        if (d.type == tk_type) return d.defaults;
    return {};
}

void add_defaults(std::string_view tk_type, tk::Options& opts) {
    auto defaults = defaults_for(tk_type);
    if (defaults.empty()) return;
    tk::Options out;
    out.reserve(defaults.size() + opts.size());
    for (const auto& d : defaults) {
        bool given = false;
        for (const auto& o : opts)
            if (given_name(o.name) == d.name) given = true;
        if (given) continue;
        std::string name(1, '-');
        name.append(d.name);
        if (const auto* text = std::get_if<std::string_view>(&d.value))
            out.push_back({std::move(name), tk::Value(*text)});
        else
            out.push_back({std::move(name), tk::Value(std::get<int>(d.value))});
    }
    // The defaults go first: Tk applies options in order, so a caller's
    // `borderwidth` still beats the default `bd`.
    for (auto& o : opts) out.push_back(std::move(o));
    opts = std::move(out);
}

}  // namespace theme
