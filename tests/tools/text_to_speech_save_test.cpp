/*
 * Checks what saving speech to a file does, from the naming rules up to whole saves made by a real
 * page. The first tests call the speech_file functions directly; the rest go through a fixture
 * that builds the page, waits for its voices, replaces the save dialog with a function answering a
 * chosen path, and pumps Tk events until the page's saving flag drops. Results are judged from
 * outside: the status line, the files parsed back by small WAV and SRT readers or by ffprobe, and
 * the folder's listing, which shows whether an intermediate file stayed behind. The dialog and the
 * WAV size limit are set through free functions, not on the page, so TearDown puts both back for
 * the next test.
 */
#include "tools/tools_daily2/text_to_speech_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <numeric>
#include <set>
#include <thread>

#include "platform/process.h"
#include "tests/support/fake_file_manager.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_env.h"
#include "tests/support/tick_watch.h"
#include "tests/support/tk_env.h"
#include "text/utext.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/text_to_speech_file.h"
#include "tools/tools_daily2/text_to_speech_page.h"
#include "tools/tools_video.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::EnvVar;
using testing_support::names_in;
using testing_support::pump;
using testing_support::pump_until;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;
using testing_support::write_script;
using tools_daily2::speech_file::SAVED;
using tools_daily2::speech_file::SUBTITLES_SAVED;

namespace fs = std::filesystem;

