// What the Windows installer's Start-menu folder says about each tool
// program: the same Arabic names and descriptions as the desktop menu
// entries (packaging/menu_entry.h), as a table of NSIS macro calls that
// packaging/windows/installer.nsi walks to install, link, stop and remove
// every program. Plain text in, plain text out; the generator program
// writes the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "packaging/menu_entry.h"

namespace packaging {

// The installer's include file:
//   QRN_MENU_FOLDER   the Start-menu folder (the Arabic brand)
//   QRN_DATA_FOLDER   the user's data folder in the roaming app data
//   QRN_READER_EXE, QRN_READER_NAME   the program the desktop shortcut opens
//   QRN_EACH_PROGRAM MACRO   !insertmacro MACRO ID NAME COMMENT RUN_VALUE
//                            for every tool, in the list's order
// `run_value` gives a tool's sign-in entry name; `reader` is the product id
// of the desktop shortcut's program and must be among `tools`. Throws
// std::invalid_argument when it is not, or when two tools' shortcuts would
// have one file name.
std::string start_menu_nsh(const Install& in, const std::vector<ToolEntry>& tools,
                           std::string_view data_folder, std::string_view reader,
                           std::string (*run_value)(std::string_view tool));

// A text as an NSIS string between double quotes: "$" doubled, quotes and
// line breaks escaped (a shortcut's comment is one line).
std::string nsis_quoted(std::string_view s);
// A shortcut's file name from a tool's name: the characters Windows refuses
// in a file name become "-".
std::string shortcut_name(std::string_view name);

}  // namespace packaging
