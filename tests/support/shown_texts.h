// What a running program of ours shows, asked through Tk's `send` on the
// test's display: the text of every label and the cells of every table
// row, in the order of the widget tree. The test process needs Tk started
// on the same display.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tk/tk.h"

namespace testing_support {

// Nothing when the program does not answer (not up yet, or gone).
inline std::optional<std::vector<std::string>> shown_texts(const std::string& app) {
    static const char* const SCRIPT = R"(
        set out {}
        set todo [list .]
        while {[llength $todo]} {
            set w [lindex $todo 0]
            set todo [lrange $todo 1 end]
            lappend todo {*}[winfo children $w]
            switch -- [winfo class $w] {
                TLabel - Label { lappend out [$w cget -text] }
                Treeview {
                    foreach row [$w children {}] { lappend out [join [$w item $row -values] " | "] }
                }
            }
        }
        set out
    )";
    try {
        return tk::Cmd{"send", app, SCRIPT}.run().list();
    } catch (const tk::Error&) {
        return std::nullopt;
    }
}

}  // namespace testing_support
