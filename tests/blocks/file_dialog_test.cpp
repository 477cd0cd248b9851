// The desktop's open and save dialogs: a stand-in portal on a bus of the
// test's own, the real zenity driven with keys on the test's display, and
// stand-in dialog programs that record how they were called.
#include "blocks/helpers/file_dialog.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "blocks/helpers.h"
#include "platform/process.h"
#include "tests/support/fake_portal.h"
#include "tests/support/private_bus.h"
#include "tests/support/private_display.h"
#include "tests/support/scratch.h"
#include "tests/support/tk_env.h"
#include "tk/timer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::ChooserKind;
using testing_support::FakePortal;
using testing_support::pump_until;
using Strings = std::vector<std::string>;

// A folder and a file whose names hold Arabic and blanks, as a portal
// gives them: percent-encoded in a file URI.
const std::string ARABIC_PATH = "/tmp/ملف فيه مسافة/صوت 1.wav";

std::string file_uri(const std::string& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Tk's dialogs stand in for themselves: each records that it was called
// and answers ::tk_answer. On an X server of the test's own: the window is
// found by its title, and the keys typed into a dialog go where the
// keyboard is.
class FileDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        static testing_support::PrivateDisplay display;  // lives until Tk is done
        ASSERT_TRUE(display.ok());
        testing_support::start_tk();
        for (const char* dialog : {"tk_chooseDirectory", "tk_getOpenFile", "tk_getSaveFile"})
            tk::call({"proc", dialog, "args",
                      "lappend ::tk_called [lindex [info level 0] 0]; return $::tk_answer"});
        tk::call({"set", "::tk_called", ""});
        tk::call({"set", "::tk_answer", "/from/tk"});
        tk::call({"wm", "geometry", ".", "400x300"});
        tk::call({"wm", "title", ".", "qrn-file-dialog-test"});
        ASSERT_TRUE(pump_until([] { return tk::call({"winfo", "ismapped", "."}) == "1"; }));
    }
    static Strings tk_called() { return tk::Cmd{"set", "::tk_called"}.run().list(); }
    // The id of the window the window manager knows: the wrapper Tk puts
    // around ".", found by its title.
    static unsigned long long wrapper_id() {
        auto found =
            platform::run({"/usr/bin/xdotool", "search", "--name", "^qrn-file-dialog-test$"}, 20);
        return std::stoull(found.out);
    }
    // The portal's name of our window: "x11:" and that id in hex.
    static std::string x11_parent() {
        std::ostringstream s;
        s << "x11:" << std::hex << wrapper_id();
        return s.str();
    }

    // The desktop's dialogs, not Tk's (tests/with_services.sh asks for Tk's).
    testing_support::EnvVar desktop_{"QRN_FILE_DIALOG", std::nullopt};
    tk::Widget root = tk::Widget::root();
};

// A PATH without zenity or kdialog: a portal that fails shows in the test
// as Tk's dialog, not as a real dialog program waiting for a user.
struct NoDialogProgram {
    testing_support::ScratchDir empty;
    testing_support::EnvVar path{"PATH", empty.path().string()};
};

const helpers::FileTypes TYPES{{"فيديو", "*.mp4 *.mkv"}, {"نص", ".txt"}, {"كل الملفات", "*.*"}};

