// The world clock page's table and its once-a-second rebuild.
#pragma once

#include <chrono>
#include <functional>

#include "tk/tk.h"
#include "tools/tools_daily2.h"

namespace tools_daily2 {

struct WorldClock::Page {
    // How often the table is rebuilt.
    static constexpr int TICK_MS = 1000;

    tk::Widget table;
    // The moment shown; the system's UTC clock unless a test sets another.
    std::function<std::chrono::system_clock::time_point()> now = [] {
        return std::chrono::system_clock::now();
    };
    // The rebuilds; they stop when the page or its table goes.
    tk::Repeat next;

    // Rebuilds every row for the current moment, keeping the first
    // selected row selected. Nothing when the table is gone.
    void refresh();
};

}  // namespace tools_daily2
