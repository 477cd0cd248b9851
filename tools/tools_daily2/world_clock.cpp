// The world clock page: fifteen places, rebuilt every second.
#include "blocks/helpers.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/world_clock_logic.h"
#include "tools/tools_daily2/world_clock_page.h"

namespace tools_daily2 {
WorldClock::WorldClock() = default;
WorldClock::~WorldClock() = default;

void WorldClock::Page::refresh() {
    if (!table.exists()) return;
    const auto selected = table.call({"selection"}).list();
    auto children = table.call({"children", ""});
    table.call({"delete", children});
    for (const auto& r : world_clock::rows(now()))
        helpers::tv_insert(table,
                           {{"place", r.place}, {"time", r.time}, {"day", r.day}, {"diff", r.diff}},
                           r.place);
    // Only the first remembered row comes back, and only if it is still there.
    if (!selected.empty() && table.call({"exists", selected.front()}).str() == "1")
        table.call({"selection", "set", tk::list_obj({selected.front()})});
}

void WorldClock::build(const tk::Widget& p) {
    page_ = std::make_shared<Page>();
    helpers::header(p, name, description);
    tk::make(p, "ttk::label", {{"-text", world_clock::NOTE}, {"-style", "Desc.TLabel"}})
        .pack({{"-anchor", "e"}});
    page_->table = helpers::table(
        p, {{"place", "المكان"}, {"time", "الساعة هناك"}, {"day", "اليوم"}, {"diff", "الفرق عنك"}},
        16, {{"place", 240}});
    // The window leaves the table a little less than sixteen rows; without
    // the gap above it all fifteen places still show with no scrolling.
    page_->table.parent().pack({{"-pady", tk::list_obj({"0", "6"}).str()}});
    page_->refresh();
    page_->next = tk::Repeat(page_->table, Page::TICK_MS, [weak = std::weak_ptr<Page>(page_)] {
        if (auto page = weak.lock()) page->refresh();
    });
}

}  // namespace tools_daily2
