// A stand-in desktop portal with a file chooser (tests/data/fake_portal.py)
// on a bus of the test's own.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/support/private_bus.h"
#include "tests/support/scratch.h"

namespace testing_support {

class FakePortal {
  public:
    // `mode`: "uri:<file URI>" answers that file, "cancel" cancels,
    // "never" leaves every request unanswered.
    explicit FakePortal(const std::string& mode) {
        answer(mode);
        portal_.emplace(platform::Child::start(
            {"/usr/bin/python3", QRN_TEST_DATA "/fake_portal.py", log().string(),
             (bus_.dir() / "ready").string(), (bus_.dir() / "mode").string()},
            platform::ErrorSink::pipe, platform::Orphan::killed));
        wait_for_file(bus_.dir() / "ready");
    }
    // How the requests from now on end (libdbus keeps to the first session
    // bus a process used, so one portal serves a whole test).
    void answer(const std::string& mode) const { write_file(bus_.dir() / "mode", mode); }
    bool ready() const { return std::filesystem::exists(bus_.dir() / "ready"); }
    std::filesystem::path log() const { return bus_.dir() / "log"; }
    // Every call the portal got, in order.
    std::vector<nlohmann::json> calls() const {
        std::vector<nlohmann::json> out;
        if (!std::filesystem::exists(log())) return out;
        std::istringstream lines(read_file(log()));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) out.push_back(nlohmann::json::parse(line));
        return out;
    }

  private:
    PrivateBus bus_;
    std::optional<platform::Child> portal_;  // goes before the bus
};

}  // namespace testing_support
