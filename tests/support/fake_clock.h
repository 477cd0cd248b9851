// A wall clock that a test sets while its programs run: libfaketime in
// front of the program, reading the offset from a file at every look at
// the clock. The monotonic clock stays the machine's own, as it does when
// a real clock is set.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_env.h"

extern char** environ;

namespace testing_support {

inline const std::string FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

class FakeClock {
  public:
    // `setting`: "+0", "-90" (seconds from the real clock) or
    // "@2024-06-21 13:00:00" (a local time the clock runs on from).
    // `file` holds the setting; each program that should step on its own
    // gets its own file.
    FakeClock(std::filesystem::path file, const std::string& setting) : file_(std::move(file)) {
        set(setting);
    }
    // Takes effect at the program's next look at the clock.
    void set(const std::string& setting) const {
        const auto part = file_.string() + ".part";
        write_bytes(part, setting + "\n");
        std::filesystem::rename(part, file_);
    }
    // This process's environment with the clock library in front and the
    // machine zone `tz`.
    std::vector<std::string> env(const std::string& tz) const {
        std::vector<std::string> vars;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            bool replaced = false;
            for (const char* name : {"TZ=", "LD_PRELOAD=", "FAKETIME", "ASAN_OPTIONS="})
                replaced = replaced || v.rfind(name, 0) == 0;
            if (!replaced) vars.push_back(v);
        }
        vars.push_back("TZ=" + tz);
        vars.push_back("LD_PRELOAD=" + FAKETIME_LIB);
        vars.push_back("FAKETIME_TIMESTAMP_FILE=" + file_.string());
        vars.push_back("FAKETIME_NO_CACHE=1");
        vars.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
        // A sanitizer build wants its runtime first; the clock library is
        // only a test's guest.
        const char* asan = std::getenv("ASAN_OPTIONS");
        vars.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                       ":verify_asan_link_order=0");
        return vars;
    }

  private:
    std::filesystem::path file_;
};

}  // namespace testing_support
