#include "tools/tools_daily2/clipboard_history_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "blocks/helpers/data_store.h"
#include "tests/support/scratch_env.h"

namespace {

using namespace tools_daily2::clipboard;
using testing_support::ScratchEnv;

Moment at(long long ms, std::string hhmm = "09:30") { return {ms, std::move(hhmm)}; }

std::string repeat(std::string_view s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

struct PasswordCase {
    std::string text;
    bool password;
};

TEST(ClipboardHistoryLogic, PasswordLikeTexts) {
    const std::vector<PasswordCase> cases = {
        {"Secret#2024x", true},    // 12: upper, digit, punctuation
        {"Secret #2024x", false},  // a space inside
        {"Secret2024xy", false},   // no punctuation
        {"secret#2024x", false},   // no upper-case letter
        {"Secret#xxxxx", false},   // no digit
        {"Secret#2024x\n", true},  // surrounding white space is trimmed
        {"  \tSecret#2024x \r\n", true},
        {"Sec#2024\nxyz", false},          // a line feed inside
        {"Secret\t2024x", true},           // a tab is neither letter nor digit
        {"Ab#" + repeat("1", 6), false},   // 9 characters
        {"Ab#" + repeat("1", 7), true},    // 10
        {"Ab#" + repeat("1", 37), true},   // 40
        {"Ab#" + repeat("1", 38), false},  // 41
        {"Secret#٢٠٢٤x", true},            // Arabic-Indic digits are digits
        {"سرّي#2024كلمة", false},           // Arabic letters have no case
        {"سرّي#2024كلمةA", true},
        {"ÄBCdef😀1234", true},  // an emoji is neither letter nor digit
        {"ÉCOLE-2024ab", true},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(looks_like_password(c.text), c.password) << "[" << c.text << "]";
}

struct JudgeCase {
    std::string text;
    std::vector<std::string> history;
    Verdict verdict;
};

TEST(ClipboardHistoryLogic, WhatIsRecorded) {
    const std::vector<JudgeCase> cases = {
        {"A", {}, Verdict::Record},
        {"A", {"A"}, Verdict::SameAsNewest},
        {"A", {"A", "B"}, Verdict::Record},  // only the newest is compared
        {"A ", {"A"}, Verdict::Record},      // compared exactly, untrimmed
        {repeat("x", 5000), {}, Verdict::Record},
        {repeat("x", 5001), {}, Verdict::TooLong},
        {repeat("ع", 5000), {}, Verdict::Record},  // characters, not bytes
        {repeat("😀", 5001), {}, Verdict::TooLong},
        {"Secret#2024x", {}, Verdict::Password},
        {"bad \xff byte", {}, Verdict::NotText},
    };
    for (const auto& c : cases) {
        History h;
        for (const auto& t : c.history) h.push_back({1, "00:00", t});
        EXPECT_EQ(judge(c.text, h), c.verdict) << c.text.substr(0, 20);
    }
}

TEST(ClipboardHistoryLogic, IdsAreTheMomentModuloABillion) {
    EXPECT_EQ(clip_id(1'700'000'123'456), 123456);
    EXPECT_EQ(clip_id(999'999'999), 999'999'999);
    EXPECT_EQ(clip_id(1'000'000'000), 0);
}

TEST(ClipboardHistoryLogic, TheFiveHundredAndFirstPushesTheOldestOut) {
    History h;
    for (int i = 0; i < 501; ++i)
        ASSERT_EQ(append_clip(h, "t" + std::to_string(i), at(1000 + i)), Verdict::Record);
    ASSERT_EQ(h.size(), 500u);
    EXPECT_EQ(h.front().text, "t1");
    EXPECT_EQ(h.back().text, "t500");
    EXPECT_EQ(h.back().id, 1500);

    auto rows = rows_for(h);
    ASSERT_EQ(rows.size(), 300u);
    EXPECT_EQ(rows.front().text, "t500");  // newest at the top
    EXPECT_EQ(rows.back().text, "t201");
    EXPECT_EQ(rows.front().iid, "1500");
}

TEST(ClipboardHistoryLogic, Previews) {
    EXPECT_EQ(preview("ab\ncd"), "ab ⏎ cd");
    EXPECT_EQ(preview(repeat("ع", 200)), repeat("ع", 120));
    // The line feed is replaced before the cut and takes three places.
    EXPECT_EQ(preview(repeat("a", 118) + "\nbbb"), repeat("a", 118) + " ⏎");
    EXPECT_EQ(preview("\n"), " ⏎ ");
}

TEST(ClipboardHistoryLogic, RowsSharingAnIdStayApartAndFindTheirOwnRecord) {
    History h = {{7, "10:00", "first"},
                 {8, "10:01", "other"},
                 {7, "10:02", "second"},
                 {7, "10:03", "third"}};
    auto rows = rows_for(h);
    std::vector<std::string> iids;
    for (const auto& r : rows) iids.push_back(r.iid);
    EXPECT_EQ(iids, (std::vector<std::string>{"7", "7#2", "8", "7#3"}));
    for (const auto& r : rows) {
        const Clip* c = find_clip(h, r.id, r.text);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->text, r.text);
    }
    EXPECT_EQ(find_clip(History{}, 7, "first"), nullptr);
}

TEST(ClipboardHistoryLogic, PollsOfferOnlyNewNonEmptyTexts) {
    EXPECT_TRUE(is_new_copy("a", ""));
    EXPECT_TRUE(is_new_copy("b", "a"));
    EXPECT_FALSE(is_new_copy("a", "a"));
    EXPECT_FALSE(is_new_copy("", "a"));  // a failed read changes nothing
}

struct SearchCase {
    std::string text;
    std::string query;
    bool found;
};

TEST(ClipboardHistoryLogic, SearchReadsArabicAsItIsRead) {
    const std::vector<SearchCase> cases = {
        {"anything", "", true},
        {"", "", true},
        {"", "a", false},
        // Diacritics, superscript alef and tatweel, on either side.
        {"مُحَمَّدٌ", "محمد", true},
        {"محمد", "مُحَمَّد", true},
        {"الرَّحْمٰنِ", "الرحمن", true},
        {"جـــميل", "جميل", true},
        {"جميل", "جــميل", true},
        {"ذٰلِكَ ٱلْكِتَٰبُ", "ذلك الكت", true},    // Quranic spelling
        {"الٓمٓ ۝ ذَٰلِكَ ۚ", "ذلك", true},           // small high marks
        // The hamza forms of alef, and alef wasla, are alef.
        {"أحمد", "احمد", true},
        {"احمد", "أحمد", true},
        {"إسلام", "اسلام", true},
        {"آمال", "امال", true},
        {"ٱلحمد", "الحمد", true},
        {"أحمد", "أحمد", true},  // hamza written as a mark after alef
        {"ى", "ي", true},
        {"على", "علي", true},
        {"علي", "على", true},
        {"مدرسة", "مدرسه", true},
        {"مدرسه", "مدرسة", true},
        // Digits of the three scripts.
        {"رقم ١٢٣", "123", true},
        {"رقم 123", "١٢٣", true},
        {"رقم ۴۵۶", "456", true},
        {"٠٩", "۰۹", true},
        {"12", "13", false},
        // Latin case, and case-folding beyond ASCII.
        {"Hello World", "hello", true},
        {"hello world", "WORLD", true},
        {"ÉCOLE", "école", true},
        {"ΣΊΣΥΦΟΣ", "σίσυφοσ", true},
        // Invisible direction marks copied along with a text.
        {"‏مرحبا‎", "مرحبا", true},
        {"مرح‌با", "مرحبا", true},
        // What stays apart.
        {"ؤ", "و", false},
        {"ئ", "ي", false},
        {"كتاب", "كتب", false},
        {"abc", "abd", false},
        // The match is anywhere in the text, across lines, not only in the
        // preview's first 120 characters.
        {std::string(200, 'x') + "\nالمفتاح", "المفتاح", true},
    };
    for (const auto& c : cases) {
        History h = {{1, "10:00", c.text}};
        const auto rows = rows_for(h);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(matches(rows[0], search_key(c.query)), c.found)
            << "[" << c.text << "] [" << c.query << "]";
    }
}

TEST(ClipboardHistoryLogic, PinnedRowsComeFirstWithTheirMarkAndAreNeverCrowdedOut) {
    History h;
    for (int i = 0; i < 400; ++i) h.push_back({i, "10:00", "t" + std::to_string(i)});
    h[5].pinned = true;
    h[10].pinned = true;
    auto rows = rows_for(h);
    ASSERT_EQ(rows.size(), SHOWN);
    EXPECT_EQ(rows[0].text, "t10");  // the pinned ones, newest first
    EXPECT_EQ(rows[1].text, "t5");
    EXPECT_EQ(rows[0].preview, std::string(PIN_MARK) + "t10");
    EXPECT_TRUE(rows[0].pinned);
    EXPECT_EQ(rows[2].text, "t399");
    EXPECT_EQ(rows[2].preview, "t399");
    EXPECT_FALSE(rows[2].pinned);
    EXPECT_EQ(rows.back().text, "t102");  // 298 unpinned rows: t399 down to t102
}

TEST(ClipboardHistoryLogic, RemovingAndPinningTakeTheRowsOwnRecord) {
    History h = {{7, "10:00", "same id"}, {7, "10:01", "other"}, {8, "10:02", "same id"}};
    EXPECT_EQ(pin_clip(h, 7, "other", true), Edit::Done);
    EXPECT_TRUE(h[1].pinned);
    EXPECT_FALSE(h[0].pinned);
    EXPECT_EQ(pin_clip(h, 9, "other", true), Edit::Gone);
    EXPECT_EQ(remove_clip(h, 8, "same id"), Edit::Done);
    EXPECT_EQ(h, (History{{7, "10:00", "same id"}, {7, "10:01", "other", true}}));
    EXPECT_EQ(remove_clip(h, 8, "same id"), Edit::Gone);
    EXPECT_EQ(pin_clip(h, 7, "other", false), Edit::Done);
    EXPECT_FALSE(h[1].pinned);
}

TEST(ClipboardHistoryLogic, PinsAreBounded) {
    History h;
    for (int i = 0; i <= static_cast<int>(MAX_PINNED); ++i)
        h.push_back({i, "10:00", "t" + std::to_string(i)});
    for (int i = 0; i < static_cast<int>(MAX_PINNED); ++i)
        ASSERT_EQ(pin_clip(h, i, "t" + std::to_string(i), true), Edit::Done);
    const int last = static_cast<int>(MAX_PINNED);
    EXPECT_EQ(pin_clip(h, last, "t" + std::to_string(last), true), Edit::TooManyPins);
    EXPECT_FALSE(h.back().pinned);
    // Pinning a pinned one again, or unpinning, is always allowed.
    EXPECT_EQ(pin_clip(h, 0, "t0", true), Edit::Done);
    EXPECT_EQ(pin_clip(h, 0, "t0", false), Edit::Done);
    EXPECT_EQ(pin_clip(h, last, "t" + std::to_string(last), true), Edit::Done);
}

// ---- the file ----

TEST(ClipboardHistoryLogic, FileTextIsTheDataStoresFormat) {
    History h = {{123456, "09:05", "ab\ncd"},
                 {0, "23:59", std::string("nul\0inside", 10), true},
                 {999999999, "00:00", "مرحبا 😀 \"quoted\" back\\slash \t\r\x01\x1f\x7f /"}};
    helpers::Json j = helpers::Json::array();
    for (const auto& c : h) {
        j.push_back({{"id", c.id}, {"time", c.time}, {"text", c.text}});
        if (c.pinned) j.back()["pinned"] = true;
    }
    EXPECT_EQ(history_text(h), helpers::json_text(j));
    EXPECT_EQ(history_text({}), "[]");
    EXPECT_EQ(parse_history(history_text(h)), h);
}

struct FileCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> texts;
};

TEST(ClipboardHistoryLogic, ReadsWhatItCanOfAnyFile) {
    const std::string deep = repeat("[", 300) + repeat("]", 300);
    const std::vector<FileCase> cases = {
        {"empty file", "", {}},
        {"not JSON", "{oops", {}},
        {"an object", R"({"id": 1, "time": "a", "text": "x"})", {}},
        {"a text", R"("x")", {}},
        {"empty array", "[]", {}},
        {"good", R"([{"id": 1, "time": "10:00", "text": "a"}])", {"a"}},
        {"members missing or mistyped, neighbours kept",
         R"([{"id": 1, "time": "10:00", "text": "a"}, {"id": 2, "text": "no time"},
             {"id": "3", "time": "10:00", "text": "id as text"},
             {"id": 1.5, "time": "10:00", "text": "fractional id"},
             {"id": 4, "time": 10, "text": "time as number"},
             {"id": 5, "time": "10:00", "text": null}, 7, "x", null, [1, {"a": [true]}],
             {"id": 6, "time": "10:00", "text": "b", "extra": {"deep": [1, 2]}}])",
         {"a", "b"}},
        {"escapes",
         R"([{"id": 1, "time": "x", "text": "\u0000\u00e9\ud83d\ude00\n\"\\\/"}])",
         {std::string("\0é😀\n\"\\/", 11)}},
        {"lone surrogate", R"([{"id": 1, "time": "x", "text": "\ud83d"}])", {}},
        {"raw control character", "[{\"id\": 1, \"time\": \"x\", \"text\": \"a\tb\"}]", {}},
        {"not UTF-8", "[{\"id\": 1, \"time\": \"x\", \"text\": \"\xc3\x28\"}]", {}},
        {"trailing garbage", R"([{"id": 1, "time": "x", "text": "a"}] x)", {}},
        {"too deep", "[" + deep + "]", {}},
        {"deep but fine", R"([[[[{"a": 1}]]], {"id": 1, "time": "x", "text": "a"}])", {"a"}},
        {"later duplicate member wins",
         R"([{"id": 1, "time": "x", "text": "old", "text": "new"}])",
         {"new"}},
        {"pinned of any kind",
         R"([{"id": 1, "time": "x", "text": "a", "pinned": true},
             {"id": 2, "time": "x", "text": "b", "pinned": false},
             {"id": 3, "time": "x", "text": "c", "pinned": 1},
             {"id": 4, "time": "x", "text": "d", "pinned": true, "pinned": null}])",
         {"a", "b", "c", "d"}},
        {"bad pinned", R"([{"id": 1, "time": "x", "text": "a", "pinned": tru}])", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> texts;
        for (const auto& clip : parse_history(c.bytes)) texts.push_back(clip.text);
        EXPECT_EQ(texts, c.texts) << c.name;
    }
    // Only "pinned": true pins: a file of an earlier version, which has no
    // such member, reads as unpinned records.
    const auto kinds = std::find_if(cases.begin(), cases.end(), [](const FileCase& c) {
        return std::string_view(c.name) == "pinned of any kind";
    });
    std::vector<bool> pins;
    for (const auto& clip : parse_history(kinds->bytes)) pins.push_back(clip.pinned);
    EXPECT_EQ(pins, (std::vector<bool>{true, false, false, false}));
}

