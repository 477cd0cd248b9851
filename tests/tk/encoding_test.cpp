// File names through Tcl under a locale that is not UTF-8: the system
// encoding is UTF-8 whatever LANG says, so Arabic folder and file names
// survive a save dialog and the file system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/scratch.h"
#include "tests/support/tk_env.h"
#include "tk/dialogs.h"
#include "tk/tk.h"

namespace {

namespace fs = std::filesystem;
using testing_support::EnvVar;
using testing_support::ScratchDir;

std::string utf8(const fs::path& p) {
    const auto u = p.u8string();
    return std::string(u.begin(), u.end());
}

// Presses the save dialog's Save button once the dialog is up.
void press_save_when_shown() {
    tk::after(100, [] {
        const std::string ok = ".__tk_filedialog.contents.f2.ok";
        if (tk::call({"winfo", "exists", ok}) == "1" &&
            tk::call({"winfo", "ismapped", ok}) == "1") {
            tk::call({ok, "invoke"});
            return;
        }
        press_save_when_shown();
    });
}

TEST(TkEncoding, ArabicFolderSurvivesASaveDialogUnderTheCLocale) {
    // Before Tcl starts: it reads the locale once.
    EnvVar all("LC_ALL", "C"), lang("LANG", "C"), ctype("LC_CTYPE", std::nullopt);
    ScratchDir scratch;
    const fs::path folder = scratch.path() / fs::path(u8"مجلد الصوت");
    fs::create_directories(folder);
    std::ofstream(folder / fs::path(u8"قديم.wav")) << "old";

    testing_support::start_tk();
    EXPECT_EQ(tk::call({"encoding", "system"}), "utf-8");

    // What the folder holds, as Tcl lists it.
    EXPECT_EQ(tk::call({"glob", "-tails", "-directory", utf8(folder), "*"}), "قديم.wav");
    EXPECT_EQ(tk::call({"file", "isdirectory", utf8(folder)}), "1");

    press_save_when_shown();
    const std::string chosen = tk::get_save_file(
        {{"-initialdir", utf8(folder)}, {"-initialfile", "صوت جديد.wav"}},
        {{"WAV", "*.wav"}});
    EXPECT_EQ(chosen, utf8(folder / fs::path(u8"صوت جديد.wav")));

    // The path the dialog gave opens the file of that name on disk.
    std::ofstream(fs::path(std::u8string(chosen.begin(), chosen.end()))) << "new";
    EXPECT_TRUE(fs::exists(folder / fs::path(u8"صوت جديد.wav")));
}

}  // namespace
