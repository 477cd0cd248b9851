#include <gtest/gtest.h>

#include <thread>

#include "blocks/helpers.h"
#include "tests/tools/video_fixture.h"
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
    EXPECT_EQ(tool->btn.cget("-text"), "استخرج الصوت");
    EXPECT_EQ(tool->btn.cget("-style"), "Accent.TButton");
    EXPECT_EQ(tool->info.cget("-style"), "Desc.TLabel");
    EXPECT_EQ(tool->out.cget("-height"), "6");
    EXPECT_EQ(tool->prog.cget("-maximum"), "100");
    EXPECT_EQ(tool->secs, 0);
    EXPECT_EQ(tool->progress(), 0);
    ASSERT_TRUE(testing_support::pump_until([&] {
        return tk::call({"winfo", "ismapped", tool->prog.path()}) == "1";
    }));
    auto x = [](const tk::Widget& w) { return std::stoi(tk::call({"winfo", "rootx", w.path()})); };
    EXPECT_LT(x(tool->prog), x(tool->btn));  // the bar left of the button
    EXPECT_GT(std::stoi(tk::call({"winfo", "width", tool->prog.path()})), 400);
}

TEST_F(AudioPage, ChoosingShowsLengthAndSize) {
    auto clip = make_clip(dir / "رحلة 'x' $(y).mp4", {.seconds = 2.5});
    answer("");
    tool->choose();  // cancelled: nothing changes
    EXPECT_EQ(tool->src->get(), "");
    EXPECT_EQ(tool->info.cget("-text"), "");

    choose(clip);
    // The dialog offers videos first, then every file.
    auto dialog = tk::Cmd{"set", "::dialog"}.run().list();
    ASSERT_EQ(dialog.size(), 2u);
    EXPECT_EQ(dialog[0], "-filetypes");
    auto types = tk::obj(std::string_view(dialog[1])).list();
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(
        tk::obj(std::string_view(types[0])).list(),
        (std::vector<std::string>{"فيديو", "*.mp4 *.mov *.mkv *.avi *.wmv *.webm *.m4v *.3gp"}));
    EXPECT_EQ(tk::obj(std::string_view(types[1])).list(),
              (std::vector<std::string>{"كل الملفات", "*.*"}));
    EXPECT_EQ(tool->src->get(), clip.string());
    EXPECT_NEAR(tool->secs, 2.5, 0.05);
    EXPECT_EQ(tool->info.cget("-text"),
              "المدة: 0:02 — الحجم: " + helpers::human(double(fs::file_size(clip))));
}

TEST_F(AudioPage, ReadingTheDurationFailsIntoTheResultBox) {
    auto clip = make_clip(dir / "a.mp4", {});
    EnvVar named(tools_video::FFMPEG_ENV, (dir / "no ffmpeg here").string());
    choose(clip);
    EXPECT_EQ(tool->src->get(), clip.string());  // the path stands
    EXPECT_EQ(tool->secs, 0);
    EXPECT_EQ(tool->info.cget("-text"), "");
    const std::string missing =
        std::string(vb::FAILED) + "البرنامج محتاج FFmpeg عشان يحوّل الصوت والفيديو ومش لاقيه";
    EXPECT_EQ(result().rfind(missing, 0), 0u) << result();
    // Start reads it again and says the same.
    tool->out.call({"delete", "1.0", "end"});
    tool->start();
    EXPECT_EQ(result().rfind(missing, 0), 0u) << result();
    EXPECT_FALSE(running());
    EXPECT_TRUE(boxes().empty());
}

TEST_F(AudioPage, ArabicTextsAreShownReadable) {
    tk::force_visual_text(true);
    write_file(dir / "a.mp4", "x");
    tool->src->set((dir / "a.mp4").string());
    EnvVar named(tools_video::FFMPEG_ENV, failing_ffmpeg(dir).string());
    ASSERT_TRUE(run(nullptr, 20000));
    EXPECT_EQ(result(), tk::display(std::string(vb::FAILED) + "مقدرتش أكمّل: out.mp3: Disk full"));
    EXPECT_NE(result(), std::string(vb::FAILED) + "مقدرتش أكمّل: out.mp3: Disk full");
    tool->src->set("");
    tool->start();
    EXPECT_EQ(boxes().at(0).second, tk::display(vb::NO_VIDEO));
}