class ClipboardHistoryFile : public ::testing::Test {
  protected:
    ScratchEnv env;
    std::filesystem::path file() const { return env.data_dir() / "clipboard.json"; }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& c : read_history()) out.push_back(c.text);
        return out;
    }
};

TEST_F(ClipboardHistoryFile, ABAIsThreeRecordsAndAATwiceIsOne) {
    EXPECT_EQ(add_clip("A", at(1'700'000'123'456, "14:05")), Verdict::Record);
    EXPECT_EQ(add_clip("A", at(1'700'000'124'000)), Verdict::SameAsNewest);
    EXPECT_EQ(add_clip("B", at(1'700'000'125'000)), Verdict::Record);
    EXPECT_EQ(add_clip("A", at(1'700'000'126'000)), Verdict::Record);
    EXPECT_EQ(texts(), (std::vector<std::string>{"A", "B", "A"}));
    auto h = read_history();
    EXPECT_EQ(h[0].id, 123456);
    EXPECT_EQ(h[0].time, "14:05");
    // The file is the data store's format, readable by its reader too.
    auto j = helpers::load_json("clipboard.json", nullptr);
    ASSERT_TRUE(j.is_array());
    EXPECT_EQ(j[0].dump(), R"({"id":123456,"time":"14:05","text":"A"})");
}

