/*
 * Tests saving spoken text as WAV or MP3, first as plain naming and argument rules, then through
 * the page with real speech output. The fixture replaces the save dialog with a fixed answer,
 * presses save and returns the status text, so a test compares one string and then inspects the
 * folder. WAV results are parsed here by hand and MP3 results are measured with ffprobe. Failing
 * or absent FFmpeg is simulated through environment variables, which must be set before the save.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <numeric>
#include <thread>

#include "platform/process.h"
#include "tests/support/fake_file_manager.h"
#include "tests/support/scratch.h"
#include "tests/support/tk_env.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/speech_file.h"
#include "tools/tools_daily2/text_to_speech_page.h"
#include "tools/tools_daily2/text_to_speech_save.h"
#include "tools/tools_video.h"

using namespace std::chrono_literals;
using testing_support::EnvVar;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;
using testing_support::write_script;
using tools_daily2::speech_file::SAVED;

namespace fs = std::filesystem;

namespace {

// ---- the rules without a page ----

TEST(SpeechFile, Mp3IsDecidedByTheNameAlone) {
    struct Case {
        const char* name;
        bool mp3;
    };
    // Only the last ending counts, in any letter case. A bare ".mp3" counts as well, although
    // std::filesystem sees no extension in such a name.
    const Case cases[] = {{"a.mp3", true}, {"a.MP3", true},      {"a.Mp3", true},
                          {".mp3", true},  {"a.mp3.wav", false}, {"a.ogg", false},
                          {"mp3", false},  {"a_mp3", false}};
    for (const auto& c : cases)
        EXPECT_EQ(tools_daily2::speech_file::is_mp3(c.name), c.mp3) << c.name;
}

TEST(SpeechFile, IntermediateWavNeverTakesAnExistingName) {
    ScratchDir dir;
    std::string chosen = (dir / "كلام.MP3").string();
    EXPECT_EQ(tools_daily2::speech_file::intermediate_wav(chosen), dir / "كلام.wav");
    // Each file written here occupies the name just returned, so the next call has to move on to
    // (2) and then (3).
    write_file(dir / "كلام.wav", "mine");
    EXPECT_EQ(tools_daily2::speech_file::intermediate_wav(chosen), dir / "كلام (2).wav");
    write_file(dir / "كلام (2).wav", "mine too");
    EXPECT_EQ(tools_daily2::speech_file::intermediate_wav(chosen), dir / "كلام (3).wav");
}

TEST(SpeechFile, FfmpegArgumentsKeepAwkwardNamesAsFiles) {
    EXPECT_EQ(tools_daily2::speech_file::mp3_args("/a b/-x.wav", "/a b/-x.mp3"),
              (std::vector<std::string>{"-y", "-nostdin", "-loglevel", "error", "-i", "/a b/-x.wav",
                                        "-b:a", "160k", "/a b/-x.mp3"}));
    // Index 5 is the input and 8 the output. Both become absolute, because FFmpeg would read a
    // leading "-" as an option.
    auto rel = tools_daily2::speech_file::mp3_args("-x.wav", "-x.mp3");
    EXPECT_EQ(rel[5], (fs::current_path() / "-x.wav").string());
    EXPECT_EQ(rel[8], (fs::current_path() / "-x.mp3").string());
}

// ---- files ----

struct Wav {
    uint32_t rate = 0;
    uint16_t channels = 0, bits = 0;
    std::vector<int16_t> samples;
    // Counts every sample as one moment in time, which holds for one channel. A rate of 0 gives 0
    // instead of a division by zero.
    double seconds() const { return rate ? double(samples.size()) / rate : 0; }
    // The loudest sample's size: silence stays near 0.
    int peak() const {
        // Widened to int before abs, since -32768 has no positive counterpart in 16 bits.
        return std::accumulate(samples.begin(), samples.end(), 0,
                               [](int m, int16_t s) { return std::max(m, std::abs(int(s))); });
    }
};

// Reads n bytes, at most 4, lowest byte first: 44 AC in hex becomes AC44, or 44100. The cast to
// uint8_t keeps bytes above 7F from turning negative and spoiling the higher bits. The caller
// keeps at + n within the string.
uint32_t le(const std::string& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | uint8_t(b[at + i]);
    return v;
}

// A PCM WAV file as the speech engine writes it; empty on anything else.
std::optional<Wav> read_wav(const fs::path& p) {
    std::string b = read_file(p);
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return std::nullopt;
    Wav w;
    // The chunks begin at 12, after "RIFF", the size and "WAVE". Each has a 4-byte name and a
    // 4-byte size, and unknown ones are stepped over, so "data" need not follow "fmt " directly.
    for (size_t at = 12; at + 8 <= b.size();) {
        std::string id = b.substr(at, 4);
        uint32_t size = le(b, at + 4, 4);
        if (id == "fmt ") {
            // Offsets count from the chunk's name: 8 bytes of header, 2 of format tag, then
            // channels at 10, rate at 12 and bits at 22.
            w.channels = uint16_t(le(b, at + 10, 2));
            w.rate = le(b, at + 12, 4);
            w.bits = uint16_t(le(b, at + 22, 2));
        } else if (id == "data") {
            // The stated size may exceed what the file holds, so it is cut to the bytes left. With
            // "data" at 36 in a 48-byte file, at most 4 bytes, two samples, are read.
            size = std::min<uint32_t>(size, uint32_t(b.size() - at - 8));
            for (size_t i = 0; i + 1 < size; i += 2)
                w.samples.push_back(int16_t(le(b, at + 8 + i, 2)));
        }
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return w;
}

// espeak-ng's own sample rate, from a file its program writes.
uint32_t espeak_rate(const ScratchDir& dir) {
    auto p = dir / "reference.wav";
    platform::run({"espeak-ng", "-w", p.string(), "a"}, 30);
    auto w = read_wav(p);
    // Removed again so the reference does not linger among the saved files.
    fs::remove(p);
    return w ? w->rate : 0;
}

struct Probe {
    std::string format;
    double bit_rate = 0, seconds = 0;
};

Probe probe(const fs::path& p) {
    auto out = platform::run(
        {"ffprobe", "-v", "error", "-show_entries", "format=format_name,bit_rate,duration", "-of",
         "json", tools_video::media_arg(p)},
        30);
    // Parsing without exceptions: broken or missing ffprobe output leaves an empty Probe, and the
    // caller's checks on format and length then fail with readable values.
    auto j = nlohmann::json::parse(out.out, nullptr, false);
    Probe r;
    if (j.is_discarded() || !j.contains("format")) return r;
    r.format = j["format"].value("format_name", "");
    // ffprobe writes these numbers as JSON strings, hence the conversion from text.
    r.bit_rate = std::atof(j["format"].value("bit_rate", "0").c_str());
    r.seconds = std::atof(j["format"].value("duration", "0").c_str());
    return r;
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted before being compared with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// ---- the page's save ----

class SaveSpeech : public ::testing::Test {
  protected:
    ScratchDir dir;  // where files are saved
    // Stays empty unless a test calls start_file_manager(); shown_in_file_manager() may be used
    // only after that.
    std::optional<testing_support::FakeFileManager> file_manager;
    std::unique_ptr<tools_daily2::TextToSpeech> tool;
    std::shared_ptr<tools_daily2::TextToSpeech::Page> page;
    int dialogs = 0;

    void SetUp() override {
        testing_support::start_tk();
        auto frame = tk::make(tk::Widget::root(), "ttk::frame");
        frame.pack();
        tool = std::make_unique<tools_daily2::TextToSpeech>();
        tool->build(frame);
        page = tool->page();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use page
        // without checking it.
        ASSERT_TRUE(page);
    }
    // The dialog set by save_as() captures this fixture, so it must be dropped before the fixture
    // is destroyed.
    void TearDown() override { tools_daily2::set_save_dialog({}); }

    void start_file_manager() {
        file_manager.emplace();
        ASSERT_TRUE(file_manager->ready());
    }
    std::string shown_in_file_manager() { return file_manager->requests(); }

    void set_text(const std::string& s) {
        page->text_box->set_text(s);
    }
    std::string status() const { return page->status.cget("-text"); }
    // Presses save with the dialog answering `chosen`.
    std::string save_as(const std::string& chosen) {
        tools_daily2::set_save_dialog([this, chosen] {
            // Counted only when the page really asks for a name, which lets a test prove that no
            // dialog opened.
            ++dialogs;
            return chosen;
        });
        page->save();
        // Read straight after save() returns, so the tests rely on the whole save, FFmpeg
        // included, being finished by then.
        return status();
    }
};

TEST_F(SaveSpeech, WavIsSpeechAtTheEnginesRate) {
    // The page's own first text is saved like any other.
    auto chosen = (dir / "صوت 'أول' $(x).wav").string();
    EXPECT_EQ(save_as(chosen), std::string(SAVED) + chosen);
    auto w = read_wav(chosen);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->rate, espeak_rate(dir));
    EXPECT_EQ(w->channels, 1);
    EXPECT_EQ(w->bits, 16);
    EXPECT_GT(w->seconds(), 1.0);
    EXPECT_GT(w->peak(), 1000);
}

TEST_F(SaveSpeech, Mp3LeavesOnlyTheMp3AndShowsIt) {
    start_file_manager();
    set_text("السلام عليكم، ده اختبار لحفظ الكلام في ملف صوت.");
    fs::create_directories(dir / "مجلد فيه مسافة");
    auto wav = (dir / "مجلد فيه مسافة" / "-مرجع.wav").string();
    // The same text saved as WAV gives the length that the MP3 files are measured against.
    ASSERT_EQ(save_as(wav), std::string(SAVED) + wav);
    auto reference = read_wav(wav);
    ASSERT_TRUE(reference);

    for (const char* name : {"-كلام `x` $(y).mp3", "BIG.MP3"}) {
        SCOPED_TRACE(name);
        auto chosen = (dir / "مجلد فيه مسافة" / name).string();
        EXPECT_EQ(save_as(chosen), std::string(SAVED) + chosen);
        auto p = probe(chosen);
        EXPECT_EQ(p.format, "mp3");
        EXPECT_NEAR(p.bit_rate, 160000, 16000);
        EXPECT_NEAR(p.seconds, reference->seconds(), reference->seconds() * 0.05);
    }
    // Only the MP3 files are left beside the reference WAV.
    EXPECT_EQ(names_in(dir / "مجلد فيه مسافة"),
              (std::vector<std::string>{"-كلام `x` $(y).mp3", "-مرجع.wav", "BIG.MP3"}));
    std::string shown = shown_in_file_manager();
    // The request carries a percent-encoded address: a space is %20, a backtick %60 and "$" %24.
    // The closing quote in the search makes sure the name ends there.
    EXPECT_NE(shown.find("/-%D9%83%D9%84%D8%A7%D9%85%20%60x%60%20%24%28y%29.mp3\""),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("/BIG.MP3\""), std::string::npos) << shown;
}

TEST_F(SaveSpeech, OtherEndingsGetWavDataWithoutFfmpeg) {
    auto marker = dir / "ffmpeg ran";
    EnvVar named(tools_video::FFMPEG_ENV,
                 write_script(dir / "ffmpeg", "touch '" + marker.string() + "'\n").string());
    auto chosen = (dir / "كلام.ogg").string();
    EXPECT_EQ(save_as(chosen), std::string(SAVED) + chosen);
    ASSERT_TRUE(read_wav(chosen));
    EXPECT_GT(read_wav(chosen)->peak(), 1000);
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(SaveSpeech, FfmpegFailureKeepsTheWavAndClaimsNoSuccess) {
    start_file_manager();
    struct Case {
        std::string ffmpeg_script;  // empty: no FFmpeg anywhere
        std::string message;
    };
    // The last line of the error output becomes the message. A silent exit or a killed process
    // gives the general text instead.
    const Case cases[] = {
        {"echo 'first line' >&2; echo 'Conversion failed!' >&2; exit 1\n", "✖ Conversion failed!"},
        {"exit 1\n", "✖ ffmpeg failed"},
        {"kill -9 $$\n", "✖ ffmpeg failed"},
        {"", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ffmpeg_script);
        // A fresh folder each round, so the kept WAV is always named (2).
        ScratchDir out;
        std::optional<EnvVar> named, path;
        if (c.ffmpeg_script.empty()) {
            named.emplace(tools_video::FFMPEG_ENV, std::nullopt);
            // PATH now leads to a folder without programs. The WAV is still expected below, so
            // making the speech must not depend on finding a program there.
            path.emplace("PATH", out.path().string());
        } else {
            named.emplace(
                tools_video::FFMPEG_ENV,
                write_script(dir / ("ffmpeg" + std::to_string(++n)), c.ffmpeg_script).string());
        }
        // The user's own WAV of the same name stays untouched.
        write_file(out / "كلام.wav", "the user's file");
        std::string shown = save_as((out / "كلام.mp3").string());
        if (c.message.empty()) {
            EXPECT_EQ(shown.rfind("✖ ", 0), 0u) << shown;
            EXPECT_NE(shown.find("FFmpeg"), std::string::npos) << shown;
        } else {
            EXPECT_EQ(shown, c.message);
        }
        EXPECT_EQ(read_file(out / "كلام.wav"), "the user's file");
        EXPECT_TRUE(read_wav(out / "كلام (2).wav"));
        EXPECT_FALSE(fs::exists(out / "كلام.mp3"));
    }
    // Covers all four rounds: a WAV kept after a failure is not shown to the user as a result.
    EXPECT_EQ(shown_in_file_manager(), "");
}

TEST_F(SaveSpeech, UnwritableTargetIsAFailure) {
    auto chosen = (dir / "no such folder" / "كلام.mp3").string();
    std::string shown = save_as(chosen);
    EXPECT_EQ(shown.rfind("✖ ", 0), 0u) << shown;
    // The missing folder must not be created on the way to the failure.
    EXPECT_FALSE(fs::exists(dir / "no such folder"));
}

TEST_F(SaveSpeech, EmptyTextOrCancelChangesNothing) {
    // A known status beforehand makes an untouched one recognisable.
    page->show("before");
    EXPECT_EQ(save_as(""), "before");  // cancelled
    EXPECT_EQ(dialogs, 1);
    set_text(" \n\t ");
    // Blank text ends the save before the dialog, so the count stays at 1 from the cancelled
    // attempt.
    EXPECT_EQ(save_as((dir / "x.wav").string()), "before");
    EXPECT_EQ(dialogs, 1);  // no dialog for empty text
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
