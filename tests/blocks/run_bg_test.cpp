// helpers::run_bg on a real Tk: the outcome, the looks, a widget that goes
// away, cancelling, several runs side by side, and a program that ends
// while a worker still runs (a real process).
#include "blocks/helpers/run_bg.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_env.h"
#include "tests/support/tied_spawn.h"
#include "tests/support/tk_env.h"

extern char** environ;

using testing_support::pump;
using testing_support::pump_until;
using Clock = std::chrono::steady_clock;

namespace {

// A flag the UI thread raises and a worker waits for.
struct Gate {
    std::atomic<bool> open{false};
    void wait() const {
        while (!open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
};

// What a run did, in the order it happened (UI thread only).
struct Trace {
    std::vector<std::string> events;
    std::vector<Clock::time_point> ticks;
    int dones = 0;
    std::function<void()> tick() {
        return [this] {
            events.push_back("tick");
            ticks.push_back(Clock::now());
        };
    }
};

class RunBg : public ::testing::Test {
  protected:
    tk::Widget page;
    void SetUp() override {
        testing_support::start_tk();
        page = tk::make(tk::Widget::root(), "frame");
    }
    void TearDown() override { EXPECT_EQ(tk::last_callback_error(), ""); }
};

TEST_F(RunBg, ValueComesAfterATickAtEveryLookTheLastIncluded) {
    Trace t;
    auto polls = std::make_shared<std::atomic<int>>(0);
    // The work ends only once the UI thread has looked three times, so at
    // least three looks find it running.
    helpers::run_bg(
        page,
        [polls] {
            while (polls->load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return std::string("تمام");
        },
        [&](helpers::Outcome<std::string> o) {
            ASSERT_TRUE(o.ok());
            t.events.push_back("done " + o.value());
            ++t.dones;
        },
        [&, polls] {
            t.tick()();
            ++*polls;
        });
    ASSERT_TRUE(pump_until([&] { return t.dones > 0; }, 10000));
    pump(400);  // nothing after done
    EXPECT_EQ(t.dones, 1);
    ASSERT_GE(t.events.size(), 4u);
    EXPECT_EQ(t.events.back(), "done تمام");
    for (std::size_t i = 0; i + 1 < t.events.size(); ++i) EXPECT_EQ(t.events[i], "tick") << i;
    // Looks are 120 ms apart (a timer never fires early).
    for (std::size_t i = 1; i < t.ticks.size(); ++i)
        EXPECT_GE(t.ticks[i] - t.ticks[i - 1], std::chrono::milliseconds(115)) << i;
}

TEST_F(RunBg, QuickWorkIsDeliveredAtTheFirstLookAfterOneTick) {
    Trace t;
    auto returned = std::make_shared<std::atomic<bool>>(false);
    const auto start = Clock::now();
    helpers::run_bg(
        page,
        [returned] {
            returned->store(true);
            return 7;
        },
        [&](helpers::Outcome<int> o) {
            t.events.push_back("done " + std::to_string(o.value()));
            ++t.dones;
        },
        t.tick());
    // The UI thread does not look before the worker is over.
    while (!returned->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(pump_until([&] { return t.dones > 0; }, 5000));
    EXPECT_EQ(t.events, (std::vector<std::string>{"tick", "done 7"}));
    EXPECT_GE(t.ticks.front() - start, std::chrono::milliseconds(115));
}

TEST_F(RunBg, AnErrorIsTheOutcomeAndNothingIsRaised) {
    struct Case {
        std::function<int()> work;
        std::string message;
    };
    const Case cases[] = {
        {[]() -> int { throw std::runtime_error("الملف مش موجود"); }, "الملف مش موجود"},
        {[]() -> int {
             throw std::system_error(std::make_error_code(std::errc::no_space_on_device), "disk");
         },
         std::system_error(std::make_error_code(std::errc::no_space_on_device), "disk").what()},
        {[]() -> int { throw 5; }, "unknown error"},
    };
    for (const auto& c : cases) {
        std::optional<helpers::Outcome<int>> got;
        helpers::run_bg(page, c.work, [&](helpers::Outcome<int> o) { got.emplace(std::move(o)); });
        ASSERT_TRUE(pump_until([&] { return got.has_value(); }, 5000)) << c.message;
        EXPECT_FALSE(got->ok());
        EXPECT_EQ(got->message(), c.message);
        EXPECT_TRUE(got->error());
    }
    // The error object itself, not only its text, reaches done.
    std::optional<helpers::Outcome<helpers::Done>> got;
    helpers::run_bg(
        page, [] { throw std::out_of_range("range"); },
        [&](helpers::Outcome<helpers::Done> o) { got.emplace(std::move(o)); });
    ASSERT_TRUE(pump_until([&] { return got.has_value(); }, 5000));
    EXPECT_THROW(std::rethrow_exception(got->error()), std::out_of_range);
}

TEST_F(RunBg, WorkWithoutAResultDeliversDone) {
    bool ok = false;
    auto ran = std::make_shared<std::atomic<bool>>(false);
    helpers::run_bg(
        page, [ran] { ran->store(true); },
        [&](helpers::Outcome<helpers::Done> o) { ok = o.ok() && o.message().empty(); });
    ASSERT_TRUE(pump_until([&] { return ok; }, 5000));
    EXPECT_TRUE(ran->load());
}

TEST_F(RunBg, WidgetGoneBeforeTheFirstLook) {
    Trace t;
    auto finished = std::make_shared<std::atomic<bool>>(false);
    helpers::run_bg(
        page,
        [finished] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            finished->store(true);
            return 1;
        },
        [&](helpers::Outcome<int>) { ++t.dones; }, t.tick());
    page.destroy();
    // The abandoned worker still ends in the background.
    ASSERT_TRUE(pump_until([&] { return finished->load(); }, 5000));
    pump(500);
    EXPECT_TRUE(t.events.empty());
    EXPECT_EQ(t.dones, 0);
}

TEST_F(RunBg, WidgetGoneWhileTheWorkRuns) {
    Trace t;
    auto gate = std::make_shared<Gate>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    helpers::run_bg(
        page,
        [gate, finished] {
            gate->wait();
            finished->store(true);
            return 1;
        },
        [&](helpers::Outcome<int>) { ++t.dones; }, t.tick());
    ASSERT_TRUE(pump_until([&] { return t.ticks.size() >= 2; }, 5000));
    page.destroy();
    const std::size_t ticks = t.ticks.size();
    gate->open = true;
    ASSERT_TRUE(pump_until([&] { return finished->load(); }, 5000));
    pump(500);
    EXPECT_EQ(t.ticks.size(), ticks);
    EXPECT_EQ(t.dones, 0);
}

TEST_F(RunBg, ProgressAndCancelThroughBgControl) {
    auto ctl = std::make_shared<helpers::BgControl>();
    std::vector<double> seen;
    std::optional<helpers::Outcome<std::string>> got;
    helpers::run_bg(
        page,
        [ctl] {
            // A blocking call that only the hook can stop, as an engine or
            // a child process would be.
            auto stop = std::make_shared<std::atomic<bool>>(false);
            auto hook = ctl->on_cancel([stop] { stop->store(true); });
            for (int i = 1; !stop->load(); ++i) {
                ctl->progress.store(i < 50 ? i : 50);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ctl->progress.store(100);
            return std::string(ctl->cancelled() ? "stopped" : "ended");
        },
        [&](helpers::Outcome<std::string> o) { got.emplace(std::move(o)); },
        [&] { seen.push_back(ctl->progress.load()); });
    ASSERT_TRUE(pump_until([&] { return seen.size() >= 2 && seen.back() > 0; }, 5000));
    ctl->cancel();
    ASSERT_TRUE(pump_until([&] { return got.has_value(); }, 5000));
    ASSERT_TRUE(got->ok());
    EXPECT_EQ(got->value(), "stopped");
    // The last tick, right before done, sees the worker's last word.
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(RunBg, CancelBeforeTheHookIsSetStillStopsTheCall) {
    helpers::BgControl ctl;
    ctl.cancel();
    int calls = 0;
    {
        auto hook = ctl.on_cancel([&] { ++calls; });
        EXPECT_EQ(calls, 1);  // at once: the work must not block
    }
    EXPECT_TRUE(ctl.cancelled());
    // Once its guard is gone the hook is never called again.
    ctl.cancel();
    EXPECT_EQ(calls, 1);
}

TEST_F(RunBg, HookGoneBeforeTheCancelIsNotCalled) {
    helpers::BgControl ctl;
    int calls = 0;
    {
        auto hook = ctl.on_cancel([&] { ++calls; });
    }
    ctl.cancel();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(ctl.cancelled());
}

TEST_F(RunBg, SeveralRunsAtOnceEachGetTheirOwnOutcome) {
    constexpr int kRuns = 6;
    std::vector<std::shared_ptr<Gate>> gates;
    std::vector<int> got(kRuns, -1);
    std::vector<int> dones(kRuns, 0);
    std::vector<int> ticks(kRuns, 0);
    std::vector<tk::Widget> widgets;
    for (int i = 0; i < kRuns; ++i) {
        gates.push_back(std::make_shared<Gate>());
        widgets.push_back(tk::make(page, "frame"));
        helpers::run_bg(
            widgets.back(),
            [gate = gates.back(), i] {
                gate->wait();
                return i * 10;
            },
            [&, i](helpers::Outcome<int> o) {
                got[i] = o.value();
                ++dones[i];
            },
            [&, i] { ++ticks[i]; });
    }
    // Released last to first; one run's widget goes away on the way.
    widgets[2].destroy();
    for (int i = kRuns - 1; i >= 0; --i) {
        gates[i]->open = true;
        if (i == 2) continue;
        ASSERT_TRUE(pump_until([&] { return dones[i] == 1; }, 5000)) << i;
    }
    pump(400);
    for (int i = 0; i < kRuns; ++i) {
        EXPECT_EQ(dones[i], i == 2 ? 0 : 1) << i;
        EXPECT_EQ(got[i], i == 2 ? -1 : i * 10) << i;
    }
    // The earlier a run was released, the fewer looks it took.
    EXPECT_LT(ticks[5], ticks[0]);
}

TEST_F(RunBg, PolledRunLooksAsToldAndDropsALateAnswer) {
    struct Case {
        helpers::Polling timing;
        int work_ms;
        bool delivered;
    };
    const Case cases[] = {
        {{300, 100, 3}, 5000, false},  // looks at 300, 400 and 500 ms, then gives up
        {{300, 100, 0}, 700, true},    // no limit: looks until the end
        {{200, 100, 30}, 400, true},
    };
    for (const auto& c : cases) {
        Trace t;
        auto finished = std::make_shared<std::atomic<bool>>(false);
        const auto start = Clock::now();
        helpers::run_bg_polled(
            page, c.timing,
            [finished, ms = c.work_ms] {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                finished->store(true);
                return 1;
            },
            [&](helpers::Outcome<int>) { ++t.dones; }, t.tick());
        if (c.delivered) {
            ASSERT_TRUE(pump_until([&] { return t.dones == 1; }, 10000));
        } else {
            pump(1000);
        }
        ASSERT_FALSE(t.ticks.empty());
        EXPECT_GE(t.ticks.front() - start, std::chrono::milliseconds(c.timing.first_ms - 5));
        if (!c.delivered) {
            EXPECT_EQ(t.dones, 0);
            EXPECT_EQ(t.ticks.size(), static_cast<std::size_t>(c.timing.looks));
        }
    }
}

// A real program: its page starts a worker that never ends on its own, and
// the window is closed while it runs. The program must end at once and
// cleanly, without waiting for the worker and without crashing under it.
TEST(RunBgProcess, ProgramEndsWhileAWorkerRuns) {
    testing_support::ScratchEnv env;
    const auto log = env.dir() / "probe.log";
    ::setenv("QRN_BGPROBE_LOG", log.c_str(), 1);
    pid_t pid = testing_support::spawn_tied(
        {QRN_BUILD_DIR "/tests/qrn_test_bgtool", "--run-bg-exit", "x"}, nullptr, environ, "KILL");
    ASSERT_GT(pid, 0);
    int status = 0;
    const auto end = Clock::now() + std::chrono::seconds(30);
    pid_t r = 0;
    while ((r = ::waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (r == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        FAIL() << "the program waited for its worker";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string words = testing_support::read_bytes(log);
    EXPECT_NE(words.find("working"), std::string::npos) << words;
    EXPECT_NE(words.find("closed"), std::string::npos) << words;
    EXPECT_EQ(words.find("done"), std::string::npos) << words;
}

}  // namespace
