// A stand-in file manager (tests/data/fake_file_manager.py) on a bus of the
// test's own (private_bus.h).
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/process.h"
#include "tests/support/private_bus.h"
#include "tests/support/scratch.h"

namespace testing_support {

class FakeFileManager {
  public:
    // `delay_s`: how long each answer takes (the request is logged at once).
    explicit FakeFileManager(double delay_s = 0) {
        manager_.emplace(platform::Child::start(
            {"/usr/bin/python3", QRN_TEST_DATA "/fake_file_manager.py", log().string(),
             (bus_.dir() / "ready").string(), std::to_string(delay_s)},
            platform::ErrorSink::pipe, platform::Orphan::killed));
        wait_for_file(bus_.dir() / "ready");
    }
    bool ready() const { return std::filesystem::exists(bus_.dir() / "ready"); }
    // One JSON line per request the file manager got.
    std::filesystem::path log() const { return bus_.dir() / "log"; }
    std::string requests() const { return std::filesystem::exists(log()) ? read_file(log()) : ""; }

  private:
    PrivateBus bus_;
    std::optional<platform::Child> manager_;  // goes before the bus
};

}  // namespace testing_support