TEST_F(ClipboardHistoryFile, RefusedTextsLeaveNoFile) {
    EXPECT_EQ(add_clip(repeat("x", 5001)), Verdict::TooLong);
    EXPECT_EQ(add_clip("Secret#2024x\n"), Verdict::Password);
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_TRUE(read_history().empty());
}

TEST_F(ClipboardHistoryFile, UnreadableFilesStartAfreshAndBadRecordsGo) {
    std::filesystem::create_directories(env.data_dir());
    testing_support::write_bytes(file(), "not json at all");
    EXPECT_TRUE(read_history().empty());
    EXPECT_EQ(add_clip("A"), Verdict::Record);
    EXPECT_EQ(texts(), std::vector<std::string>{"A"});

    testing_support::write_bytes(
        file(), R"([{"id": 1, "time": "10:00", "text": "kept"}, {"text": "half"}, 3,
                   {"id": 2, "time": "10:01", "text": "مرحبا\u0000😀"}])");
    EXPECT_EQ(add_clip("new"), Verdict::Record);
    EXPECT_EQ(texts(), (std::vector<std::string>{"kept", std::string("مرحبا\0😀", 15), "new"}));
}

TEST_F(ClipboardHistoryFile, AFiftyMegabyteFileKeepsItsNewestValidRecords) {
    // 50 MB of records with long Arabic and emoji lines and junk between.
    std::string big = "[";
    const std::string line = repeat("سطر طويل 😀 ", 400);  // about 7,600 bytes
    int n = 0;
    while (big.size() < 50u << 20) {
        big += R"({"id": )" + std::to_string(n) + R"(, "time": "10:00", "text": ")" + line +
               std::to_string(n) + R"("}, {"junk": [1, 2, {"x": null}]}, )";
        ++n;
    }
    big += R"({"id": 1, "time": "10:00", "text": "last"}])";
    std::filesystem::create_directories(env.data_dir());
    testing_support::write_bytes(file(), big);

    auto h = read_history();
    ASSERT_EQ(h.size(), static_cast<size_t>(n) + 1);
    EXPECT_EQ(h.back().text, "last");

    EXPECT_EQ(add_clip("A"), Verdict::Record);
    auto after = read_history();
    ASSERT_EQ(after.size(), 500u);
    EXPECT_EQ(after[497].text, line + std::to_string(n - 1));
    EXPECT_EQ(after[498].text, "last");
    EXPECT_EQ(after[499].text, "A");
}

