// The dark look: palette, colour translation, themed styles, title bar and
// clipboard keys.
//
// Tools type light colours ("#f1f5f9", "#16a34a", ...) into their widgets;
// once `install` ran, every option list on its way to Tk is translated to
// the dark palette, so tool code names palette colours only where it wants
// one directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tk/widget.h"

namespace theme {

// The palette; the values are the exact colour texts given to Tk.
inline constexpr std::string_view BG = "#101218";            // window, frame and label background
inline constexpr std::string_view SIDE = "#15171E";          // header and footer bars, title bar
inline constexpr std::string_view PANEL = "#1C1F27";         // fields, cards, light panels
inline constexpr std::string_view PANEL2 = "#262A35";        // buttons, table headings
inline constexpr std::string_view LINE = "#323745";          // borders, separators
inline constexpr std::string_view TEXT = "#F7F5EF";          // main text, insertion cursor
inline constexpr std::string_view MUTED = "#A9AEBA";         // secondary text
inline constexpr std::string_view ACCENT = "#FFD12E";        // selection, focus ring, main button
inline constexpr std::string_view ACCENT_HOVER = "#FFE066";  // accent under the pointer
inline constexpr std::string_view ON_ACCENT = "#101218";     // text on the accent colour
inline constexpr std::string_view GOOD = "#4ADE80";
inline constexpr std::string_view BAD = "#F87171";
inline constexpr std::string_view WARN = "#FBBF24";

// The font family tools type, and its semibold face for titles. Where the
// family is not installed the look layer shows the best installed family
// with Arabic letters in its place (see `font`), so code keeps typing these.
inline constexpr std::string_view FONT = "Segoe UI";
inline constexpr std::string_view FONT_SEMIBOLD = "Segoe UI Semibold";

// A Tk font description of FONT (or its semibold face) in `size` points,
// naming the family actually installed here (decided once Tk started).
std::string font(int size, bool semibold = false);

// Installs the colour translation into the Tk layer; once per process,
// before the first window. A second call does nothing.
void install();

// The style step for a main window; running it twice changes nothing.
// A Tk error stops the remaining steps and goes to the caller.
void style(const tk::Widget& root);

// Turns the window's title bar dark; never fails.
void dark_titlebar(const tk::Widget& window, bool redraw = false);

// Title bars: a top-level window is darkened once, at its own first <Map>
// (the window manager's frame exists only then). Doing it earlier would
// mean mapping the window before its content is built.
void darken_on_first_map(const tk::Widget& top);

// Ctrl+V/C/X/A by key code in every text field, whatever keyboard layout
// is active, and the right-click edit menu; once per main window.
void clipboard_keys(const tk::Widget& root);

// Opens a popup menu at a point on the screen, its right edge there: a
// right-to-left menu opens leftwards. (Tk draws an entry's text from the
// left on X11 and has no option to right-align it; the opening side is
// what a page can mirror.)
void popup_menu(const tk::Widget& menu, int root_x, int root_y);

// Marks a window whose colours must stay true (a screen test, a sticky
// note): the translation leaves it and everything inside it alone.
void set_raw_colors(const tk::Widget& window, bool on = true);

// A "#RRGGBB" colour as a Windows COLORREF (0x00BBGGRR): red in the lowest
// byte. 0 for text that is not such a colour.
std::uint32_t colorref(std::string_view hex);

}  // namespace theme
