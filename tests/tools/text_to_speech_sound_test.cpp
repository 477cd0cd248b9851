// The reader page with the real speech engine, heard on the test sound
// server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/support/fake_file_manager.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_env.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/tk_env.h"
#include "text/bidi.h"
#include "text/bidi_line.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/text_to_speech_page.h"
#include "tools/tools_daily2/text_to_speech_save.h"

using namespace std::chrono_literals;
using testing_support::pump;
using testing_support::pump_until;
using testing_support::SinkRecorder;
using Clock = std::chrono::steady_clock;

namespace {

const std::string SENTENCE = "الجو النهارده حلو قوي، والشمس طالعة، والناس كلها في الشارع. ";

std::string long_text() {
    std::string t;
    for (int i = 0; i < 8; ++i) t += SENTENCE;
    return t;
}

tk::Widget find_button(const tk::Widget& in, const std::string& text) {
    for (const auto& c : in.children()) {
        if (c.type() == "ttk::button" && c.cget("-text") == text) return c;
        if (auto w = find_button(c, text); w.valid()) return w;
    }
    return {};
}

class TextToSpeechSound : public ::testing::Test {
  protected:
    testing_support::ScratchEnv env;  // the page's remembered choices
    std::unique_ptr<SinkRecorder> rec;
    tk::Widget frame;
    tools_daily2::TextToSpeech tool;

    void SetUp() override {
        rec = std::make_unique<SinkRecorder>();
        testing_support::start_tk();
        frame = tk::make(tk::Widget::root(), "ttk::frame");
        frame.pack();
        tool.build(frame);
        ASSERT_TRUE(pump_until([&] { return tool.page()->voices_ready; }, 15000));
    }
    void TearDown() override { tool.page()->stop(); }

