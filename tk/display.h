// Display text: what the screen gets for a text the program holds in
// reading order.
//
// Tk on X11 draws text one character at a time, left to right, with no
// Arabic joining and no bidirectional reordering; there every Arabic text
// must reach Tk already shaped and in display order. Tk on Windows hands
// text to the system's shaper, but in runs of one font each (a character
// the font lacks is drawn in another), placed left to right, each laid out
// as a left-to-right paragraph; there every line with a right-to-left
// character reaches Tk pre-reordered (text/ltr_runs.h), the runs found
// by asking Tk which font draws each character. Elsewhere (macOS) texts
// pass unchanged. The decision is made at run time from
// `tk windowingsystem`.
//
// Display strings are for the eye only: the program keeps its own logical
// values and never reads a display text back (a combobox's choice is its
// `current` index, a result box's text is the one the program wrote).
// Option lists need none of this: the display-text filter rewrites -text,
// -label and -values on their way to Tk. Use these functions for text that
// reaches Tk another way (listbox and text widget inserts, dialogs).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tk/value.h"

namespace tk {

class Widget;

// What display texts become before Tk draws them.
enum class TextMode {
    Plain,    // unchanged (the system lays out each text as a whole)
    Visual,   // shaped and in display order (X11)
    LtrRuns,  // pre-reordered for runs laid out left to right (Windows)
};
// UI thread, after tk::init.
TextMode text_mode();
// Forces the answer (tests of the other windowing systems); nullopt goes
// back to asking Tk.
void force_text_mode(std::optional<TextMode> mode);

// True when texts must be shaped and reordered before Tk draws them
// (the X11 windowing system).
bool needs_visual_text();
// force_text_mode with Visual (true) or Plain (false).
void force_visual_text(std::optional<bool> on);

// The text as the screen should get it, drawn in `font`: shaped and
// reordered line by line under X11, pre-reordered on Windows, unchanged
// elsewhere and whenever it has no right-to-left character.
std::string display(std::string_view logical, std::string_view font = "TkDefaultFont");

// Width in pixels of `text` drawn in `font` (any Tk font description).
double text_width(std::string_view text, std::string_view font);
// A screen distance ("640", "3i", "2c") in pixels.
double pixels(const Value& distance);

// `display`, with every line broken in reading order to fit `width`
// pixels in `font` first, so the first words stand on the first line (at
// the right for right-to-left text). Lines are joined with "\n"; the
// widget must not wrap the result again.
std::string display_wrapped(std::string_view logical, double width, std::string_view font);

// One shown line of a paragraph and, for each of its code points, the
// code point of the paragraph it draws (npos for a mark put in).
struct ShownLine {
    std::u32string text;
    std::vector<std::size_t> from;
};
// The paragraph (no "\n") as `display_wrapped` shows it on Windows,
// line by line with those maps. Elsewhere its lines as `display_wrapped`
// gives them, without maps.
std::vector<ShownLine> display_lines(std::string_view paragraph, double width,
                                     std::string_view font);

// Replaces the whole content of the text widget `box` (a read-out the
// user does not type into) with `logical`, every character given `tags`.
// Under X11 and on Windows the box shows it in display form: each line
// with a right-to-left character broken in reading order to the box's
// width and reordered (as `display` does), broken again when the box's
// width changes. Copying a
// selection there (<<Copy>>) puts the logical text of the lines the
// selection touches on the clipboard, never the display form; a selection
// inside left-to-right lines copies exactly what is selected, and the
// selection is not offered as the X primary selection. Elsewhere
// the text goes in unchanged. Either way a copy leaves out the isolates
// that keep a path or a size in order (bidi::isolate, bidi::ltr), so a
// pasted path is the path.
void set_display_text(const Widget& box, std::string_view logical, std::string_view tags = {});

// Keeps every line of the editable text widget `text` that reads right to
// left (its first strong character is right-to-left) justified to the
// right, following each change. The text itself is never touched: Tk on
// X11 still draws it unjoined, left to right, but the paragraph stands
// where a right-to-left paragraph belongs. Uses the widget's modified flag.
void follow_paragraph_direction(const Widget& text);
// Justifies once, as follow_paragraph_direction does after each change:
// for a widget whose owner follows its changes itself.
void justify_paragraphs(const Widget& text);

// The font a widget's text is drawn in: its -font, else its ttk style's
// font, else TkDefaultFont.
std::string widget_font(const Widget& w);

}  // namespace tk