namespace {

// A path as a status line shows it: kept left to right inside the Arabic line.
std::string ltr(const std::string& path) { return "\u2066" + path + "\u2069"; }
// The whole status line of a successful save without subtitles; tests compare it exactly, so added
// or missing text fails them.
std::string saved(const std::string& path) { return std::string(SAVED) + ltr(path); }

// ---- the rules without a page ----

TEST(TextToSpeechFile, Mp3IsDecidedByTheNameAlone) {
    struct Case {
        const char* name;
        bool mp3;
    };
    // Only the last ending counts, in any letter case: "a.mp3.wav" is no MP3. A bare ".mp3" is
    // one, although std::filesystem sees no extension in such a name, so a rule built on
    // path::extension() alone would fail here.
    const Case cases[] = {{"a.mp3", true}, {"a.MP3", true},      {"a.Mp3", true},
                          {".mp3", true},  {"a.mp3.wav", false}, {"a.ogg", false},
                          {"mp3", false},  {"a_mp3", false}};
    for (const auto& c : cases)
        EXPECT_EQ(tools_daily2::speech_file::is_mp3(c.name), c.mp3) << c.name;
}

// An MP3 save first writes a WAV beside the target, and that WAV must not land on a file of the
// user's. The function only picks a name and creates nothing, so the test writes each answer
// itself before asking for the next, and the count starts at 2.
TEST(TextToSpeechFile, IntermediateWavNeverTakesAnExistingName) {
    ScratchDir dir;
    std::string chosen = (dir / "كلام.MP3").string();
    EXPECT_EQ(tools_daily2::speech_file::intermediate_wav(chosen), dir / "كلام.wav");
    write_file(dir / "كلام.wav", "mine");
    EXPECT_EQ(tools_daily2::speech_file::intermediate_wav(chosen), dir / "كلام (2).wav");
    write_file(dir / "كلام (2).wav", "mine too");
    EXPECT_EQ(tools_daily2::speech_file::intermediate_wav(chosen), dir / "كلام (3).wav");
}

TEST(TextToSpeechFile, FfmpegArgumentsKeepAwkwardNamesAsFiles) {
    // Absolute paths go through unchanged, blanks included, since each one is a list element of
    // its own and not part of a shell line.
    EXPECT_EQ(tools_daily2::speech_file::mp3_args("/a b/-x.wav", "/a b/-x.mp3"),
              (std::vector<std::string>{"-i", "/a b/-x.wav", "-b:a", "160k", "/a b/-x.mp3"}));
    // A relative name that begins with a dash would be read by FFmpeg as an option. Joined to the
    // current folder it begins with the root instead. Elements 1 and 4 are the input and the
    // output.
    auto rel = tools_daily2::speech_file::mp3_args("-x.wav", "-x.mp3");
    EXPECT_EQ(rel[1], (fs::current_path() / "-x.wav").string());
    EXPECT_EQ(rel[4], (fs::current_path() / "-x.mp3").string());
}

TEST(TextToSpeechFile, SubtitlesTakeTheSoundsNameWithTheirOwnEnding) {
    struct Case {
        const char* chosen;
        const char* subtitles;
    };
    // A known sound ending is replaced, and anything else gets .srt added. A sound named x.srt
    // therefore gives x.srt.srt, so the subtitles can't overwrite the sound they belong to. A dot
    // in a folder's name is no ending, and neither is the one that starts ".wav".
    const Case cases[] = {
        {"/a b/كلام.wav", "/a b/كلام.srt"}, {"/d/x.MP3", "/d/x.srt"},
        {"/d/x.ogg", "/d/x.srt"},           {"/d/x", "/d/x.srt"},
        {"/d.v/x", "/d.v/x.srt"},           {"/d/x.srt", "/d/x.srt.srt"},
        {"/d/x.SRT", "/d/x.SRT.srt"},       {"/d/.wav", "/d/.wav.srt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tools_daily2::speech_file::subtitle_path(c.chosen).string(), c.subtitles)
            << c.chosen;
}

TEST(TextToSpeechFile, WavLengthComesFromTheDataChunkWhereverItStands) {
    ScratchDir dir;
    // Four bytes, lowest first, as RIFF numbers are stored: 22050 is 0x5622 and becomes 22 56 00
    // 00.
    auto le32 = [](uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[i] = char(v >> (8 * i));
        return s;
    };
    // A format chunk of 18 bytes and a LIST chunk before the samples, as
    // other writers than ours make them: 22050 samples a second, 16-bit.
    std::string fmt = std::string("\x01\x00\x01\x00", 4) + le32(22050) + le32(44100) +
                      std::string("\x02\x00\x10\x00\x00\x00", 6);
    // The LIST chunk has an odd size, 5, so a zero byte pads it that its size does not count. A
    // reader that forgets the padding lands one byte early and misses the data chunk. The 66150
    // data bytes at 44100 bytes a second give 1.5 seconds.
    std::string body = "WAVE" + std::string("fmt ") + le32(18) + fmt + "LIST" + le32(5) + "INFOx" +
                       std::string(1, '\0') + "data" + le32(66150) + std::string(66150, '\0');
    write_file(dir / "other.wav", "RIFF" + le32(uint32_t(body.size())) + body);
    EXPECT_DOUBLE_EQ(tools_daily2::speech_file::wav_seconds(dir / "other.wav"), 1.5);
    // After the 12 bytes of the RIFF header only 4 are left, too few for a chunk's id and size.
    // The answer must be a length of 0, not an error or a read past the end.
    write_file(dir / "not.wav", "RIFF....WAVEjunk");
    EXPECT_EQ(tools_daily2::speech_file::wav_seconds(dir / "not.wav"), 0);
}

// ---- files ----

struct Wav {
    uint32_t rate = 0;
    uint16_t channels = 0, bits = 0;
    std::vector<int16_t> samples;
    // Counts the samples of every channel together, so it is a length in time only for one-channel
    // files. A file without a format chunk has rate 0 and gives 0 instead of a division by zero.
    double seconds() const { return rate ? double(samples.size()) / rate : 0; }
    // The loudest sample's size: silence stays near 0.
    int peak() const {
        // Widened to int before taking the size, so the lowest sample, -32768, counts as 32768,
        // which 16 bits can't hold.
        return std::accumulate(samples.begin(), samples.end(), 0,
                               [](int m, int16_t s) { return std::max(m, std::abs(int(s))); });
    }
};

// Reads `n` bytes at `at` as a number stored lowest byte first, going from the highest byte down:
// 22 56 00 00 gives 0x5622, 22050. `n` is at most 4, and the caller makes sure the bytes are
// there.
uint32_t le(const std::string& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | uint8_t(b[at + i]);
    return v;
}

// A PCM WAV file as the speech engine writes it; empty on anything else.
std::optional<Wav> read_wav(const fs::path& p) {
    std::string b = read_file(p);
    // 44 bytes are the smallest usual header: 12 for RIFF and WAVE, 24 for the format chunk, 8 for
    // the start of the data chunk.
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return std::nullopt;
    Wav w;
    // Walks the chunks after the RIFF header instead of assuming fixed places. Each has a 4-byte
    // id and a 4-byte size, and its content starts at `at` + 8.
    for (size_t at = 12; at + 8 <= b.size();) {
        std::string id = b.substr(at, 4);
        uint32_t size = le(b, at + 4, 4);
        if (id == "fmt ") {
            // The content opens with a 2-byte format tag, so the channels are at +10 and the rate
            // at +12. The byte rate (4) and the block size (2) come next, which puts the bits per
            // sample at +22.
            w.channels = uint16_t(le(b, at + 10, 2));
            w.rate = le(b, at + 12, 4);
            w.bits = uint16_t(le(b, at + 22, 2));
        } else if (id == "data") {
            // A header may claim more data than the file holds; cut to what is there, so the loop
            // below stays inside the buffer.
            size = std::min<uint32_t>(size, uint32_t(b.size() - at - 8));
            for (size_t i = 0; i + 1 < size; i += 2)
                w.samples.push_back(int16_t(le(b, at + 8 + i, 2)));
        }
        // Chunks start on even offsets, so an odd size is followed by one padding byte.
        at += 8 + size + (size & 1);
    }
    return w;
}

// espeak-ng's own sample rate, from a file its program writes.
uint32_t espeak_rate(const ScratchDir& dir) {
    // The expected rate is measured on the installed engine, not written down here. If the program
    // gives no readable file the answer is 0, which no real WAV's rate matches, so the comparing
    // test fails.
    auto p = dir / "reference.wav";
    platform::run({"espeak-ng", "-w", p.string(), "a"}, 30);
    auto w = read_wav(p);
    // Removed at once, so that it does not turn up when a test lists the folder.
    fs::remove(p);
    return w ? w->rate : 0;
}

struct Probe {
    std::string format;
    double bit_rate = 0, seconds = 0;
};

// Asks ffprobe for the container's name, bit rate (bits a second) and length. Any failure leaves
// the format empty and the numbers 0, so the caller's comparison fails without an exception here.
Probe probe(const fs::path& p) {
    auto out =
        platform::run({"ffprobe", "-v", "error", "-show_entries",
                       "format=format_name,bit_rate,duration", "-of", "json", ffmpeg::media_arg(p)},
                      30);
    // With exceptions turned off, bad JSON comes back as a discarded value, which is tested below.
    // That covers an ffprobe that printed nothing.
    auto j = nlohmann::json::parse(out.out, nullptr, false);
    Probe r;
    if (j.is_discarded() || !j.contains("format")) return r;
    r.format = j["format"].value("format_name", "");
    // ffprobe writes these numbers as JSON strings, hence the text default and the conversion.
    r.bit_rate = std::atof(j["format"].value("bit_rate", "0").c_str());
    r.seconds = std::atof(j["format"].value("duration", "0").c_str());
    return r;
}

struct SrtCue {
    double start = 0, end = 0;  // seconds
    std::string text;           // lines joined by "\n", direction marks left out
};

// The cues of an SRT file as the reader writes it (a byte order mark,
// Windows line ends); a failure for anything else.
std::vector<SrtCue> read_srt(const fs::path& p) {
    std::string b = read_file(p);
    EXPECT_EQ(b.rfind("\xEF\xBB\xBF", 0), 0u) << "no byte order mark";
    b.erase(0, 3);
    std::vector<SrtCue> out;
    for (size_t at = 0; at < b.size();) {
        // A cue ends at an empty line, and the last one needs it too: a file cut off in the middle
        // of a cue is reported as a failure.
        size_t end = b.find("\r\n\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a cue without its blank line: " << b.substr(at);
            break;
        }
        std::vector<std::string> lines;
        for (size_t from = at; from < end;) {
            size_t nl = std::min(b.find("\r\n", from), end);
            lines.push_back(b.substr(from, nl - from));
            from = nl + 2;
        }
        at = end + 4;
        // The least a cue can have is its number, its times and one line of text.
        if (lines.size() < 3) {
            ADD_FAILURE() << "a cue of " << lines.size() << " lines";
            break;
        }
        // Cues are numbered from 1 without gaps, so a lost or repeated cue shows here.
        EXPECT_EQ(lines[0], std::to_string(out.size() + 1));
        int t[8];
        char tail = 0;
        // Exactly 8 fields must match. `tail` takes whatever character follows the last
        // milliseconds, which would make it 9, so the line has to end there.
        EXPECT_EQ(std::sscanf(lines[1].c_str(), "%d:%d:%d,%d --> %d:%d:%d,%d%c", &t[0], &t[1],
                              &t[2], &t[3], &t[4], &t[5], &t[6], &t[7], &tail),
                  8)
            << lines[1];
        SrtCue c;
        c.start = t[0] * 3600 + t[1] * 60 + t[2] + t[3] / 1000.0;
        c.end = t[4] * 3600 + t[5] * 60 + t[6] + t[7] / 1000.0;
        for (size_t i = 2; i < lines.size(); ++i) {
            std::string line = lines[i];
            // The right-to-left embedding mark takes three bytes in UTF-8. It only serves the
            // display, and without it the text can be compared with what was typed.
            if (line.rfind("\u202B", 0) == 0) line.erase(0, 3);
            c.text += (i > 2 ? "\n" : "") + line;
        }
        out.push_back(std::move(c));
    }
    return out;
}

std::string without_blanks(const std::string& s) {
    std::string out;
    // Goes byte by byte. The cast matters because the bytes of an Arabic letter can be negative as
    // plain char, and isspace is undefined for those.
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

std::string long_text(int sentences) {
    std::string t;
    for (int i = 0; i < sentences; ++i)
        t += "الجو النهارده حلو قوي، والشمس طالعة، والناس كلها في الشارع. ";
    return t;
}

// The percentage of a progress status of the given step; -1 for any other
// text.
int percent_in(const std::string& status, const std::string& step) {
    // `step` must include the blank before the number; atoi then stops at the percent sign, so a
    // status ending in "45%" gives 45. -1 keeps another step's text apart from a real 0%.
    if (status.rfind(step, 0) != 0 || !status.ends_with("%")) return -1;
    return std::atoi(status.substr(step.size()).c_str());
}

// ---- the page's save ----

class TextToSpeechSave : public ::testing::Test {
  protected:
    // The page's remembered choices stay this test's own: a text another
    // test left would be saved in place of the page's first one.
    testing_support::ScratchEnv env;
    ScratchDir dir;  // where files are saved
    // Stays empty unless a test calls start_file_manager.
    std::optional<testing_support::FakeFileManager> file_manager;
    std::unique_ptr<tools_daily2::TextToSpeech> tool;
    std::shared_ptr<tools_daily2::TextToSpeech::Page> page;
    // Times the save dialog was asked, so a test can tell a cancelled save from one that never got
    // as far as the dialog.
    int dialogs = 0;

    void SetUp() override {
        testing_support::start_tk();
        auto frame = tk::make(tk::Widget::root(), "ttk::frame");
        frame.pack();
        tool = std::make_unique<tools_daily2::TextToSpeech>();
        tool->build(frame);
        page = tool->page();
        ASSERT_TRUE(page);
        // Tests start only once the voices are in. A fatal failure in SetUp keeps the test body
        // from running.
        ASSERT_TRUE(pump_until([&] { return page->voices_ready; }, 15000));
    }
    void TearDown() override {
        // The dialog function set by start_save points at this fixture, so it must be gone before
        // the fixture is.
        tools_daily2::set_save_dialog({});
        platform::set_wav_data_limit(platform::WAV_DATA_MAX);
    }

    void start_file_manager(double answer_delay_s = 0) {
        file_manager.emplace(answer_delay_s);
        ASSERT_TRUE(file_manager->ready());
    }
    std::string shown_in_file_manager() { return file_manager->requests(); }

    void set_text(const std::string& s) { page->text_box->set_text(s); }
    std::string status() const { return page->status.cget("-text"); }
    // Presses save with the dialog answering `chosen`, without waiting.
    void start_save(const std::string& chosen) {
        // `chosen` is copied into the function, which stays set after this call returns and may be
        // asked again by another page.
        tools_daily2::set_save_dialog([this, chosen] {
            ++dialogs;
            return chosen;
        });
        page->save();
    }
    // Presses save and waits until it has ended; the status line then.
    std::string save_as(const std::string& chosen) {
        start_save(chosen);
        // The end of a save is only seen while events are pumped, so a plain wait would not do. A
        // save that was refused or cancelled at once has the flag down already, and the wait ends
        // immediately.
        EXPECT_TRUE(pump_until([&] { return !page->saving; }, 120000));
        return status();
    }
};

TEST_F(TextToSpeechSave, WavIsSpeechAtTheEnginesRate) {
    // The page's own first text is saved like any other.
    auto chosen = (dir / "صوت 'أول' $(x).wav").string();
    EXPECT_EQ(save_as(chosen), saved(chosen));
    auto w = read_wav(chosen);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->rate, espeak_rate(dir));
    EXPECT_EQ(w->channels, 1);
    EXPECT_EQ(w->bits, 16);
    EXPECT_GT(w->seconds(), 1.0);
    EXPECT_GT(w->peak(), 1000);
}

TEST_F(TextToSpeechSave, Mp3LeavesOnlyTheMp3AndShowsIt) {
    start_file_manager();
    set_text("السلام عليكم، ده اختبار لحفظ الكلام في ملف صوت.");
    fs::create_directories(dir / "مجلد فيه مسافة");
    auto wav = (dir / "مجلد فيه مسافة" / "-مرجع.wav").string();
    // The same text saved as WAV gives the length each MP3 is held to, within 5 percent. Its
    // leading dash and the blanks in the folder's name try the path handling as well.
    ASSERT_EQ(save_as(wav), saved(wav));
    auto reference = read_wav(wav);
    ASSERT_TRUE(reference);

    for (const char* name : {"-كلام `x` $(y).mp3", "BIG.MP3"}) {
        SCOPED_TRACE(name);
        auto chosen = (dir / "مجلد فيه مسافة" / name).string();
        EXPECT_EQ(save_as(chosen), saved(chosen));
        auto p = probe(chosen);
        EXPECT_EQ(p.format, "mp3");
        // Within 10 percent of the 160k that mp3_args asks for.
        EXPECT_NEAR(p.bit_rate, 160000, 16000);
        EXPECT_NEAR(p.seconds, reference->seconds(), reference->seconds() * 0.05);
    }
    // Only the MP3 files are left beside the reference WAV.
    EXPECT_EQ(names_in(dir / "مجلد فيه مسافة"),
              (std::vector<std::string>{"-كلام `x` $(y).mp3", "-مرجع.wav", "BIG.MP3"}));
    // The file manager is asked from a worker: its answer may take a while.
    testing_support::pump_until(
        [&] { return shown_in_file_manager().find("/BIG.MP3\"") != std::string::npos; }, 20000);
    std::string shown = shown_in_file_manager();
    // The file manager is given a URI: the UTF-8 bytes of the name are percent-encoded, so the
    // first Arabic letter is %D9%83, a blank is %20 and a backquote %60. The dash stays as it is.
    EXPECT_NE(shown.find("/-%D9%83%D9%84%D8%A7%D9%85%20%60x%60%20%24%28y%29.mp3\""),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("/BIG.MP3\""), std::string::npos) << shown;
}

TEST_F(TextToSpeechSave, ASlowFileManagerKeepsTheWindowAnswering) {
    start_file_manager(testing_support::SLOW_ANSWER_S);
    set_text("كلام قصير");
    auto chosen = (dir / "قصير.wav").string();
    testing_support::TickWatch watch;
    EXPECT_EQ(save_as(chosen), saved(chosen));
    // The waiting time starts when the request has arrived, not when the save ended, so the slow
    // answer falls inside the watched period.
    ASSERT_TRUE(pump_until([&] { return !shown_in_file_manager().empty(); }, 20000));
    // Until well after the file manager has answered.
    auto until = std::chrono::steady_clock::now() +
                 std::chrono::duration<double>(testing_support::SLOW_ANSWER_S + 1);
    pump_until([&] { return std::chrono::steady_clock::now() > until; }, 20000);
    EXPECT_LT(watch.worst_ms(), testing_support::MAX_PAUSE_MS);
    // The late answer must not change the status line either.
    EXPECT_EQ(status(), saved(chosen));
}

TEST_F(TextToSpeechSave, OtherEndingsGetWavDataWithoutFfmpeg) {
    auto marker = dir / "ffmpeg ran";
    EnvVar named(ffmpeg::FFMPEG_ENV,
                 write_script(dir / "ffmpeg", "touch '" + marker.string() + "'\n").string());
    auto chosen = (dir / "كلام.ogg").string();
    EXPECT_EQ(save_as(chosen), saved(chosen));
    ASSERT_TRUE(read_wav(chosen));
    EXPECT_GT(read_wav(chosen)->peak(), 1000);
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(TextToSpeechSave, FfmpegFailureKeepsTheWavAndClaimsNoSuccess) {
    start_file_manager();
    struct Case {
        std::string ffmpeg_script;  // empty: no FFmpeg anywhere
        std::string message;
    };
    // The last line FFmpeg printed is quoted between isolate marks, which keep English in order
    // inside the Arabic. A full disk has a sentence of its own, and a silent exit or a death by
    // signal falls back to "ffmpeg failed".
    const Case cases[] = {
        // FFmpeg's own English line only ever after an Arabic sentence.
        {"echo 'first line' >&2; echo 'Conversion failed!' >&2; exit 1\n",
         "✖ مقدرتش أكمّل: \u2068Conversion failed!\u2069"},
        {"echo 'x.wav: No space left on device' >&2; exit 1\n", "✖ مفيش مساحة كفاية على القرص"},
        {"exit 1\n", "✖ مقدرتش أكمّل: \u2068ffmpeg failed\u2069"},
        {"kill -9 $$\n", "✖ مقدرتش أكمّل: \u2068ffmpeg failed\u2069"},
        {"", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ffmpeg_script);
        // A new folder for each case: the speech kept by the case before would otherwise push the
        // next one on to "(3)".
        ScratchDir out;
        std::optional<EnvVar> named, path;
        if (c.ffmpeg_script.empty()) {
            named.emplace(ffmpeg::FFMPEG_ENV, std::nullopt);
            // Clearing the variable is not enough, as FFmpeg could still be found on the PATH;
            // this folder has no programs in it.
            path.emplace("PATH", out.path().string());
        } else {
            named.emplace(
                ffmpeg::FFMPEG_ENV,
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
        // The user's WAV holds the plain name, so the kept speech is found under "(2)".
        EXPECT_TRUE(read_wav(out / "كلام (2).wav"));
        EXPECT_FALSE(fs::exists(out / "كلام.mp3"));
    }
    EXPECT_EQ(shown_in_file_manager(), "");
}

TEST_F(TextToSpeechSave, AMissingOrClosedFolderIsAFailureInWords) {
    fs::create_directories(dir / "مقفول");
    // The folder can be listed and entered but not written to.
    fs::permissions(dir / "مقفول", fs::perms::owner_read | fs::perms::owner_exec);
    const bool root = geteuid() == 0;  // root writes anywhere
    struct Case {
        fs::path chosen;
        std::string reason;
    };
    const Case cases[] = {
        {dir / "no such folder" / "كلام.mp3", "الفولدر ده مش موجود"},
        {dir / "no such folder" / "كلام.wav", "الفولدر ده مش موجود"},
        {dir / "مقفول" / "كلام.wav", "مفيش صلاحية للكتابة في الفولدر ده"},
    };
    for (const auto& c : cases) {
        // Root is not held back by folder permissions, so only the cases of the missing folder can
        // fail for it.
        if (root && c.reason != "الفولدر ده مش موجود") continue;
        EXPECT_EQ(save_as(c.chosen.string()),
                  "✖ مقدرتش أحفظ «" + ltr(c.chosen.string()) + "»: " + c.reason);
    }
    // The missing folder was not created along the way, and no part of a file was left.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"مقفول"}));
}

TEST_F(TextToSpeechSave, ATargetThatIsNoRegularFileIsRefused) {
    auto fifo = dir / "pipe.wav";
    // Opening a pipe for writing blocks until somebody reads it. Nobody does here, so a save that
    // opened its target before checking it would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(dir / "folder.mp3");
    for (const auto& target : {fifo, dir / "folder.mp3"}) {
        SCOPED_TRACE(target);
        auto started = Clock::now();
        start_save(target.string());
        EXPECT_LT(Clock::now() - started, 2s);
        // Checked without pumping any events: the refusal has to come from within save() itself,
        // before work starts.
        EXPECT_FALSE(page->saving);
        EXPECT_EQ(status(), "✖ مينفعش أحفظ في «" + ltr(target.string()) +
                                "»: ده مش ملف عادي (فولدر أو pipe أو جهاز). اختار اسم ملف تاني.");
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"folder.mp3", "pipe.wav"}));
}

TEST_F(TextToSpeechSave, SavingOverAFileReplacesItWholeAndKeepsItsPermissions) {
    for (const char* name : {"قديم.wav", "قديم.mp3"}) {
        SCOPED_TRACE(name);
        auto target = dir / name;
        write_file(target, "old content");
        // Mode 0640. A save that writes a new file and moves it over the old one would lose this
        // unless it copies the permissions.
        fs::permissions(target,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_EQ(save_as(target.string()), saved(target.string()));
        if (std::string(name).ends_with(".wav")) {
            ASSERT_TRUE(read_wav(target));
            EXPECT_GT(read_wav(target)->peak(), 1000);
        } else {
            EXPECT_EQ(probe(target).format, "mp3");
        }
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"قديم.mp3", "قديم.wav"}));
}

TEST_F(TextToSpeechSave, AFullDiskKeepsTheOldFile) {
    // A small file system of its own (needs the right to mount).
    ScratchDir disk;
    if (platform::run({"mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", disk.path().string()},
                      30)
            .status != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // Declared after `disk`, so it is destroyed first: the file system is unmounted before the
    // folder under it is removed, also when a check ends the test early.
    struct Unmount {
        fs::path p;
        ~Unmount() { platform::run({"umount", "-l", p.string()}, 30); }
    } unmount{disk.path()};
    // The sound must outgrow the disk. At 22050 16-bit samples a second, 256 KiB hold about 6
    // seconds, far less than forty sentences take.
    set_text(long_text(40));
    for (const char* name : {"target.wav", "target.mp3"}) {
        SCOPED_TRACE(name);
        std::string old(20000, 'x');
        write_file(disk / name, old);
        EXPECT_EQ(save_as((disk / name).string()), "✖ مقدرتش أحفظ «" + ltr((disk / name).string()) +
                                                       "»: مفيش مساحة كفاية على القرص");
        EXPECT_EQ(read_file(disk / name), old);
    }
    EXPECT_EQ(names_in(disk.path()), (std::vector<std::string>{"target.mp3", "target.wav"}));
}

TEST_F(TextToSpeechSave, ProgressShowsWhileTheWindowAnswersAndStopLeavesNothing) {
    // A timer that should fire every 20 ms: its gaps show whether the UI
    // thread ever waited for the save.
    std::optional<testing_support::TickWatch> watch;
    set_text(long_text(400));
    for (const char* name : {"كلام.wav", "كلام.mp3"}) {
        SCOPED_TRACE(name);
        bool mp3 = std::string(name).ends_with(".mp3");
        auto target = dir / name;
        write_file(target, "the user's old file");
        // A fresh watch for each format, so a long gap in the WAV round is not counted again in
        // the MP3 one.
        watch.emplace();
        start_save(target.string());
        std::set<std::string> seen;
        // Let it run into the step to stop in: MP3 into the conversion.
        const std::string stop_in = mp3 ? "بيحوّل لـ MP3... " : "بيحفظ الصوت... ";
        ASSERT_TRUE(pump_until(
            [&] {
                // Each status that shows up while polling is kept; the checks after the stop need
                // the whole course of the save, not just its end.
                seen.insert(status());
                return percent_in(status(), stop_in) >= (mp3 ? 10 : 30);
            },
            120000))
            << status();
        EXPECT_LT(watch->worst_ms(), testing_support::MAX_PAUSE_MS);
        // Stopped in mid-step, with the old target still in place; ending may take 5 seconds at
        // most.
        page->stop();
        ASSERT_TRUE(pump_until([&] { return !page->saving; }, 5000));
        EXPECT_EQ(status(), "⚠ الحفظ اتلغى ومتغيّرش أي ملف.");
        EXPECT_LT(watch->worst_ms(), testing_support::MAX_PAUSE_MS);
        // Percentages only, each step counting up from 0.
        for (const auto& s : seen) {
            bool progress =
                s.rfind("بيحفظ الصوت... ", 0) == 0 || s.rfind("بيحوّل لـ MP3... ", 0) == 0;
            EXPECT_TRUE(progress) << s;
        }
        EXPECT_GT(seen.size(), 2u);
        if (mp3) {
            // The speech step was seen well on its way before the conversion.
            int most = 0;
            // percent_in gives -1 for the conversion's own statuses, so they do not count here.
            for (const auto& st : seen) most = std::max(most, percent_in(st, "بيحفظ الصوت... "));
            EXPECT_GE(most, 50);
        }
        EXPECT_EQ(read_file(target), "the user's old file");
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{name}));
        // The next round expects its own target to be the only file in the folder.
        fs::remove(target);
    }
    // FFmpeg was stopped with the save.
    pump(300);
    // Searches the full command lines for this test's folder. An FFmpeg still running would have
    // its files' paths there, so empty output means none is left.
    EXPECT_EQ(platform::run({"pgrep", "-f", dir.path().string()}, 30).out, "");
}

TEST_F(TextToSpeechSave, SpeechPastTheWavLimitIsRefusedAndTheOldFileStays) {
    // The real limit is 4 GiB; a lower one shows the same guard.
    platform::set_wav_data_limit(200'000);
    // At 22050 16-bit samples a second the lowered limit of 200,000 bytes is about 4.5 seconds,
    // which forty sentences pass easily. The message still speaks of the real limit: 4 GiB at
    // 44100 bytes a second are about 27 hours.
    set_text(long_text(40));
    for (const char* name : {"old.wav", "old.mp3"}) {
        SCOPED_TRACE(name);
        write_file(dir / name, "old");
        EXPECT_EQ(
            save_as((dir / name).string()),
            "✖ الكلام ده أطول من اللي ملف WAV يشيله (4 جيجا، حوالي 27 ساعة صوت). قسّمه على كذا "
            "ملف.");
        EXPECT_EQ(read_file(dir / name), "old");
    }
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"old.mp3", "old.wav"}));
    // A text within the limit still saves.
    set_text("كلمة");
    EXPECT_EQ(save_as((dir / "short.wav").string()), saved((dir / "short.wav").string()));
}