    tools_daily2::TextToSpeech::Page& page() { return *tool.page(); }
    void press(const std::string& label) { find_button(frame, label).call({"invoke"}); }
    void set_text(const std::string& t) { page().text_box->set_text(t); }
    // Pumps until sound is heard; false after `ms` of silence.
    bool heard_within(int ms) {
        return pump_until([&] { return rec->first_loud().has_value(); }, ms);
    }
    // Pumps until no sound came for `quiet_ms`, at most `max_ms`.
    void until_quiet(int quiet_ms, int max_ms) {
        pump_until(
            [&] {
                auto last = rec->last_loud();
                return last && Clock::now() - *last > std::chrono::milliseconds(quiet_ms);
            },
            max_ms);
    }
    // Seconds of speech the page's engine makes for `text` with the
    // page's voice and speed, written to a file.
    double spoken_seconds(const std::string& text) {
        auto path = std::filesystem::temp_directory_path() /
                    ("reader-" + std::to_string(getpid()) + ".wav");
        auto e = page().get_engine();
        page().apply_voice(*e);
        e->queue_file(text, path.string());
        e->run();
        auto bytes = std::filesystem::file_size(path);
        std::filesystem::remove(path);
        return double(bytes - 44) / 2 / SinkRecorder::RATE;
    }
};

TEST_F(TextToSpeechSound, ReadsTheUntouchedInitialTextAloud) {
    EXPECT_EQ(page().voice.get(), "🗣 عربي — Arabic");
    EXPECT_EQ(page().status.cget("-text"), "");
    press("▶ اقرأ");
    EXPECT_EQ(page().status.cget("-text"), "بيقرأ...");
    ASSERT_TRUE(heard_within(3000));
    until_quiet(800, 15000);
    double heard = rec->loud_seconds();
    double expected = spoken_seconds("اكتب أو الصق الكلام هنا، ودوس «اقرأ».");
    EXPECT_GT(expected, 1.5);
    // Pauses between words are quiet, so a little less than all of it is heard.
    EXPECT_GT(heard, expected * 0.5);
    EXPECT_LT(heard, expected + 0.3);
    EXPECT_EQ(page().status.cget("-text"), "بيقرأ...");
}

TEST_F(TextToSpeechSound, StopCutsAPastedArabicTextShort) {
    set_text(long_text());
    press("▶ اقرأ");
    ASSERT_TRUE(heard_within(3000));
    pump(1500);
    auto stopped_at = Clock::now();
    press("⏹ وقّف");
    pump(1000);
    EXPECT_LT(rec->loud_seconds(stopped_at + 300ms), 0.05);
    EXPECT_GT(rec->loud_seconds(), 0.8);
    EXPECT_LT(rec->loud_seconds(), 2.5);
    EXPECT_EQ(page().status.cget("-text"), "بيقرأ...");
}

TEST_F(TextToSpeechSound, ReadingAgainReplacesTheReadingInProgress) {
    set_text(long_text());
    press("▶ اقرأ");
    ASSERT_TRUE(heard_within(3000));
    pump(1000);
    page().show("x");
    set_text("واحد اتنين تلاتة");
    auto again = Clock::now();
    press("▶ اقرأ");
    EXPECT_EQ(page().status.cget("-text"), "بيقرأ...");
    until_quiet(800, 10000);
    // The short text was heard, and nothing of the long one after it.
    EXPECT_GT(rec->loud_seconds(again + 300ms), 0.4);
    ASSERT_TRUE(rec->last_loud());
    EXPECT_LT(*rec->last_loud() - again, 3s);
}

TEST_F(TextToSpeechSound, BlankTextLeavesTheReadingGoing) {
    set_text(long_text());
    press("▶ اقرأ");
    ASSERT_TRUE(heard_within(3000));
    pump(500);
    set_text(" \n\t\n ");
    auto pressed = Clock::now();
    press("▶ اقرأ");
    pump(2000);
    EXPECT_GT(rec->loud_seconds(pressed + 500ms), 0.8);
}

TEST_F(TextToSpeechSound, SaveDuringAReadingStopsItAndTheWindowKeepsAnswering) {
    testing_support::FakeFileManager file_manager;
    ASSERT_TRUE(file_manager.ready());
    testing_support::ScratchDir dir;
    auto target = dir / "كلام.wav";
    tools_daily2::set_save_dialog([&] { return target.string(); });
    set_text(long_text());
    press("▶ اقرأ");
    ASSERT_TRUE(heard_within(3000));
    pump(1000);
    // A timer due every 20 ms: its gaps show how long the window ever
    // waited.
    std::vector<Clock::time_point> beats;
    std::function<void()> beat = [&] {
        beats.push_back(Clock::now());
        tk::after(frame, 20, beat);
    };
    beat();
    auto pressed = Clock::now();
    press("💾 احفظ كملف صوت MP3/WAV");
    EXPECT_LT(Clock::now() - pressed, 200ms);
    ASSERT_TRUE(pump_until([&] { return !page().saving; }, 60000));
    tools_daily2::set_save_dialog({});
    Clock::duration longest{};
    for (size_t i = 1; i < beats.size(); ++i) longest = std::max(longest, beats[i] - beats[i - 1]);
    EXPECT_LT(longest, 200ms);
    EXPECT_EQ(page().status.cget("-text"), "✔ اتحفظ: " + bidi::ltr(target.string()));
    // The reading ended when save was pressed; the whole text is in the file.
    EXPECT_LT(rec->loud_seconds(pressed + 300ms), 0.05);
    double written = double(std::filesystem::file_size(target) - 44) / 2 / SinkRecorder::RATE;
    EXPECT_GT(written, 20.0);
}

}  // namespace

