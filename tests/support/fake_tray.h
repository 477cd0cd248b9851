// A session bus of the test's own with a stand-in panel for tray icons
// (tests/data/fake_tray.py): the StatusNotifierWatcher that icons register
// with, started with the bus or later, and the calls a panel makes to show
// an icon's tooltip and menu and to click them. The test process and what
// it starts use this bus until the object goes.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "tests/support/private_bus.h"
#include "tests/support/scratch.h"
#include "text/json_text.h"

namespace testing_support {

class FakeTray {
  public:
    explicit FakeTray(bool with_watcher = true) {
        if (with_watcher) start_watcher();
    }
    void start_watcher() {
        watcher_.emplace(
            platform::Child::start({"/usr/bin/python3", QRN_TEST_DATA "/fake_tray.py", "watcher",
                                    log().string(), (bus_.dir() / "ready").string()},
                                   platform::ErrorSink::pipe, platform::Orphan::killed));
        wait_for_file(bus_.dir() / "ready");
    }
    bool ready() const { return std::filesystem::exists(bus_.dir() / "ready"); }
    // The bus names the icons registered, in order.
    std::vector<std::string> registered() const {
        std::vector<std::string> out;
        if (!std::filesystem::exists(log())) return out;
        std::string all = read_file(log());
        std::size_t at = 0;
        while (at < all.size()) {
            std::size_t end = all.find('\n', at);
            if (end == std::string::npos) break;
            out.push_back(nlohmann::json::parse(all.substr(at, end - at)).at("service"));
            at = end + 1;
        }
        return out;
    }
    // What a panel asks of the icon `service`: its properties and its menu
    // as JSON (fake_tray.py's "props" and "layout"); a menu item's click
    // and the icon's own click.
    nlohmann::json ask(const std::string& what, const std::string& service) const {
        auto out = platform::Child::start(
                       {"/usr/bin/python3", QRN_TEST_DATA "/fake_tray.py", what, service})
                       .collect(20);
        if (out.status != 0) return nlohmann::json{{"error", out.err}};
        return nlohmann::json::parse(out.out);
    }
    int click(const std::string& service, int id) const {
        return platform::Child::start({"/usr/bin/python3", QRN_TEST_DATA "/fake_tray.py", "click",
                                       service, std::to_string(id)})
            .collect(20)
            .status;
    }
    int activate(const std::string& service) const {
        return platform::Child::start(
                   {"/usr/bin/python3", QRN_TEST_DATA "/fake_tray.py", "activate", service})
            .collect(20)
            .status;
    }

  private:
    std::filesystem::path log() const { return bus_.dir() / "log"; }
    PrivateBus bus_;
    std::optional<platform::Child> watcher_;  // goes before the bus
};

}  // namespace testing_support
