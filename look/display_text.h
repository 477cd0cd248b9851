// Right-to-left display text for Tk on X11.
//
// The filter rewrites every text the user reads but does not edit on its
// way to Tk: -text of labels, buttons, check and radio buttons, menu
// buttons, label frames (classic and themed), notebook tabs, tree view
// headings and cells (-text, -values), combobox -values, menu entry
// -label and canvas text items. Each goes through tk::display (shaped,
// reordered; unchanged off X11 and for text without right-to-left
// characters). Wrapped labels (-wraplength) are broken in reading order by
// measuring with the widget's font, and Tk gets the broken lines with no
// wrap length of its own.
//
// Entries, spin boxes and text widgets are never touched: what the user
// types, pastes, copies and hears stays exactly as typed. Window titles go
// to the window manager unchanged.
#pragma once

namespace display_text {

// Adds the filter to the Tk layer; once per process, before the first
// window. A second call does nothing.
void install();

}  // namespace display_text
