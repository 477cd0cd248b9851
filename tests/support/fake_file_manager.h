// A session bus of the test's own with a stand-in file manager on it
// (tests/data/fake_file_manager.py), so tests that run side by side never
// compete for the file manager's bus name. The test process talks to this
// bus until the object goes.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/process.h"
#include "tests/support/scratch.h"

namespace testing_support {

class FakeFileManager {
  public:
    // `delay_s`: how long each answer takes (the request is logged at once).
    explicit FakeFileManager(double delay_s = 0)
        : bus_(platform::Child::start({"dbus-daemon", "--session", "--nofork",
                                       "--address=unix:path=" + (dir_ / "bus").string()},
                                      platform::ErrorSink::pipe, platform::Orphan::killed)) {
        wait_for_file(dir_ / "bus");
        env_.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir_ / "bus").string());
        manager_.emplace(platform::Child::start(
            {"/usr/bin/python3", QRN_TEST_DATA "/fake_file_manager.py", log().string(),
             (dir_ / "ready").string(), std::to_string(delay_s)},
            platform::ErrorSink::pipe, platform::Orphan::killed));
        wait_for_file(dir_ / "ready");
    }
    bool ready() const { return std::filesystem::exists(dir_ / "ready"); }
    // One JSON line per request the file manager got.
    std::filesystem::path log() const { return dir_ / "log"; }
    std::string requests() const { return std::filesystem::exists(log()) ? read_file(log()) : ""; }

  private:
    ScratchDir dir_;
    platform::Child bus_;
    std::optional<EnvVar> env_;
    std::optional<platform::Child> manager_;  // goes before the bus
};

}  // namespace testing_support
