// The zakat page: six fields and a result that follows every keystroke.
#include "blocks/helpers.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/zakat_calc_logic.h"
#include "tools/tools_daily2/zakat_calc_page.h"

namespace tools_daily2 {

ZakatCalc::ZakatCalc() = default;
ZakatCalc::~ZakatCalc() = default;

ZakatCalc::Page::Page() : gram(tk::Value(zakat::GRAM_INITIAL)) {
    amounts.reserve(zakat::AMOUNTS.size());
    for (size_t i = 0; i < zakat::AMOUNTS.size(); ++i)
        amounts.emplace_back(tk::Value(zakat::AMOUNT_INITIAL));
}

namespace {

// A field's text; an unreadable variable reads as blank, which counts as
// the field's default.
std::string text_of(const tk::Var& v) {
    try {
        return v.get();
    } catch (const tk::Error&) {
        return {};
    }
}

// The note beside a field's entry, empty while the field counts.
tk::Widget note(const tk::Widget& row) {
    auto w = tk::make(row, "ttk::label", {{"-foreground", zakat::ERROR_COLOUR}});
    w.pack({{"-side", "right"}});
    return w;
}

}  // namespace

void ZakatCalc::Page::calc() {
    zakat::AmountTexts texts;
    for (size_t i = 0; i < amounts.size(); ++i) texts[i] = text_of(amounts[i]);
    auto r = zakat::calc(texts, text_of(gram));
    result.configure({{"-text", r.text}, {"-foreground", r.colour}});
    for (std::size_t i = 0; i < notes.size(); ++i)
        notes[i].configure({{"-text", zakat::problem_note(r.problems[i])}});
}

void ZakatCalc::build(const tk::Widget& p) {
    page_ = std::make_shared<Page>();
    Page& pg = *page_;

    helpers::header(p, name, description);
    const std::string amount_font = tk::list_obj({"Segoe UI", "13"}).str();
    for (size_t i = 0; i < zakat::AMOUNTS.size(); ++i) {
        const auto& a = zakat::AMOUNTS[i];
        auto r = helpers::row(p);
        helpers::labeled(r, std::string(a.label) + ":", pg.amounts[i], 14, {{"-font", amount_font}},
                         helpers::Direction::Ltr);
        pg.notes.push_back(note(r));
        if (!a.hint.empty())
            tk::make(r, "ttk::label", {{"-text", a.hint}, {"-style", "Desc.TLabel"}})
                .pack({{"-side", "left"}});
    }
    auto gram_row = helpers::row(p);
    helpers::labeled(gram_row, zakat::GRAM_LABEL, pg.gram, 8, {}, helpers::Direction::Ltr);
    pg.notes.push_back(note(gram_row));

    pg.result = tk::make(p, "ttk::label",
                         {{"-font", tk::list_obj({"Segoe UI Semibold", "15"}).str()},
                          {"-justify", "right"},
                          {"-wraplength", 700},
                          {"-anchor", "e"},
                          {"-foreground", zakat::DUE_COLOUR}});
    pg.result.pack({{"-anchor", "e"}, {"-pady", 14}});

    // Every write to a field, typed or set, runs calc. The command dies
    // with the result label; the page may go first when the window is
    // rebuilt, so it is reached through a weak pointer.
    std::weak_ptr<Page> weak = page_;
    const std::string on_change = tk::command(pg.result, [weak] {
        if (auto page = weak.lock()) page->calc();
    });
    auto watch = [&on_change](const tk::Var& v) {
        tk::call({"trace", "add", "variable", v.name(), "write", on_change});
    };
    for (const auto& v : pg.amounts) watch(v);
    watch(pg.gram);
    pg.calc();
}

}  // namespace tools_daily2