TEST_F(TextToSpeechSave, TwoSavesToOnePathEachLeaveAWholeFile) {
    // A second page, as a second copy of the program would be.
    auto frame2 = tk::make(tk::Widget::root(), "ttk::frame");
    tools_daily2::TextToSpeech tool2;
    tool2.build(frame2);
    auto page2 = tool2.page();
    ASSERT_TRUE(pump_until([&] { return page2->voices_ready; }, 15000));
    auto target = (dir / "كلام.wav").string();
    set_text(long_text(30));
    page2->text_box->set_text("كلمتين بس");
    start_save(target);
    // Uses the dialog set by start_save just before, so both pages get the same path while the
    // first save is still under way.
    page2->save();
    ASSERT_TRUE(pump_until([&] { return !page->saving && !page2->saving; }, 60000));
    EXPECT_EQ(status(), saved(target));
    EXPECT_EQ(page2->status.cget("-text"), saved(target));
    // Whichever came last: a whole WAV whose header tells its true length.
    auto w = read_wav(target);
    ASSERT_TRUE(w);
    // 44 header bytes and two for each sample. Remains of the longer save behind a shorter one
    // would break this sum.
    EXPECT_EQ(fs::file_size(target), 44 + w->samples.size() * 2);
    EXPECT_GT(w->peak(), 1000);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"كلام.wav"}));
}