TEST_F(ClipboardHistoryFile, PinsSurviveFourHundredNewCopies) {
    // A full file from an earlier version: no record carries "pinned".
    std::filesystem::create_directories(env.data_dir());
    std::string old = "[";
    for (int i = 0; i < 500; ++i)
        old += (i ? ", " : "") + std::string(R"({"id": )") + std::to_string(i) +
               R"(, "time": "10:00", "text": "old )" + std::to_string(i) + "\"}";
    testing_support::write_bytes(file(), old + "]");
    ASSERT_EQ(pin_clip(3, "old 3", true), Edit::Done);
    ASSERT_EQ(pin_clip(250, "old 250", true), Edit::Done);
    EXPECT_EQ(pin_clip(3, "no such text", true), Edit::Gone);

    // Through the recorders' own path, one copy at a time.
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(add_clip("new " + std::to_string(i), at(1'000'000 + i)), Verdict::Record);

    const History h = read_history();
    ASSERT_EQ(h.size(), KEEP);
    // The pinned ones kept their places; the 400 oldest others went.
    EXPECT_EQ(h[0].text, "old 3");
    EXPECT_TRUE(h[0].pinned);
    EXPECT_EQ(h[1].text, "old 250");
    EXPECT_TRUE(h[1].pinned);
    EXPECT_EQ(h[2].text, "old 402");
    EXPECT_FALSE(h[2].pinned);
    EXPECT_EQ(h.back().text, "new 399");
    EXPECT_EQ(std::count_if(h.begin(), h.end(), [](const Clip& c) { return c.pinned; }), 2);
    // And the table still shows them, first.
    const auto rows = rows_for(h);
    ASSERT_EQ(rows.size(), SHOWN);
    EXPECT_EQ(rows[0].text, "old 250");
    EXPECT_EQ(rows[1].text, "old 3");
    EXPECT_EQ(rows[2].text, "new 399");

    // Unpinned, the next copy lets the oldest of them go.
    ASSERT_EQ(pin_clip(3, "old 3", false), Edit::Done);
    ASSERT_EQ(add_clip("one more", at(2'000'000)), Verdict::Record);
    EXPECT_EQ(read_history().front().text, "old 250");
}

