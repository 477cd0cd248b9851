// The Windows backends against the real system services (under Wine in
// the test run): registry, named mutexes, files, processes, the Recycle
// Bin, fonts, HTTPS address checks and SAPI speech.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/autostart.h"
#include "platform/files.h"
#include "platform/font_face.h"
#include "platform/https.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/speech.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace {

// Builds a path under one shared temp folder and removes whatever an earlier run left there. The
// path itself is not created: a test that wants a folder makes it, and a test that wants a missing
// file can use the path as it is.
fs::path scratch(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / "qrn-win-tests";
    fs::create_directories(dir);
    fs::path p = dir / name;
    fs::remove_all(p);
    return p;
}

// Binary mode keeps line endings as stored. A file that cannot be opened reads as an empty string,
// so a comparison with real content then fails.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WinAutostart, RunValueRoundTrip) {
    const std::string name = "Brixmont QrnTestTool";
    // Clears a value left by an interrupted run, which would fail the check on the next line.
    platform::autostart_remove(name);
    EXPECT_FALSE(platform::autostart_exists(name));
    platform::autostart_add(name, {"C:\\Program Files\\Z\\T.exe", "--background", "QrnTestTool"});
    EXPECT_TRUE(platform::autostart_exists(name));
    // Written again: replaced, still one value.
    platform::autostart_add(name, {"C:\\Z\\T.exe", "--background", "QrnTestTool"});
    // Reads the value through the registry API itself, so the check does not lean on the module's
    // own idea of what it wrote.
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                            0, KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    wchar_t data[512];
    // The size goes in as bytes, not characters, which is why it is sizeof data and not the
    // element count.
    DWORD size = sizeof data, type = 0;
    ASSERT_EQ(RegQueryValueExW(key, L"Brixmont QrnTestTool", nullptr, &type,
                               reinterpret_cast<BYTE*>(data), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // The program is quoted even without a space in its path, while the plain arguments stay bare.
    // Only the second path may appear, since adding under the same name overwrites.
    EXPECT_EQ(std::wstring(data), L"\"C:\\Z\\T.exe\" --background QrnTestTool");
    platform::autostart_remove(name);
    EXPECT_FALSE(platform::autostart_exists(name));
    platform::autostart_remove(name);  // already gone: nothing happens
}

// The second call comes from the same process and is still refused, so the hold must outlast the
// call that took it. Another name is a separate lock.
TEST(WinInstanceLock, SecondHolderRefused) {
    EXPECT_TRUE(platform::hold_instance_lock("QRN_test_lock", {}));
    EXPECT_FALSE(platform::hold_instance_lock("QRN_test_lock", {}));
    EXPECT_TRUE(platform::hold_instance_lock("QRN_test_other", {}));
}

TEST(WinFiles, ReplaceWholeFile) {
    const fs::path dir = scratch("replace");
    fs::create_directories(dir);
    const fs::path file = dir / "data.json";
    platform::replace_file(file, "first");
    EXPECT_EQ(slurp(file), "first");
    // Left by a save that died midway.
    const fs::path stale = dir / ".data.json.0badf00d.part";
    // The name follows a pattern: a dot, the target's name, eight hex digits and ".part". The next
    // successful replace of the same target must clear such files away.
    std::ofstream(stale) << "left over";
    platform::replace_file(file, std::string(100000, 'x'));
    EXPECT_EQ(slurp(file), std::string(100000, 'x'));
    EXPECT_FALSE(fs::exists(stale));
    // A folder in the file's place stays, and the failed save leaves nothing.
    fs::create_directories(dir / "folder" / "inner");
    // A non-empty folder cannot be replaced by a file, so the save has to throw. The count below
    // then shows that its temporary file went too.
    EXPECT_THROW(platform::replace_file(dir / "folder", "x"), std::system_error);
    EXPECT_TRUE(fs::is_directory(dir / "folder" / "inner"));
    int others = 0;
    for (const auto& e : fs::directory_iterator(dir))
        others += e.path() != file && e.path() != dir / "folder";
    EXPECT_EQ(others, 0);
    // A missing parent folder is an error; replace_file does not create it.
    EXPECT_THROW(platform::replace_file(dir / "no" / "f", "x"), std::system_error);
}

// Writers replacing one file at the same moment, while it is read: every
// replace succeeds and every read finds one content whole.
TEST(WinFiles, ReplacesAtTheSameMomentNeitherFailNorMix) {
    // The four contents are 20,000 to 80,000 copies of one letter each, a to d. Differing in both
    // letter and length, a cut-off or mixed read matches none of them. The vector is filled before
    // the threads start and only read afterwards, so it needs no lock.
    const fs::path dir = scratch("same");
    fs::create_directories(dir);
    const fs::path file = dir / "same.json";
    std::vector<std::string> contents;
    for (int w = 0; w < 4; ++w) contents.push_back(std::string(20000 * (w + 1), char('a' + w)));
    // Gives the reader a complete file to find before the first writer gets going.
    platform::replace_file(file, contents[0]);
    std::atomic<int> failed{0}, running{4};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        // w is captured by value because the loop goes on changing it. The rest is captured by
        // reference, which holds because the threads are joined before those variables go out of
        // scope.
        writers.emplace_back([&, w] {
            for (int n = 0; n < 50; ++n) {
                try {
                    platform::replace_file(file, contents[static_cast<size_t>(w)]);
                } catch (const std::system_error&) {
                    // The exception is counted inside the thread; one that escaped the thread
                    // function would end the whole program.
                    ++failed;
                }
            }
            // Each writer counts itself out after its last replace; at zero the reading loop ends.
            --running;
        });
    }
    int reads = 0, bad = 0;
    while (running > 0) {
        std::string got;
        {
            // The inner block closes the stream before the pause below, so the file is not held
            // open while the reader sleeps. A failed open is tried again and not counted as a
            // read.
            std::ifstream in(file, std::ios::binary);
            if (!in) continue;
            got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        ++reads;
        bad += std::find(contents.begin(), contents.end(), got) == contents.end();
        // A reader holding the file open blocks a rename over it (Wine
        // refuses to replace an open file at all), so one that reads
        // without a pause would starve the writers.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Joined before the folder is listed, so no writer's temporary file can still be on its way.
    for (auto& t : writers) t.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";
    int others = 0;
    for (const auto& e : fs::directory_iterator(dir)) others += e.path() != file;
    EXPECT_EQ(others, 0);
}

TEST(WinFiles, PartFileCommitsWholeAndStaleOnesGo) {
    const fs::path dir = scratch("parts");
    fs::create_directories(dir);
    const fs::path target = dir / "speech.mp3";
    std::ofstream(target) << "old";
    // A part left by a writer that died midway.
    const fs::path stale = dir / ".speech.mp3.0badf00d.part.wav";
    std::ofstream(stale) << "half";
    {
        // The part file lies in the target's own folder and ends in the given suffix, so a writer
        // that goes by the extension sees a .wav although the target is an .mp3.
        platform::PartFile part(target, ".wav");
        EXPECT_EQ(part.path().parent_path(), dir);
        EXPECT_EQ(part.path().extension(), ".wav");
        // Another writer fills it by its path meanwhile.
        { std::ofstream(part.path(), std::ios::binary) << "new content"; }
        // Must tell an abandoned part from one whose PartFile is still alive: the first goes, the
        // second stays.
        platform::remove_stale_parts(target);
        EXPECT_FALSE(fs::exists(stale));
        EXPECT_TRUE(fs::exists(part.path()));  // still being written: kept
        // The path is copied first so that it can be checked after commit() has moved the file
        // away.
        const fs::path written = part.path();
        part.commit();
        EXPECT_FALSE(fs::exists(written));
    }
    EXPECT_EQ(slurp(target), "new content");
    {
        // Goes out of scope without commit(): the target keeps its content and the part file is
        // deleted.
        platform::PartFile dropped(target);
        std::ofstream(dropped.path()) << "never used";
    }
    EXPECT_EQ(slurp(target), "new content");
    int parts = 0;
    for (const auto& e : fs::directory_iterator(dir)) parts += e.path() != target;
    EXPECT_EQ(parts, 0);  // an uncommitted part goes with its owner
}

TEST(WinProcess, OutputsExitCodeAndMissingProgram) {
    // One command line gives text on both streams and a non-zero exit. The exit code comes back in
    // status and is not thrown; a program that cannot be started throws ProcessError.
    auto out = platform::run({"cmd.exe", "/c", "echo hello& echo oops 1>&2& exit 3"}, 60);
    EXPECT_NE(out.out.find("hello"), std::string::npos);
    EXPECT_NE(out.err.find("oops"), std::string::npos);
    EXPECT_EQ(out.status, 3);
    EXPECT_THROW(platform::run({"no-such-program-qrn.exe"}), platform::ProcessError);
    // The name is found without its .exe; an unknown name gives an empty result, not an exception.
    auto cmd = platform::find_program("cmd");
    ASSERT_TRUE(cmd);
    EXPECT_TRUE(platform::is_executable(*cmd));
    EXPECT_FALSE(platform::find_program("no-such-program-qrn"));
}

TEST(WinProcess, ReadsLinesOfAnyEnding) {
    // There is no space before the &, because echo would print it and the exact comparison below
    // would fail. echo ends its lines with a carriage return and a line feed, and read_line must
    // strip both.
    auto child = platform::Child::start({"cmd.exe", "/c", "echo one& echo two"});
    std::string line;
    ASSERT_TRUE(child.read_line(line));
    EXPECT_EQ(line, "one");
    ASSERT_TRUE(child.read_line(line));
    EXPECT_EQ(line, "two");
    // At the end of the output read_line returns false; the exit code is collected after that.
    EXPECT_FALSE(child.read_line(line));
    EXPECT_EQ(child.wait(), 0);
}

// Sleeps when the environment asks: the child of the time-limit test.
TEST(WinProcessChild, SleepWhenAsked) {
    // In an ordinary run the variable is unset and this passes at once. Sixty seconds is well past
    // both the limit of 2 and the bound of 30 in the test below.
    if (std::getenv("QRN_SLEEP_CHILD")) std::this_thread::sleep_for(std::chrono::seconds(60));
}

TEST(WinProcess, TimeLimitEndsTheChild) {
    // Set before run() because the child inherits the environment as it stands when it starts, and
    // cleared afterwards so that later children do not sleep.
    SetEnvironmentVariableW(L"QRN_SLEEP_CHILD", L"1");
    const auto self = platform::executable_path().string();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(platform::run({self, "--gtest_filter=WinProcessChild.SleepWhenAsked"}, 2),
                 platform::TimeoutError);
    SetEnvironmentVariableW(L"QRN_SLEEP_CHILD", nullptr);
    // Less than the child's own 60 seconds, so passing means that run() did not simply wait for it
    // to finish.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(WinShell, RecycleBin) {
    const fs::path file = scratch("to-recycle.txt");
    std::ofstream(file) << "x";
    EXPECT_TRUE(platform::move_to_trash(fs::absolute(file)));
    EXPECT_FALSE(fs::exists(file));
    // scratch() has made sure nothing is there, and a missing file is reported as false.
    EXPECT_FALSE(platform::move_to_trash(fs::absolute(scratch("never-there.txt"))));
}

TEST(WinFont, MeasuresSystemFontAndRefusesOthers) {
    auto file = platform::system_arabic_font(false);
    ASSERT_TRUE(file) << "no Segoe UI or Tahoma in the Fonts folder";
    auto face = platform::open_font(*file, 20);
    EXPECT_TRUE(face->has_glyph(U'A'));
    EXPECT_TRUE(face->has_glyph(U'\u0628'));   // Arabic beh
    EXPECT_FALSE(face->has_glyph(U'\uE000'));  // private use
    EXPECT_GT(face->text_width("AAAA"), face->text_width("AA"));
    EXPECT_EQ(face->text_width(""), 0);
    // The extension says font but the content does not, so open_font has to fail on the content.
    const fs::path not_font = scratch("not-a-font.ttf");
    std::ofstream(not_font) << "plain text";
    EXPECT_THROW(platform::open_font(not_font, 20), std::runtime_error);
}

TEST(WinHttps, OnlyHttpsAddresses) {
    // Other schemes and an address without a host give an empty result, the same as a failed
    // connection.
    EXPECT_FALSE(platform::https_get({"http://127.0.0.1/"}));
    EXPECT_FALSE(platform::https_get({"ftp://example/"}));
    EXPECT_FALSE(platform::https_get({"https://"}));
    // Nobody listens there: a failure, promptly.
    platform::HttpsRequest req{"https://127.0.0.1:9/"};
    // Bounds the wait where the system drops the connection attempt instead of refusing it.
    req.connect_timeout_ms = 2000;
    EXPECT_FALSE(platform::https_get(req));
}

TEST(WinSpeech, VoicesAndWaveFile) {
    std::shared_ptr<platform::SpeechEngine> engine;
    try {
        engine = platform::make_speech_engine();
    } catch (const platform::SpeechError& e) {
        // A machine without speech skips the test; it does not fail it.
        GTEST_SKIP() << "no SAPI on this system: " << e.what();
    }
    auto voices = engine->voices();
    ASSERT_FALSE(voices.empty()) << "SAPI lists no voice";
    for (const auto& v : voices) {
        EXPECT_FALSE(v.id.empty());
        EXPECT_FALSE(v.name.empty());
    }
    engine->select_voice(voices.front().id);
    engine->set_rate(175);
    const fs::path wav = scratch("speech.wav");
    // Only queues the work; run() below carries it out, so the file is checked after that.
    engine->queue_file("Hello from the reader.", wav.string());
    try {
        engine->run();
    } catch (const platform::SpeechError& e) {
        // Wine 8's SAPI lists its voice but has no file output yet.
        if (std::string(e.what()).find("0x80004001") != std::string::npos)
            GTEST_SKIP() << "this SAPI cannot write files: " << e.what();
        throw;
    }
    const std::string bytes = slurp(wav);
    // An ASSERT, so a short file stops the test before substr(8, 4), which throws when the string
    // has fewer than 8 bytes.
    ASSERT_GT(bytes.size(), 44u + 1000u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
}

TEST(WinSpeech, StopFromAnotherThreadEndsRun) {
    std::shared_ptr<platform::SpeechEngine> engine;
    try {
        engine = platform::make_speech_engine();
    } catch (const platform::SpeechError& e) {
        GTEST_SKIP() << "no SAPI on this system: " << e.what();
    }
    if (engine->voices().empty()) GTEST_SKIP() << "SAPI lists no voice";
    std::string long_text;
    // About 1,400 words, several minutes of speech at an ordinary pace, so run() cannot finish
    // within the 20 seconds by itself.
    for (int i = 0; i < 200; ++i) long_text += "This sentence is read again and again. ";
    engine->queue_speech(long_text);
    const auto start = std::chrono::steady_clock::now();
    // The thread is declared after the engine and joins when destroyed, so on the skip and rethrow
    // paths too it is finished before this test lets go of the engine.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        engine->stop();
    });
    try {
        // Blocks while speaking; stop() from the other thread has to make it return normally.
        engine->run();
    } catch (const platform::SpeechError& e) {
        if (std::string(e.what()).find("0x80004001") != std::string::npos)
            GTEST_SKIP() << "this SAPI cannot speak: " << e.what();
        throw;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace
