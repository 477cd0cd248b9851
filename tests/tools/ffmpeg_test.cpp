/*
 * Tests the FFmpeg wrapper in two layers: text functions on tables of lines, then runs of a real
 * FFmpeg or of small shell scripts that FFMPEG_ENV names as the executable. The scripts give exact
 * error output, a known pid or a process that hangs, which a real conversion would not give on
 * demand. Environment variables are shared by the whole process, so an EnvVar object has to stay
 * alive for as long as the calls that depend on it. The stop tests also depend on order: the
 * script reports progress after it has written its pids, and the stop waits for that report.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/process.h"
#include "tests/support/scratch.h"
#include "tools/tools_video.h"

using namespace std::chrono_literals;
using testing_support::EnvVar;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_script;

namespace fs = std::filesystem;

namespace {

// A small clip made by FFmpeg's own test sources.
fs::path make_clip(const fs::path& p, const std::string& source) {
    auto out = platform::run({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
                              "-f", "lavfi", "-i", source, ffmpeg::media_arg(p)},
                             30);
    // An ASSERT_ macro returns without a value, so it cannot stand in a function that returns a
    // path; a failed clip is recorded here and the test goes on.
    EXPECT_EQ(out.status, 0) << out.err;
    return p;
}

TEST(FfmpegText, DurationLine) {
    struct Case {
        const char* text;
        double seconds;
    };
    // Hours, minutes and seconds are summed: 00:01:30.25 is 60 + 30.25 = 90.25. The fraction may
    // have one digit, and a text with no usable duration gives 0.
    const Case cases[] = {
        {"  Duration: 00:01:30.25, start: 0.000000, bitrate: 1411 kb/s", 90.25},
        {"Input #0\n  Duration: 01:00:00.00, start", 3600.0},
        {"Duration:00:00:02.5", 2.5},
        {"  Duration: N/A, bitrate: N/A", 0},
        {"no such file", 0},
        {"Duration: 00:00:01.00\nDuration: 00:00:09.00", 1.0},  // the first one counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(ffmpeg::parse_duration(c.text), c.seconds);
    }
}

// The value is microseconds against a total in seconds: 1000000 of 4 seconds is 25 %. It is capped
// at 100 (9 of 4 seconds) but not raised to 0, so a negative time stays negative. A total of 0
// gives no value, since there is nothing to divide by.
TEST(FfmpegText, ProgressPercentages) {
    struct Case {
        const char* line;
        double total;
        std::optional<double> pct;
    };
    const Case cases[] = {
        {"out_time_us=1000000", 4, 25.0},         {"out_time_us= +2000000 ", 4, 50.0},
        {"out_time_us=9000000", 4, 100.0},        {"out_time_us=-1000000", 4, -25.0},
        {"out_time_us=N/A", 4, std::nullopt},     {"out_time_us=12.5", 4, std::nullopt},
        {"out_time_us=1000000", 0, std::nullopt}, {"out_time_ms=1000000", 4, std::nullopt},
        {"progress=end", 4, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ffmpeg::progress_percent(c.line, c.total), c.pct);
    }
}

// The message is the last line that is not blank, without its line ending; blank text falls back
// to a fixed sentence, so a message is not empty.
TEST(FfmpegText, FailureText) {
    EXPECT_EQ(ffmpeg::failure_text("first\nsecond: No such file\n  \n"), "second: No such file");
    EXPECT_EQ(ffmpeg::failure_text("only line\r\n"), "only line");
    EXPECT_EQ(ffmpeg::failure_text(" \n\t"), "ffmpeg failed");
    EXPECT_EQ(ffmpeg::failure_text(""), "ffmpeg failed");
}

TEST(FfmpegText, FailureProblemFromFfmpegsOwnLines) {
    using platform::Problem;
    struct Case {
        const char* text;
        Problem problem;
    };
    // The telling line need not be the last: in the third case "Error opening output file" follows
    // the line that decides. A text with no known wording, such as "Disk full", is Problem::other.
    const Case cases[] = {
        {"/v/a.mp4: Invalid data found when processing input\n", Problem::not_media},
        {"Output file #0 does not contain any stream\n", Problem::no_audio_stream},
        {"Output file does not contain any stream\nError opening output file /v/x.mp3.\n",
         Problem::no_audio_stream},
        {"Stream map '0:a' matches no streams.\nTo ignore this, add a trailing '?'\n",
         Problem::no_audio_stream},
        {"[out#0/mp4 @ 0x5] Error writing trailer: No space left on device\n", Problem::no_space},
        {"/v/out.mp4: Permission denied\n", Problem::no_permission},
        {"/gone/out.mp4: No such file or directory\n", Problem::folder_gone},
        {"out.mp3: Disk full\n", Problem::other},
        {"", Problem::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tools_video::failure_problem(c.text), c.problem) << c.text;
}

TEST(Ffmpeg, LocatesTheExecutable) {
    ScratchDir dir;
    auto fake = write_script(dir / "my ffmpeg", "exit 0\n");
    {
        EnvVar named(ffmpeg::FFMPEG_ENV, fake.string());
        EXPECT_EQ(ffmpeg::ffmpeg(), fake.string());
    }
    {
        // A named executable that is missing is an error, even though a working FFmpeg can be
        // found through PATH.
        EnvVar named(ffmpeg::FFMPEG_ENV, (dir / "missing").string());
        EXPECT_THROW(ffmpeg::ffmpeg(), ffmpeg::FfmpegError);
    }
    {
        EnvVar named(ffmpeg::FFMPEG_ENV, std::nullopt);
        // PATH is cut down to the scratch folder, which holds "my ffmpeg" but nothing called
        // "ffmpeg", so the search must fail.
        EnvVar path("PATH", dir.path().string());
        try {
            ffmpeg::ffmpeg();
            ADD_FAILURE() << "found an FFmpeg that is not there";
        } catch (const ffmpeg::FfmpegError& e) {
            EXPECT_NE(std::string(e.what()).find("FFmpeg"), std::string::npos);
            EXPECT_EQ(e.problem(), platform::Problem::no_ffmpeg);
        }
    }
    // PATH is the machine's own again here, so this last check needs an installed FFmpeg.
    EnvVar named(ffmpeg::FFMPEG_ENV, std::nullopt);
    EXPECT_EQ(fs::path(ffmpeg::ffmpeg()).filename(), "ffmpeg");
}

TEST(Ffmpeg, DurationOfRealFiles) {
    ScratchDir dir;
    // The check by bare file name below is resolved against the working folder, so that has to be
    // the scratch folder.
    fs::current_path(dir.path());
    // The name holds what a shell or an option parser would trip over: a leading "-", a space and
    // "$(x)".
    auto clip = make_clip(dir / "-نغمة $(x).wav", "sine=frequency=440:duration=2.5");
    make_clip(dir / "video.mkv", "testsrc=duration=3:size=64x48:rate=10");
    testing_support::write_file(dir / "not media.txt", "hello");
    EXPECT_NEAR(ffmpeg::duration(clip), 2.5, 0.05);
    // A relative name that starts with "-" is still a file.
    EXPECT_NEAR(ffmpeg::duration("-نغمة $(x).wav"), 2.5, 0.05);
    EXPECT_NEAR(ffmpeg::duration(dir / "video.mkv"), 3.0, 0.05);
    // An unreadable or missing file has a duration of 0 and raises no error, so a caller cannot
    // tell the two apart by this value.
    EXPECT_EQ(ffmpeg::duration(dir / "not media.txt"), 0);
    EXPECT_EQ(ffmpeg::duration(dir / "missing.wav"), 0);
}

TEST(Ffmpeg, ConversionReportsProgressUpToTheTotal) {
    ScratchDir dir, tmp;
    // Temporary files get a folder of their own, apart from the output, so that the last check can
    // ask for it to be empty.
    EnvVar tmpdir("TMPDIR", tmp.path().string());
    auto out = dir / "out put.mp3";
    std::vector<double> seen;
    ffmpeg::run_ffmpeg({"-f", "lavfi", "-i", "sine=duration=3", "-b:a", "64k", out.string()}, 3,
                       [&](double p) { seen.push_back(p); });
    ASSERT_FALSE(seen.empty());
    EXPECT_NEAR(seen.back(), 100.0, 1.0);
    for (double p : seen) EXPECT_LE(p, 100.0);
    EXPECT_NEAR(ffmpeg::duration(out), 3.0, 0.1);
    // A longer total scales every value down.
    seen.clear();
    // The output of the first run is still there, so this run also needs run_ffmpeg to overwrite
    // without asking. 3 seconds of a total of 6 end at 50 %.
    ffmpeg::run_ffmpeg({"-f", "lavfi", "-i", "sine=duration=3", out.string()}, 6,
                       [&](double p) { seen.push_back(p); });
    ASSERT_FALSE(seen.empty());
    EXPECT_NEAR(seen.back(), 50.0, 1.0);
    // A total of 0: no progress at all.
    seen.clear();
    ffmpeg::run_ffmpeg({"-f", "lavfi", "-i", "sine=duration=1", out.string()}, 0,
                       [&](double p) { seen.push_back(p); });
    EXPECT_TRUE(seen.empty());
    // The error file was unnamed: nothing is left in the temporary folder.
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(Ffmpeg, FailureCarriesTheLastErrorLine) {
    ScratchDir dir;
    try {
        // The empty callback is allowed: run_ffmpeg must test it before a call, or a run without
        // progress would throw std::bad_function_call.
        ffmpeg::run_ffmpeg({"-i", (dir / "missing.wav").string(), (dir / "x.mp3").string()}, 0, {});
        ADD_FAILURE() << "a missing input converted";
    } catch (const ffmpeg::FfmpegError& e) {
        EXPECT_EQ(std::string(e.what()),
                  (dir / "missing.wav").string() + ": No such file or directory");
    }
    struct Case {
        std::string script, message;
    };
    // An empty message marks the run that must succeed: text on the error output is no failure
    // while the exit status is 0. In the second script the bytes \377\376 are not valid UTF-8 and
    // must be gone from the message.
    const Case cases[] = {
        {"exit 1\n", "ffmpeg failed"},
        {"printf 'warning\\n\\377\\376بايظ خالص\\n\\n' >&2; exit 1\n", "بايظ خالص"},
        {"echo 'noise on error output' >&2; exit 0\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EnvVar named(ffmpeg::FFMPEG_ENV, write_script(dir / "ffmpeg", c.script).string());
        if (c.message.empty()) {
            EXPECT_NO_THROW(ffmpeg::run_ffmpeg({}, 1, {}));
        } else {
            // The inner handler checks the text and throws again; without that second throw
            // EXPECT_THROW would see no exception and fail.
            EXPECT_THROW(
                try { ffmpeg::run_ffmpeg({}, 1, {}); } catch (const ffmpeg::FfmpegError& e) {
                    EXPECT_EQ(std::string(e.what()), c.message);
                    throw;
                },
                ffmpeg::FfmpegError);
        }
    }
}

TEST(Ffmpeg, SkipsBadProgressAndStopsFFmpegWhenTheCallerGivesUp) {
    ScratchDir dir;
    auto pidfile = dir / "pid";
    // The N/A line, with its carriage return, and the frame line give no percentage; 500000
    // microseconds of 1 second give 50. "exec" lets sleep keep the shell's pid, so the pid file
    // names the very process that has to be stopped.
    EnvVar named(
        ffmpeg::FFMPEG_ENV,
        write_script(
            dir / "ffmpeg",
            "echo $$ > '" + pidfile.string() +
                "'\n"
                "printf 'out_time_us=N/A\\r\\nframe=1\\nout_time_us=500000\\n'\nexec sleep 30\n")
            .string());
    std::vector<double> seen;
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(ffmpeg::run_ffmpeg({}, 1,
                                    [&](double p) {
                                        seen.push_back(p);
                                        throw std::runtime_error("cancelled");
                                    }),
                 std::runtime_error);
    // The script sleeps for 30 seconds, so an end within 10 shows that it was killed and not
    // waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(seen, std::vector<double>{50.0});
    pid_t pid = std::stoi(read_file(pidfile));
    // Signal 0 sends nothing and only asks whether the pid exists. A killed child that nobody has
    // waited for still exists, so this fails unless run_ffmpeg also reaps it.
    EXPECT_NE(::kill(pid, 0), 0);  // killed and reaped
}

// A stand-in FFmpeg that writes its pid, starts a grandchild in its own
// group and then waits, so a stop must reach the whole group.
fs::path hanging_ffmpeg(const ScratchDir& dir) {
    // Both pid files are written before the progress line, so whoever sees progress can read them.
    // The final "wait" keeps the shell alive beside its child.
    return write_script(dir / "ffmpeg", "echo $$ > '" + (dir / "pid").string() +
                                            "'\n"
                                            "sleep 30 &\necho $! > '" +
                                            (dir / "grandchild").string() +
                                            "'\n"
                                            "printf 'out_time_us=500000\\n'\nwait\n");
}

// Waits up to 200 x 10 ms, about 2 seconds, because a signal takes effect after kill has returned.
bool gone(const fs::path& pidfile) {
    pid_t pid = std::stoi(read_file(pidfile));
    // A killed grandchild may linger as a zombie until init reaps it.
    for (int i = 0; i < 200; ++i) {
        if (::kill(pid, 0) != 0) return true;
        std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        // The state letter stands two places after the bracket that closes the process name. The
        // name may hold brackets itself, hence the search from the end: in "12 (sleep) Z" the
        // bracket is at 9 and the state at 11.
        auto close = stat.rfind(')');
        if (close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'Z')
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(Ffmpeg, StopFromAnotherThreadKillsTheWholeGroup) {
    ScratchDir dir;
    EnvVar named(ffmpeg::FFMPEG_ENV, hanging_ffmpeg(dir).string());
    ffmpeg::FfmpegStop stop;
    // Set by the progress callback and read by the stopper thread, hence atomic.
    std::atomic<bool> progressed{false};
    // Stopping only after progress makes sure that the script and its child are running; an
    // earlier stop would test a different path, the one where nothing starts.
    std::thread stopper([&] {
        while (!progressed) std::this_thread::sleep_for(5ms);
        stop.stop();
    });
    auto start = std::chrono::steady_clock::now();
    std::vector<double> seen;
    EXPECT_THROW(ffmpeg::run_ffmpeg(
                     {}, 1,
                     [&](double p) {
                         seen.push_back(p);
                         progressed = true;
                     },
                     stop),
                 ffmpeg::FfmpegStopped);
    // Joined before the checks, and before the locals that the thread refers to go out of scope.
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(seen, std::vector<double>{50.0});
    EXPECT_TRUE(gone(dir / "pid"));
    EXPECT_TRUE(gone(dir / "grandchild"));
    // The flag outlasts the run, so the same object would also stop a later one.
    EXPECT_TRUE(stop.stopped());
}

TEST(Ffmpeg, StoppedBeforeItStartsNeverRuns) {
    ScratchDir dir;
    auto marker = dir / "ran";
    EnvVar named(ffmpeg::FFMPEG_ENV,
                 write_script(dir / "ffmpeg", "touch '" + marker.string() + "'\n").string());
    ffmpeg::FfmpegStop stop;
    stop.stop();
    EXPECT_THROW(ffmpeg::run_ffmpeg({}, 1, {}, stop), ffmpeg::FfmpegStopped);
    // The script's only act is to create the marker, so its absence shows that no process was
    // started, not just that one was killed early.
    EXPECT_FALSE(fs::exists(marker));
}

TEST(Ffmpeg, StopAfterTheEndChangesNothing) {
    ScratchDir dir;
    auto out = dir / "a.mp3";
    ffmpeg::FfmpegStop stop;
    ffmpeg::run_ffmpeg({"-f", "lavfi", "-i", "sine=duration=1", out.string()}, 1, {}, stop);
    // The process is already gone, so the stop has nothing to signal and the finished output must
    // stay whole.
    stop.stop();
    EXPECT_NEAR(ffmpeg::duration(out), 1.0, 0.1);
}

}  // namespace
