// A session bus of the test's own, for stand-in services, so tests that
// run side by side never compete for a bus name. The test process (and
// what it starts) talks to this bus until the object goes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/process.h"
#include "tests/support/scratch.h"

namespace testing_support {

class PrivateBus {
  public:
    PrivateBus()
        : bus_(platform::Child::start({"dbus-daemon", "--session", "--nofork",
                                       "--address=unix:path=" + (dir_ / "bus").string()},
                                      platform::ErrorSink::pipe, platform::Orphan::killed)) {
        wait_for_file(dir_ / "bus");
        env_.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir_ / "bus").string());
    }
    // A folder for the services' logs and signs of life.
    const std::filesystem::path& dir() const { return dir_.path(); }

  private:
    ScratchDir dir_;
    platform::Child bus_;
    std::optional<EnvVar> env_;
};

}  // namespace testing_support
