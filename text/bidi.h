// Arabic shaping and right-to-left reordering for screens that draw text
// one character at a time, left to right (Tk on X11).
//
// `visual` turns text in reading (logical) order into the string such a
// screen must get: Arabic letters replaced by their joined presentation
// forms, then every line reordered into display order, mirrored
// characters (brackets, guillemets) swapped in right-to-left runs. The
// result is for drawing only; nothing may read it back as data.
//
// Pure functions over UTF-8, no Tk; callable from any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bidi {

// True when the text holds a right-to-left character (Hebrew, Arabic, an
// RTL embedding, override or isolate). Text without one passes every
// function here unchanged.
bool has_rtl(std::string_view utf8);

// True when the paragraph reads right to left: its first strong
// character is right-to-left (left to right when there is none).
bool rtl_paragraph(std::string_view utf8);

// A part of a mixed line kept in its own order inside Arabic: `isolate`
// puts it between the first-strong isolate and its closing mark (a size, a
// signed number, an English phrase: its direction comes from its first
// letter), `ltr` between the left-to-right isolate and the closing mark (a
// path, which reads left to right even when its folder names are Arabic).
// Both screens honour the marks: `visual` here, the system's shaper
// elsewhere.
std::string isolate(std::string_view text);
std::string ltr(std::string_view text);
// The text without the isolates and their closing marks: what a copy of a
// line built with them gives, so a pasted path is the path.
std::string without_isolates(std::string_view text);

// The whole text in display order; each line (split at "\n", with "\r\n"
// kept) is its own paragraph whose direction comes from its first strong
// character.
std::string visual(std::string_view logical_utf8);

// One line of a paragraph that was broken into lines, in display order,
// with the paragraph's direction given (so a wrapped line that happens to
// start with a Latin word still reads right to left).
std::string visual_line(std::string_view logical_line, bool rtl);

// Arabic letters replaced by their joined presentation forms (lam-alef as
// one ligature), still in logical order: what a line measures on screen.
std::string shaped(std::string_view logical_utf8);

// Breaks one paragraph (no "\n") into lines no wider than `width` where
// possible, at the places a line may break, in logical order. `measure`
// gives the screen width of a piece of text as it will be drawn (shaped).
// A piece wider than `width` on its own stands alone on its line. Spaces
// at a break stay at the end of the earlier line.
std::vector<std::string> wrap(std::string_view paragraph, double width,
                              const std::function<double(std::string_view)>& measure);

// `wrap` every line of `logical_utf8`, then each broken line in display
// order with its paragraph's direction; lines joined by "\n". The first
// words stand on the first line.
std::string visual_wrapped(std::string_view logical_utf8, double width,
                           const std::function<double(std::string_view)>& measure);

}  // namespace bidi
