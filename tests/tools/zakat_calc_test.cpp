// The zakat page under the test display: the fields drive the result.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/standalone.h"
#include "tests/support/tk_env.h"
#include "text/bidi.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/zakat_calc_page.h"

using tools_daily2::ZakatCalc;

namespace {

class ZakatPage : public ::testing::Test {
  protected:
    tk::Widget frame;
    std::unique_ptr<ZakatCalc> tool;

    void SetUp() override {
        testing_support::start_tk();
        frame = tk::make(tk::Widget::root(), "ttk::frame");
        frame.pack();
        tool = std::make_unique<ZakatCalc>();
        tool->build(frame);
    }
    ZakatCalc::Page& page() { return *tool->page(); }
    std::string result() { return page().result.cget("-text"); }
    std::string colour() { return page().result.cget("-foreground"); }
    // What the look makes of a colour a tool types.
    std::string shown(const std::string& typed) {
        return tk::make(frame, "ttk::label", {{"-foreground", typed}}).cget("-foreground");
    }
    std::vector<tk::Widget> entries(const tk::Widget& in) {
        std::vector<tk::Widget> out;
        for (const auto& c : in.children()) {
            if (c.type() == "ttk::entry") out.push_back(c);
            for (const auto& e : entries(c)) out.push_back(e);
        }
        return out;
    }
};

TEST_F(ZakatPage, StartsWithTheInitialValuesWorkedOut) {
    EXPECT_EQ(result(),
              "صافي المال: 0 جنيه\nأقل من النصاب (297,500 جنيه = 85 جرام ذهب) — "
              "مفيش زكاة واجبة.");
    EXPECT_EQ(colour(), shown("#6b7280"));
}

// Each of the six fields, changed alone, moves the result at once.
TEST_F(ZakatPage, EveryFieldRecomputes) {
    struct Case {
        size_t field;  // 0..4 the amounts, 5 the gram price
        std::string text;
        std::string first_line;
        std::string typed_colour;
    };
    const Case cases[] = {
        {0, "300000", "صافي المال الزكوي: 300,000 جنيه", "#16a34a"},
        {1, "300000", "صافي المال الزكوي: 300,000 جنيه", "#16a34a"},
        {2, "300000", "صافي المال الزكوي: 300,000 جنيه", "#16a34a"},
        {3, "300000", "صافي المال الزكوي: 300,000 جنيه", "#16a34a"},
        {4, "500", "صافي المال: \u2068-500\u2069 جنيه", "#6b7280"},
        {5, "0", "صافي المال الزكوي: 0 جنيه", "#16a34a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const tk::Var& v = c.field < 5 ? page().amounts[c.field] : page().gram;
        const std::string before = v.get();
        v.set(c.text);
        EXPECT_EQ(result().substr(0, result().find('\n')), c.first_line);
        EXPECT_EQ(colour(), shown(c.typed_colour));
        v.set(before);
        EXPECT_EQ(result().substr(0, result().find('\n')), "صافي المال: 0 جنيه");
    }
}

// Typing into the entries themselves, one key at a time.
TEST_F(ZakatPage, TypingInTheEntries) {
    auto es = entries(frame);
    ASSERT_EQ(es.size(), 6u);
    for (const auto& e : es) EXPECT_EQ(e.cget("-textvariable").empty(), false);
    // The gram price entry is the last, the cash entry the first.
    es[5].call({"delete", 0, "end"});
    es[5].call({"insert", "end", "1"});
    es[0].call({"delete", 0, "end"});
    for (const char* k : {"3", "3", "3"}) es[0].call({"insert", "end", k});
    EXPECT_EQ(result(),
              "صافي المال الزكوي: 333 جنيه\nالزكاة الواجبة (2.5%): 8.33 جنيه\n"
              "(بشرط مرّ عليه عام هجري كامل. النصاب = 85 جنيه)");
    EXPECT_EQ(es[0].cget("-width"), "14");
    EXPECT_EQ(es[5].cget("-width"), "8");
}

// In the real 1000x760 window the whole three-line result shows.
TEST(ZakatWindow, ResultFitsTheWindow) {
    testing_support::start_tk();
    standalone::ToolWindow w(standalone::tool_class<ZakatCalc>());
    ASSERT_TRUE(testing_support::pump_until([] {
        return tk::call({"winfo", "ismapped", "."}) == "1";
    }));
    tk::update();
    tk::Widget result;
    for (const auto& c : w.page().children())
        if (c.type() == "ttk::label") result = c;  // the last label is the result
    ASSERT_TRUE(result.valid());
    // The cash entry is the first entry of the first row after the header.
    tk::Widget cash;
    for (const auto& c : w.page().children())
        for (const auto& e : c.children())
            if (!cash.valid() && e.type() == "ttk::entry") cash = e;
    ASSERT_TRUE(cash.valid());
    cash.call({"insert", "end", "300000"});
    tk::update();
    const std::string text = result.cget("-text");
    ASSERT_GE(std::count(text.begin(), text.end(), '\n'), 2);  // the three-line result
    auto px = [](const char* what, const tk::Widget& x) {
        return std::stoi(tk::call({"winfo", what, x.path()}));
    };
    EXPECT_GE(px("height", result), px("reqheight", result));
    EXPECT_LE(px("rooty", result) + px("height", result),
              px("rooty", w.page()) + px("height", w.page()));
}

// In the real window, amounts pasted the way copying from right-to-left
// pages gives them count; a field that cannot count says so beside itself,
// and the result names it instead of showing an amount.
TEST(ZakatWindow, PastedAmountsAndFieldsThatCannotCount) {
    testing_support::start_tk();
    standalone::ToolWindow w(standalone::tool_class<ZakatCalc>());
    ASSERT_TRUE(testing_support::pump_until([] {
        return tk::call({"winfo", "ismapped", "."}) == "1";
    }));
    tk::update();
    // Each row of the page: its entry and the note label packed beside it.
    struct Row {
        tk::Widget entry, note;
    };
    std::vector<Row> rows;
    tk::Widget result;
    for (const auto& c : w.page().children()) {
        if (c.type() == "ttk::label") result = c;
        Row r;
        for (const auto& e : c.children()) {
            if (e.type() == "ttk::entry") r.entry = e;
            // The note is the label packed right after the entry.
            if (e.type() == "ttk::label" && r.entry.valid() && !r.note.valid()) r.note = e;
        }
        if (r.entry.valid()) rows.push_back(r);
    }
    ASSERT_EQ(rows.size(), 6u);
    ASSERT_TRUE(result.valid());
    auto paste = [](const tk::Widget& e, const std::string& text) {
        e.call({"delete", 0, "end"});
        tk::call({"clipboard", "clear"});
        tk::call({"clipboard", "append", "--", text});
        tk::call({"focus", "-force", e.path()});
        tk::call({"event", "generate", e.path(), "<<Paste>>"});
        tk::update();
    };
    auto x_of = [](const tk::Widget& x) {
        return std::stoi(tk::call({"winfo", "rootx", x.path()}));
    };
    const std::string cash = "«الفلوس (كاش + بنك + محافظ)»";
    const std::string gold = "«قيمة الذهب والفضة»";
    struct Case {
        const char* what;
        std::string cash_text, gold_text;
        std::string result_start;  // what the result begins with
        std::string cash_note, gold_note;
    };
    const std::string due = "صافي المال الزكوي: 300,000 جنيه\nالزكاة الواجبة (2.5%): 7,500 جنيه";
    const std::string cannot = "✖ مش هقدر أحسب الزكاة: ";
    const Case cases[] = {
        {"right-to-left mark first", "\u200f300000", "0", due, "", ""},
        {"left-to-right mark last", "300,000\u200e", "0", due, "", ""},
        {"Arabic thousands separator", "٣٠٠٬٠٠٠", "0", due, "", ""},
        {"letters", "300000abc", "0", cannot + cash + " مش رقم.", "⚠ ده مش رقم", ""},
        {"nan", "nan", "0", cannot + cash + " مش رقم.", "⚠ ده مش رقم", ""},
        {"-inf", "-inf", "0", cannot + cash + " فيها رقم أكبر من اللي أقدر أحسبه.",
         "⚠ رقم كبير أوي", ""},
        {"a sum beyond any number", "1e308", "1e308",
         cannot + "مجموع " + cash + " و" + gold + " أكبر من اللي أقدر أحسبه.", "⚠ رقم كبير أوي",
         "⚠ رقم كبير أوي"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        paste(rows[0].entry, c.cash_text);
        paste(rows[1].entry, c.gold_text);
        // The field shows the pasted text laid out left to right, as a
        // number reads (a direction mark stays in it, invisible, where the
        // caret can pass it); the page reads the text as pasted (the result).
        auto unmarked = [](std::string s) {
            for (const std::string mark : {"\u200e", "\u200f"})
                for (std::size_t at; (at = s.find(mark)) != std::string::npos;)
                    s.erase(at, mark.size());
            return s;
        };
        EXPECT_EQ(unmarked(rows[0].entry.call({"get"}).str()),
                  unmarked(bidi::visual_line(c.cash_text, false)));
        const std::string text = result.cget("-text");
        EXPECT_EQ(text.substr(0, c.result_start.size()), c.result_start) << text;
        for (const char* never : {"inf", "nan"}) EXPECT_EQ(text.find(never), std::string::npos);
        EXPECT_EQ(rows[0].note.cget("-text"), c.cash_note);
        EXPECT_EQ(rows[1].note.cget("-text"), c.gold_note);
        if (!c.cash_note.empty()) {
            // Shown, and on the entry's left, where the row reads on.
            EXPECT_EQ(tk::call({"winfo", "ismapped", rows[0].note.path()}), "1");
            EXPECT_LT(x_of(rows[0].note), x_of(rows[0].entry));
        }
    }
    // The other fields, the gram price among them, still count.
    for (std::size_t i = 2; i < rows.size(); ++i) EXPECT_EQ(rows[i].note.cget("-text"), "") << i;
}

}  // namespace
