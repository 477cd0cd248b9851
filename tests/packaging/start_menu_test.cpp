// The Windows installer's table of programs, as the generator writes it
// from the tool classes.
#include "packaging/start_menu.h"

#include <gtest/gtest.h>

#include <set>

#include "blocks/helpers/background.h"
#include "packaging/tool_list.h"

namespace {

using namespace packaging;

Install brand() {
    Install in;
    in.brand_en = "Zorvane";
    in.brand_ar = "زورفان";
    return in;
}

std::string run_value(std::string_view tool) { return "Run " + std::string(tool); }

TEST(StartMenu, NsisStringsKeepEveryCharacter) {
    const std::pair<const char*, const char*> cases[] = {
        {"حاسبة الزكاة", "\"حاسبة الزكاة\""},
        {"100$ ${NAME} $INSTDIR", "\"100$$ $${NAME} $$INSTDIR\""},  // no variable or define
        {"قال \"اقرأ\"", "\"قال $\\\"اقرأ$\\\"\""},
        {"a`b", "\"a$\\`b\""},
        {"سطر\nسطر\ttab", "\"سطر سطر tab\""},  // a comment is one line
        {"C:\\path", "\"C:\\path\""},          // a backslash is plain in NSIS
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(nsis_quoted(in), want) << in;
}

TEST(StartMenu, ShortcutNamesAreFileNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"ساعة الدول", "ساعة الدول"},
        {"صوت/فيديو: MP3?", "صوت-فيديو- MP3-"},
        {"a\\b*c\"d<e>f|g", "a-b-c-d-e-f-g"},
        {"نهاية. ", "نهاية"},  // Windows drops trailing dots and spaces
        {"...", "-"},
        {"", "-"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(shortcut_name(in), want) << in;
}

TEST(StartMenu, OneRowPerToolAndTheReadersShortcut) {
    const std::vector<ToolEntry> tools = {
        {"Reader", "قارئ النصوص", "Text reader", "اقرأ \"أي\" كلام بـ 100$", ""},
        {"WorldClock", "ساعة/الدول", "World Clock", "", ""},
    };
    EXPECT_EQ(start_menu_nsh(brand(), tools, "Brixmont", "Reader", run_value),
              "; Generated from the tool classes by qrn_start_menu.\n"
              "!define QRN_MENU_FOLDER \"زورفان\"\n"
              "!define QRN_DATA_FOLDER \"Brixmont\"\n"
              "!define QRN_READER_EXE \"Reader.exe\"\n"
              "!define QRN_READER_NAME \"قارئ النصوص\"\n"
              "!macro QRN_EACH_PROGRAM MACRO\n"
              "  !insertmacro ${MACRO} \"Reader\" \"قارئ النصوص\" "
              "\"اقرأ $\\\"أي$\\\" كلام بـ 100$$\" \"Run Reader\"\n"
              // Without a description: the desktop entry's English comment.
              "  !insertmacro ${MACRO} \"WorldClock\" \"ساعة-الدول\" "
              "\"World Clock (Zorvane)\" \"Run WorldClock\"\n"
              "!macroend\n");
}

TEST(StartMenu, RefusesWhatWouldMakeABrokenInstaller) {
    const std::vector<ToolEntry> tools = {
        {"Reader", "قارئ", "Reader", "", ""},
        {"Other", "قارئ", "Other", "", ""},
    };
    // The reader's shortcut would open nothing.
    EXPECT_THROW(start_menu_nsh(brand(), {tools[0]}, "Brixmont", "Missing", run_value),
                 std::invalid_argument);
    // Two shortcuts of one file name: the second would replace the first.
    EXPECT_THROW(start_menu_nsh(brand(), tools, "Brixmont", "Reader", run_value),
                 std::invalid_argument);
}

// The real tools: one row each (the Wine test of the installer checks what
// the installed shortcuts and the uninstaller make of it).
TEST(StartMenu, TheProgramsTable) {
    const auto tools = tool_entries();
    const auto text = start_menu_nsh(brand(), tools, helpers::APP_DIR_NAME, "TextToSpeech",
                                     helpers::autostart_name);
    for (const auto& t : tools) {
        const std::string row = "!insertmacro ${MACRO} " + nsis_quoted(t.product_id) + " " +
                                nsis_quoted(shortcut_name(t.name)) + " ";
        EXPECT_NE(text.find(row), std::string::npos) << row;
    }
}

}  // namespace