TEST_F(AudioPage, StartWithoutAFileSaysChooseAVideo) {
    fs::create_directories(dir / "folder.mp4");
    for (std::string path : {std::string(), (dir / "folder.mp4").string(),
                             (dir / "missing.mp4").string(), (dir / "a.mp4 ").string()}) {
        SCOPED_TRACE(path);
        if (path.find("a.mp4") != std::string::npos) write_file(dir / "a.mp4", "x");
        tk::call({"set", "::boxes", ""});
        tool->src->set(path);
        tool->start();
        EXPECT_EQ(
            boxes(),
            (std::vector<std::pair<std::string, std::string>>{{"غلط", std::string(vb::NO_VIDEO)}}));
        EXPECT_FALSE(running());
        EXPECT_EQ(result(), "");
    }
}

TEST_F(AudioPage, FailedRunShowsFfmpegsLastLineAndCanRunAgain) {
    EnvVar named(tools_video::FFMPEG_ENV, failing_ffmpeg(dir).string());
    write_file(dir / "typed.mp4", "x");
    tool->src->set((dir / "typed.mp4").string());  // typed by hand, never chosen
    std::vector<double> bars;
    ASSERT_TRUE(run(&bars, 20000));
    EXPECT_EQ(tool->secs, 4);  // read at start
    EXPECT_EQ(result(), std::string(vb::FAILED) + "مقدرتش أكمّل: out.mp3: Disk full");
    EXPECT_EQ(bars.back(), 25);  // the bar keeps its last value
    EXPECT_FALSE(running());

    // The next run starts from 0, and the bar follows at the first poll.
    tool->btn.call({"invoke"});
    EXPECT_TRUE(running());
    EXPECT_EQ(result(), vb::WORKING);
    EXPECT_EQ(tool->progress(), 0);
    ASSERT_TRUE(testing_support::pump_until([&] { return bar() == 0; }, 2000));
    ASSERT_TRUE(testing_support::pump_until([&] { return !running(); }, 20000));
    EXPECT_EQ(result(), std::string(vb::FAILED) + "مقدرتش أكمّل: out.mp3: Disk full");
}

TEST_F(AudioPage, FfmpegThatCannotReadTheSourceFails) {
    write_file(dir / "not a video.mp4", "hello");
    tool->src->set((dir / "not a video.mp4").string());
    ASSERT_TRUE(run());
    EXPECT_EQ(tool->secs, 0);  // no duration: the extractor still runs
    EXPECT_EQ(result(),
              std::string(vb::FAILED) + "الملف ده مش فيديو أو بايظ، ومقدرتش أقراه. جرّب ملف تاني");
    EXPECT_FALSE(fs::exists(dir / "not a video - صوت.mp3"));
}

TEST_F(AudioPage, AVideoWithoutSoundSaysSoInArabic) {
    auto clip = make_clip(dir / "silent.mp4", {.audio = false});
    tool->src->set(clip.string());
    ASSERT_TRUE(run());
    EXPECT_EQ(result(), std::string(vb::FAILED) + "الفيديو ده مفيهوش صوت، فمفيش حاجة تتطلّع منه");
    EXPECT_FALSE(fs::exists(dir / "silent - صوت.mp3"));
}

// A conversion long enough to be caught running.
fs::path long_clip(const testing_support::ScratchDir& dir) {
    return make_clip(dir / "طويل.mp4", {.width = 160, .height = 120, .seconds = 60, .rate = 25});
}

TEST_F(ReelsPage, ClosingTheWindowStopsFfmpegAndRemovesThePartialFile) {
    auto clip = long_clip(dir);
    choose(clip);
    tool->btn.call({"invoke"});
    auto output = dir / "طويل - ريلز.mp4";
    ASSERT_TRUE(testing_support::pump_until(
        [&] { return tool->progress() > 0 && fs::exists(output); }, 60000));
    ASSERT_EQ(processes_mentioning(output.string()), 1);
    tk::Widget::root().destroy();
    EXPECT_EQ(processes_mentioning(output.string()), 0);
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(fs::exists(clip));
}

TEST_F(ReelsPage, DroppingTheToolStopsFfmpegButKeepsAFinishedOutput) {
    auto clip = long_clip(dir);
    choose(clip);
    tool->btn.call({"invoke"});
    auto output = dir / "طويل - ريلز.mp4";
    ASSERT_TRUE(testing_support::pump_until(
        [&] { return tool->progress() > 0 && fs::exists(output); }, 60000));
    // The window makes a fresh tool: the old one goes while its page's
    // widgets are destroyed after it.
    tool.reset();
    EXPECT_EQ(processes_mentioning(output.string()), 0);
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
    tk::Widget::root().destroy();
    tool.reset();
    EXPECT_TRUE(fs::exists(done));
}

}  // namespace
