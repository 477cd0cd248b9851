// The video programs as the user runs them: the real executable, its own
// window, driven from outside through Tk's send.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "host/common.h"
#include "tests/host/x11_probe.h"
#include "tests/support/program.h"
#include "tests/tools/video_fixture.h"
#include "tools/tools_video/video_base_logic.h"

extern char** environ;

using namespace std::chrono_literals;
using namespace video_testing;

namespace {

using testing_support::Program;

// Talks to the program's interpreter. Commands go as Tcl lists, so the
// paths in them arrive as they are.
class Remote {
  public:
    // Waits for the interpreter of process `pid` to appear on the display
    // (other tests may have theirs there too).
    bool connect(pid_t pid, std::chrono::milliseconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            for (const auto& name : tk::Cmd{"winfo", "interps"}.run().list()) {
                try {
                    if (tk::call({"send", name, "pid"}) == std::to_string(pid)) {
                        app_ = name;
                        return true;
                    }
                } catch (const tk::Error&) {
                    // An interpreter that went away meanwhile.
                }
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    std::string send(const std::vector<std::string>& command) const {
        return tk::call({"send", app_, tk::list_obj(command).str()});
    }
    // The page's widgets of a Tk class, in creation order.
    std::vector<std::string> all(const std::string& cls) const {
        send({"proc", "::qrn_find", "w cls",
              "set r {}; foreach c [winfo children $w] {"
              " if {[winfo class $c] eq $cls} {lappend r $c}; lappend r {*}[::qrn_find $c $cls] };"
              " return $r"});
        return tk::obj(std::string_view(send({"::qrn_find", ".", cls}))).list();
    }

  private:
    std::string app_;
};

std::string title_of(std::string_view name) {
    return std::string(name) + " — " + std::string(common::BRAND);
}

// Types the source into the program's entry and presses its start button
// (the accented button beside the progress bar).
void start_conversion(const Remote& r, const fs::path& source) {
    auto entries = r.all("TEntry");
    ASSERT_FALSE(entries.empty());
    std::string var = r.send({entries.front(), "cget", "-textvariable"});
    r.send({"set", var, source.string()});
    auto bars = r.all("TProgressbar");
    ASSERT_EQ(bars.size(), 1u);
    for (const auto& w : r.all("TButton"))
        if (r.send({"winfo", "parent", w}) == r.send({"winfo", "parent", bars[0]}) &&
            r.send({w, "cget", "-style"}) == "Accent.TButton")
            r.send({w, "invoke"});
}

class VideoProgram : public ::testing::Test {
  protected:
    testing_support::ScratchDir dir;
    void SetUp() override { testing_support::start_tk(); }
};

TEST_F(VideoProgram, AudioExtractConvertsFromItsWindow) {
    auto clip = make_clip(dir / "محاضرة.mp4", {.seconds = 3});
    Program p("AudioExtract");
    ASSERT_TRUE(p.started());
    Remote r;
    ASSERT_TRUE(r.connect(p.pid(), 20s));
    ASSERT_TRUE(testing_support::pump_until(
        [] {
            return x11_probe::find_window(title_of(tools_video::AudioExtract::name)).has_value();
        },
        20000));
    start_conversion(r, clip);
    auto out = dir / "محاضرة - صوت.mp3";
    auto bar = [&] { return std::stod(r.send({r.all("TProgressbar").at(0), "cget", "-value"})); };
    ASSERT_TRUE(testing_support::pump_until([&] { return bar() == 100; }, 60000));
    auto p3 = probe(out);
    EXPECT_EQ(p3.audio_codec, "mp3");
    EXPECT_NEAR(p3.audio_bit_rate, 192000, 1000);
    EXPECT_NEAR(p3.seconds, 3, 0.1);
    auto w = x11_probe::find_window(title_of(tools_video::AudioExtract::name));
    ASSERT_TRUE(w);
    ASSERT_TRUE(x11_probe::send_close(*w));
    EXPECT_EQ(p.wait_exit(10s), std::optional<int>(0));
    EXPECT_TRUE(fs::exists(out));  // a finished output stays
}

TEST_F(VideoProgram, ClosingTheWindowMidRunLeavesNoFfmpegAndNoPartialFile) {
    auto clip =
        make_clip(dir / "طويل.mp4", {.width = 160, .height = 120, .seconds = 60, .rate = 25});
    Program p("ReelsConverter");
    ASSERT_TRUE(p.started());
    Remote r;
    ASSERT_TRUE(r.connect(p.pid(), 20s));
    std::optional<unsigned long> w;
    ASSERT_TRUE(testing_support::pump_until(
        [&] {
            return bool(w = x11_probe::find_window(title_of(tools_video::ReelsConverter::name)));
        },
        20000));
    start_conversion(r, clip);
    auto out = dir / "طويل - ريلز.mp4";
    ASSERT_TRUE(testing_support::pump_until(
        [&] {
            return !parts_in(dir).empty() && processes_mentioning(out.filename().string()) == 1;
        },
        60000));
    ASSERT_TRUE(x11_probe::send_close(*w));
    EXPECT_EQ(p.wait_exit(10s), std::optional<int>(0));
    EXPECT_EQ(processes_mentioning(out.filename().string()), 0);
    EXPECT_EQ(parts_in(dir), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(out));
}

// What a desktop session, a terminal and `kill` send: each ends the
// program as closing its window does, mid-conversion included.
TEST_F(VideoProgram, PoliteSignalsEndAConversionAsClosingDoes) {
    auto clip =
        make_clip(dir / "طويل.mp4", {.width = 160, .height = 120, .seconds = 60, .rate = 25});
    const auto out = dir / "طويل - مضغوط.mp4";
    const std::string earlier = "an earlier output, whole";
    testing_support::write_file(out, earlier);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        Program p("VideoCompress");
        ASSERT_TRUE(p.started());
        Remote r;
        ASSERT_TRUE(r.connect(p.pid(), 20s));
        ASSERT_TRUE(testing_support::pump_until(
            [] {
                return x11_probe::find_window(title_of(tools_video::VideoCompress::name))
                    .has_value();
            },
            20000));
        start_conversion(r, clip);
        // FFmpeg writes its part file, never the output's own name.
        ASSERT_TRUE(testing_support::pump_until(
            [&] {
                return processes_mentioning(out.filename().string()) == 1 && !parts_in(dir).empty();
            },
            60000));
        ASSERT_EQ(::kill(p.pid(), sig), 0);
        EXPECT_EQ(p.wait_exit(10s), std::optional<int>(0));
        EXPECT_EQ(processes_mentioning(out.filename().string()), 0);
        EXPECT_EQ(parts_in(dir), std::vector<std::string>{});
        EXPECT_EQ(testing_support::read_file(out), earlier);
        EXPECT_TRUE(fs::exists(clip));
    }
}

}  // namespace
