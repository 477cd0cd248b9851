/*
 * Drives the text-to-speech page through its real widgets while a fake engine stands behind it.
 * The engine is made and run on worker threads, so a test presses a button, pumps the Tk event
 * loop until the fake or the page reaches the wanted state, and then compares the fake's log, the
 * status line and the marked text. With hold_runs set a run goes on until it is stopped, which
 * lets a test act in the middle of a reading or a save. The fixtures build on one another: the
 * base one has its own data folder, others add a private display, pausing or a rebuilt page.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/keyboard.h"
#include "tests/support/clipboard.h"
#include "tests/support/fake_speech.h"
#include "tests/support/key_remap.h"
#include "tests/support/private_display.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_env.h"
#include "tests/support/tk_env.h"
#include "text/bidi.h"
#include "text/utext.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/text_to_speech_page.h"
#include "tools/tools_daily2/text_to_speech_save.h"

using testing_support::FakeSpeech;
using testing_support::names_in;
using testing_support::pump;
using testing_support::pump_until;
using tools_daily2::TextToSpeech;

namespace {

// The status line shown when the voice list holds no Arabic voice. U+2068 and U+2069 isolate the
// Latin package name, so that it keeps its own direction inside the right-to-left sentence.
const std::string NO_ARABIC =
    "⚠ مفيش صوت عربي متسطب. للقراءة بالعربي نزّل حزمة \u2068espeak-ng-data\u2069 من مدير "
    "البرامج، وبعدها افتح البرنامج تاني.";

std::vector<std::string> list(const tk::Obj& o) { return o.list(); }

// Searches depth first through the nested frames and takes the first button whose text is exactly
// `text`, symbol included. Without a match the returned widget is not valid, so callers test
// valid().
tk::Widget find_button(const tk::Widget& in, const std::string& text) {
    for (const auto& c : in.children()) {
        if (c.type() == "ttk::button" && c.cget("-text") == text) return c;
        if (auto w = find_button(c, text); w.valid()) return w;
    }
    return {};
}

// Tk answers "pack info" with a flat list of option, value, option, value; the value is the
// element after the option's name. An option that is absent gives an empty string.
std::string pack_opt(const tk::Widget& w, const std::string& option) {
    auto info = list(tk::Cmd{"pack", "info", w.path()}.run());
    auto it = std::find(info.begin(), info.end(), option);
    return it == info.end() || it + 1 == info.end() ? "" : *(it + 1);
}

class TextToSpeechPage : public ::testing::Test {
  protected:
    // The page remembers its choices in the app data folder: each test
    // has its own.
    testing_support::ScratchEnv env;
    // Shared with the page, and kept here so that a test can read its log and set its behaviour
    // while the page uses it.
    std::shared_ptr<FakeSpeech> fake = std::make_shared<FakeSpeech>();
    // Counts how often the page asked for an engine. It is atomic because the factory is called
    // from a worker thread while the test reads the count.
    std::atomic<int> made{0};
    std::function<std::shared_ptr<platform::SpeechEngine>()> factory;
    tk::Widget frame;
    std::unique_ptr<TextToSpeech> tool;

    // The registered factory goes through the `factory` member on each call, so a test can swap
    // that member, even after the page is built, without registering again. Tk is started first,
    // since building a page needs it.
    void SetUp() override {
        testing_support::start_tk();
        factory = [this] { return fake; };
        tools_daily2::set_speech_factory([this] {
            ++made;
            return factory();
        });
    }
    void TearDown() override {
        // Held runs are let go before the page is dropped. The factory is taken out at the end,
        // because it captures this fixture, which is about to be destroyed.
        fake->release();
        tool.reset();
        tools_daily2::set_speech_factory({});
    }

    // Builds the page and waits until its voice list is in.
    TextToSpeech::Page& build() {
        build_only();
        // EXPECT and not ASSERT: a function that returns a value cannot use the ASSERT macros. A
        // test goes on after a failure here.
        EXPECT_TRUE(pump_until([&] { return page().voices_ready; }));
        return page();
    }
    // Returns while the voices are still being fetched. Tests that look at that stage call this
    // one and not build().
    TextToSpeech::Page& build_only() {
        frame = tk::make(tk::Widget::root(), "ttk::frame");
        frame.pack();
        tool = std::make_unique<TextToSpeech>();
        tool->build(frame);
        return *tool->page();
    }
    // ttk's "instate" answers 1 when the widget matches the given state. A label that belongs to
    // no button counts as not enabled.
    bool enabled(const std::string& label) {
        auto b = find_button(frame, label);
        return b.valid() && b.call({"instate", "!disabled"}).str() == "1";
    }
    TextToSpeech::Page& page() { return *tool->page(); }
    std::string status() { return page().status.cget("-text"); }
    void set_text(const std::string& t) { page().text_box->set_text(t); }
    // "invoke" runs the button's command as a click would, and does nothing on a disabled ttk
    // button. The tests rely on that when they press a button that should be dead.
    void press(const std::string& label) {
        auto b = find_button(frame, label);
        ASSERT_TRUE(b.valid()) << label;
        b.call({"invoke"});
    }
    bool logged(const std::string& entry) {
        auto l = fake->log();
        return std::find(l.begin(), l.end(), entry) != l.end();
    }
    // The log entries between the last "run" and the "stop" or "ran"
    // before it: what the last reading set and queued.
    std::vector<std::string> last_reading() {
        auto l = fake->log();
        // Walks back twice: first to just after the last "run", then on to just after the "stop"
        // or "ran" before it. From the log stop, rate:175, speech:x, run it returns rate:175 and
        // speech:x, with neither "stop" nor "run". If nothing has run yet the result is empty.
        size_t run = l.size();
        while (run > 0 && l[run - 1] != "run") --run;
        if (run == 0) return {};
        size_t stop = run - 1;
        while (stop > 0 && l[stop - 1] != "stop" && l[stop - 1] != "ran") --stop;
        return {l.begin() + long(stop), l.begin() + long(run - 1)};
    }
};

TEST_F(TextToSpeechPage, LaysOutTheTextVoiceSpeedAndButtons) {
    auto& pg = build();
    // The page opens with a hint as its text. It is ordinary text, so a read press without typing
    // reads it out, which several tests below use.
    EXPECT_EQ(pg.text_box->text(), "اكتب أو الصق الكلام هنا، ودوس «اقرأ».");
    EXPECT_EQ(pg.text, pg.text_box->widget());
    // On X11 the box breaks its lines at word ends itself; Tk must not.
    EXPECT_TRUE(pg.text_box->visual());
    // With -wrap set to "none" Tk leaves the lines as the box has broken them.
    const std::pair<const char*, const char*> text_opts[] = {
        {"-height", "9"}, {"-wrap", "none"}, {"-relief", "solid"}, {"-borderwidth", "1"}};
    for (auto [opt, value] : text_opts) EXPECT_EQ(pg.text.cget(opt), value) << opt;
    EXPECT_EQ(list(pg.text.call({"cget", "-font"})), (std::vector<std::string>{"Segoe UI", "13"}));

    // Each row's widgets in packing order, which is right to left.
    auto row_of = [](const tk::Widget& w) { return w.parent(); };
    // Sums up each packed widget as type|text|side|padx, so a whole row compares as one list.
    // Texts are taken from labels and buttons only; a combobox, a slider or a checkbutton leaves
    // that field empty.
    auto slaves = [](const tk::Widget& row) {
        std::vector<std::string> out;
        for (const auto& s : list(tk::Cmd{"pack", "slaves", row.path()}.run())) {
            auto w = tk::Widget::at(s);
            std::string text =
                w.type() == "ttk::label" || w.type() == "ttk::button" ? w.cget("-text") : "";
            out.push_back(w.type() + "|" + text + "|" + pack_opt(w, "-side") + "|" +
                          pack_opt(w, "-padx"));
        }
        return out;
    };
    auto voice_row = row_of(pg.voice_box);
    // The slider runs right to left: slow at its right end.
    EXPECT_EQ(slaves(voice_row), (std::vector<std::string>{
                                     "ttk::label|الصوت:|right|0",
                                     "ttk::combobox||right|6",
                                     "ttk::label|السرعة:|right|0",
                                     "ttk::label|بطيء|right|0",
                                     "ttk::scale||right|4",
                                     "ttk::label|سريع|right|0",
                                     "ttk::label|175 كلمة/دقيقة|right|8",
                                 }));
    EXPECT_EQ(pg.voice_box.cget("-state"), "readonly");
    EXPECT_EQ(pg.voice_box.cget("-width"), "28");
    EXPECT_EQ(pg.voice_box.cget("-textvariable"), pg.voice.name());
    // The slider has no member on the page, so it is found by its place: index 4 of the voice row,
    // as in the list just compared.
    auto scale = tk::Widget::at(list(tk::Cmd{"pack", "slaves", voice_row.path()}.run()).at(4));
    const std::pair<const char*, std::string> scale_opts[] = {{"-from", "8"},
                                                              {"-to", "-8"},
                                                              {"-length", "140"},
                                                              {"-orient", "horizontal"},
                                                              {"-variable", pg.rate.name()}};
    for (const auto& [opt, value] : scale_opts) EXPECT_EQ(scale.cget(opt), value) << opt;
    // The slider starts in the middle, at 0, which stands for the 175 words a minute shown beside
    // it.
    EXPECT_EQ(pg.rate.get(), "0");
    // The label beside the slider follows it.
    scale.call({"set", 3});
    // Each step of the slider is worth 12 words a minute: 175 + 3 * 12 = 211, and at the slow end
    // 175 - 8 * 12 = 79.
    EXPECT_EQ(pg.speed_label.cget("-text"), "211 كلمة/دقيقة");
    scale.call({"set", -8});
    EXPECT_EQ(pg.speed_label.cget("-text"), "79 كلمة/دقيقة");

    auto read = find_button(frame, "▶ اقرأ");
    ASSERT_TRUE(read.valid());
    EXPECT_EQ(read.cget("-style"), "Accent.TButton");
    EXPECT_EQ(slaves(read.parent()), (std::vector<std::string>{
                                         "ttk::button|▶ اقرأ|right|0",
                                         "ttk::button|⏸ استنى|right|6",
                                         "ttk::button|⏹ وقّف|right|0",
                                         "ttk::button|💾 احفظ كملف صوت MP3/WAV|left|0",
                                         "ttk::checkbutton||left|6",
                                         "ttk::button|📂 افتح ملف|left|6",
                                     }));
    EXPECT_EQ(pack_opt(read.parent(), "-pady"), "8");
    EXPECT_EQ(pack_opt(voice_row, "-pady"), "4");
    // From the bottom up the status line, the buttons and the voice row are
    // packed before the box, which takes (and gives up) what is left.
    auto box = pg.text.parent();
    std::vector<std::string> page_order;
    for (const auto& s : list(tk::Cmd{"pack", "slaves", frame.path()}.run()))
        page_order.push_back(s + "|" + pack_opt(tk::Widget::at(s), "-side"));
    // Packing order decides who gets room when the window is small: what is packed first keeps its
    // space. The text box comes last and so shrinks first, and the buttons and the status line
    // stay in view.
    const std::vector<std::string> tail = {pg.status.path() + "|bottom",
                                           read.parent().path() + "|bottom",
                                           voice_row.path() + "|bottom", box.path() + "|top"};
    // Guards the iterator arithmetic below, which would leave the list if fewer widgets were
    // packed. Just the end of the order is compared, so other widgets may come before it.
    ASSERT_GE(page_order.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(page_order.end() - long(tail.size()), page_order.end()),
              tail);
    EXPECT_EQ(pack_opt(box, "-fill"), "both");
    EXPECT_EQ(pack_opt(box, "-expand"), "1");
    EXPECT_EQ(pack_opt(box, "-pady"), "4");
    // With propagation off, the frame keeps its own size and does not grow or shrink to fit the
    // text widget inside it.
    EXPECT_EQ(tk::call({"pack", "propagate", box.path()}), "0");
    EXPECT_EQ(pack_opt(pg.text, "-side"), "right");
    EXPECT_EQ(pack_opt(pg.text, "-fill"), "both");
    EXPECT_EQ(pack_opt(pg.text, "-expand"), "1");
    EXPECT_EQ(status(), NO_ARABIC);  // the fake has no voices
}

TEST_F(TextToSpeechPage, FillsTheVoiceBoxAndPicksTheDefault) {
    struct Case {
        const char* what;
        std::vector<platform::Voice> voices;
        bool voices_fail = false;
        bool make_fails = false;
        std::vector<std::string> labels;
        long long selected;
        std::string status;
    };
    // A voice with an Arabic id, in either case ("AR" in the first row), is labelled with the
    // Arabic prefix. A voice whose own name holds the Arabic word is picked too but keeps its
    // plain name. Without an Arabic voice the first one is chosen and the warning shown; -1 means
    // that the box is empty and nothing is selected.
    const Case cases[] = {
        {"arabic voice second",
         {{"en", "English", {"en"}}, {"AR", "Hoda", {}}},
         false,
         false,
         {"English", "🗣 عربي — Hoda"},
         1,
         ""},
        {"arabic word without the prefix",
         {{"en", "English", {}}, {"x", "صوت عربي", {}}},
         false,
         false,
         {"English", "صوت عربي"},
         1,
         ""},
        {"no arabic voice",
         {{"en", "English", {}}, {"de", "German", {}}},
         false,
         false,
         {"English", "German"},
         0,
         NO_ARABIC},
        {"no voices", {}, false, false, {}, -1, NO_ARABIC},
        {"voices cannot be listed",
         {{"ar", "Arabic", {}}},
         true,
         false,
         {},
         -1,
         "مفيش محرك أصوات على الجهاز"},
        {"no engine", {}, false, true, {}, -1, "مفيش محرك أصوات على الجهاز"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts with a new fake, so no voices or log entries carry over from the round
        // before.
        fake = std::make_shared<FakeSpeech>();
        fake->voice_list = c.voices;
        fake->voices_fail = c.voices_fail;
        factory = [&]() -> std::shared_ptr<platform::SpeechEngine> {
            // A throw from the factory must end with the same message on the page as an engine
            // that cannot list its voices.
            if (c.make_fails) throw platform::SpeechError("none");
            return fake;
        };
        auto& pg = build();
        EXPECT_EQ(list(pg.voice_box.call({"cget", "-values"})), c.labels);
        EXPECT_EQ(pg.selected_index(), c.selected);
        // For -1 the empty string is expected, and the cast to size_t is never reached with a
        // negative index.
        EXPECT_EQ(pg.voice.get(), c.selected >= 0 ? c.labels[size_t(c.selected)] : "");
        EXPECT_EQ(status(), c.status);
        tool.reset();
        frame.destroy();
    }
}

TEST_F(TextToSpeechPage, VoicesComeInAfterBuildAndReadWaitsForThem) {
    fake->voice_list = {{"en", "English", {}}, {"ar", "Arabic", {}}};
    // Written by the test and read by the factory on the worker thread, hence atomic.
    std::atomic<bool> engine_may_start{false};
    // Blocks the thread that makes the engine. If the page called the factory on Tk's thread,
    // build_only() would never return.
    factory = [&] {
        while (!engine_may_start) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return fake;
    };
    auto& pg = build_only();
    // The page is up without the engine; read and save wait for the voices.
    pump(300);
    EXPECT_FALSE(pg.voices_ready);
    EXPECT_FALSE(enabled("▶ اقرأ"));
    EXPECT_FALSE(enabled("💾 احفظ كملف صوت MP3/WAV"));
    EXPECT_TRUE(enabled("⏹ وقّف"));
    press("▶ اقرأ");
    // speak() has to check for the voices itself, because a call can also reach it by a way that
    // passes the button's disabled state by.
    pg.speak();  // also when called without the button
    // Still empty: neither the press nor the direct call got as far as announcing a reading.
    EXPECT_EQ(status(), "");
    engine_may_start = true;
    ASSERT_TRUE(pump_until([&] { return pg.voices_ready; }));
    EXPECT_TRUE(enabled("▶ اقرأ"));
    EXPECT_TRUE(enabled("💾 احفظ كملف صوت MP3/WAV"));
    EXPECT_EQ(pg.voice.get(), "🗣 عربي — Arabic");
    press("▶ اقرأ");
    ASSERT_TRUE(pump_until([&] { return fake->runs() == 1; }));
    EXPECT_EQ(last_reading(),
              (std::vector<std::string>{"voice:ar", "rate:175",
                                        "speech:اكتب أو الصق الكلام هنا، ودوس «اقرأ»."}));
}

TEST_F(TextToSpeechPage, ClosingBeforeTheVoicesAreInIsQuiet) {
    std::atomic<bool> engine_may_start{false};
    factory = [&] {
        while (!engine_may_start) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return fake;
    };
    build_only();
    // The page goes while its worker still waits for the engine. When the voices come in
    // afterwards there is no widget left to fill, and an attempt to do so would show up as a
    // callback error below.
    frame.destroy();
    engine_may_start = true;
    pump(400);
    EXPECT_EQ(tk::last_callback_error(), "");
}

TEST_F(TextToSpeechPage, ReadsWithTheChosenVoiceAndTheSliderRate) {
    fake->voice_list = {{"en", "English", {}}, {"ar", "Arabic", {}}, {"de", "German", {}}};
    auto& pg = build();
    struct Case {
        tk::Value slider;
        int wpm;
    };
    // The slider value is cut toward zero to a whole step and held within -8 to 8: 3.7 becomes 3
    // and gives 211, both 0.6 and -0.6 become 0 and give 175, 1e300 becomes 8 and gives 271. Text
    // that is not a finite number counts as 0.
    const Case cases[] = {{-8, 79},   {0, 175},     {8, 271},     {0.6, 175},     {-0.6, 175},
                          {3.7, 211}, {"abc", 175}, {"Inf", 175}, {"1e300", 271}, {"", 175}};
    int runs = 0;
    for (const auto& c : cases) {
        pg.rate.set(c.slider);
        pg.voice_box.call({"current", 2});
        press("▶ اقرأ");
        ++runs;
        // Waiting for running() to be 0 as well keeps the next press from cutting off this
        // reading, which would change the log that last_reading() looks at.
        ASSERT_TRUE(pump_until([&] { return fake->runs() == runs && fake->running() == 0; }))
            << c.slider.str();
        EXPECT_EQ(last_reading(),
                  (std::vector<std::string>{"voice:de", "rate:" + std::to_string(c.wpm),
                                            "speech:اكتب أو الصق الكلام هنا، ودوس «اقرأ»."}))
            << c.slider.str();
        EXPECT_EQ(status(), "بيقرأ...");
    }
    // apply_voice, for saving, follows the same rule.
    FakeSpeech other;
    pg.rate.set(-0.6);
    pg.voice_box.call({"current", 1});
    pg.apply_voice(other);
    EXPECT_EQ(other.log(), (std::vector<std::string>{"voice:ar", "rate:175"}));
}

TEST_F(TextToSpeechPage, WithoutVoicesOnlyTheRateIsSet) {
    auto& pg = build();
    pg.rate.set(8);
    press("▶ اقرأ");
    ASSERT_TRUE(pump_until([&] { return fake->runs() == 1; }));
    // The whole log is compared, so a "voice:" entry sent without a voice to choose would fail the
    // test.
    EXPECT_EQ(fake->log(),
              (std::vector<std::string>{"rate:271", "speech:اكتب أو الصق الكلام هنا، ودوس «اقرأ».",
                                        "run", "ran"}));
}

TEST_F(TextToSpeechPage, PastedTextReachesTheEngineUnchanged) {
    build();
    // Full of characters that mean something to Tcl: brackets, dollar signs, braces, backslashes,
    // quotes and a semicolon. If the text were ever pasted into a script instead of passed as one
    // argument, it would be changed or run.
    const std::string pasted = "قال: \"[exit 1]\" و $HOME و {برا} و C:\\dir\\ و 'x' ; } {";
    // The blanks around the text, the no-break space U+00A0 among them, are expected to be
    // trimmed; those inside it stay.
    set_text("\n \t" + pasted + "\u00a0\n\n");
    press("▶ اقرأ");
    ASSERT_TRUE(pump_until([&] { return fake->runs() == 1; }));
    EXPECT_TRUE(logged("speech:" + pasted));
}

TEST_F(TextToSpeechPage, TypedTextIsReadAsTypedNotAsShown) {
    auto& pg = build();
    pg.text_box->set_text("");
    pg.text_box->insert("سلام [$x] {y}");
    pg.text_box->insert("\nلا 12");
    // Confirms that the case is a real one: the widget's content must differ from the box's own
    // text, or the test would pass even if the page read the widget directly.
    ASSERT_NE(pg.text.call({"get", "1.0", "end-1c"}).str(), pg.text_box->text());  // shown joined
    press("▶ اقرأ");
    ASSERT_TRUE(pump_until([&] { return fake->runs() == 1; }));
    EXPECT_TRUE(logged("speech:سلام [$x] {y}\nلا 12"));
}

TEST_F(TextToSpeechPage, BlankTextDoesNothingAndTheReadingGoesOn) {
    fake->hold_runs = true;
    build();
    press("▶ اقرأ");
    ASSERT_TRUE(pump_until([&] { return fake->running() == 1; }));
    // A marker text on the status line: if a blank read press wrote anything there, the comparison
    // below would show it.
    page().show("كلام قديم");
    auto before = fake->log();
    // U+3000 and U+00A0 are blanks outside ASCII, so a check for plain spaces, tabs and line ends
    // would not catch the last case.
    for (const char* blank : {"", " \n\t  \n", "\u3000\u00a0"}) {
        set_text(blank);
        press("▶ اقرأ");
        // Nothing is expected to happen, so there is no condition to wait for; the pause gives a
        // wrongly started worker time to show itself in the log.
        pump(100);
        EXPECT_EQ(fake->log(), before);
        EXPECT_EQ(fake->running(), 1);
        EXPECT_EQ(status(), "كلام قديم");
    }
}

TEST_F(TextToSpeechPage, ReadingAgainStopsTheFirstReadingBeforeTheNextRuns) {
    fake->hold_runs = true;
    build();
    set_text("الأول");
    press("▶ اقرأ");
    ASSERT_TRUE(pump_until([&] { return fake->running() == 1; }));
    // Overwrites the first reading's message, so the "reading" text checked after the second press
    // can only have come from that press.
    page().show("x");
    set_text("التاني");
    press("▶ اقرأ");
    EXPECT_EQ(status(), "بيقرأ...");
    ASSERT_TRUE(pump_until([&] { return fake->runs() == 2 && fake->running() == 1; }));
    auto l = fake->log();
    auto second = std::find(l.begin(), l.end(), "speech:التاني");
    ASSERT_NE(second, l.end());
    // The first run returned before the second began.
    auto first_ran = std::find(l.begin(), l.end(), "ran");
    auto second_run = std::find(second, l.end(), "run");
    // Both iterators point into the same copy of the log, so comparing them compares the order of
    // the two events.
    EXPECT_LT(first_ran, second_run);
    // max_running() is the fake's highest count of runs at one time. It also catches an overlap
    // that was over before the test looked.
    EXPECT_EQ(fake->max_running(), 1);
}

TEST_F(TextToSpeechPage, ManyQuickPressesNeverOverlapAndTheLastTextIsRead) {
    fake->hold_runs = true;
    build();
    for (int i = 0; i < 20; ++i) {
        set_text("نص " + std::to_string(i));
        press("▶ اقرأ");
        // Stops fall on 0, 3, 6 and so on up to 18. The last press, 19, has no stop after it, so
        // its reading must be the one left running.
        if (i % 3 == 0) press("⏹ وقّف");
    }
    ASSERT_TRUE(pump_until([&] { return logged("speech:نص 19") && fake->running() == 1; }));
    EXPECT_EQ(fake->max_running(), 1);
    auto l = fake->log();
    // Runs begun minus runs returned leaves one, the held reading of the last text; none of the
    // earlier ones is left behind.
    EXPECT_EQ(std::count(l.begin(), l.end(), "run") - std::count(l.begin(), l.end(), "ran"), 1);
    auto last_speech = std::find_if(
        l.rbegin(), l.rend(), [](const std::string& e) { return e.rfind("speech:", 0) == 0; });
    EXPECT_EQ(*last_speech, "speech:نص 19");
}

TEST_F(TextToSpeechPage, StopEndsTheReadingAndLeavesTheStatus) {
    fake->hold_runs = true;
    build();
    press("▶ اقرأ");
    ASSERT_TRUE(pump_until([&] { return fake->running() == 1; }));
    press("⏹ وقّف");
    ASSERT_TRUE(pump_until([&] { return fake->running() == 0; }));
    // Time for a late message from the worker, which would replace the status. A stopped reading
    // reports neither an end nor an error.
    pump(250);
    EXPECT_EQ(status(), "بيقرأ...");
}

TEST_F(TextToSpeechPage, StopRightAfterReadEndsTheReading) {
    fake->hold_runs = true;
    build();
    // The stop comes before the event loop has turned once, perhaps before the worker has reached
    // the engine. A stop that reached only a run already in progress would let such a reading
    // start afterwards.
    for (int i = 0; i < 10; ++i) {
        press("▶ اقرأ");
        press("⏹ وقّف");
    }
    pump(300);
    EXPECT_EQ(fake->running(), 0);
}

TEST_F(TextToSpeechPage, EngineErrorsShowOnTheStatusLineInArabic) {
    using platform::Problem;
    struct Case {
        Problem problem;
        std::string shown;
    };
    // Known problems get a fixed Arabic sentence and the engine's own words are dropped. For the
    // rest those words are shown, isolated by U+2068 and U+2069 because they may be in Latin
    // letters.
    const Case cases[] = {
        {Problem::no_sound_server,
         "✖ مش لاقي خدمة الصوت على الجهاز، فمش هقدر أشغّل الكلام. اتأكد إن الصوت شغال، أو احفظ "
         "الكلام كملف"},
        {Problem::no_voice, "✖ الصوت اللي اخترته مش موجود أو مش شغال. اختار صوت تاني من القايمة"},
        {Problem::other, "✖ مقدرتش أكمّل: \u2068audio device busy\u2069"},
    };
    for (const auto& c : cases) {
        fake->run_error = "audio device busy";
        fake->run_problem = c.problem;
        build();
        press("▶ اقرأ");
        // No event has been handled since the press, so the worker's error cannot be on the status
        // line yet.
        EXPECT_EQ(status(), "بيقرأ...");
        EXPECT_TRUE(pump_until([&] { return status() == c.shown; })) << status();
        tool.reset();
        frame.destroy();
    }
}

TEST_F(TextToSpeechPage, AMissingEngineIsTriedAgainByTheReadingWorker) {
    // Takes the place of the working factory before the page is built, so both the voice list and
    // the first reading fail to get an engine.
    factory = []() -> std::shared_ptr<platform::SpeechEngine> {
        throw platform::SpeechError("speech service missing", platform::Problem::no_speech_engine);
    };
    build();
    EXPECT_EQ(status(), "مفيش محرك أصوات على الجهاز");
    EXPECT_EQ(made, 1);
    press("▶ اقرأ");
    ASSERT_TRUE(pump_until([&] { return status() == "✖ مفيش محرك أصوات على الجهاز"; }));
    // A failed attempt is not remembered: each reading asks the factory again while there is no
    // engine, so a speech service that appears later can be used without restarting.
    EXPECT_EQ(made, 2);
    factory = [this] { return fake; };
    press("▶ اقرأ");
    ASSERT_TRUE(pump_until([&] { return fake->runs() == 1; }));
    EXPECT_EQ(made, 3);
    EXPECT_EQ(page().get_engine(), fake);  // kept from now on
    EXPECT_EQ(made, 3);
}

TEST_F(TextToSpeechPage, DestroyingTheFrameStopsTheReading) {
    fake->hold_runs = true;
    // The stopped run ends with an error and not quietly, so the worker has something to report to
    // a page that is already gone.
    fake->run_error = "ended";
    build();
    auto extra = tk::make(frame, "ttk::label");
    press("▶ اقرأ");
    ASSERT_TRUE(pump_until([&] { return fake->running() == 1; }));
    // Destroying one child must leave the reading alone; destroying the page's frame a few lines
    // on must end it.
    extra.destroy();  // a child going is not the page going
    pump(100);
    EXPECT_EQ(fake->running(), 1);
    frame.destroy();
    ASSERT_TRUE(pump_until([&] { return fake->running() == 0; }));
    // The worker's error arrives after the page went: nothing to show it on.
    pump(300);
    EXPECT_EQ(tk::last_callback_error(), "");
}

TEST_F(TextToSpeechPage, DroppingThePageStopsTheReading) {
    fake->hold_runs = true;
    build();
    press("▶ اقرأ");
    ASSERT_TRUE(pump_until([&] { return fake->running() == 1; }));
    // Here the frame still stands. Dropping the tool has to stop the engine by itself, without a
    // window being closed.
    tool.reset();
    ASSERT_TRUE(pump_until([&] { return fake->running() == 0; }));
}

// The clipboard is the display's: these tests get a display of their own.
class TextToSpeechClipboard : public TextToSpeechPage {
  protected:
    void SetUp() override {
        // Static, so the display is made once and serves the later tests of this class and of the
        // classes derived from it in the same process.
        static testing_support::PrivateDisplay display;
        ASSERT_TRUE(display.ok());
        // The base SetUp starts Tk, so it runs after the private display is in place.
        TextToSpeechPage::SetUp();
    }
};

TEST_F(TextToSpeechClipboard, EmojiPastedFromAnotherProgramAreReadAndSavedWhole) {
    const std::string& emoji = testing_support::EMOJI_TEXT;
    build();
    set_text("");
    {
        // The clipboard owner and its file are needed only until the paste is done. The block ends
        // them there, and the page must have its own copy of the text by then.
        testing_support::ScratchDir dir;
        testing_support::XclipOwner other(dir.path() / "clip.txt", emoji);
        tk::call({"event", "generate", page().text.path(), "<<Paste>>"});
        pump(20);
    }
    press("▶ اقرأ");
    ASSERT_TRUE(pump_until([&] { return fake->runs() == 1; }));
    EXPECT_TRUE(logged("speech:" + emoji));

    testing_support::ScratchDir dir;
    // Takes the place of the file dialog and answers with a path at once. It captures `dir` by
    // reference, so it is taken out again before the test ends.
    tools_daily2::set_save_dialog([&] { return (dir / "كلام.wav").string(); });
    press("💾 احفظ كملف صوت MP3/WAV");
    ASSERT_TRUE(pump_until([&] { return fake->runs() == 2; }));
    auto l = fake->log();
    EXPECT_TRUE(std::any_of(l.begin(), l.end(), [&](const std::string& e) {
        // The fake logs a save as "file:", the path it writes to, a colon and the text. Matching
        // the end covers both the part file's suffix and the complete emoji text.
        return e.starts_with("file:") && e.ends_with(".part.wav:" + emoji);
    }));
    // The read button comes back when the save is over, so waiting for it keeps the folder in
    // place until the worker is done with it.
    ASSERT_TRUE(pump_until([&] { return enabled("▶ اقرأ"); }));
    tools_daily2::set_save_dialog({});
}

// ---- saving, with the engine held ----

TEST_F(TextToSpeechPage, ASaveKeepsThePageAnsweringAndStopCancelsIt) {
    testing_support::ScratchDir dir;
    auto target = dir / "كلام.wav";
    // An older file under the chosen name, to show that a cancelled save leaves it byte for byte
    // as it was.
    testing_support::write_file(target, "the user's old file");
    tools_daily2::set_save_dialog([&] { return target.string(); });
    fake->hold_runs = true;
    auto& pg = build();
    press("💾 احفظ كملف صوت MP3/WAV");
    // Set by the press itself, before the event loop has run, so the user sees an answer at once.
    EXPECT_EQ(status(), "بيحفظ الصوت... 0%");
    ASSERT_TRUE(pump_until([&] { return fake->running() == 1; }));
    EXPECT_FALSE(enabled("▶ اقرأ"));
    EXPECT_FALSE(enabled("💾 احفظ كملف صوت MP3/WAV"));
    // The worker writes a part file beside the target, never the target.
    auto l = fake->log();
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back(), "run");
    // The entry before "run" is what the save queued. Its path is the target's folder with a
    // hidden name made from the target's, ".كلام.wav." and so on up to ".part.wav".
    auto queued = l[l.size() - 2];
    EXPECT_EQ(queued.rfind("file:" + (dir / ".كلام.wav.").string(), 0), 0u) << queued;
    EXPECT_NE(queued.find(".part.wav:اكتب أو الصق"), std::string::npos) << queued;
    // Pressing read or save meanwhile does nothing.
    press("▶ اقرأ");
    // Calls the method directly, past the disabled button: a second save must also be refused by
    // save() itself.
    pg.save();
    pump(300);
    // The same log as before the presses means that nothing was stopped, set or queued.
    EXPECT_EQ(fake->log(), l);
    EXPECT_EQ(status(), "بيحفظ الصوت... 0%");

    press("⏹ وقّف");
    ASSERT_TRUE(pump_until([&] { return status() == "⚠ الحفظ اتلغى ومتغيّرش أي ملف."; }));
    EXPECT_TRUE(enabled("▶ اقرأ"));
    EXPECT_TRUE(enabled("💾 احفظ كملف صوت MP3/WAV"));
    // The one name left is the user's file; the part file is gone by the time the cancel message
    // is shown.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"كلام.wav"}));
    EXPECT_EQ(testing_support::read_file(target), "the user's old file");
    tools_daily2::set_save_dialog({});
}

TEST_F(TextToSpeechPage, SaveDuringAReadingStopsTheReadingFirst) {
    testing_support::ScratchDir dir;
    tools_daily2::set_save_dialog([&] { return (dir / "x.wav").string(); });
    fake->hold_runs = true;
    build();
    set_text("قراءة طويلة");
    press("▶ اقرأ");
    ASSERT_TRUE(pump_until([&] { return fake->running() == 1; }));
    press("💾 احفظ كملف صوت MP3/WAV");
    ASSERT_TRUE(pump_until([&] { return fake->runs() == 2 && fake->running() == 1; }));
    EXPECT_EQ(fake->max_running(), 1);
    auto l = fake->log();
    auto reading = std::find(l.begin(), l.end(), "speech:قراءة طويلة");
    // The searches start at the first reading's speech, so a "stop" or "ran" logged earlier cannot
    // be mistaken for the end of that reading.
    auto stop = std::find(reading, l.end(), "stop");
    auto ran = std::find(reading, l.end(), "ran");
    auto file = std::find_if(reading, l.end(),
                             [](const std::string& e) { return e.rfind("file:", 0) == 0; });
    ASSERT_NE(file, l.end());
    EXPECT_LT(stop, file);
    EXPECT_LT(ran, file);  // the reading's run returned before the save queued
    press("⏹ وقّف");
    // A cancelled save still takes a moment to clean up. `saving` turns false after that, and only
    // then is the folder checked.
    ASSERT_TRUE(pump_until([&] { return !page().saving; }));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    tools_daily2::set_save_dialog({});
}

TEST_F(TextToSpeechPage, SubtitlesAreNotOfferedByAnEngineThatCannotTimeItsWords) {
    testing_support::ScratchDir dir;
    tools_daily2::set_save_dialog([&] { return (dir / "x.wav").string(); });
    auto& pg = build();
    // The box is shown although the engine cannot time its words, but it is disabled and its label
    // says why.
    ASSERT_TRUE(pg.subtitles_box.valid());
    EXPECT_EQ(pg.subtitles_box.cget("-text"), "ملف ترجمة (SRT): مش متاح مع محرك الأصوات ده");
    EXPECT_EQ(pg.subtitles_box.call({"instate", "disabled"}).str(), "1");
    // Even ticked behind the page's back, the save writes the sound alone.
    pg.subtitles.set(tk::Value("1"));
    press("💾 احفظ كملف صوت MP3/WAV");
    ASSERT_TRUE(pump_until([&] { return !pg.saving; }));
    EXPECT_EQ(status(), "✔ اتحفظ: " + bidi::ltr((dir / "x.wav").string()));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"x.wav"}));
    // The buttons are enabled again when a save ends; this box has to stay disabled, since the
    // engine has not changed.
    EXPECT_EQ(pg.subtitles_box.call({"instate", "disabled"}).str(), "1");
    tools_daily2::set_save_dialog({});
}

TEST_F(TextToSpeechPage, ClosingDuringASaveStopsItAndLeavesNoPart) {
    testing_support::ScratchDir dir;
    tools_daily2::set_save_dialog([&] { return (dir / "x.wav").string(); });
    fake->hold_runs = true;
    build();
    press("💾 احفظ كملف صوت MP3/WAV");
    ASSERT_TRUE(pump_until([&] { return fake->running() == 1; }));
    // Closing the window has to cancel the save like the stop button does: the held run can return
    // only if the page stops it.
    frame.destroy();
    ASSERT_TRUE(pump_until([&] { return fake->running() == 0; }));
    // The worker removes its part file once the engine has returned.
    EXPECT_TRUE(pump_until([&] { return std::filesystem::is_empty(dir.path()); }));
    pump(300);
    EXPECT_EQ(tk::last_callback_error(), "");
    tools_daily2::set_save_dialog({});
}

// ---- pause and resume ----

using Range = std::pair<size_t, size_t>;
const std::string PAUSED =
    "⏸ واقف مؤقتًا. دوس «كمّل» يكمّل من نفس الكلمة.";
// Two labels of one button: while a reading is paused it shows RESUME, otherwise PAUSE. That is
// why the tests look for the label to learn which state the page is in.
const std::string PAUSE = "⏸ استنى";
const std::string RESUME = "⏯ كمّل";
// Code points: واحد 0-4, اتنين 5-10, تلاتة 11-16, اربعة 17-22.
const std::string FOUR = "واحد اتنين تلاتة اربعة";

class TextToSpeechPause : public TextToSpeechPage {
  protected:
    void SetUp() override {
        TextToSpeechPage::SetUp();
        // The fake must stay in its run while a test reports words by hand; without this the
        // reading would be over before the first of them.
        fake->hold_runs = true;
    }
    // Reads and waits until the engine runs the `n`th time.
    void read_until_run(int n) {
        // Needs the count and a run in progress, so words reported next belong to this reading.
        // `n` counts runs since the fake was made, resumed ones included.
        press("▶ اقرأ");
        ASSERT_TRUE(pump_until([&] { return fake->runs() == n && fake->running() == 1; }));
    }
    // The engine reports a word; the page marks it.
    void word(size_t offset, size_t length, Range marked) {
        // `offset` counts from the start of the text the engine was given, `marked` from the start
        // of the box. After a resume or with a selection the two differ by where the reading
        // began.
        fake->say_word(offset, length);
        EXPECT_TRUE(pump_until([&] { return page().text_box->highlighted() == marked; }))
            << marked.first << "-" << marked.second;
    }
    void pause_now() {
        press(PAUSE);
        // Pausing ends the engine's run. Resuming starts a new one with the rest of the text,
        // which is why runs() grows with each resume.
        ASSERT_TRUE(pump_until([&] { return fake->running() == 0; }));
    }
    std::string queued() {
        // The speech entry comes last in what a reading queues, after the voice and the rate.
        auto r = last_reading();
        return r.empty() ? "" : r.back();
    }
};

TEST_F(TextToSpeechPause, ResumeGoesOnFromThePausedWordAndTheMarkFollows) {
    auto& pg = build();
    set_text(FOUR);
    read_until_run(1);
    EXPECT_TRUE(find_button(frame, PAUSE).valid());
    word(0, 4, {0, 4});
    word(5, 5, {5, 10});
    pause_now();
    EXPECT_EQ(status(), PAUSED);
    EXPECT_FALSE(find_button(frame, PAUSE).valid());
    // The paused word stays marked; nothing is read until resumed.
    EXPECT_EQ(pg.text_box->highlighted(), (Range{5, 10}));
    pump(200);
    EXPECT_EQ(fake->runs(), 1);

    press(RESUME);
    ASSERT_TRUE(pump_until([&] { return fake->runs() == 2 && fake->running() == 1; }));
    // The new run starts at the paused word, code point 5, with the rate set afresh. No "voice:"
    // entry appears because the fake has no voices here.
    EXPECT_EQ(last_reading(), (std::vector<std::string>{"rate:175", "speech:اتنين تلاتة اربعة"}));
    EXPECT_EQ(status(), "بيقرأ...");
    EXPECT_TRUE(find_button(frame, PAUSE).valid());
    // The engine counts from the resumed text's start; the box from its own.
    word(0, 5, {5, 10});
    // The resumed text began at 5, so the engine's offset 6 is 5 + 6 = 11 in the box. After the
    // next resume, from 11, the same offset 6 marks 17.
    word(6, 5, {11, 16});
    // Pausing again, and again resuming, from the word now spoken.
    pause_now();
    press(RESUME);
    ASSERT_TRUE(pump_until([&] { return fake->runs() == 3 && fake->running() == 1; }));
    EXPECT_EQ(queued(), "speech:تلاتة اربعة");
    word(6, 5, {17, 22});
    fake->say_word(0, 0);  // the end: the mark goes
    EXPECT_TRUE(pump_until([&] { return pg.text_box->highlighted() == Range{0, 0}; }));
    EXPECT_EQ(fake->max_running(), 1);
}

TEST_F(TextToSpeechPause, WhatEachPressDoesWhilePaused) {
    struct Case {
        const char* what;
        std::function<void()> act;
        std::string speech;  // what the next run queues; empty: no run
        std::string status;
        std::string pause_label;
    };
    // The reading is paused at the third word in each case. Stop clears the paused message, unlike
    // a stop during a reading, which leaves the status as it is. An edit makes the kept place
    // worthless, so resuming then reads the changed text from its start.
    const Case cases[] = {
        {"read starts over", [this] { press("▶ اقرأ"); }, "speech:" + FOUR, "بيقرأ...", PAUSE},
        {"stop ends the reading", [this] { press("⏹ وقّف"); }, "", "", PAUSE},
        {"pause again resumes", [this] { press(RESUME); }, "speech:تلاتة اربعة", "بيقرأ...", PAUSE},
        {"an edit makes resume start over",
         [this] {
             page().text_box->insert("x");
             press(RESUME);
         },
         "speech:x" + FOUR, "بيقرأ...", PAUSE},
    };
    int runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same page serves the cases one after another, so state left by one of them would
        // upset the next. `runs` keeps counting for the same reason.
        if (!tool) build();
        set_text(FOUR);
        read_until_run(++runs);
        word(11, 5, {11, 16});
        pause_now();
        c.act();
        if (!c.speech.empty()) {
            ++runs;
            ASSERT_TRUE(pump_until([&] { return fake->runs() == runs && fake->running() == 1; }));
            EXPECT_EQ(queued(), c.speech);
        } else {
            pump(200);
            EXPECT_EQ(fake->runs(), runs);
            EXPECT_EQ(page().text_box->highlighted(), (Range{0, 0}));
        }
        EXPECT_EQ(status(), c.status);
        EXPECT_TRUE(find_button(frame, c.pause_label).valid());
        // Ends what the case left running, so the next one starts from an idle page; after the
        // stop case it has nothing to end.
        press("⏹ وقّف");
        ASSERT_TRUE(pump_until([&] { return fake->running() == 0; }));
    }
    // Pause with nothing being read does nothing.
    press(PAUSE);
    pump(100);
    EXPECT_EQ(fake->runs(), runs);
    EXPECT_TRUE(find_button(frame, PAUSE).valid());
}

TEST_F(TextToSpeechPause, APauseBeforeTheFirstWordResumesFromTheStart) {
    build();
    set_text("  " + FOUR);
    read_until_run(1);
    pause_now();
    EXPECT_EQ(status(), PAUSED);
    press(RESUME);
    ASSERT_TRUE(pump_until([&] { return fake->runs() == 2 && fake->running() == 1; }));
    // The leading blanks are trimmed from what is read but still count in the box: offset 5 of the
    // speech is marked at 2 + 5 = 7.
    EXPECT_EQ(queued(), "speech:" + FOUR);
    word(5, 5, {7, 12});
}

// ---- reading the selection ----

TEST_F(TextToSpeechPause, ReadAndSaveTakeTheSelectionAndMarkTheWholeTextsPlaces) {
    // Code points: سلام 2-6, عليكم 7-12, يا 14-16, ناس 18-21.
    const std::string text = "  سلام عليكم\n يا  ناس ";
    // What is read when the selection does not narrow the text: the ends are trimmed, while the
    // line end and the double blank inside are kept.
    const std::string whole = "سلام عليكم\n يا  ناس";
    struct Case {
        const char* what;
        Range selected;
        std::string read;
        std::string status;
        size_t first_length;  // the engine's first word, at its offset 0,
        Range first_word;     // is marked here
    };
    // The selection is trimmed before it is read: 6 to 13 takes in a blank, a word and a line end,
    // and shrinks to 7 to 12. An empty or blank selection, or one that covers the whole text,
    // reads everything and shows the ordinary status. A cut may fall inside a word, so 10 to 17
    // begins with its last two letters.
    const Case cases[] = {
        {"one word", {2, 6}, "سلام", "بيقرأ الجزء المحدد بس...", 4, {2, 6}},
        {"a word with blanks around it", {6, 13}, "عليكم", "بيقرأ الجزء المحدد بس...", 5, {7, 12}},
        {"across a line end", {10, 17}, "كم\n يا", "بيقرأ الجزء المحدد بس...", 2, {10, 12}},
        {"nothing selected", {9, 9}, whole, "بيقرأ...", 4, {2, 6}},
        {"only blanks selected", {12, 14}, whole, "بيقرأ...", 4, {2, 6}},
        {"everything selected", {0, 22}, whole, "بيقرأ...", 4, {2, 6}},
    };
    auto& pg = build();
    int runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_text(text);
        pg.text_box->select(c.selected.first, c.selected.second);
        read_until_run(++runs);
        EXPECT_EQ(queued(), "speech:" + c.read);
        EXPECT_EQ(status(), c.status);
        word(0, c.first_length, c.first_word);
        // The selection stays, and the mark is drawn over it.
        EXPECT_EQ(pg.text_box->selection(), c.selected);
        auto tags = pg.text.call({"tag", "names"}).list();
        // Tk lists a text widget's tags from lowest to highest priority, so "spoken" coming after
        // "sel" means that its look wins where both apply.
        EXPECT_GT(std::find(tags.begin(), tags.end(), "spoken"),
                  std::find(tags.begin(), tags.end(), "sel"));
        press("⏹ وقّف");
        ASSERT_TRUE(pump_until([&] { return fake->running() == 0; }));
    }

    // A paused selection resumes up to the selection's end only.
    set_text(FOUR);
    // Takes in the second and third words. Paused at 11, the reading resumes with the third alone;
    // the fourth, outside the selection, must not be read.
    pg.text_box->select(5, 16);
    read_until_run(++runs);
    EXPECT_EQ(queued(), "speech:اتنين تلاتة");
    word(6, 5, {11, 16});
    pause_now();
    press(RESUME);
    ++runs;
    ASSERT_TRUE(pump_until([&] { return fake->runs() == runs && fake->running() == 1; }));
    EXPECT_EQ(queued(), "speech:تلاتة");
    EXPECT_EQ(status(), "بيقرأ الجزء المحدد بس...");
    word(0, 5, {11, 16});
    press("⏹ وقّف");
    ASSERT_TRUE(pump_until([&] { return fake->running() == 0; }));

    // Saving takes the selection too.
    testing_support::ScratchDir dir;
    tools_daily2::set_save_dialog([&] { return (dir / "x.wav").string(); });
    // From the third word to the end. The part file's log entry must end with just those two
    // words.
    pg.text_box->select(11, 22);
    press("💾 احفظ كملف صوت MP3/WAV");
    ++runs;
    ASSERT_TRUE(pump_until([&] { return fake->runs() == runs; }));
    auto l = fake->log();
    EXPECT_TRUE(std::any_of(l.begin(), l.end(), [](const std::string& e) {
        return e.starts_with("file:") && e.ends_with(".part.wav:تلاتة اربعة");
    }));
    press("⏹ وقّف");
    ASSERT_TRUE(pump_until([&] { return !page().saving; }));
    tools_daily2::set_save_dialog({});
}

// ---- keys ----

// Key maps are the display's: these tests get a display of their own.
class TextToSpeechKeys : public TextToSpeechClipboard {
  protected:
    void key(const tk::Widget& w, std::initializer_list<tk::Arg> how) {
        // Tk hands key events to the window that has the focus, so the widget is given it first
        // and the loop runs until that has taken effect.
        tk::call({"focus", "-force", w.path()});
        pump(30);
        tk::Cmd c{"event", "generate", w.path(), "<KeyPress>"};
        for (const auto& a : how) c << a;
        c.run();
        pump(30);
    }
};

TEST_F(TextToSpeechKeys, ShortcutsWorkFromEveryPartOfThePageInLatinAndArabicLayouts) {
    fake->hold_runs = true;
    int dialogs = 0;
    tools_daily2::set_save_dialog([&] {
        ++dialogs;
        // An empty path stands for a dialog the user closed, so Ctrl+S can be counted without a
        // save starting and disabling the buttons.
        return std::string();  // cancelled
    });
    auto& pg = build();
    tk::call({"wm", "geometry", ".", "800x600+0+0"});
    pump(100);
    const auto keys = platform::letter_key_codes();
    int runs = 0;
    for (bool arabic : {false, true}) {
        std::unique_ptr<testing_support::KeyRemap> remap;
        // Puts an Arabic letter on the S key for the second round. The object lives until the end
        // of that round, longer than the key presses that need it.
        if (arabic) remap = std::make_unique<testing_support::KeyRemap>(keys.s, "Arabic_seen");
        for (const tk::Widget& w : {pg.text, pg.voice_box, pg.read_button, pg.save_button}) {
            SCOPED_TRACE(std::string(arabic ? "arabic " : "latin ") + w.path());
            // Kept to show that the shortcut is not also handled as typing: neither Ctrl+Enter nor
            // Ctrl+S may change the text, even with the focus in the box.
            const std::string before = pg.text_box->text();
            key(w, {"-keysym", "Return", "-state", 4});  // Ctrl+Enter
            ++runs;
            ASSERT_TRUE(pump_until([&] { return fake->runs() == runs && fake->running() == 1; }));
            EXPECT_EQ(pg.text_box->text(), before);  // no new line typed
            key(w, {"-keysym", "Escape"});
            ASSERT_TRUE(pump_until([&] { return fake->running() == 0; }));
            const int seen = dialogs;
            // Sent by key code and not by symbol. In the Arabic layout the key no longer gives
            // "s", so a shortcut bound to that symbol alone would fail here.
            key(w, {"-keycode", keys.s, "-state", 4});  // Ctrl+S, whatever the key shows
            EXPECT_EQ(dialogs, seen + 1);
            EXPECT_EQ(pg.text_box->text(), before);
        }
    }
    // Other Ctrl keys keep their work: Ctrl+A still selects all the text.
    key(pg.text, {"-keycode", keys.a, "-state", 4});
    EXPECT_EQ(pg.text_box->selection(), (Range{0, utext::length(pg.text_box->text())}));
    tools_daily2::set_save_dialog({});
}

TEST_F(TextToSpeechKeys, EnterPressesTheFocusedButtonAndTypesANewLineInTheBox) {
    fake->hold_runs = true;
    auto& pg = build();
    tk::call({"wm", "geometry", ".", "800x600+0+0"});
    pump(100);
    set_text(FOUR);
    key(pg.read_button, {"-keysym", "Return"});
    ASSERT_TRUE(pump_until([&] { return fake->runs() == 1 && fake->running() == 1; }));
    // The keypad's Enter has a symbol of its own in Tk, KP_Enter, and must press the button just
    // as Return does.
    key(pg.pause_button, {"-keysym", "KP_Enter"});
    ASSERT_TRUE(pump_until([&] { return fake->running() == 0; }));
    EXPECT_EQ(status(), PAUSED);
    key(pg.pause_button, {"-keysym", "Return"});  // now it resumes
    ASSERT_TRUE(pump_until([&] { return fake->runs() == 2 && fake->running() == 1; }));
    // The focused button shows it: the theme rings it.
    EXPECT_EQ(pg.pause_button.call({"instate", "focus"}).str(), "1");
    auto stop = find_button(frame, "⏹ وقّف");
    key(stop, {"-keysym", "Return"});
    ASSERT_TRUE(pump_until([&] { return fake->running() == 0; }));
    // In the text box Enter is a new line, not a press.
    pg.text_box->select(0, 0);
    // The cursor is at the start of the box, so the new line lands before the text. The run count
    // below must stay at 2: Enter in the box starts no reading.
    key(pg.text, {"-keysym", "Return"});
    EXPECT_EQ(pg.text_box->text(), "\n" + FOUR);
    pump(100);
    EXPECT_EQ(fake->runs(), 2);
}

// ---- remembered choices ----

class TextToSpeechSettings : public TextToSpeechPage {
  protected:
    // Inside this test's own data folder, so each test starts without remembered choices unless it
    // writes the file itself.
    std::filesystem::path file() const { return env.data_dir() / "text_to_speech.json"; }
    // The frame goes first, as when the window is closed.
    void rebuild() {
        // The fake and the data folder outlive the page, so what the new page shows beyond the
        // defaults can only come from the file.
        frame.destroy();
        tool.reset();
        build();
    }
};

TEST_F(TextToSpeechSettings, VoiceSpeedAndTextComeBackOnTheNextPage) {
    fake->voice_list = {{"en", "English", {}}, {"ar", "Arabic", {}}, {"de", "German", {}}};
    auto& pg = build();
    EXPECT_FALSE(std::filesystem::exists(file()));  // nothing changed, nothing written
    pg.voice_box.call({"current", 2});
    pg.rate.set(-5);
    set_text("كلام \"مهم\" {x}\nسطر تاني");
    // The file is written some time after a change and not within the call, so the test waits for
    // it, for up to 5000 ms.
    ASSERT_TRUE(pump_until([&] { return std::filesystem::exists(file()); }, 5000));
    rebuild();
    EXPECT_EQ(page().voice.get(), "German");
    EXPECT_EQ(page().rate.get(), "-5");
    // The label follows a remembered speed as it follows the slider: 175 - 5 * 12 = 115.
    EXPECT_EQ(page().speed_label.cget("-text"), "115 كلمة/دقيقة");
    EXPECT_EQ(page().text_box->text(), "كلام \"مهم\" {x}\nسطر تاني");

    // A change just before the page goes is kept too.
    set_text("آخر كلام");
    pump(800);
    rebuild();
    EXPECT_EQ(page().text_box->text(), "آخر كلام");
}

TEST_F(TextToSpeechSettings, AVoiceThatIsGoneFallsBackToArabic) {
    std::filesystem::create_directories(env.data_dir());
    // Names a voice that the engine below does not offer, next to a speed and a text that are
    // still good. One unusable choice must not cost the other two.
    const std::string kept = R"({"voice": "gone", "speed": 2, "text": "نص"})";
    testing_support::write_bytes(file(), kept);
    fake->voice_list = {{"en", "English", {}}, {"ar", "Arabic", {}}};
    build();
    EXPECT_EQ(page().voice.get(), "🗣 عربي — Arabic");
    EXPECT_EQ(page().rate.get(), "2");
    EXPECT_EQ(page().text_box->text(), "نص");
    pump(1500);
    // Compared byte for byte: falling back to another voice is not the user's choice, so the
    // remembered one stays in the file and can be used again if that voice returns.
    EXPECT_EQ(testing_support::read_bytes(file()), kept);  // the user changed nothing
}

TEST_F(TextToSpeechSettings, ADamagedFileIsSetAsideNotWrittenOver) {
    std::filesystem::create_directories(env.data_dir());
    // Valid at first but cut off in the middle of a string, so it does not parse as JSON.
    const std::string damaged = "{\"voice\": \"ar\", \"text\": \"نص مقطو";
    testing_support::write_bytes(file(), damaged);
    fake->voice_list = {{"ar", "Arabic", {}}};
    build();
    EXPECT_EQ(
        status(),
        "⚠ ملف الاختيارات المحفوظة بايظ، فرجعت للأصلي. أول ما تغيّر حاجة هحفظ القديم على جنب.");
    EXPECT_EQ(page().text_box->text(), "اكتب أو الصق الكلام هنا، ودوس «اقرأ».");
    pump(1500);
    // Opening the page alone leaves the damaged file in place. It is moved aside only when there
    // is something new to write, as the message says.
    EXPECT_EQ(testing_support::read_bytes(file()), damaged);
    set_text("جديد");
    // Waits for the new text inside the file and not for the file to exist, since the damaged one
    // is there from the start.
    ASSERT_TRUE(pump_until(
        [&] { return testing_support::read_bytes(file()).find("جديد") != std::string::npos; },
        5000));
    // The damaged file is kept beside the new one.
    bool aside = false;
    // The name of the kept copy has a part that is not fixed, so it is found by its beginning, and
    // its bytes must equal the damaged ones.
    for (const auto& name : names_in(env.data_dir()))
        if (name.starts_with("text_to_speech.damaged-"))
            aside = testing_support::read_bytes(env.data_dir() / name) == damaged;
    EXPECT_TRUE(aside);
}

}  // namespace
