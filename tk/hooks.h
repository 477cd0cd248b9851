// The one point every option list passes on its way to Tk.
//
// Whatever changes how widgets look or what their texts show (the dark
// colours, right-to-left display text) plugs in here as a filter; widget
// code never does it on its own.
#pragma once

#include <memory>
#include <string_view>

#include "tk/value.h"

namespace tk {

class Widget;

// Where an option list is going.
enum class Site {
    Create,           // a widget being made (the widget's path is already chosen)
    Configure,        // `configure` of an existing widget
    CanvasItem,       // canvas `create` and `itemconfigure`; detail: the item type or id
    TextTag,          // text `tag configure`; detail: the tag
    TextEmbed,        // text `window create` / `image create`
    MenuEntry,        // menu `add`, `insert`, `entryconfigure`; detail: the entry kind
    ListboxItem,      // listbox `itemconfigure`
    TreeviewTag,      // ttk::treeview `tag configure`
    TreeviewItem,     // ttk::treeview `insert` / `item`
    TreeviewHeading,  // ttk::treeview `heading`
    TreeviewColumn,   // ttk::treeview `column`
    NotebookTab,      // ttk::notebook `add` / `tab`
};

struct Context {
    const Widget& widget;  // the widget the options are for (or that owns the item)
    Site site;
    std::string_view detail;
};

class OptionFilter {
  public:
    virtual ~OptionFilter() = default;
    // Rewrites an option list in place before Tk sees it.
    virtual void options(const Context& ctx, Options& opts) { (void)ctx, (void)opts; }
    // A widget other than a main window now exists.
    virtual void created(const Widget& w) { (void)w; }
    // A main window (the Tk root) now exists.
    virtual void root_created(const Widget& root) { (void)root; }
};

// Filters run in the order they were added.
void add_filter(std::shared_ptr<OptionFilter> f);
void remove_filter(const OptionFilter* f);

void apply_filters(const Context& ctx, Options& opts);
void notify_created(const Widget& w);
void notify_root_created(const Widget& root);

}  // namespace tk