TEST_F(ClipboardHistoryFile, RemovingTakesOneRecordAndWritesOnlyWhenItDid) {
    add_clip("A", at(1));
    add_clip("B", at(2));
    add_clip("A", at(3));
    const auto writes = history_writes();
    EXPECT_EQ(remove_clip(3, "B"), Edit::Gone);  // the id of the other A
    EXPECT_EQ(history_writes(), writes);
    EXPECT_EQ(remove_clip(3, "A"), Edit::Done);
    EXPECT_EQ(texts(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(remove_clip(1, "A"), Edit::Done);
    EXPECT_EQ(remove_clip(2, "B"), Edit::Done);
    EXPECT_EQ(testing_support::read_bytes(file()), "[]");
}

TEST_F(ClipboardHistoryFile, ClearingLeavesAnEmptyArray) {
    add_clip("A");
    clear_history();
    EXPECT_EQ(testing_support::read_bytes(file()), "[]");
    EXPECT_TRUE(read_history().empty());
}

}  // namespace

namespace {

// 300 records as the program writes them, and where record `i`'s text starts.
struct Written300 {
    std::string bytes;
    std::vector<std::size_t> text_at;
};
Written300 three_hundred() {
    History h;
    for (int i = 0; i < 300; ++i) h.push_back({i, "10:00", "نسخة رقم " + std::to_string(i)});
    Written300 w{history_text(h), {}};
    for (int i = 0; i < 300; ++i)
        w.text_at.push_back(w.bytes.find("نسخة رقم " + std::to_string(i) + "\""));
    return w;
}

std::vector<std::string> texts_of(const History& h) {
    std::vector<std::string> out;
    for (const auto& c : h) out.push_back(c.text);
    return out;
}

}  // namespace

TEST(ClipboardHistoryJson, DamagedFilesKeepTheRecordsTheDamageSpares) {
    const Written300 w = three_hundred();
    std::string ff = w.bytes, nul = w.bytes;
    ff[w.text_at[150] + 2] = '\xff';
    nul[w.text_at[100] + 1] = '\0';
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t kept;     // records read
        std::string missing;  // a text among them no more
        bool damaged;
    };
    const std::vector<Case> cases = {
        {"whole", w.bytes, 300, "", false},
        {"a byte set to 0xFF", ff, 299, "نسخة رقم 150", true},
        {"a NUL inside a text", nul, 299, "نسخة رقم 100", true},
        {"cut in half", w.bytes.substr(0, w.text_at[150] + 5), 150, "نسخة رقم 150", true},
        {"cut after a record", w.bytes.substr(0, w.text_at[10] - 12), 10, "نسخة رقم 10", true},
        {"not an array", R"({"id": 1, "time": "x", "text": "a"})", 0, "", true},
        {"empty", "", 0, "", true},
    };
    for (const auto& c : cases) {
        auto p = salvage_history(c.bytes);
        EXPECT_EQ(p.damaged, c.damaged) << c.name;
        EXPECT_EQ(p.records.size(), c.kept) << c.name;
        auto t = texts_of(p.records);
        if (!c.missing.empty()) EXPECT_EQ(std::count(t.begin(), t.end(), c.missing), 0) << c.name;
        // Order kept: the oldest first.
        if (!t.empty()) EXPECT_EQ(t.front(), "نسخة رقم 0") << c.name;
    }
}

