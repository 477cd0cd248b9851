/*
 * Drives the speech engine and measures what it makes: files are parsed back into samples, and
 * played speech is recorded from the sound server. Output is queued first and made by run(), which
 * blocks until the work is done or another thread calls stop(), so tests that stop it call run()
 * on a thread of their own. Word reports arrive through callbacks during run(); where the test
 * looks at them meanwhile, a mutex guards them. Most checks use wide bounds, since speech lengths
 * and timings vary.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

#include "platform/speech.h"
#include "tests/support/sink_recorder.h"
#include "text/utext.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing_support::SinkRecorder;

namespace {

const std::string ARABIC = "السلام عليكم، النهارده الجو حلو.";
// Forty words. The stop tests rely on that count: fewer than 20 reported words means that less
// than half of the text was read.
const std::string LONG_TEXT =
    "This sentence is long on purpose so that the reading lasts many seconds. "
    "It goes on and on, describing nothing in particular, one word after another, "
    "until the listener grows tired of it and presses the stop button at last.";

// The header fields as stored, with both sizes in bytes, and the decoded samples.
struct Wav {
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0, riff_size = 0, data_size = 0;
    std::vector<int16_t> samples;
    // A file that failed to parse has rate 0 and counts as 0 s long. The division ignores the
    // channel count, so it holds for mono only.
    double seconds() const { return rate ? double(samples.size()) / rate : 0; }
    int peak() const {
        int p = 0;
        for (auto s : samples) p = std::max(p, std::abs(int(s)));
        return p;
    }
};

// Little-endian: the bytes 22 56 00 00 (hex) give 0x5622 = 22050. Each char goes through uint8_t
// first, because a signed char of 0x80 or more would spread its sign over the higher bytes.
uint32_t u32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t u16(const std::string& b, size_t at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

Wav read_wav(const fs::path& p) {
    std::string b = slurp(p);
    Wav w;
    // Only the plain 44-byte header passes, with "data" at offset 36 directly after a 16-byte
    // format chunk; a file with extra chunks is refused. The size test comes first, so the fixed
    // offsets below stay inside the string.
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 ||
        b.compare(36, 4, "data") != 0) {
        // Marks the test as failed but lets it go on with an empty Wav.
        ADD_FAILURE() << p << " is not a plain PCM WAV file";
        return w;
    }
    w.riff_size = u32(b, 4);
    w.format = u16(b, 20);
    w.channels = u16(b, 22);
    w.rate = u32(b, 24);
    w.bits = u16(b, 34);
    w.data_size = u32(b, 40);
    // Reading the pair as unsigned and then converting restores the sign: bytes 00 80 become
    // -32768. An odd last byte is skipped.
    for (size_t i = 44; i + 1 < b.size(); i += 2) w.samples.push_back(int16_t(u16(b, i)));
    // The data size leaves out the 44 header bytes, the RIFF size only the first 8. For 1000
    // samples the file has 2044 bytes, and the fields hold 2000 and 2036.
    EXPECT_EQ(w.data_size, b.size() - 44);
    EXPECT_EQ(w.riff_size, b.size() - 8);
    return w;
}

class SpeechEngine : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's files.
        dir = fs::temp_directory_path() / ("speech-test-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Queues one file and runs the engine at once, so the file is finished when the path is
    // returned.
    fs::path write(platform::SpeechEngine& e, const std::string& text, const std::string& name) {
        auto p = dir / name;
        e.queue_file(text, p.string());
        e.run();
        return p;
    }
};

TEST_F(SpeechEngine, ListsOnlyVoicesThatSpeakHereUnderShortIdentifiers) {
    auto e = platform::make_speech_engine();
    auto voices = e->voices();
    ASSERT_GT(voices.size(), 50u);
    std::set<std::string> ids;
    // Points into the voices vector, which must not change while this is used.
    const platform::Voice* arabic = nullptr;
    for (const auto& v : voices) {
        EXPECT_TRUE(ids.insert(v.id).second) << "identifier twice: " << v.id;
        EXPECT_EQ(v.id.find('/'), std::string::npos) << v.id;
        EXPECT_FALSE(v.name.empty()) << v.id;
        // No MBROLA program or voice data is installed here, so no MBROLA
        // voice can speak and none may be listed.
        EXPECT_NE(v.id.rfind("mb-", 0), 0u) << v.id;
        // Languages are bare codes such as "en". A hyphen is allowed in an identifier, as in
        // "en-GB-x-rp", but not here.
        for (const auto& l : v.languages) EXPECT_EQ(l.find('-'), std::string::npos) << v.id;
        if (v.id == "ar") arabic = &v;
    }
    ASSERT_NE(arabic, nullptr);
    EXPECT_EQ(arabic->name, "Arabic");
    EXPECT_EQ(arabic->languages, std::vector<std::string>{"ar"});
    // The same list, in the same order, from a second engine.
    auto again = platform::make_speech_engine()->voices();
    ASSERT_EQ(again.size(), voices.size());
    for (size_t i = 0; i < voices.size(); ++i) EXPECT_EQ(again[i].id, voices[i].id);
}

TEST_F(SpeechEngine, WritesAPlainWavFileOfTheSpeech) {
    auto e = platform::make_speech_engine();
    e->select_voice("ar");
    auto w = read_wav(write(*e, ARABIC, "ar.wav"));
    EXPECT_EQ(w.format, 1);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.rate, 22050u);
    EXPECT_GT(w.seconds(), 1.0);
    EXPECT_LT(w.seconds(), 8.0);
    // Full scale is 32767, so this rules out a file of silence or faint noise.
    EXPECT_GT(w.peak(), 3000);
}

TEST_F(SpeechEngine, VoiceAndRateApplyToLaterOutput) {
    auto e = platform::make_speech_engine();
    e->select_voice("en");
    e->set_rate(80);
    double slow = read_wav(write(*e, LONG_TEXT, "slow.wav")).seconds();
    e->set_rate(271);
    double fast = read_wav(write(*e, LONG_TEXT, "fast.wav")).seconds();
    // The rates differ by 271 / 80, about 3.4 times. Asking for 2.5 leaves slack, since the length
    // need not follow the rate exactly.
    EXPECT_GT(slow, fast * 2.5) << slow << " s at 80 wpm, " << fast << " s at 271 wpm";

    // Each identifier selects its own voice: the same text sounds
    // different in every one of them.
    std::set<size_t> lengths;
    for (const char* id : {"en", "en-GB-x-rp", "eo", "de"}) {
        e->select_voice(id);
        lengths.insert(
            read_wav(write(*e, "one two three", std::string(id) + ".wav")).samples.size());
    }
    // The set merges equal lengths, so two identifiers that led to the same voice and the same
    // output would leave fewer than four.
    EXPECT_EQ(lengths.size(), 4u);
    EXPECT_THROW(e->select_voice("no-such-voice"), platform::SpeechError);
}

TEST_F(SpeechEngine, EnginesInSeveralThreadsKeepTheirOwnVoiceAndRate) {
    // espeak-ng's output varies by a few samples from run to run, so each
    // file is compared by length with the same speech made alone; another
    // engine's voice or rate would change it by far more.
    auto a = platform::make_speech_engine();
    auto b = platform::make_speech_engine();
    a->select_voice("ar");
    b->select_voice("en");
    b->set_rate(300);
    // The reference lengths are made one at a time, before any threads run.
    double alone_a = read_wav(write(*a, ARABIC, "a0.wav")).seconds();
    double alone_b = read_wav(write(*b, LONG_TEXT, "b0.wav")).seconds();
    for (int round = 0; round < 3; ++round) {
        // Each thread has its own engine and its own file; the files are read only after both
        // joins.
        std::thread ta([&] { write(*a, ARABIC, "a.wav"); });
        std::thread tb([&] { write(*b, LONG_TEXT, "b.wav"); });
        ta.join();
        tb.join();
        // For a reading of 3 s, 2 % allows 60 ms either way.
        EXPECT_NEAR(read_wav(dir / "a.wav").seconds(), alone_a, alone_a * 0.02);
        EXPECT_NEAR(read_wav(dir / "b.wav").seconds(), alone_b, alone_b * 0.02);
    }
}

TEST_F(SpeechEngine, SpeaksOnTheSoundServer) {
    // Created before anything is spoken, so that the recording covers the start of the speech.
    SinkRecorder rec;
    auto e = platform::make_speech_engine();
    e->select_voice("ar");
    e->queue_speech(ARABIC);
    auto start = Clock::now();
    e->run();
    double took = std::chrono::duration<double>(Clock::now() - start).count();
    // Gives the recorder time to take in the last of the sound before it is measured.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double heard = rec.loud_seconds();
    EXPECT_GT(heard, 1.0);
    EXPECT_LT(heard, 8.0);
    // run returns once the speech was played, not when it was made.
    EXPECT_GT(took, heard * 0.9);
}

// What a word listener heard: the words, as text, and when.
struct Heard {
    // Guards the members below, since the callback may run on another thread than the one reading
    // them.
    std::mutex m;
    std::vector<std::pair<std::size_t, std::size_t>> words;
    std::vector<Clock::time_point> at;
    int ends = 0;
    // The callback keeps a pointer to this object, which must stay in place for as long as the
    // engine may call it.
    platform::SpeechEngine::WordCallback listener() {
        return [this](std::size_t offset, std::size_t length) {
            std::lock_guard lock(m);
            // A length of 0 is no word but the end of the report.
            if (length == 0) {
                ++ends;
                return;
            }
            EXPECT_EQ(ends, 0) << "a word after the end";
            words.emplace_back(offset, length);
            at.push_back(Clock::now());
        };
    }
};

// Turns UTF-8 into code points, so that reported offsets can index the result directly;
// utext::next moves i forward. In "مرحبا hello" the second word starts at byte 11 but at code
// point 6.
std::u32string u32(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) out += utext::next(s, i);
    return out;
}

TEST_F(SpeechEngine, ReportsEachSpokenWordAsItIsHeard) {
    SinkRecorder rec;
    const std::string text = "مرحبا hello ١٢ world، كتاب [x] ok";
    const std::u32string cps = u32(text);
    auto e = platform::make_speech_engine();
    e->select_voice("ar");
    Heard heard;
    e->set_word_callback(heard.listener());
    e->queue_speech(text);
    auto start = Clock::now();
    e->run();
    std::lock_guard lock(heard.m);
    EXPECT_EQ(heard.ends, 1);
    // Offsets count code points from 0; every word is whole.
    std::vector<std::u32string> words;
    for (auto [offset, length] : heard.words) {
        // substr would quietly shorten a word that runs past the end, so the range is checked
        // first.
        ASSERT_LE(offset + length, cps.size());
        words.push_back(cps.substr(offset, length));
    }
    const std::vector<std::u32string> expected = {U"مرحبا", U"hello", U"world",
                                                  U"كتاب",  U"x",     U"ok"};
    // Looks for the expected words in this order and passes over others, so it doesn't matter how
    // the digits are reported.
    size_t found = 0;
    for (const auto& w : words)
        if (found < expected.size() && w == expected[found]) ++found;
    EXPECT_EQ(found, expected.size()) << words.size() << " words reported";
    for (size_t i = 1; i < heard.words.size(); ++i)
        EXPECT_GT(heard.words[i].first, heard.words[i - 1].first);
    // In step with the sound: the words come one after another through the
    // reading, not all at once when it is made.
    ASSERT_GE(heard.at.size(), 2u);
    // Time from the first report to the last. If run() took 4 s, more than 2 s must lie between
    // them.
    const double spread = std::chrono::duration<double>(heard.at.back() - heard.at.front()).count();
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GT(spread, took * 0.5);
    EXPECT_GT(rec.loud_seconds(), 1.0);
}

TEST_F(SpeechEngine, FilesReportNoWordsAndAStopEndsTheReport) {
    auto e = platform::make_speech_engine();
    Heard heard;
    e->set_word_callback(heard.listener());
    write(*e, "one two three", "words.wav");
    {
        std::lock_guard lock(heard.m);
        EXPECT_TRUE(heard.words.empty());
        EXPECT_EQ(heard.ends, 0);
    }
    e->queue_speech(LONG_TEXT);
    std::thread t([&] { e->run(); });
    // Waits up to 300 * 10 ms = 3 s for two words. The lock is let go before each sleep, or the
    // callback could hardly get in to add them.
    for (int i = 0; i < 300; ++i) {
        {
            std::lock_guard lock(heard.m);
            if (heard.words.size() >= 2) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    e->stop();
    t.join();
    std::lock_guard lock(heard.m);
    EXPECT_GE(heard.words.size(), 2u);
    EXPECT_LT(heard.words.size(), 20u);  // far from the end of the text
    // A stopped reading still sends its end mark, and sends it once.
    EXPECT_EQ(heard.ends, 1);
}

TEST_F(SpeechEngine, FileOutputTellsEachWordAndWhereItsSoundBeginsInTheFile) {
    const std::string text = "مرحبا hello ١٢ world، كتاب [x] ok. Second sentence here.";
    const std::u32string cps = u32(text);
    auto e = platform::make_speech_engine();
    // Checked first because everything below depends on the engine being able to report words for
    // files.
    ASSERT_TRUE(e->reports_written_words());
    e->select_voice("ar");
    Heard spoken;  // speech's own listener hears nothing of files
    e->set_word_callback(spoken.listener());
    std::vector<platform::SpeechEngine::WrittenWord> written;
    for (const char* name : {"first.wav", "second.wav"}) {
        SCOPED_TRACE(name);
        // The callback appends to the same vector for both files, so the first file's words must
        // go before the second is made.
        written.clear();
        e->queue_file_with_words(text, (dir / name).string(),
                                 [&](const auto& w) { written.push_back(w); });
        e->run();
        auto w = read_wav(dir / name);
        std::vector<std::u32string> words;
        for (const auto& x : written) {
            ASSERT_LE(x.offset + x.length, cps.size());
            words.push_back(cps.substr(x.offset, x.length));
            // With the file's own rate beside it, a sample number can be turned into a time.
            EXPECT_EQ(x.sample_rate, int(w.rate));
            EXPECT_LT(x.sample, w.samples.size());
        }
        const std::vector<std::u32string> expected = {U"مرحبا", U"hello",  U"world",    U"كتاب",
                                                      U"x",     U"Second", U"sentence", U"here"};
        // Again a match in order that tolerates extra words, such as the digits.
        size_t found = 0;
        for (const auto& word : words)
            if (found < expected.size() && word == expected[found]) ++found;
        EXPECT_EQ(found, expected.size()) << words.size() << " words reported";
        ASSERT_FALSE(written.empty());
        // Each file counts its own samples from its start.
        EXPECT_EQ(written.front().sample, 0u);
        for (size_t i = 1; i < written.size(); ++i)
            EXPECT_GE(written[i].sample, written[i - 1].sample);
        // The sound of a sentence's first word begins at its sample, after
        // the pause that ends the sentence before.
        auto second = std::find_if(written.begin(), written.end(), [&](const auto& x) {
            return cps.substr(x.offset, x.length) == U"Second";
        });
        ASSERT_NE(second, written.end());
        // Loudest sample in a window given in seconds relative to the start of "Second". The start
        // is clamped to 0, since a negative number can't be converted to size_t, and the end to
        // the file's length.
        auto peak = [&](double from_s, double to_s) {
            int m = 0;
            for (auto i = size_t(std::max(0.0, second->seconds() + from_s) * w.rate);
                 i < std::min(w.samples.size(), size_t((second->seconds() + to_s) * w.rate)); ++i)
                m = std::max(m, std::abs(int(w.samples[i])));
            return m;
        };
        // With the word at 2.5 s and 22050 samples a second, this covers samples 52920 to 54903.
        // The last 10 ms before the word are left out as slack.
        EXPECT_LT(peak(-0.1, -0.01), 500);
        EXPECT_GT(peak(0, 0.2), 2000);
    }
    std::lock_guard lock(spoken.m);
    EXPECT_TRUE(spoken.words.empty());
}

TEST_F(SpeechEngine, AStoppedFileHasToldTheWordsItHolds) {
    auto e = platform::make_speech_engine();
    std::mutex m;
    std::vector<platform::SpeechEngine::WrittenWord> written;
    std::string long_text;
    // 20 * 40 = 800 words, long enough for the stop to come while most of the text is still
    // unwritten.
    for (int i = 0; i < 20; ++i) long_text += LONG_TEXT + " ";
    e->queue_file_with_words(long_text, (dir / "stopped.wav").string(), [&](const auto& w) {
        std::lock_guard lock(m);
        written.push_back(w);
    });
    std::thread t([&] { e->run(); });
    // Polls every millisecond, for about 3 s at least, because a file is made much faster than
    // speech is played.
    for (int i = 0; i < 3000; ++i) {
        {
            std::lock_guard lock(m);
            if (written.size() >= 30) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    e->stop();
    t.join();
    // read_wav also compares the header's sizes with the file, so a file cut short by a stop must
    // still have a correct header.
    auto w = read_wav(dir / "stopped.wav");
    std::lock_guard lock(m);
    ASSERT_GE(written.size(), 30u);
    EXPECT_LT(written.size(), 20u * 40);  // far from the end of the text
    // A word may only be reported if its sound begins within the samples that were kept.
    for (const auto& x : written) EXPECT_LT(x.sample, w.samples.size());
}

TEST_F(SpeechEngine, StopFromAnotherThreadCutsSpeechShortAndDropsTheQueue) {
    SinkRecorder rec;
    auto e = platform::make_speech_engine();
    e->queue_speech(LONG_TEXT);
    // A second text waits in the queue; it would be heard after the stop if the queue were not
    // dropped.
    e->queue_speech(LONG_TEXT);
    std::atomic<bool> returned{false};
    // Written by the other thread and read only after the join, which makes the plain variable
    // enough.
    Clock::time_point returned_at;
    std::thread t([&] {
        e->run();
        returned_at = Clock::now();
        returned = true;
    });
    // Waits up to 2 s for the first sound, so that the stop falls into speech that is really being
    // heard.
    ASSERT_TRUE([&] {
        for (int i = 0; i < 200 && !rec.first_loud(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return rec.first_loud().has_value();
    }());
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    auto stopped_at = Clock::now();
    e->stop();
    t.join();
    EXPECT_LT(returned_at - stopped_at, std::chrono::milliseconds(500));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // The first 300 ms after the stop are not counted, as sound already on its way may still play
    // out. The pause above leaves time for any later sound to show up.
    EXPECT_LT(rec.loud_seconds(stopped_at + std::chrono::milliseconds(300)), 0.05);
    EXPECT_LT(rec.loud_seconds(), 2.0);

    // The engine speaks again after a stop.
    e->queue_speech("again");
    // Only sound from this moment on counts, so the earlier reading can't satisfy the check.
    auto again = Clock::now();
    e->run();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GT(rec.loud_seconds(again), 0.1);
}

TEST_F(SpeechEngine, WithoutASoundServerOnlySpeakingFails) {
    // Names a socket that doesn't exist in the scratch directory. It is set before the engine is
    // made, and listing voices must still work.
    setenv("PULSE_SERVER", ("unix:" + (dir / "no-server").string()).c_str(), 1);
    auto e = platform::make_speech_engine();
    EXPECT_FALSE(e->voices().empty());
    e->queue_speech("hello");
    try {
        // Queueing the speech raises nothing here; the error comes out of run().
        e->run();
        FAIL() << "speaking without a sound server succeeded";
    } catch (const platform::SpeechError& err) {
        EXPECT_NE(std::string(err.what()).find("sound server"), std::string::npos) << err.what();
    }
    // The same engine writes a file after the failed run, so the failure must not leave it
    // unusable.
    EXPECT_GT(read_wav(write(*e, "hello", "h.wav")).seconds(), 0.2);
}

TEST_F(SpeechEngine, AnUnwritableFileIsAnError) {
    auto e = platform::make_speech_engine();
    // The parent directory doesn't exist. Queueing accepts the path, and the error appears when
    // run() does the work.
    e->queue_file("hello", (dir / "missing" / "x.wav").string());
    EXPECT_THROW(e->run(), platform::SpeechError);
}

}  // namespace
