/*
 * Keeps one ordered list of shared filters and runs option lists and new widgets through it.
 */
#include "tk/hooks.h"

#include <algorithm>
#include <vector>

namespace tk {
namespace {

std::vector<std::shared_ptr<OptionFilter>>& filters() {
    static std::vector<std::shared_ptr<OptionFilter>> f;
    return f;
}

}  // namespace

void add_filter(std::shared_ptr<OptionFilter> f) { filters().push_back(std::move(f)); }

// Matches by address, so a filter added twice loses both entries.
void remove_filter(const OptionFilter* f) {
    auto& v = filters();
    v.erase(std::remove_if(v.begin(), v.end(), [f](const auto& p) { return p.get() == f; }),
            v.end());
}

void apply_filters(const Context& ctx, Options& opts) {
    // Later filters see what earlier ones rewrote.
    for (const auto& f : filters()) f->options(ctx, opts);
}

void notify_created(const Widget& w) {
    // A callback must not add or remove filters: that would invalidate the loop's iterators, here
    // as in the other two.
    for (const auto& f : filters()) f->created(w);
}

void notify_root_created(const Widget& root) {
    for (const auto& f : filters()) f->root_created(root);
}

}  // namespace tk
