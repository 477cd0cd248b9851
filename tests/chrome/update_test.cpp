/*
 * Follows the update notice from version text to button: reading and comparing versions, wording
 * the message, building addresses, asking the version service and adding a button to a Tk frame.
 * The first tests call the helpers directly. The Update fixture adds a local HTTPS server and puts
 * recorders in place of the address opener and the question box; UpdateButton adds the Tk frame.
 * Settings and both hooks outlive a single test object, so SetUp() sets them before a check and
 * TearDown() takes the hooks back.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "host/common/polling.h"
#include "local_site.h"
#include "platform/https.h"
#include "platform/uri.h"
#include "tests/support/tk_env.h"

namespace {

using namespace chrome_test;
using testing_support::pump;
using testing_support::pump_until;

TEST(VersionList, ReadsPiecesAsWholeNumbers) {
    struct Case {
        json in;
        const char* out;
    } cases[] = {
        {"1.1", "1.1"},
        {" 1.10 ", "1.10"},
        {"1.2.3.4", "1.2.3.4"},
        {"1.2.3.4.5", "1.2.3.4"},  // pieces after the fourth are ignored
        {"1.2.3.4.beta", "1.2.3.4"},
        {"1.2.x.4", "0"},
        {"v1.2", "0"},
        {"1.2-beta", "0"},
        {"", "0"},
        {"1..2", "0"},
        {"1.", "0"},
        {"1_000.2", "1000.2"},  // single underscores between digits
        {"1__0", "0"},
        {"_1", "0"},
        {"1_", "0"},
        {"+2. -3", "2.-3"},
        {"- 3", "0"},
        {"007.08", "7.8"},
        {"١.٢", "1.2"},    // Arabic-Indic digits
        {"۱.۱۰", "1.10"},  // Extended Arabic-Indic digits
        {"\u2003 2 .1", "2.1"},
        {"99999999999999999999999.1", "99999999999999999999999.1"},
        {2, "2"},
        {1.5, "1.5"},
        {true, "0"},
        {nullptr, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(common::to_string(common::_vtuple(c.in)), c.out) << c.in.dump();
}

TEST(VersionList, ComparesElementByElement) {
    auto v = [](const char* s) { return common::_vtuple(s); };
    EXPECT_GT(v("1.2"), v("1.1"));
    EXPECT_GT(v("1.10"), v("1.9"));
    // With equal beginnings the longer list is the greater one, so 1.1.0 counts as newer than 1.1.
    EXPECT_GT(v("1.1.0"), v("1.1"));
    EXPECT_GT(v("2"), v("1.1"));
    EXPECT_EQ(v("1.1"), v("01.1"));
    EXPECT_GT(v("1.-1"), v("1.-2"));
    EXPECT_LT(v("1.-1"), v("1.0"));
    // A comparison as text would put the 9 before the 1 and get this wrong; both numbers are also
    // too large for 64 bits.
    EXPECT_GT(v("100000000000000000000"), v("99999999999999999999"));
    EXPECT_FALSE(v("v1.2") > v("1.1"));
    EXPECT_FALSE(v("1.2-beta") > v("1.1"));
}

TEST(UpdateText, MessageParagraphs) {
    // The 1.1 in the text is not passed in here but comes from the program, so this expected text
    // has to follow a change of that version.
    EXPECT_EQ(common::update_message({"1.2", ""}),
              "فيه نسخة جديدة من البرنامج (1.2) — إنت عندك 1.1.\n\n"
              "حمّلها من موقع زورفان وشغّلها مكان القديمة. بياناتك وإعداداتك مش هتضيع.\n\n"
              "أفتح صفحة التحميل؟");
    EXPECT_EQ(common::update_message({"2.0", "سرعة أعلى\nإصلاحات"}),
              "فيه نسخة جديدة من البرنامج (2.0) — إنت عندك 1.1.\n\n"
              "الجديد:\nسرعة أعلى\nإصلاحات\n\n"
              "حمّلها من موقع زورفان وشغّلها مكان القديمة. بياناتك وإعداداتك مش هتضيع.\n\n"
              "أفتح صفحة التحميل؟");
}

TEST(UpdateText, AddressEncoding) {
    TempDir dir;
    use_settings(dir.path(), {{"site", "https://maker.example/"}});
    // The slash at the end of the site setting must not be doubled. The two encoders differ: this
    // one writes a blank as %20 and keeps "/", while form_encode() below writes "+" and %2F. In
    // both, é becomes its two UTF-8 bytes, %C3%A9.
    EXPECT_EQ(common::download_url("TextToSpeech"), "https://maker.example/?vk_get=TextToSpeech");
    EXPECT_EQ(common::download_url("a b/c&d~é"),
              "https://maker.example/?vk_get=a%20b/c%26d~%C3%A9");
    EXPECT_EQ(platform::form_encode("a b&c=d/é~_.-"), "a+b%26c%3Dd%2F%C3%A9~_.-");
    use_settings(dir.path(), {{"site", "http://maker.example"}});
    EXPECT_EQ(common::site(), "");  // only an https site is used
}

class Update : public ::testing::Test {
  protected:
    TempDir dir;
    Certs certs = make_certs(dir.path());
    Site site{dir.path(), certs};
    std::vector<std::string> opened;
    std::vector<std::string> asked;
    bool answer_yes = false;

    // Both hooks capture `this`. TearDown() has to clear them, because a later call would
    // otherwise reach a test object that is gone.
    void SetUp() override {
        use_settings(dir.path(), {{"site", site.root()}, {"extra_ca_file", certs.ca.string()}});
        common::set_url_opener([this](const std::string& u) { opened.push_back(u); });
        common::set_question_box(
            [this](const tk::Widget&, const std::string& title, const std::string& m) {
                EXPECT_EQ(title, "تحديث جديد");
                asked.push_back(m);
                // Read at the moment of the press, so a test can change the answer between two
                // presses.
                return answer_yes;
            });
    }
    void TearDown() override {
        common::set_url_opener({});
        common::set_question_box({});
    }
    void answers(json how) { site.route(kVersionPath, std::move(how)); }
    std::optional<common::Update> check() { return common::check_update("TextToSpeech", "1.1"); }
};

TEST_F(Update, CheckReadsTheServiceAnswer) {
    const std::string long_notes(500, 'n');
    struct Case {
        const char* what;
        json route;
        std::optional<std::pair<std::string, std::string>> expect;
    } cases[] = {
        {"same version", {{"body", R"({"ok": true, "version": "1.1"})"}}, std::nullopt},
        {"three pieces",
         {{"body", R"({"ok": true, "version": "1.1.0", "notes": "x"})"}},
         std::pair<std::string, std::string>{"1.1.0", "x"}},
        {"number version",
         {{"body", R"({"ok": 1, "version": 2})"}},
         std::pair<std::string, std::string>{"2", ""}},
        {"older", {{"body", R"({"ok": true, "version": "1.0.9"})"}}, std::nullopt},
        {"not ok", {{"body", R"({"ok": false, "version": "9"})"}}, std::nullopt},
        {"ok missing", {{"body", R"({"version": "9"})"}}, std::nullopt},
        {"ok as text",
         {{"body", R"({"ok": "yes", "version": "9", "notes": null})"}},
         std::pair<std::string, std::string>{"9", ""}},
        {"version missing", {{"body", R"({"ok": true})"}}, std::nullopt},
        {"leading v", {{"body", R"({"ok": true, "version": "v9"})"}}, std::nullopt},
        {"false notes",
         {{"body", R"({"ok": true, "version": "9", "notes": false})"}},
         std::pair<std::string, std::string>{"9", ""}},
        {"long texts cut",
         {{"body",
           json{{"ok", true}, {"version", "1.2.3.4.5-and-a-long-tail"}, {"notes", long_notes}}
               .dump()}},
         std::pair<std::string, std::string>{"1.2.3.4.5-and-a-long", std::string(400, 'n')}},
        {"arabic notes cut by characters",
         {{"body",
           json{{"ok", true}, {"version", "1.2"}, {"notes", std::string(401, 'a') + "ب"}}.dump()}},
         std::pair<std::string, std::string>{"1.2", std::string(400, 'a')}},
        {"error status with a body",
         {{"status", 500}, {"body", R"({"ok": true, "version": "1.3"})"}},
         std::pair<std::string, std::string>{"1.3", ""}},
        {"error status without json", {{"status", 503}, {"body", "busy"}}, std::nullopt},
        {"not json", {{"body", "<html>"}}, std::nullopt},
        {"array", {{"body", R"([{"ok": true, "version": "9"}])"}}, std::nullopt},
        {"junk", {{"junk", 5 << 20}}, std::nullopt},
        {"nested 100000 deep",
         {{"body", R"({"ok": true, "version": "9", "notes": )" + std::string(100000, '[') +
                       std::string(100000, ']') + "}"}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        answers(c.route);
        auto u = check();
        // ASSERT stops the test on a mismatch, so the lines below do not read an empty `expect`.
        ASSERT_EQ(u.has_value(), c.expect.has_value()) << c.what;
        if (u) {
            EXPECT_EQ(u->version, c.expect->first) << c.what;
            EXPECT_EQ(u->notes, c.expect->second) << c.what;
        }
    }
    auto reqs = site.requests();
    ASSERT_FALSE(reqs.empty());
    EXPECT_EQ(reqs[0]["path"], "/wp-json/zorvane/v1/version?product=TextToSpeech&v=1.1");
    EXPECT_EQ(reqs[0]["ua"], "Zorvane-App");
}

TEST_F(Update, CheckFailsQuietlyWithoutAnAnswer) {
    use_settings(dir.path(), {{"site", "https://127.0.0.1:" + std::to_string(closed_port())},
                              {"extra_ca_file", certs.ca.string()}});
    EXPECT_FALSE(check());
    use_settings(dir.path(), {{"site", site.root()}, {"extra_ca_file", certs.ca.string()}});
    // The answer held back for 20 s names a newer version, so a result here would mean that the
    // client had waited for it.
    answers({{"delay", 20}, {"body", R"({"ok": true, "version": "9"})"}});
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(check());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GT(s, 7.0);  // it waited for its own time-out, not the answer
    EXPECT_LT(s, 12.0);
}

class UpdateButton : public Update {
  protected:
    tk::Widget area;
    void SetUp() override {
        // The base goes first: the settings and hooks must be in place before a test starts the
        // update check.
        Update::SetUp();
        testing_support::start_tk();
        area = tk::make(tk::Widget::root(), "frame");
        area.pack();
    }
    std::vector<tk::Widget> buttons() { return area.children(); }
};

TEST_F(UpdateButton, NewerVersionAddsOneButtonThatAsksEveryPress) {
    answers({{"body", R"({"ok": true, "version": "1.2", "notes": "أسرع"})"}});
    // Long looks: the worker runs at low priority on a possibly busy machine.
    common::update_button(area, "TextToSpeech", common::Polling{800, 500, 120});
    // Tk timers run while the event loop is served, so the test waits by pumping events; a plain
    // sleep would hold up the looks that add the button.
    ASSERT_TRUE(pump_until([&] { return !buttons().empty(); }, 60000));
    pump(700);  // no second button from later looks
    ASSERT_EQ(buttons().size(), 1u);
    tk::Widget b = buttons()[0];
    EXPECT_EQ(b.type(), "ttk::button");
    EXPECT_EQ(b.cget("-text"), "⬆ تحديث جديد");
    EXPECT_EQ(b.cget("-style"), "Accent.TButton");
    const std::string pack = tk::call({"pack", "info", b.path()});
    EXPECT_NE(pack.find("-side left"), std::string::npos) << pack;
    EXPECT_NE(pack.find("-padx {0 8}"), std::string::npos) << pack;

    // Invoking runs the button's command before it returns, so the recorders can be read on the
    // next line.
    b.call({"invoke"});  // No: nothing opens
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], common::update_message({"1.2", "أسرع"}));
    EXPECT_TRUE(opened.empty());
    answer_yes = true;
    b.call({"invoke"});
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(opened, std::vector<std::string>{site.root() + "/?vk_get=TextToSpeech"});
    // The button stays after a Yes, so the user can open the page again.
    EXPECT_TRUE(b.exists());
}

TEST_F(UpdateButton, NoNewerVersionNoButton) {
    answers({{"body", R"({"ok": true, "version": "1.1"})"}});
    common::update_button(area, "TextToSpeech");
    pump_until([&] { return !site.requests().empty(); }, 8000);
    // The request has just arrived at this point. Without the extra 1.5 s for the answer to be
    // looked at, an empty frame would prove nothing.
    pump(1500);
    EXPECT_TRUE(buttons().empty());
}

TEST_F(UpdateButton, AnswerAfterTheLastLookAddsNothing) {
    // Short looks (the last one 0.5 s after the start) against an answer
    // that takes 2 s: the answer comes, but nobody looks any more.
    answers({{"delay", 2}, {"body", R"({"ok": true, "version": "9"})"}});
    common::update_button(area, "TextToSpeech", common::Polling{100, 100, 5});
    // Longer than the 2 s the answer takes, so it has come back by the time the frame is checked.
    // The single logged request shows that the check did run.
    pump(3500);
    EXPECT_EQ(site.requests().size(), 1u);
    EXPECT_TRUE(buttons().empty());
}

TEST_F(UpdateButton, DestroyedAreaStopsTheLooks) {
    answers({{"delay", 1}, {"body", R"({"ok": true, "version": "9"})"}});
    common::update_button(area, "TextToSpeech", common::Polling{100, 100, 40});
    pump(200);
    // Goes away before the answer, which takes 1 s, while looks are still due. The 2 s of pumping
    // below cover the answer, so a look that still used the dead frame would leave a callback
    // error.
    area.destroy();
    pump(2000);
    EXPECT_EQ(tk::last_callback_error(), "");
    EXPECT_FALSE(area.exists());
}

}  // namespace