TEST_F(TextToSpeechSave, SubtitlesFollowTheWrittenSoundSentenceBySentence) {
    // Arabic and English sentences, a line break, double blanks, a decimal point that ends no
    // sentence, characters that are special to Tcl, and a last sentence without a full stop.
    const std::string text = "مرحبا يا صديقي، ده اختبار للترجمة. How are you today?\n" +
                             long_text(3) + "  نسبة 3.5% و[$ {x}] كمان!";
    set_text(text);
    EXPECT_EQ(page->subtitles_box.cget("-text"), "ملف ترجمة (SRT) مع الصوت");
    EXPECT_EQ(page->subtitles_box.call({"instate", "!disabled"}).str(), "1");
    page->subtitles.set(tk::Value("1"));
    // Both sounds lead to this one name, so the MP3 round replaces the subtitles of the WAV round.
    const auto srt = dir / "كلام.srt";
    std::vector<SrtCue> wav_cues;
    for (const char* name : {"كلام.wav", "كلام.mp3"}) {
        SCOPED_TRACE(name);
        auto chosen = (dir / name).string();
        EXPECT_EQ(save_as(chosen),
                  saved(chosen) + std::string(SUBTITLES_SAVED) + ltr(srt.string()));
        auto cues = read_srt(srt);
        if (std::string(name).ends_with(".mp3")) {
            // The same cues, whichever the sound's format (the engine's
            // timing varies by some milliseconds from one run to the next).
            ASSERT_EQ(cues.size(), wav_cues.size());
            for (size_t i = 0; i < cues.size(); ++i) {
                EXPECT_EQ(cues[i].text, wav_cues[i].text);
                EXPECT_NEAR(cues[i].start, wav_cues[i].start, 0.2);
            }
            // The checks below need the samples, which only the WAV round can read.
            break;
        }
        // Kept for the MP3 round, so the WAV has to come first in the list of names.
        wav_cues = cues;
        auto w = read_wav(chosen);
        ASSERT_TRUE(w);
        // Two sentences at the start, three from long_text and the last one make six; a long
        // sentence may be split into more cues.
        ASSERT_GE(cues.size(), 6u);
        EXPECT_EQ(cues[0].text, "مرحبا يا صديقي، ده اختبار للترجمة.");
        EXPECT_EQ(cues[1].text, "How are you today?");
        EXPECT_EQ(cues.back().text, "نسبة 3.5% و[$ {x}] كمان!");
        std::string joined;
        for (size_t i = 0; i < cues.size(); ++i) {
            SCOPED_TRACE(cues[i].text);
            EXPECT_LT(cues[i].start, cues[i].end);
            if (i > 0) {
                EXPECT_LE(cues[i - 1].end, cues[i].start);
            }
            EXPECT_NE(text.find(cues[i].text), std::string::npos);  // as written
            EXPECT_LE(utext::length(cues[i].text), 84u);
            joined += cues[i].text;
            // A sentence starts its cue when its sound starts: a pause
            // just before, speech just after.
            const char last = cues[i == 0 ? 0 : i - 1].text.back();
            if (i > 0 && (last == '.' || last == '?')) {
                // The loudest sample from `a` to `b` seconds after the start.
                auto peak = [&](double a, double b) {
                    // The start is held at 0 because a negative time turned into size_t would be
                    // undefined, and the end is held to the samples there are. For a cue at 2 s
                    // and a rate of 22050, the window from -0.08 to -0.01 covers roughly samples
                    // 42336 to 43879.
                    int m = 0;
                    for (auto s = size_t(std::max(0.0, (cues[i].start + a) * w->rate));
                         s < std::min(w->samples.size(), size_t((cues[i].start + b) * w->rate));
                         ++s)
                        m = std::max(m, std::abs(int(w->samples[s])));
                    return m;
                };
                // The quiet window ends 10 ms before the cue and the loud one runs 250 ms into it,
                // which leaves room for a small error in timing. A cue that follows a mere split
                // inside a sentence is not tested, as no pause is certain there.
                EXPECT_LT(peak(-0.08, -0.01), 500);
                EXPECT_GT(peak(0, 0.25), 2000);
            }
        }
        // Put together, the cues give back the whole text: nothing dropped, repeated or reworded.
        // Blanks are left out because those between cues belong to none.
        EXPECT_EQ(without_blanks(joined), without_blanks(text));
        EXPECT_NEAR(cues.back().end, w->seconds(), 0.05);
        EXPECT_EQ(cues[0].start, 0);
    }
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"كلام.mp3", "كلام.srt", "كلام.wav"}));
}