namespace {

// The highlighted part of the box's logical text.
std::u32string marked(tools_daily2::TextToSpeech::Page& pg, const std::u32string& text) {
    auto [from, to] = pg.text_box->highlighted();
    return from < to && to <= text.size() ? text.substr(from, to - from) : std::u32string();
}

std::u32string u32(const std::string& s) { return bidi::to_u32(s); }

TEST_F(TextToSpeechSound, TheSpokenWordIsHighlightedAndClearedAtTheEnd) {
    // Leading blank lines are not read, so offsets must skip them.
    const std::string text = "\n  مرحبا hello النهارده world كتاب";
    set_text(text);
    const std::u32string all = u32(text);
    press("▶ اقرأ");
    std::vector<std::u32string> seen;
    std::vector<std::vector<std::string>> tagged;
    pump_until(
        [&] {
            auto w = marked(page(), all);
            if (!w.empty() && (seen.empty() || seen.back() != w)) {
                seen.push_back(w);
                tagged.push_back(page().text.call({"tag", "ranges", "spoken"}).list());
            }
            return rec->first_loud() && seen.size() >= 5 &&
                   page().text_box->highlighted().first == 0 &&
                   page().text_box->highlighted().second == 0;
        },
        15000);
    const std::vector<std::u32string> words = {U"مرحبا", U"hello", U"النهارده", U"world", U"كتاب"};
    EXPECT_EQ(seen, words);
    // Each was marked on the widget, on one run of glyphs of one line.
    for (const auto& t : tagged) EXPECT_EQ(t.size(), 2u);
    // Once the reading ends the mark goes; the text and caret never moved.
    EXPECT_TRUE(page().text.call({"tag", "ranges", "spoken"}).list().empty());
    EXPECT_EQ(page().text_box->text(), text);
    EXPECT_EQ(page().text_box->caret(), 0u);
}

// The engine hears dates, amounts and percentages as words; the mark
// still falls on what the user wrote.
TEST_F(TextToSpeechSound, TheHighlightMarksTheWrittenNumbersSaidAsWords) {
    const std::string text = "\nالاجتماع 15/12/2026 والتذكرة بـ $100 وخصم 3.5% بس";
    set_text(text);
    const std::u32string all = u32(text);
    press("▶ اقرأ");
    std::vector<std::u32string> seen;
    pump_until(
        [&] {
            auto w = marked(page(), all);
            if (!w.empty() && (seen.empty() || seen.back() != w)) seen.push_back(w);
            return rec->first_loud() && seen.size() >= 3 &&
                   page().text_box->highlighted().second == 0;
        },
        20000);
    for (const std::u32string w : {U"الاجتماع", U"12", U"$", U"%", U"بس"})
        EXPECT_NE(std::find(seen.begin(), seen.end(), w), seen.end()) << bidi::to_utf8(w);
    // Nothing marked is a word the user did not write.
    for (const auto& w : seen) EXPECT_NE(all.find(w), std::u32string::npos);
}

TEST_F(TextToSpeechSound, EditingDuringTheReadingDropsTheHighlight) {
    set_text(long_text());
    press("▶ اقرأ");
    ASSERT_TRUE(pump_until([&] { return page().text_box->highlighted().second > 0; }, 5000));
    ASSERT_TRUE(heard_within(3000));
    page().text_box->insert("ز");
    const auto edited = Clock::now();
    pump(800);  // words keep coming, but their places no longer fit the text
    EXPECT_TRUE(page().text.call({"tag", "ranges", "spoken"}).list().empty());
    EXPECT_GT(rec->loud_seconds(edited), 0.3);  // the reading went on
}

TEST_F(TextToSpeechSound, StopClearsTheHighlightAtOnce) {
    set_text(long_text());
    press("▶ اقرأ");
    ASSERT_TRUE(pump_until([&] { return page().text_box->highlighted().second > 0; }, 5000));
    press("⏹ وقّف");
    EXPECT_TRUE(page().text.call({"tag", "ranges", "spoken"}).list().empty());
    pump(600);  // words still on their way from the engine are not shown
    EXPECT_TRUE(page().text.call({"tag", "ranges", "spoken"}).list().empty());
}

TEST_F(TextToSpeechSound, PauseSilencesAtOnceAndResumeStartsWithThePausedWord) {
    const std::string text = long_text();
    set_text(text);
    const std::u32string all = u32(text);
    press("▶ اقرأ");
    ASSERT_TRUE(heard_within(3000));
    // Some words in, so the pause falls mid-text.
    ASSERT_TRUE(pump_until([&] { return page().text_box->highlighted().first > 20; }, 10000));
    const auto paused_at = Clock::now();
    press("⏸ استنى");
    const auto paused_word = page().text_box->highlighted();
    ASSERT_GT(paused_word.second, paused_word.first);  // the paused word stays marked
    pump(1200);
    EXPECT_LT(rec->loud_seconds(paused_at + 300ms), 0.05);
    EXPECT_EQ(
        page().status.cget("-text"),
        "⏸ واقف مؤقتًا. دوس «كمّل» يكمّل من نفس الكلمة.");

    const auto resumed_at = Clock::now();
    press("⏯ كمّل");
    // The first word the resumed reading reports is the paused one.
    ASSERT_TRUE(pump_until([&] { return page().text_box->highlighted().second > 0; }, 5000));
    EXPECT_EQ(page().text_box->highlighted(), paused_word)
        << bidi::to_utf8(all.substr(paused_word.first, paused_word.second - paused_word.first));
    ASSERT_TRUE(pump_until([&] { return rec->loud_seconds(resumed_at) > 0.3; }, 5000));
    // And it goes on from there to later words.
    ASSERT_TRUE(pump_until(
        [&] { return page().text_box->highlighted().first > paused_word.second; }, 5000));
    press("⏹ وقّف");
}

}  // namespace
