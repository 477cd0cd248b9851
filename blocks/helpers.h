// Form building blocks every tool page is made of, and value formatting.
// Pages lay out right to left: a label at the right edge, its control to
// its left, scroll bars at the left edge.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "blocks/helpers/line_edit.h"
#include "tk/tk.h"

namespace helpers {

// ---- formatters (no Tk; callable from any thread except `num`) ----

// Byte count as "1.5 KB": B, KB, MB, GB, TB, then PB however large; one
// decimal rounded from the exact binary value, ties to even.
std::string human(double bytes);
// Reads a number typed by the user from `var`; `def` on anything else.
double num(const tk::Var& var, double def = 0.0);
// The same rule on a text (what `num` does after reading the variable).
std::optional<double> parse_number(std::string_view text);
// True when the text holds nothing to read a number from: only white space,
// invisible marks and thousands separators (a field left empty).
bool blank_number(std::string_view text);
// Money with "," between groups of three; at most two decimals, trailing
// zeros dropped.
std::string money(double value);

// ---- layout blocks (UI thread) ----

// Page title (Title.TLabel) and description (Desc.TLabel, wrapped at 640).
void header(const tk::Widget& parent, std::string_view title, std::string_view desc);
// A frame across the parent's width with `pady` above and below.
tk::Widget row(const tk::Widget& parent, int pady = 4);
// Label then field (line_field, text centred unless `entry_opts` says
// otherwise), both packed against the right edge; returns the field. A
// field for a number reads left to right (Direction::Ltr).
tk::Widget labeled(const tk::Widget& parent, std::string_view text, const tk::Var& var,
                   int width = 14, tk::Options entry_opts = {}, Direction dir = Direction::Auto);

// Chooser rows: label at the right, a path field (line_field) filling the middle, "اختار" at
// the left. The returned variable holds the chosen path.
using FileTypes = std::vector<std::pair<std::string, std::string>>;  // (description, patterns)
std::shared_ptr<tk::Var> pick_folder_row(const tk::Widget& parent, std::string_view text);
std::shared_ptr<tk::Var> pick_file_row(const tk::Widget& parent, std::string_view text,
                                       const FileTypes& types, bool save = false,
                                       std::string_view defext = {});

// A read-out text box with the right-justified tag "r".
tk::Widget result_box(const tk::Widget& parent, int height = 14);
void set_text(const tk::Widget& box, std::string_view text);

// A tree view table: `cols` in reading order (first shown at the right).
using Columns = std::vector<std::pair<std::string, std::string>>;  // (key, title)
tk::Widget table(const tk::Widget& parent, const Columns& cols, int height = 12,
                 const std::map<std::string, int>& widths = {});
std::string tv_insert(const tk::Widget& table, const std::map<std::string, std::string>& values,
                      std::optional<std::string> iid = std::nullopt,
                      const std::vector<std::string>& tags = {});
// The table's column keys in display order, left to right.
std::vector<std::string> table_keys(const tk::Widget& table);

void copy_text(const tk::Widget& any, std::string_view text);

// A vertically scrolling frame; callers put their widgets into `inner`.
// The mouse wheel over any widget inside it scrolls it (and only it).
//
// Fit::Stretch is for a whole page: the content is never shorter than the
// visible area (so what it packs to expand takes the spare height), scrolls
// only when it is taller, and the scroll bar shows only then.
class ScrollFrame {
  public:
    enum class Fit { Content, Stretch };
    explicit ScrollFrame(const tk::Widget& parent, Fit fit = Fit::Content);
    // The caller packs the frame itself.
    operator const tk::Widget&() const { return frame_; }
    const tk::Widget& frame() const { return frame_; }
    const tk::Widget& canvas() const { return canvas_; }
    const tk::Widget& inner() const { return inner_; }
    const std::string& win() const { return win_; }

  private:
    tk::Widget frame_, canvas_, inner_;
    std::string win_;
};

// A row of widgets packed side by side: whenever they do not fit its
// width, `far_end` (the widgets packed last, at the row's far end) move to
// a line of their own under the others, starting at its right end as a
// wrapped line of Arabic words does, in the order they stood in; back to
// their places when there is room again.
void wrap_when_narrow(const tk::Widget& row, std::vector<tk::Widget> far_end);

// Ties a vertical scroll bar to a scrollable widget (a text box) in the
// same parent: the bar stands at the widget's left, the side a right-to-left
// reader's eye ends on, and shows only while the content is longer than
// the widget; hidden, it leaves its room empty, so the widget keeps its
// width. The caller packs the widget (at side right, filling) first.
tk::Widget scroll_bar_when_long(const tk::Widget& scrolled);

// The page's one-line status label (empty at first).
tk::Widget status_line(const tk::Widget& parent);
// Shows `message` on a status line that takes no room while it is empty:
// a page whose box fills the height its rows leave (the reader's text box)
// has that line's height too until there is something to say. The line
// comes back where it stood.
void show_folding(const tk::Widget& line, std::string_view message);

// A read-only drop-down of `entries`, packed against the right edge with
// 6 pixels on each side, entry `chosen` shown (none: an empty box until
// one is chosen). `extra` adds options: a -textvariable, a -justify.
tk::Widget drop_down(const tk::Widget& parent, const std::vector<std::string>& entries, int width,
                     std::optional<std::size_t> chosen = 0, tk::Options extra = {});
tk::Widget drop_down(const tk::Widget& parent, std::span<const std::string_view> entries, int width,
                     std::optional<std::size_t> chosen = 0, tk::Options extra = {});
// Gives the drop-down new entries, `chosen` shown when it names one.
void set_choices(const tk::Widget& box, const std::vector<std::string>& entries,
                 std::optional<std::size_t> chosen);
// The index of the entry shown, when it is one of the first `count`.
std::optional<std::size_t> chosen_index(const tk::Widget& box, std::size_t count);

}  // namespace helpers
