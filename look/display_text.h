// Right-to-left display text for Tk on X11 and Windows.
//
// The filter rewrites every text the user reads but does not edit on its
// way to Tk: -text of labels, buttons, check and radio buttons, menu
// buttons, label frames (classic and themed), notebook tabs, tree view
// headings and cells (-text, -values), combobox -values, menu entry
// -label and canvas text items. Each goes through tk::display (shaped and
// reordered on X11, pre-reordered for Tk's runs of one font on Windows;
// unchanged elsewhere and for text without right-to-left characters).
// Wrapped labels (-wraplength) are broken in reading order by measuring
// with the widget's font, and Tk gets the broken lines with no wrap length
// of its own.
//
// Entries, spin boxes and text widgets keep their text exactly as typed
// (what the user pastes, copies and hears); Tk on X11 draws it unjoined,
// left to right (helpers::TextView in blocks/helpers/text_view.h is the editable
// box that shows it joined), and the most the filter does is justify entries and spin
// boxes made without a -justify to the right, and each right-to-left
// paragraph of a text widget. Window titles go to the
// window manager unchanged.
#pragma once

namespace display_text {

// Adds the filter to the Tk layer; once per process, before the first
// window. A second call does nothing.
void install();

}  // namespace display_text