TEST_F(ClipboardHistoryFile, ADamagedHistoryIsSetAsideAndItsRecordsCarriedOver) {
    const Written300 w = three_hundred();
    std::string ff = w.bytes;
    ff[w.text_at[150] + 2] = '\xff';
    std::filesystem::create_directories(env.data_dir());
    testing_support::write_bytes(file(), ff);

    auto f = read_history_file();
    EXPECT_TRUE(f.damaged);
    EXPECT_EQ(f.records.size(), 299u);
    // Reading leaves it as it was.
    EXPECT_EQ(testing_support::read_bytes(file()), ff);

    Written written;
    EXPECT_EQ(add_clip("بعد العطل", at(1'700'000'000'000), &written), Verdict::Record);
    ASSERT_FALSE(written.set_aside.empty());
    auto aside = testing_support::set_aside_files(env.data_dir(), "clipboard");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0], written.set_aside);
    EXPECT_EQ(testing_support::read_bytes(aside[0]), ff);
    auto now = read_history_file();
    EXPECT_FALSE(now.damaged);
    ASSERT_EQ(now.records.size(), 300u);
    EXPECT_EQ(now.records.back().text, "بعد العطل");

    // The fresh file is whole: the next copy sets nothing aside.
    EXPECT_EQ(add_clip("تاني", at(1'700'000'001'000), &written), Verdict::Record);
    EXPECT_TRUE(written.set_aside.empty());
    EXPECT_EQ(testing_support::set_aside_files(env.data_dir(), "clipboard").size(), 1u);
}