TEST_F(FileDialog, PortalIsAskedWithTheRequestAndItsPathComesBack) {
    struct Case {
        const char* what;
        helpers::FileDialog dialog;
        std::string answer;    // the path the portal answers
        std::string expected;  // what the page gets
    };
    const Case cases[] = {
        {"open",
         {.kind = ChooserKind::open, .title = "افتح", .types = TYPES},
         ARABIC_PATH,
         ARABIC_PATH},
        {"save",
         {.kind = ChooserKind::save,
          .types = {{"WAV", "*.wav"}},
          .name = "صوت.wav",
          .folder = "/tmp/مجلد ما",
          .extension = ".wav"},
         ARABIC_PATH,
         ARABIC_PATH},
        // A name typed without an ending gets the one the page asked for.
        {"save without ending",
         {.kind = ChooserKind::save, .name = "x.mp3", .extension = ".mp3"},
         "/tmp/بدون امتداد",
         "/tmp/بدون امتداد.mp3"},
        {"folder",
         {.kind = ChooserKind::folder, .folder = "/tmp"},
         "/tmp/مجلد فيه مسافة",
         "/tmp/مجلد فيه مسافة"},
    };
    FakePortal portal("never");
    ASSERT_TRUE(portal.ready());
    NoDialogProgram none;
    size_t asked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        portal.answer("uri:" + file_uri(c.answer));
        EXPECT_EQ(helpers::ask_path(root, c.dialog), c.expected);
        EXPECT_TRUE(tk_called().empty());

        auto calls = portal.calls();
        ASSERT_EQ(calls.size(), ++asked);
        const auto& call = calls.back();
        const bool save = c.dialog.kind == ChooserKind::save;
        EXPECT_EQ(call["method"], save ? "SaveFile" : "OpenFile");
        EXPECT_EQ(call["parent"], x11_parent());
        EXPECT_EQ(call["title"], c.dialog.title);
        EXPECT_EQ(call.value("directory", false), c.dialog.kind == ChooserKind::folder);
        EXPECT_EQ(call.value("current_name", ""), save ? c.dialog.name : "");
        EXPECT_EQ(call.value("current_folder", ""), c.dialog.folder);
        if (!c.dialog.folder.empty()) {
            EXPECT_TRUE(call["current_folder_nul"].get<bool>());
        }
        EXPECT_TRUE(call.contains("handle_token"));
        if (c.dialog.types.empty()) {
            EXPECT_FALSE(call.contains("filters"));
            continue;
        }
        // Globs the portal knows: Tk's ".txt" and "*.*" become "*.txt" and "*".
        nlohmann::json filters = nlohmann::json::array();
        for (const auto& [name, patterns] : c.dialog.types) {
            nlohmann::json globs = nlohmann::json::array();
            std::istringstream words(patterns);
            for (std::string w; words >> w;)
                globs.push_back(nlohmann::json::array({0, w == "*.*"    ? "*"
                                                          : w[0] == '.' ? "*" + w
                                                                        : w}));
            filters.push_back(nlohmann::json::array({name, globs}));
        }
        EXPECT_EQ(call["filters"], filters);
        EXPECT_EQ(call["current_filter"], filters[0]);
    }
}

TEST_F(FileDialog, CancelledInThePortalIsCancelled) {
    FakePortal portal("cancel");
    ASSERT_TRUE(portal.ready());
    NoDialogProgram none;
    EXPECT_EQ(helpers::ask_path(root, {.kind = ChooserKind::save, .name = "a.wav"}), "");
    EXPECT_EQ(portal.calls().size(), 1u);
    // No second dialog after the user said no.
    EXPECT_TRUE(tk_called().empty());
}

// While the user takes their time the window goes on: its timers run, and
// a second ask meanwhile does nothing. Closing the window takes the
// dialog down.
TEST_F(FileDialog, WindowAnswersWhileThePortalWaitsAndClosingEndsTheDialog) {
    FakePortal portal("never");
    ASSERT_TRUE(portal.ready());
    NoDialogProgram none;
    auto page = tk::make(root, "ttk::frame");
    page.pack({{"-fill", "both"}, {"-expand", 1}});
    int ticks = 0;
    tk::Repeat counter(root, 50, [&] { ++ticks; });
    int ticks_at_close = -1;
    std::string second = "not asked";
    std::chrono::steady_clock::duration second_took{};
    tk::after(root, 1500, [&] {
        const auto t0 = std::chrono::steady_clock::now();
        second = helpers::ask_path(root, {.kind = ChooserKind::open});
        second_took = std::chrono::steady_clock::now() - t0;
        ticks_at_close = ticks;
        page.destroy();
    });
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(helpers::ask_path(page, {.kind = ChooserKind::open, .title = "x"}), "");
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 1400ms);
    // Twelve ticks would be due in the 1.5 s; a busy machine may lose some.
    EXPECT_GE(ticks_at_close, 5);
    EXPECT_EQ(second, "");
    EXPECT_LT(second_took, 500ms);
    EXPECT_TRUE(tk_called().empty());
    // One request, then its Close.
    ASSERT_TRUE(pump_until([&] { return portal.calls().size() >= 2; }, 10000));
    auto calls = portal.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["method"], "OpenFile");
    EXPECT_EQ(calls[1]["method"], "Close");
    EXPECT_NE(calls[1]["path"].get<std::string>().find(calls[0]["handle_token"].get<std::string>()),
              std::string::npos);
}

