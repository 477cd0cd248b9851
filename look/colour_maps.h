// The colour translation as data and plain functions, without Tk: the light
// to dark maps, the option names they apply to, and the widget defaults.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "tk/value.h"

namespace theme {

struct ColourPair {
    std::string_view key;     // lower case
    std::string_view colour;  // what Tk is given instead
};

// Ordered tables; their order is the order of the documentation above them
// in colour_maps.cpp.
extern const std::span<const ColourPair> BG_MAP;
extern const std::span<const ColourPair> FG_MAP;
extern const std::span<const ColourPair> ITEM_MAP;

// Option names as Tk receives them.
extern const std::span<const std::string_view> BG_KEYS;
extern const std::span<const std::string_view> FG_KEYS;
extern const std::span<const std::string_view> ITEM_KEYS;

enum class Map { Bg, Fg, Item };

// The dark colour for `value` (looked up without regard to case), or
// nothing when the map does not know it.
std::optional<std::string_view> lookup(Map map, std::string_view value);

// What kind of widget an option list is for.
struct Target {
    bool canvas = false;        // a canvas: -fill and -outline of its items translate
    bool plain_button = false;  // the plain Tk button: its backgrounds stay true
};
Target target_of(std::string_view tk_type);

// Replaces every known light colour in `opts` (names at even positions,
// each followed by its value); values that are not text pass unchanged.
void translate_in_place(Target target, tk::Options& opts);

// Widget defaults by Tk type ("label", "text", ...): name without the dash.
struct Default {
    std::string_view name;
    std::variant<std::string_view, int> value;
};
std::span<const Default> defaults_for(std::string_view tk_type);

// Puts the defaults of `tk_type` that the caller did not give ahead of the
// caller's options ("background" counts as "bg", "foreground" as "fg").
void add_defaults(std::string_view tk_type, tk::Options& opts);

}  // namespace theme