TEST_F(TextToSpeechSave, ACancelledOrFailedSaveLeavesNoSubtitles) {
    page->subtitles.set(tk::Value("1"));
    write_file(dir / "كلام.srt", "the user's old subtitles");
    // Stopped while the speech is written.
    set_text(long_text(200));
    start_save((dir / "كلام.wav").string());
    // The stop must land after sound has really been written, so the test waits for 20 percent and
    // does not stop at once.
    ASSERT_TRUE(pump_until([&] { return percent_in(status(), "بيحفظ الصوت... ") >= 20; }, 120000))
        << status();
    page->stop();
    ASSERT_TRUE(pump_until([&] { return !page->saving; }, 5000));
    EXPECT_EQ(status(), "⚠ الحفظ اتلغى ومتغيّرش أي ملف.");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"كلام.srt"}));
    // FFmpeg failed: the speech is kept as WAV, the subtitles go with the
    // MP3 that never came.
    EnvVar named(ffmpeg::FFMPEG_ENV, write_script(dir / "ffmpeg", "exit 1\n").string());
    set_text("جملة قصيرة. وجملة تانية.");
    EXPECT_EQ(save_as((dir / "كلام.mp3").string()), "✖ مقدرتش أكمّل: \u2068ffmpeg failed\u2069");
    // The speech takes the plain .wav name this time, as no file held it: the cancelled save
    // before left none.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"ffmpeg", "كلام.srt", "كلام.wav"}));
    EXPECT_EQ(read_file(dir / "كلام.srt"), "the user's old subtitles");
}

TEST_F(TextToSpeechSave, EmptyTextOrCancelChangesNothing) {
    page->show("before");
    // The dialog answers a cancel with an empty path, and even the status line keeps its text.
    EXPECT_EQ(save_as(""), "before");  // cancelled
    EXPECT_EQ(dialogs, 1);
    set_text(" \n\t ");
    // Blanks alone count as empty text, and that is decided before the dialog is shown, so the
    // count stays at 1.
    EXPECT_EQ(save_as((dir / "x.wav").string()), "before");
    EXPECT_EQ(dialogs, 1);  // no dialog for empty text
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