TEST_F(ClipboardHistoryFile, AnUnreadableOrOversizedHistoryIsSetAsideWhole) {
    std::filesystem::create_directories(env.data_dir());
    // Past the history's own bound, made sparse: nothing of it is read.
    testing_support::write_bytes(file(), "[]");
    std::filesystem::resize_file(file(), MAX_FILE_BYTES + 1);
    EXPECT_TRUE(read_history_file().damaged);
    Written written;
    EXPECT_EQ(add_clip("A", at(1), &written), Verdict::Record);
    ASSERT_FALSE(written.set_aside.empty());
    EXPECT_EQ(std::filesystem::file_size(written.set_aside), MAX_FILE_BYTES + 1);
    EXPECT_EQ(texts(), std::vector<std::string>{"A"});

    // Clearing a damaged history keeps it aside too.
    testing_support::write_bytes(file(), "[{\"id\": 1, \"time\": \"x\", \"text\": \"a\"}, {");
    clear_history(&written);
    ASSERT_FALSE(written.set_aside.empty());
    EXPECT_EQ(testing_support::read_bytes(written.set_aside),
              "[{\"id\": 1, \"time\": \"x\", \"text\": \"a\"}, {");
    EXPECT_EQ(testing_support::read_bytes(file()), "[]");
}

TEST_F(ClipboardHistoryFile, EditingADamagedHistorySetsItAsideFirst) {
    const Written300 w = three_hundred();
    std::string ff = w.bytes;
    ff[w.text_at[150] + 2] = '\xff';
    std::filesystem::create_directories(env.data_dir());
    struct Case {
        const char* name;
        std::function<Edit(Written*)> edit;
        std::size_t records;
    };
    const std::vector<Case> cases = {
        {"remove", [](Written* wr) { return remove_clip(5, "نسخة رقم 5", wr); }, 298},
        {"pin", [](Written* wr) { return pin_clip(5, "نسخة رقم 5", true, wr); }, 299},
        // A record lost to the damage: nothing to do, nothing written.
        {"gone", [](Written* wr) { return remove_clip(150, "نسخة رقم 150", wr); }, 299},
    };
    for (const auto& c : cases) {
        for (const auto& p : testing_support::set_aside_files(env.data_dir(), "clipboard"))
            std::filesystem::remove(p);
        testing_support::write_bytes(file(), ff);
        Written written;
        const Edit e = c.edit(&written);
        if (e == Edit::Gone) {
            EXPECT_TRUE(written.set_aside.empty()) << c.name;
            EXPECT_EQ(testing_support::read_bytes(file()), ff) << c.name;
            continue;
        }
        EXPECT_EQ(e, Edit::Done) << c.name;
        ASSERT_FALSE(written.set_aside.empty()) << c.name;
        EXPECT_EQ(testing_support::read_bytes(written.set_aside), ff) << c.name;
        auto now = read_history_file();
        EXPECT_FALSE(now.damaged) << c.name;
        EXPECT_EQ(now.records.size(), c.records) << c.name;
        EXPECT_EQ(find_clip(now.records, 5, "نسخة رقم 5") != nullptr, c.records == 299) << c.name;
    }
}
