// Alert sounds, heard on the test sound server.
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/scratch.h"
#include "tests/support/sink_recorder.h"

using Clock = std::chrono::steady_clock;
using testing_support::SinkRecorder;

namespace {

// The monitor of a null sink is silent until something plays, so any loud
// block is the sound.
TEST(Sound, EachKindIsHeardAndBeepReturnsWhileItPlays) {
    SinkRecorder rec;
    for (auto kind : {platform::Beep::Simple, platform::Beep::Default}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const auto since = Clock::now();
        platform::beep(kind);
        EXPECT_LT(Clock::now() - since, std::chrono::milliseconds(300));
        auto end = since + std::chrono::seconds(5);
        while (Clock::now() < end && rec.loud_seconds(since) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_GT(rec.loud_seconds(since), 0);
        // Both theme sounds end within a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
}

// Without a sound server the call still returns at once (the display's
// bell stands in, which nothing here can hear).
TEST(Sound, NoSoundServerIsNoFailure) {
    testing_support::EnvVar server("PULSE_SERVER", "unix:/nonexistent/pulse.sock");
    const auto since = Clock::now();
    platform::beep(platform::Beep::Simple);
    platform::beep(platform::Beep::Default);
    EXPECT_LT(Clock::now() - since, std::chrono::seconds(3));
}

}  // namespace