// A chooser row's button under the portal's dialog, as the user meets it:
// a second press meanwhile opens no second dialog, and the page closing
// (the row going, and the button's own command with it) takes the dialog
// down and fills in nothing.
TEST_F(FileDialog, AChooserRowThatGoesWhileItsDialogIsOpenTakesItDown) {
    FakePortal portal("never");
    ASSERT_TRUE(portal.ready());
    NoDialogProgram none;
    auto form = tk::make(root, "ttk::frame");
    form.pack();
    auto chosen = helpers::pick_file_row(form, "الملف:", TYPES, false, "");
    std::string button;
    for (const auto& row : form.children())
        for (const auto& w : row.children())
            if (tk::call({"winfo", "class", w.path()}) == "TButton") button = w.path();
    ASSERT_FALSE(button.empty());
    tk::after(root, 1500, [&] {
        // A second dialog, were one opened, would answer at once.
        portal.answer("uri:" + file_uri(ARABIC_PATH));
        tk::call({button, "invoke"});
        form.destroy();
    });
    tk::call({button, "invoke"});
    EXPECT_FALSE(form.exists());
    EXPECT_EQ(chosen->get(), "");
    EXPECT_TRUE(tk_called().empty());
    ASSERT_TRUE(pump_until([&] { return portal.calls().size() >= 2; }, 10000));
    testing_support::pump(300);
    auto calls = portal.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["method"], "OpenFile");
    EXPECT_EQ(calls[1]["method"], "Close");
}

// ---- Without a portal: the desktop's dialog program ----------------------

// A stand-in dialog program in its own folder: writes its arguments, one a
// line, to `args`, and answers `answer` with exit status `status`.
struct FakeProgram {
    testing_support::ScratchDir dir;
    fs::path args() const { return dir / "args"; }
    void make(const std::string& name, const std::string& answer, int status) const {
        const fs::path p = dir / name;
        testing_support::write_file(
            p,
            "#!/bin/sh\n"
            "if [ \"$1\" = --help-file-selection ]; then echo '  --confirm-overwrite'; exit 0; fi\n"
            "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                args().string() + "'; done\nprintf '%s\\n' '" + answer + "'\nexit " +
                std::to_string(status) + "\n");
        fs::permissions(p, fs::perms::owner_all);
    }
    Strings called() const {
        Strings out;
        std::istringstream lines(testing_support::read_file(args()));
        for (std::string l; std::getline(lines, l);) out.push_back(l);
        return out;
    }
};

