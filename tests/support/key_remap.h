// Gives one key of the X keyboard map other symbols for a while (what
// switching to an Arabic layout does to the keys), through xmodmap.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/tk_env.h"

namespace testing_support {

// The old symbols come back when it goes.
class KeyRemap {
  public:
    KeyRemap(int code, const std::string& symbols) : code_(code) {
        std::string line = "xmodmap -pke | grep -E '^keycode +" + std::to_string(code) + " ='";
        if (FILE* p = popen(line.c_str(), "r")) {
            char buf[512];
            if (fgets(buf, sizeof buf, p)) old_ = buf;
            pclose(p);
        }
        while (!old_.empty() && (old_.back() == '\n' || old_.back() == ' ')) old_.pop_back();
        set("keycode " + std::to_string(code) + " = " + symbols);
    }
    ~KeyRemap() {
        if (!old_.empty()) set(old_);
    }
    KeyRemap(const KeyRemap&) = delete;
    KeyRemap& operator=(const KeyRemap&) = delete;

  private:
    static void set(const std::string& expr) {
        std::string cmd = "xmodmap -e '" + expr + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        pump(150);  // Tk reloads its key map on the MappingNotify
    }
    int code_;
    std::string old_;
};

}  // namespace testing_support
