// What the desktop's application menu says about each tool program: one
// freedesktop desktop entry per tool and the AppStream metainfo of the
// whole family. Plain text in, plain text out; the generator program
// writes the files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace packaging {

// Freedesktop categories of a tool that declares none: the video tools are
// audio and video programs, everything else a utility.
inline constexpr std::string_view MEDIA_CATEGORIES = "AudioVideo;Audio;";
inline constexpr std::string_view OTHER_CATEGORIES = "Utility;";

// One tool program as its menu entry shows it.
struct ToolEntry {
    std::string product_id;    // the program's name and its window's class
    std::string name;          // Arabic
    std::string generic_name;  // English
    std::string description;   // Arabic; empty: none
    std::string categories;    // freedesktop, ";"-terminated
};

// What the installed files are called. Programs are named by their bare
// name, found on PATH wherever the package put them.
struct Install {
    std::string id_prefix;  // reverse domain: "com.zorvane"
    std::string icon;       // icon name in the hicolor theme
    std::string brand_en;
    std::string brand_ar;
    std::string version;
    std::string release_date;  // YYYY-MM-DD
    std::string homepage;
};

// "WorldClock" -> "World Clock": the English name of a tool that has none.
std::string words_of(std::string_view product_id);

// The desktop entry's file name: "<id_prefix>.<product_id>.desktop".
std::string desktop_file_name(const Install& in, const ToolEntry& t);
// The desktop entry of one tool.
std::string desktop_entry(const Install& in, const ToolEntry& t);

// The metainfo file's name and text: one desktop application whose
// launchables are every tool's entry.
std::string metainfo_file_name(const Install& in);
std::string metainfo(const Install& in, const std::vector<ToolEntry>& tools);

}  // namespace packaging
