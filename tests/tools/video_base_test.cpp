/*
 * Drives the video tools' pages through Tk: a source is chosen or typed, a run is started, the
 * event loop is pumped until it ends, and then the widgets, message boxes, files and processes are
 * examined. The real FFmpeg does the work where its output matters; shell scripts named through an
 * environment variable replace it where a failure or a delay must come on cue. Reading and
 * converting go on while the event loop turns, so checks made before pumping see a page that is
 * still busy. Cases with a failed, cancelled or refused run also look for leftover part files or a
 * damaged earlier output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "blocks/helpers.h"
#include "blocks/helpers/run_bg.h"
#include "tests/support/tick_watch.h"
#include "tests/tools/video_fixture.h"
#include "text/bidi.h"
#include "tools/tools_video/video_base_logic.h"

using namespace video_testing;
using testing_support::EnvVar;
using testing_support::write_file;
using testing_support::write_script;
namespace vb = tools_video::video_base;

namespace {

// A stand-in FFmpeg: reports a duration of 4 seconds when asked, and
// converts by reporting 1 second of output, waiting, then failing.
fs::path failing_ffmpeg(const testing_support::ScratchDir& dir) {
    // The -progress argument tells a conversion from a duration query. 1000000 microseconds out of
    // 4 seconds puts the bar at 25, and the pauses around that line leave time for a poll to see 0
    // and then 25. The query branch also exits with 1, as FFmpeg does when it is given no output
    // file, so the duration has to be taken from the error text whatever the status.
    return write_script(dir / "ffmpeg",
                        "case \"$*\" in\n"
                        "*-progress*) sleep 0.3; echo out_time_us=1000000; sleep 0.5\n"
                        "  echo 'first line' >&2; echo 'out.mp3: Disk full' >&2; exit 1;;\n"
                        "*) echo '  Duration: 00:00:04.00, start: 0' >&2; exit 1;;\n"
                        "esac\n");
}

using AudioPage = ToolPage<tools_video::AudioExtract>;
using ReelsPage = ToolPage<tools_video::ReelsConverter>;

TEST_F(AudioPage, LayoutReadsRightToLeft) {
    tk::call({"wm", "geometry", ".", "900x600"});
    EXPECT_EQ(tool->page()->btn.cget("-text"), "استخرج الصوت");
    EXPECT_EQ(tool->page()->btn.cget("-style"), "Accent.TButton");
    EXPECT_EQ(tool->page()->info.cget("-style"), "Desc.TLabel");
    EXPECT_EQ(tool->page()->out.cget("-height"), "6");
    EXPECT_EQ(tool->page()->prog.cget("-maximum"), "100");
    EXPECT_EQ(tool->page()->secs, 0);
    EXPECT_EQ(tool->page()->progress(), 0);
    // Positions and widths mean nothing until Tk has mapped the widgets.
    ASSERT_TRUE(testing_support::pump_until([&] {
        return tk::call({"winfo", "ismapped", tool->page()->prog.path()}) == "1";
    }));
    auto x = [](const tk::Widget& w) { return std::stoi(tk::call({"winfo", "rootx", w.path()})); };
    EXPECT_LT(x(tool->page()->prog), x(tool->page()->btn));  // the bar left of the button
    // Over 400 of the window's 900 pixels shows that the bar, not the button, takes the spare
    // width.
    EXPECT_GT(std::stoi(tk::call({"winfo", "width", tool->page()->prog.path()})), 400);
}

TEST_F(AudioPage, ChoosingShowsLengthAndSize) {
    // The name mixes Arabic, spaces, quotes and $(y): it must reach FFmpeg and Tcl as one plain
    // word, with nothing in it expanded.
    auto clip = make_clip(dir / "رحلة 'x' $(y).mp4", {.seconds = 2.5});
    // Tk's file dialog returns an empty string when it is cancelled.
    answer("");
    choose();  // cancelled: nothing changes
    EXPECT_EQ(tool->page()->src->get(), "");
    EXPECT_EQ(tool->page()->info.cget("-text"), "");

    choose(clip);
    // The dialog offers videos first, then every file.
    auto dialog = tk::Cmd{"set", "::dialog"}.run().list();
    // The recorded arguments are one option and its value; an additional option would fail here.
    ASSERT_EQ(dialog.size(), 2u);
    EXPECT_EQ(dialog[0], "-filetypes");
    // Each entry is itself a Tcl list of a label and its patterns, so it is taken apart once more
    // below.
    auto types = tk::obj(std::string_view(dialog[1])).list();
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(
        tk::obj(std::string_view(types[0])).list(),
        (std::vector<std::string>{"فيديو", "*.mp4 *.mov *.mkv *.avi *.wmv *.webm *.m4v *.3gp"}));
    EXPECT_EQ(tk::obj(std::string_view(types[1])).list(),
              (std::vector<std::string>{"كل الملفات", "*.*"}));
    EXPECT_EQ(tool->page()->src->get(), clip.string());
    // An encoded clip's length is not exact to the frame, hence the tolerance; the info line cuts
    // 2.5 to 0:02.
    EXPECT_NEAR(tool->page()->secs, 2.5, 0.05);
    EXPECT_EQ(tool->page()->info.cget("-text"),
              "المدة: 0:02 — الحجم: " + bidi::isolate(helpers::human(double(fs::file_size(clip)))));
}

TEST_F(AudioPage, ReadingTheDurationFailsIntoTheResultBox) {
    auto clip = make_clip(dir / "a.mp4", {});
    // Names a program that does not exist, so the lookup fails even on a machine that has FFmpeg
    // installed.
    EnvVar named(ffmpeg::FFMPEG_ENV, (dir / "no ffmpeg here").string());
    choose(clip);
    EXPECT_EQ(tool->page()->src->get(), clip.string());  // the path stands
    EXPECT_EQ(tool->page()->secs, 0);
    EXPECT_EQ(tool->page()->info.cget("-text"), "");
    const std::string missing =
        std::string(vb::FAILED) + "البرنامج محتاج FFmpeg عشان يحوّل الصوت والفيديو ومش لاقيه";
    // rfind with position 0 is a prefix test: the message may go on after this text.
    EXPECT_EQ(result().rfind(missing, 0), 0u) << result();
    // Start reads it again and says the same.
    tool->page()->out.call({"delete", "1.0", "end"});
    // The box was emptied first, so the message found next can only come from this start.
    start();
    EXPECT_EQ(result().rfind(missing, 0), 0u) << result();
    EXPECT_FALSE(running());
    // A missing FFmpeg is told in the result box; no message box opens.
    EXPECT_TRUE(boxes().empty());
}

TEST_F(AudioPage, ArabicTextsAreShownReadable) {
    // Makes tk::display rearrange Arabic for a Tk that does not do so itself, so expected texts
    // have to pass through tk::display too.
    tk::force_visual_text(true);
    write_file(dir / "a.mp4", "x");
    tool->page()->src->set((dir / "a.mp4").string());
    EnvVar named(ffmpeg::FFMPEG_ENV, failing_ffmpeg(dir).string());
    ASSERT_TRUE(run(nullptr, 20000));
    EXPECT_EQ(result(),
              tk::display(std::string(vb::FAILED) + "مقدرتش أكمّل: \u2068out.mp3: Disk full\u2069"));
    // Shows that the text really was rearranged; otherwise the check above would also hold with
    // the feature doing nothing.
    EXPECT_NE(result(), std::string(vb::FAILED) + "مقدرتش أكمّل: \u2068out.mp3: Disk full\u2069");
    tool->page()->src->set("");
    start();
    EXPECT_EQ(boxes().at(0).second, tk::display(vb::NO_VIDEO));
}

TEST_F(AudioPage, StartWithoutAFileSaysChooseAVideo) {
    fs::create_directories(dir / "folder.mp4");
    // An empty path, a folder with a video's extension, a missing file, and a name with a space at
    // its end.
    for (std::string path : {std::string(), (dir / "folder.mp4").string(),
                             (dir / "missing.mp4").string(), (dir / "a.mp4 ").string()}) {
        SCOPED_TRACE(path);
        // Matches the last path only. The file without the space then exists, so the refusal shows
        // that the path is not trimmed to fit it.
        if (path.find("a.mp4") != std::string::npos) write_file(dir / "a.mp4", "x");
        // Empties the log of boxes, so each path is judged by its own single box.
        tk::call({"set", "::boxes", ""});
        tool->page()->src->set(path);
        start();
        EXPECT_EQ(
            boxes(),
            (std::vector<std::pair<std::string, std::string>>{{"غلط", std::string(vb::NO_VIDEO)}}));
        EXPECT_FALSE(running());
        EXPECT_EQ(result(), "");
    }
}

TEST_F(AudioPage, FailedRunShowsFfmpegsLastLineAndCanRunAgain) {
    EnvVar named(ffmpeg::FFMPEG_ENV, failing_ffmpeg(dir).string());
    write_file(dir / "typed.mp4", "x");
    tool->page()->src->set((dir / "typed.mp4").string());  // typed by hand, never chosen
    std::vector<double> bars;
    ASSERT_TRUE(run(&bars, 20000));
    EXPECT_EQ(tool->page()->secs, 4);  // read at start
    // Of the two lines the script writes to its error output, only the last is shown.
    EXPECT_EQ(result(), std::string(vb::FAILED) + "مقدرتش أكمّل: \u2068out.mp3: Disk full\u2069");
    // 1 second done out of 4 is 25 %.
    EXPECT_EQ(bars.back(), 25);  // the bar keeps its last value
    EXPECT_FALSE(running());

    // The next run starts from 0, and the bar follows at the first poll.
    tool->page()->btn.call({"invoke"});
    // Checked before the event loop turns again, so these are values set by the click itself.
    EXPECT_TRUE(running());
    EXPECT_EQ(result(), vb::WORKING);
    EXPECT_EQ(tool->page()->progress(), 0);
    // Until the first poll the bar may still show the old run's 25. The script waits 0.3 s before
    // it reports progress, which leaves time to see the 0.
    ASSERT_TRUE(testing_support::pump_until([&] { return bar() == 0; }, 2000));
    ASSERT_TRUE(testing_support::pump_until([&] { return !running(); }, 20000));
    EXPECT_EQ(result(), std::string(vb::FAILED) + "مقدرتش أكمّل: \u2068out.mp3: Disk full\u2069");
}

TEST_F(AudioPage, FfmpegThatCannotReadTheSourceFails) {
    write_file(dir / "not a video.mp4", "hello");
    tool->page()->src->set((dir / "not a video.mp4").string());
    ASSERT_TRUE(run());
    // An unknown length does not stop the run; the conversion itself fails, and its error is told
    // in Arabic instead of FFmpeg's words.
    EXPECT_EQ(tool->page()->secs, 0);  // no duration: the extractor still runs
    EXPECT_EQ(result(),
              std::string(vb::FAILED) + "الملف ده مش فيديو أو بايظ، ومقدرتش أقراه. جرّب ملف تاني");
    EXPECT_FALSE(fs::exists(dir / "not a video - صوت.mp3"));
}

TEST_F(AudioPage, AVideoWithoutSoundSaysSoInArabic) {
    // The clip is a valid video with no audio stream, so this is a different message from that for
    // an unreadable file.
    auto clip = make_clip(dir / "silent.mp4", {.audio = false});
    tool->page()->src->set(clip.string());
    ASSERT_TRUE(run());
    EXPECT_EQ(result(), std::string(vb::FAILED) + "الفيديو ده مفيهوش صوت، فمفيش حاجة تتطلّع منه");
    EXPECT_FALSE(fs::exists(dir / "silent - صوت.mp3"));
}

// A conversion long enough to be caught running.
fs::path long_clip(const testing_support::ScratchDir& dir) {
    // 60 s at 25 frames a second makes 1500 frames to convert, while the small picture keeps the
    // clip cheap to make.
    return make_clip(dir / "طويل.mp4", {.width = 160, .height = 120, .seconds = 60, .rate = 25});
}

TEST_F(ReelsPage, ClosingTheWindowStopsFfmpegAndRemovesThePartFile) {
    auto clip = long_clip(dir);
    choose(clip);
    tool->page()->btn.call({"invoke"});
    const std::string output = "طويل - ريلز.mp4";
    // Waits for both progress and a part file. Closing any earlier could find nothing to stop or
    // remove, and the checks below would prove nothing.
    ASSERT_TRUE(testing_support::pump_until(
        [&] { return tool->page()->progress() > 0 && !parts_in(dir).empty(); }, 60000));
    // The scratch path is unique to this test, so FFmpeg processes of other programs are not
    // counted.
    ASSERT_EQ(processes_mentioning(dir.path().string()), 1);
    EXPECT_FALSE(fs::exists(dir / output));  // FFmpeg writes the part only
    tk::Widget::root().destroy();
    // What the program waits for before it ends.
    EXPECT_TRUE(helpers::wait_exit_holds(std::chrono::seconds(10)));
    // Looked at only after the wait, which gives the background work up to 10 s to stop FFmpeg and
    // clean up.
    EXPECT_EQ(processes_mentioning(dir.path().string()), 0);
    EXPECT_EQ(parts_in(dir), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(dir / output));
    EXPECT_TRUE(fs::exists(clip));
}

TEST_F(ReelsPage, DroppingTheToolStopsFfmpegButKeepsAFinishedOutput) {
    auto clip = long_clip(dir);
    choose(clip);
    tool->page()->btn.call({"invoke"});
    auto output = dir / "طويل - ريلز.mp4";
    ASSERT_TRUE(testing_support::pump_until(
        [&] { return tool->page()->progress() > 0 && !parts_in(dir).empty(); }, 60000));
    // The window makes a fresh tool: the old one goes while its page's
    // widgets are destroyed after it.
    tool.reset();
    // The window is still open here, so it is the loss of the tool alone that has to end the run.
    EXPECT_TRUE(helpers::wait_exit_holds(std::chrono::seconds(10)));
    EXPECT_EQ(processes_mentioning(dir.path().string()), 0);
    EXPECT_EQ(parts_in(dir), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(output));

    // A run that finished leaves its output, whatever happens to the page.
    for (const auto& child : frame.children()) child.destroy();
    tool = std::make_unique<tools_video::ReelsConverter>();
    tool->build(frame);
    auto short_clip = make_clip(dir / "قصير.mp4", {.width = 64, .height = 48, .seconds = 1});
    choose(short_clip);
    ASSERT_TRUE(run());
    auto done = dir / "قصير - ريلز.mp4";
    ASSERT_TRUE(fs::exists(done)) << result();
    // The other order from above: the window goes first, then the tool. Neither may remove an
    // output that was finished.
    tk::Widget::root().destroy();
    tool.reset();
    EXPECT_TRUE(fs::exists(done));
}

// ---- outputs are whole ----

// A stand-in FFmpeg that reports a duration, then writes half a file where
// it was told to write its output and fails.
fs::path half_writing_ffmpeg(const testing_support::ScratchDir& dir) {
    // The empty loop walks the arguments and leaves the last one in the variable, which is where
    // the output path stands. If the output were no longer the last argument, the script would
    // write its half file somewhere else.
    return write_script(dir / "ffmpeg",
                        "case \"$*\" in\n"
                        "*-progress*) for last; do :; done; echo half > \"$last\"\n"
                        "  echo 'No space left on device' >&2; exit 1;;\n"
                        "*) echo '  Duration: 00:00:04.00, start: 0' >&2; exit 1;;\n"
                        "esac\n");
}

TEST_F(AudioPage, AFailedConversionLeavesAnEarlierOutputUntouched) {
    struct Case {
        const char* what;
        bool stand_in;  // the half-writing stand-in, else the real FFmpeg on a broken source
    };
    for (const Case c : {Case{"FFmpeg cannot read the source", false},
                         Case{"FFmpeg wrote half, then failed", true}}) {
        SCOPED_TRACE(c.what);
        // A directory for each case, so files left by one cannot hide a fault in the next.
        testing_support::ScratchDir here;
        std::optional<EnvVar> named;
        if (c.stand_in) named.emplace(ffmpeg::FFMPEG_ENV, half_writing_ffmpeg(here).string());
        write_file(here / "a.mp4", "not a video");
        const auto out = here / "a - صوت.mp3";
        write_file(out, "an earlier output");
        tool->page()->src->set((here / "a.mp4").string());
        ASSERT_TRUE(run());
        EXPECT_EQ(result().rfind(vb::FAILED, 0), 0u) << result();
        // The old text survives because FFmpeg is pointed at a part file, which must be gone
        // afterwards as well.
        EXPECT_EQ(testing_support::read_file(out), "an earlier output");
        EXPECT_EQ(parts_in(here), std::vector<std::string>{});
    }
}

TEST_F(AudioPage, ASuccessfulConversionReplacesTheOutputWhole) {
    auto clip = make_clip(dir / "a.mp4", {.seconds = 1});
    const auto out = dir / "a - صوت.mp3";
    write_file(out, "an earlier output");
    // Read and write for the owner, read for the group, nothing for others (0640). A new file
    // commonly starts as 0644, so the check at the end would not pass just by default.
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    choose(clip);
    ASSERT_TRUE(run());
    EXPECT_EQ(result().rfind(vb::FINISHED, 0), 0u) << result();
    // The placeholder text has no audio codec, so this proves that the content was replaced.
    EXPECT_EQ(probe(out).audio_codec, "mp3");
    EXPECT_EQ(parts_in(dir), std::vector<std::string>{});
    // The new file may be read by whoever could read the one it replaced.
    EXPECT_EQ(fs::status(out).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A small file system of the test's own, when the test may mount one.
class SmallDisk {
  public:
    // Mounts a tmpfs of the given size on the directory. Mounting usually needs privileges, so a
    // failure does not throw: it is kept for the caller, who must ask mounted() before relying on
    // the limit. Otherwise files would land in the plain directory beneath.
    SmallDisk(const fs::path& at, const std::string& size) : at_(at) {
        fs::create_directories(at_);
        auto r = platform::run(
            {"mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", at_.string()}, 30);
        mounted_ = r.status == 0;
        why_ = r.err;
    }
    // The lazy unmount detaches the disk even if a file on it is still open. As a local of the
    // test, the disk goes before the fixture's scratch directory, which could not be removed with
    // something mounted inside.
    ~SmallDisk() {
        if (mounted_) platform::run({"umount", "-l", at_.string()}, 30);
    }
    bool mounted() const { return mounted_; }
    // What mount wrote to its error output, used in the skip message.
    const std::string& why() const { return why_; }

  private:
    fs::path at_;
    // Also decides whether the destructor has anything to unmount.
    bool mounted_ = false;
    std::string why_;
};

TEST_F(ReelsPage, ADiskThatFillsUpKeepsTheEarlierOutputAndGetsItsSpaceBack) {
    SmallDisk disk(dir / "small", "256k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here: " << disk.why();
    // Random noise compresses badly, so the converted file outgrows what the 256k disk has left
    // beside the clip.
    auto clip = make_clip(dir / "small" / "clip.mp4", {.width = 64,
                                                       .height = 48,
                                                       .seconds = 4,
                                                       .audio = false,
                                                       .extra_filter = ",noise=alls=40:allf=t"});
    const auto out = dir / "small" / "clip - ريلز.mp4";
    write_file(out, "an earlier output");
    auto free_space = [&] { return fs::space(dir / "small").available; };
    // Measured with the clip and the earlier output already in place, so a difference later can
    // only come from the run.
    const auto before = free_space();
    choose(clip);
    ASSERT_TRUE(run());
    EXPECT_EQ(result().rfind(vb::FAILED, 0), 0u) << result();
    EXPECT_EQ(testing_support::read_file(out), "an earlier output");
    EXPECT_EQ(parts_in(dir / "small"), std::vector<std::string>{});
    // Exact on purpose: a deleted file keeps its blocks while a process holds it open, so this
    // would also reveal an FFmpeg that was still running.
    EXPECT_EQ(free_space(), before);
}

// ---- an output is never its own source ----

template <class T>
class SameFile : public ToolPage<T> {};
using VideoTools = ::testing::Types<tools_video::ReelsConverter, tools_video::VideoCompress,
                                    tools_video::AudioExtract>;
// Runs the test below once for each of the three tools.
TYPED_TEST_SUITE(SameFile, VideoTools);

TYPED_TEST(SameFile, AnOutputNameThatLeadsToTheSourceIsRefused) {
    // Members are reached through this-> because the base class depends on the template parameter.
    auto clip = make_clip(this->dir / "clip.mp4", {.seconds = 2});
    const auto size = fs::file_size(clip);
    this->choose(clip);
    // Asks the tool for the output it would choose, so the test needs no table of names for the
    // three tools.
    const fs::path out = this->tool->page()->job(clip.string()).output;
    fs::create_symlink(clip, out);
    // The compressor first asks whether to go on with a source that is
    // already small; the answer is yes, so the refusal is what is seen.
    tk::call({"proc", "tk_messageBox", "args",
              "if {[dict exists $args -type]} {return yes}; "
              "lappend ::boxes [list [dict get $args -title] [dict get $args -message]]; "
              "return ok"});
    ASSERT_TRUE(this->run(nullptr, 60000));
    // The replaced tk_messageBox answers a question, a box with a -type, without recording it. The
    // list therefore holds the refusal alone.
    EXPECT_EQ(
        this->boxes(),
        (std::vector<std::pair<std::string, std::string>>{{"غلط", std::string(vb::SAME_FILE)}}));
    // Writing through the link would have changed the source, and renaming a part file over it
    // would have replaced the link; both must be as they were.
    EXPECT_EQ(fs::file_size(clip), size);
    EXPECT_TRUE(fs::is_symlink(out));
    EXPECT_EQ(parts_in(this->dir), std::vector<std::string>{});
    EXPECT_EQ(processes_mentioning(clip.string()), 0);
}

// ---- the window never stalls on slow work ----

using testing_support::MAX_PAUSE_MS;
using testing_support::SLOW_ANSWER_S;
using testing_support::TickWatch;

TEST_F(AudioPage, ReadingASlowVideoKeepsTheWindowAnswering) {
    auto clip = make_clip(dir / "a.mp4", {.seconds = 2});
    // Calls without -progress sleep first and then become the real FFmpeg with the same arguments.
    // Reading the duration is slow that way, while the conversion runs at its usual speed.
    EnvVar named(ffmpeg::FFMPEG_ENV,
                 write_script(dir / "ffmpeg", "case \"$*\" in *-progress*) ;; *) sleep " +
                                                  std::to_string(SLOW_ANSWER_S) +
                                                  ";; esac\nexec ffmpeg \"$@\"\n")
                     .string());
    // Made before the slow step, so its worst pause covers the whole of it.
    TickWatch watch;
    answer(clip.string());
    // Calls the page directly, since the fixture's choose() returns with the duration already read
    // and the state in between would be missed.
    tool->page()->choose();
    // The page says it is reading; the path already stands.
    EXPECT_TRUE(tool->page()->reading);
    EXPECT_EQ(tool->page()->info.cget("-text"), vb::READING);
    EXPECT_EQ(tool->page()->src->get(), clip.string());
    ASSERT_TRUE(testing_support::pump_until([&] { return !tool->page()->reading; }, 60000));
    EXPECT_NEAR(tool->page()->secs, 2, 0.1);
    EXPECT_EQ(tool->page()->info.cget("-text").rfind("المدة: 0:02", 0), 0u);
    EXPECT_LT(watch.worst_ms(), MAX_PAUSE_MS);

    // Start reads a typed path's duration the same way, then converts.
    tool->page()->src->set(clip.string());
    // 0 stands for a length not known yet, which makes the start read it again through the slow
    // script.
    tool->page()->secs = 0;
    TickWatch at_start;
    ASSERT_TRUE(run());
    EXPECT_EQ(result().rfind(vb::FINISHED, 0), 0u) << result();
    EXPECT_LT(at_start.worst_ms(), MAX_PAUSE_MS);
}

TEST_F(AudioPage, ASlowFileManagerKeepsTheWindowAnswering) {
    start_file_manager(SLOW_ANSWER_S);
    auto clip = make_clip(dir / "a.mp4", {.seconds = 1});
    choose(clip);
    TickWatch watch;
    ASSERT_TRUE(run());
    EXPECT_EQ(result().rfind(vb::FINISHED, 0), 0u) << result();
    // The request to show the file can arrive after the result is on screen, so the run's end is
    // not enough to wait for.
    ASSERT_TRUE(
        testing_support::pump_until([&] { return !file_manager->requests().empty(); }, 20000));
    // Until well after the file manager has answered.
    auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(SLOW_ANSWER_S + 1);
    // The wait pumps events instead of sleeping: a plain sleep would itself stall the window and
    // spoil the measurement.
    testing_support::pump_until([&] { return std::chrono::steady_clock::now() > until; }, 20000);
    EXPECT_LT(watch.worst_ms(), MAX_PAUSE_MS);
}

// ---- cancel, and progress in words ----

// Escape as the keyboard gives it: to the widget that has the focus.
void press_escape() {
    // The focus is forced because a test window may not be the active one, and the update lets
    // that take effect before the focus is asked for. With -when now the event is handled before
    // the call returns.
    tk::call({"focus", "-force", "."});
    tk::update();
    tk::call({"event", "generate", tk::call({"focus"}), "<Escape>", "-when", "now"});
}

TEST_F(ReelsPage, CancelStopsFfmpegAtOnceAndKeepsTheEarlierOutput) {
    auto clip = long_clip(dir);
    const auto out = dir / "طويل - ريلز.mp4";
    write_file(out, "an earlier output");
    choose(clip);
    // The second round starts on the page the first one cancelled, so it also shows that a
    // cancelled page can run again.
    for (const std::string how : {"button", "Escape"}) {
        SCOPED_TRACE(how);
        tool->page()->btn.call({"invoke"});
        ASSERT_TRUE(testing_support::pump_until(
            [&] { return tool->page()->progress() > 0 && !parts_in(dir).empty(); }, 60000));
        EXPECT_EQ(tool->page()->btn.cget("-text"), vb::CANCEL);
        // While a run goes on, the start button serves as the cancel button and so must stay
        // enabled.
        EXPECT_EQ(tool->page()->btn.call({"instate", "disabled"}).str(), "0");
        if (how == "button")
            tool->page()->btn.call({"invoke"});
        else
            press_escape();
        // The limit of 10 s is for stopping, not for finishing the clip.
        ASSERT_TRUE(testing_support::pump_until([&] { return !running(); }, 10000));
        EXPECT_EQ(result(), vb::CANCELLED);
        EXPECT_EQ(tool->page()->btn.cget("-text"), tools_video::ReelsConverter::button);
        EXPECT_EQ(bar(), 0);
        EXPECT_EQ(processes_mentioning(dir.path().string()), 0);
        EXPECT_EQ(parts_in(dir), std::vector<std::string>{});
        EXPECT_EQ(testing_support::read_file(out), "an earlier output");
    }
    // Escape with nothing running does nothing.
    press_escape();
    EXPECT_EQ(result(), vb::CANCELLED);
}

TEST_F(AudioPage, ProgressInWordsRisesAndEndsWithTimeAndSizes) {
    auto clip = make_clip(dir / "a.mp4", {.seconds = 20});
    choose(clip);
    std::vector<std::string> texts;
    tool->page()->btn.call({"invoke"});
    ASSERT_TRUE(testing_support::pump_until(
        [&] {
            // Sampled at each turn of the pump and stored only when it changes, so the list is the
            // sequence of texts as the user would see them.
            auto t = tool->page()->pace.cget("-text");
            if (texts.empty() || texts.back() != t) texts.push_back(t);
            return !running();
        },
        120000));
    ASSERT_EQ(result().rfind(vb::FINISHED, 0), 0u) << result();
    // At least one text with a percentage and the closing line.
    ASSERT_GE(texts.size(), 2u);
    int last = -1;
    // Stops before the last entry, which is the closing line and does not start with a number.
    for (size_t i = 0; i + 1 < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        // stoi reads the leading digits and stops at the percent sign, so "42% — فاضل 1:23" gives
        // 42. A text that does not begin with a number would throw and fail the test.
        int pct = std::stoi(texts[i]);
        EXPECT_GE(pct, last);
        EXPECT_LE(pct, 100);
        last = pct;
    }
    const auto out = dir / "a - صوت.mp3";
    EXPECT_EQ(texts.back().rfind("خلص في ", 0), 0u) << texts.back();
    // The source's size stands before the arrow and the output's after it.
    EXPECT_NE(texts.back().find(" — " + bidi::isolate(helpers::human(double(fs::file_size(clip)))) +
                                " ← " + bidi::isolate(helpers::human(double(fs::file_size(out))))),
              std::string::npos)
        << texts.back();
}

// ---- the info line follows the path field ----

TEST_F(AudioPage, TheInfoLineFollowsATypedOrPastedPath) {
    auto clip = make_clip(dir / "مكتوب.mp4", {.seconds = 3});
    auto line = [&] { return tool->page()->info.cget("-text"); };
    // Typed a letter at a time: read once, when the field rests.
    const std::string path = clip.string();
    // No events are handled between the letters, so a read that waits for the field to rest sees
    // only the full path. The cut is by bytes, so some steps end in the middle of an Arabic
    // letter.
    for (size_t n = 1; n <= path.size(); ++n) tool->page()->src->set(path.substr(0, n));
    ASSERT_TRUE(
        testing_support::pump_until([&] { return line().starts_with("المدة: 0:03"); }, 60000))
        << line();
    EXPECT_NEAR(tool->page()->secs, 3, 0.1);
    // A path that names nothing empties it, without an error.
    tool->page()->src->set((dir / "مش موجود.mp4").string());
    ASSERT_TRUE(testing_support::pump_until([&] { return line().empty(); }, 60000)) << line();
    // The old clip's length must go along with the line, or a run would measure its progress
    // against the wrong length.
    EXPECT_EQ(tool->page()->secs, 0);
    EXPECT_EQ(result(), "");
    // Pasted back: read again.
    tool->page()->src->set(path);
    ASSERT_TRUE(
        testing_support::pump_until([&] { return line().starts_with("المدة: 0:03"); }, 60000))
        << line();
    EXPECT_NEAR(tool->page()->secs, 3, 0.1);
}

// ---- where the output goes ----

TEST_F(AudioPage, SaveToWritesWhereTheUserSaysAndTheButtonsFindIt) {
    start_file_manager();
    auto clip = make_clip(dir / "a.mp4", {.seconds = 1});
    fs::create_directories(dir / "مكان تاني");
    const auto chosen = dir / "مكان تاني" / "صوتي.mp3";
    std::string suggested;
    // Replaces the save dialog: it notes the name offered and returns the chosen path as if the
    // user had picked it.
    tools_video::set_save_dialog([&](const std::string& s) {
        suggested = s;
        return chosen.string();
    });
    choose(clip);
    EXPECT_EQ(tool->page()->open_btn.call({"instate", "disabled"}).str(), "1");
    tool->page()->save_as.call({"invoke"});
    // Taken out right after use: the lambda refers to locals of this test and must not be called
    // once they are gone.
    tools_video::set_save_dialog({});
    EXPECT_EQ(suggested, (dir / "a - صوت.mp3").string());
    EXPECT_EQ(result(), std::string(vb::SAVE_TO) + bidi::ltr(chosen.string()));
    ASSERT_TRUE(run());
    EXPECT_EQ(result(), vb::done_text(double(fs::file_size(clip)), double(fs::file_size(chosen)),
                                      chosen.string()));
    EXPECT_EQ(probe(chosen).audio_codec, "mp3");
    // The chosen path replaces the tool's own name; it is not a second copy.
    EXPECT_FALSE(fs::exists(dir / "a - صوت.mp3"));
    // Shown once by itself, and again with the button.
    const std::string uri_end = "/%D8%B5%D9%88%D8%AA%D9%8A.mp3";
    // Counts the requests so far that name the output. A file URI writes each Arabic letter as two
    // percent-coded UTF-8 bytes, so ص becomes %D8%B5. The log is never emptied here, so the count
    // goes from 1 to 2 when the folder button is pressed.
    auto shown = [&] {
        int n = 0;
        for (size_t at = 0; (at = file_manager->requests().find(uri_end, at)) != std::string::npos;
             ++at)
            ++n;
        return n;
    };
    ASSERT_TRUE(testing_support::pump_until([&] { return shown() == 1; }, 20000));
    EXPECT_EQ(tool->page()->folder_btn.call({"instate", "disabled"}).str(), "0");
    EXPECT_EQ(tool->page()->open_btn.call({"instate", "disabled"}).str(), "0");
    tool->page()->folder_btn.call({"invoke"});
    ASSERT_TRUE(testing_support::pump_until([&] { return shown() == 2; }, 20000));

    // Another source goes back to the tool's own name beside it.
    auto other = make_clip(dir / "b.mp4", {.seconds = 1});
    // The path picked in the dialog belongs to the earlier source only; choosing a new one must
    // drop it, or this run would overwrite the first result.
    choose(other);
    ASSERT_TRUE(run());
    EXPECT_TRUE(fs::exists(dir / "b - صوت.mp3")) << result();
}

}  // namespace
