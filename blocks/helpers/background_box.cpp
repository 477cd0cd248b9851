#include <exception>

#include "blocks/helpers/background.h"
#include "tk/dialogs.h"

namespace helpers {

std::shared_ptr<tk::Var> autostart_box(const tk::Widget& parent, std::string_view tool,
                                       std::string_view text) {
    auto var = std::make_shared<tk::Var>(is_autostart(tool) ? "1" : "0");
    auto box = tk::make(
        parent, "ttk::checkbutton",
        {{"-text", text}, {"-variable", var->name()}, {"-onvalue", "1"}, {"-offvalue", "0"}});
    box.pack({{"-anchor", "e"}, {"-pady", 4}});
    // The command holds the variable, so the box keeps working when the
    // page drops what this returns.
    std::string id(tool);
    auto toggled = [var, id, box] {
        bool on = var->get() == "1";
        try {
            set_autostart(id, on);
            if (on) {
                start_background_now(id);
                // Nothing else on screen would say that it now runs.
                toast(tk::Widget::root(), STARTED_TITLE, STARTED_MESSAGE, STARTED_SECONDS);
            }
        } catch (const std::exception& e) {
            // The check mark stays as the user set it; the user learns why
            // the switch did not take.
            tk::message_box({{"-icon", "error"},
                             {"-title", "غلط"},
                             {"-message", e.what()},
                             {"-parent", tk::call({"winfo", "toplevel", box.path()})}});
        }
    };
    box.configure({{"-command", tk::command(box, toggled)}});
    return var;
}

}  // namespace helpers
