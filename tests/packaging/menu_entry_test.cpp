// Menu entries as the generator writes them, from tool classes.
#include "packaging/menu_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "packaging/tool_entry.h"
#include "packaging/tool_list.h"
#include "platform/os.h"

namespace {

using namespace packaging;

// The least a tool class here declares. entry_of fills in the rest: the generic name becomes
// "Break Reminder", from the product id, the description stays empty and the categories fall back
// to "Utility;".
struct Bare {
    static constexpr std::string_view product_id = "BreakReminder";
    static constexpr std::string_view name = "تذكير بالراحة";
    static constexpr std::string_view category = "أدوات يومية";
    void build(const tk::Widget&) {}
};
// Declares no desktop_categories either, yet is expected under "AudioVideo;Audio;" instead of
// "Utility;": the fallback depends on the category.
struct Video {
    static constexpr std::string_view product_id = "VideoCompress";
    static constexpr std::string_view name = "ضغط الفيديو";
    static constexpr std::string_view category = tools_video::CAT;
    void build(const tk::Widget&) {}
};
// Shares its category with Bare, so "AudioVideo;Audio;" can only come from its own
// desktop_categories. The description holds a real newline and a single backslash, the two
// characters that the desktop entry has to escape.
struct Declared {
    static constexpr std::string_view product_id = "Reader";
    static constexpr std::string_view name = "قارئ";
    static constexpr std::string_view category = "أدوات يومية";
    static constexpr std::string_view description = "سطر أول\nسطر \\ تاني";
    static constexpr std::string_view generic_name = "Text reader";
    static constexpr std::string_view desktop_categories = "AudioVideo;Audio;";
    void build(const tk::Widget&) {}
};

// Filled by position, so the order of the fields matters. The first value prefixes the desktop
// file names, the second is both the icon name and the metainfo id, and the version and date end
// up in the release element.
const Install INSTALL{"com.zorvane", "com.zorvane.Zorvane",     "Zorvane", "زورفان", "1.1",
                      "2026-12-15",  "https://zorvane.invalid/"};

TEST(MenuEntry, WhatAClassDeclaresOrTheFallback) {
    struct Case {
        ToolEntry got;
        ToolEntry want;
    };
    // The wanted entries are positional too: product id, name, generic name, description,
    // categories. All are text, so two swapped values would still compile.
    const Case cases[] = {
        {entry_of<Bare>(), {"BreakReminder", "تذكير بالراحة", "Break Reminder", "", "Utility;"}},
        {entry_of<Video>(),
         {"VideoCompress", "ضغط الفيديو", "Video Compress", "", "AudioVideo;Audio;"}},
        {entry_of<Declared>(),
         {"Reader", "قارئ", "Text reader", "سطر أول\nسطر \\ تاني", "AudioVideo;Audio;"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want.product_id);
        EXPECT_EQ(c.got.name, c.want.name);
        EXPECT_EQ(c.got.generic_name, c.want.generic_name);
        EXPECT_EQ(c.got.description, c.want.description);
        EXPECT_EQ(c.got.categories, c.want.categories);
    }
}

TEST(MenuEntry, WordsOfAProductId) {
    // In these cases a space goes before a capital that follows a small letter or a digit:
    // "MP3Saver" splits between 3 and S, but not between M and P.
    const std::pair<const char*, const char*> cases[] = {
        {"WorldClock", "World Clock"},
        {"TextToSpeech", "Text To Speech"},
        {"ZakatCalc", "Zakat Calc"},
        {"Tool", "Tool"},
        {"MP3Saver", "MP3 Saver"},
        {"HTTPClient", "HTTPClient"},  // a run of capitals stays one word
    };
    for (const auto& [id, words] : cases) EXPECT_EQ(words_of(id), words);
}

TEST(MenuEntry, DesktopEntryKeepsEveryValueOnItsLine) {
    const auto text = desktop_entry(INSTALL, entry_of<Declared>());
    EXPECT_EQ(desktop_file_name(INSTALL, entry_of<Declared>()), "com.zorvane.Reader.desktop");
    // The whole text is compared, so the order of the keys and the final newline count as well.
    // The description's newline must come out as a backslash and an n, and its backslash doubled;
    // a raw newline would end the value and leave the rest as a line without a key. The literal
    // below doubles each of those backslashes once more for C++.
    EXPECT_EQ(text,
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Version=1.4\n"
              "Name=Reader\n"
              "Name[ar]=قارئ\n"
              "GenericName=Text reader\n"
              "Comment=Text reader (Zorvane)\n"
              "Comment[ar]=سطر أول\\nسطر \\\\ تاني\n"
              "Exec=Reader\n"
              "TryExec=Reader\n"
              "Icon=com.zorvane.Zorvane\n"
              "Terminal=false\n"
              "Categories=AudioVideo;Audio;\n"
              "StartupWMClass=Reader\n");
}

// Without a description there is no Arabic comment at all.
TEST(MenuEntry, NoArabicCommentWithoutADescription) {
    const auto text = desktop_entry(INSTALL, entry_of<Bare>());
    EXPECT_EQ(text.find("Comment[ar]"), std::string::npos) << text;
    // The newline in front ties Comment to the start of a line, and Exec straight after it shows
    // that nothing, not even an empty line, stands where the Arabic comment would be.
    EXPECT_NE(text.find("\nComment=Break Reminder (Zorvane)\nExec=BreakReminder\n"),
              std::string::npos)
        << text;
}

TEST(MenuEntry, MetainfoNamesEveryEntryAndProgram) {
    ToolEntry odd = entry_of<Bare>();
    // Only the generic name changes, so the "Break Reminder" before the colon in the expected list
    // item must come from the product id. The three characters special to XML show the order of
    // escaping: replacing & after < would turn "&lt;" into "&amp;lt;".
    odd.generic_name = "Breaks <&> pauses";
    const auto xml = metainfo(INSTALL, {entry_of<Declared>(), odd});
    EXPECT_EQ(metainfo_file_name(INSTALL), "com.zorvane.Zorvane.metainfo.xml");
    for (const char* part :
         {"<id>com.zorvane.Zorvane</id>",
          "<launchable type=\"desktop-id\">com.zorvane.Reader.desktop</launchable>",
          "<launchable type=\"desktop-id\">com.zorvane.BreakReminder.desktop</launchable>",
          "<binary>Reader</binary>", "<binary>BreakReminder</binary>",
          "<li>Break Reminder: Breaks &lt;&amp;&gt; pauses</li>",
          "<name xml:lang=\"ar\">زورفان</name>", "<release version=\"1.1\" date=\"2026-12-15\"/>"})
        EXPECT_NE(xml.find(part), std::string::npos) << part;
}

// Every program in app/ has its entry, with no list kept by hand.
TEST(MenuEntry, OneEntryPerProgram) {
    std::set<std::string> programs;
    // Looks at the folder itself, not at folders inside it, and counts only .cpp files. The stem
    // is the program's name, so app/Reader.cpp would call for an entry with the product id
    // "Reader".
    for (const auto& f : std::filesystem::directory_iterator(QRN_SOURCE_DIR "/app"))
        if (f.path().extension() == ".cpp") programs.insert(f.path().stem().string());
    std::set<std::string> entries;
    for (const auto& t : tool_entries()) {
        entries.insert(t.product_id);
        EXPECT_FALSE(t.name.empty());
    }
    // Equality works both ways: a program without an entry fails, and so does an entry without a
    // program. Sets make the order of the list irrelevant.
    EXPECT_EQ(entries, programs);
}

// The desktop's menu speaks of the computer; the Windows installer's
// Start menu, written on this machine, keeps the words that name Windows.
TEST(MenuEntry, EachSystemsEntriesNameOnlyThatSystem) {
    const std::string windows = "الويندوز";
    // Guards the first loop, which would also pass if the word were spelled differently from the
    // descriptions or if no tool mentioned Windows.
    bool named = false;
    for (const auto& t : tool_entries(platform::Os::linux))
        EXPECT_EQ(t.description.find(windows), std::string::npos) << t.product_id;
    // One description with the word is enough, since a tool that has nothing to do with the system
    // need not name it.
    for (const auto& t : tool_entries(platform::Os::windows))
        named = named || t.description.find(windows) != std::string::npos;
    EXPECT_TRUE(named);
}

}  // namespace
