// Records texts into the clipboard history as fast as it can, the way a
// page or background copy does, for tests of two recorders at once.
//
//   qrn_test_clipadd PREFIX COUNT
//
// Records "PREFIX-0" .. "PREFIX-<COUNT-1>" in order; the exit status is the
// number of failed recordings (capped at 100).
#include <cstdlib>
#include <exception>
#include <string>

#include "tools/tools_daily2/clipboard_history_logic.h"

int main(int argc, char** argv) {
    if (argc != 3) return 100;
    const std::string prefix = argv[1];
    const int count = std::atoi(argv[2]);
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        try {
            tools_daily2::clipboard::add_clip(prefix + "-" + std::to_string(i));
        } catch (const std::exception&) {
            ++failed;
        }
    }
    return failed > 100 ? 100 : failed;
}