TEST_F(FileDialog, WithoutAPortalTheDesktopsProgramIsAskedWithTheRequest) {
    testing_support::PrivateBus bus;  // no portal on it
    struct Case {
        const char* what;
        const char* desktop;
        Strings programs;  // which are installed
        helpers::FileDialog dialog;
        Strings expected;  // arguments after the program's name
    };
    const helpers::FileDialog save{.kind = ChooserKind::save,
                                   .title = "احفظ",
                                   .types = {{"فيديو", "*.mp4 *.mkv"}, {"الكل", "*.*"}},
                                   .name = "ناتج.mp4",
                                   .folder = "/tmp/مجلد"};
    const std::string attach = std::to_string(wrapper_id());
    const Case cases[] = {
        {"zenity save",
         "GNOME",
         {"zenity", "kdialog"},
         save,
         {"--file-selection", "--title=احفظ", "--attach=" + attach, "--save", "--confirm-overwrite",
          "--filename=/tmp/مجلد/ناتج.mp4", "--file-filter=فيديو | *.mp4 *.mkv",
          "--file-filter=الكل | *"}},
        {"zenity folder",
         "",
         {"zenity"},
         {.kind = ChooserKind::folder, .folder = "/tmp"},
         {"--file-selection", "--attach=" + attach, "--directory", "--filename=/tmp/"}},
        {"kdialog under KDE",
         "KDE",
         {"zenity", "kdialog"},
         save,
         {"--title", "احفظ", "--attach", attach, "--getsavefilename", "/tmp/مجلد/ناتج.mp4",
          "*.mp4 *.mkv|فيديو\n*|الكل"}},
        {"kdialog where zenity is missing",
         "XFCE",
         {"kdialog"},
         {.kind = ChooserKind::open},
         {"--attach", attach, "--getopenfilename", "."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeProgram fake;
        for (const auto& p : c.programs) fake.make(p, "/tmp/اختيار 1", 0);
        testing_support::EnvVar path("PATH", fake.dir.path().string());
        testing_support::EnvVar desktop("XDG_CURRENT_DESKTOP", std::string(c.desktop));
        EXPECT_EQ(helpers::ask_path(root, c.dialog), "/tmp/اختيار 1");
        Strings called = fake.called();
        // kdialog's filter is one argument over two lines.
        std::string all;
        for (const auto& a : called) all += a + "\n";
        std::string want;
        for (const auto& a : c.expected) want += a + "\n";
        EXPECT_EQ(all, want);
        EXPECT_TRUE(tk_called().empty());
    }
}

TEST_F(FileDialog, ProgramCancelledIsCancelledAndNoDialogAtAllIsTks) {
    testing_support::PrivateBus bus;
    {
        FakeProgram fake;
        fake.make("zenity", "", 1);
        testing_support::EnvVar path("PATH", fake.dir.path().string());
        EXPECT_EQ(helpers::ask_path(root, {.kind = ChooserKind::open}), "");
        EXPECT_TRUE(tk_called().empty());
    }
    testing_support::ScratchDir empty;
    testing_support::EnvVar path("PATH", empty.path().string());
    EXPECT_EQ(helpers::ask_path(root, {.kind = ChooserKind::save, .name = "a.wav"}), "/from/tk");
    EXPECT_EQ(tk_called(), Strings{"tk_getSaveFile"});
}

// The real zenity on the test's display, answered with keys: a typed path
// comes back as typed; Escape cancels.
class RealZenity : public FileDialog {
  protected:
    void SetUp() override {
        if (!platform::find_program("zenity")) GTEST_SKIP() << "zenity is not installed";
        FileDialog::SetUp();
        if (HasFatalFailure()) return;
        page = tk::make(root, "ttk::frame");
        page.pack({{"-fill", "both"}, {"-expand", 1}});
        // Should the keys never reach the dialog, closing the page takes it
        // down and the test fails instead of waiting for ever.
        tk::after(root, 120000, [this] { page.destroy(); });
    }
    // Waits for the dialog named `title`, gives it the keyboard, then types.
    static std::thread keys(const std::string& title, Strings typing) {
        return std::thread([title, typing] {
            try {
                auto found = platform::run({"xdotool", "search", "--sync", "--name", title}, 60);
                std::istringstream ids(found.out);
                std::string id;
                ids >> id;
                if (id.empty()) return;
                platform::run({"xdotool", "windowfocus", "--sync", id}, 20);
                std::this_thread::sleep_for(1s);  // the dialog's own focus and first frame
                for (const auto& t : typing) {
                    if (t.rfind("key:", 0) == 0)
                        platform::run({"xdotool", "key", "--clearmodifiers", t.substr(4)}, 20);
                    else
                        platform::run({"xdotool", "type", "--delay", "30", t}, 60);
                    std::this_thread::sleep_for(500ms);
                }
            } catch (const platform::ProcessError&) {
                // No dialog: the page's own end stops the wait.
            }
        });
    }
    testing_support::PrivateBus bus;  // no portal on it
    testing_support::EnvVar no_a11y{"NO_AT_BRIDGE", "1"};
    testing_support::ScratchDir dir;
    tk::Widget page;
};

TEST_F(RealZenity, TypedPathIsTheAnswer) {
    const std::string target = (dir / "my file 1.wav").string();
    std::thread typist = keys("qrn-zenity-save", {"key:ctrl+a", target, "key:Return"});
    std::string got = helpers::ask_path(
        page,
        {.kind = ChooserKind::save, .title = "qrn-zenity-save", .folder = dir.path().string()});
    typist.join();
    EXPECT_EQ(got, target);
    EXPECT_TRUE(page.exists());
}

TEST_F(RealZenity, EscapeCancels) {
    std::thread typist = keys("qrn-zenity-open", {"key:Escape"});
    std::string got =
        helpers::ask_path(page, {.kind = ChooserKind::open, .title = "qrn-zenity-open"});
    typist.join();
    EXPECT_EQ(got, "");
    EXPECT_TRUE(page.exists());
    EXPECT_TRUE(tk_called().empty());
}

}  // namespace
