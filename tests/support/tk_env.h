// Shared test helpers: a started Tk and ways to let it run.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "tk/tk.h"

namespace testing_support {

// Starts Tk once for the test process (the display comes from
// tests/with_services.sh).
void start_tk();

// Lets Tk handle events for `ms` milliseconds.
void pump(int ms);

// Handles events until `done` is true or `timeout_ms` passed; true when done.
bool pump_until(const std::function<bool()>& done, int timeout_ms = 5000);

}  // namespace testing_support
