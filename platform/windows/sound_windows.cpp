#include <windows.h>

#include "platform/sound.h"

namespace platform {

void beep(Beep kind) {
    // The sound is a courtesy: a failure is not reported.
    MessageBeep(kind == Beep::Simple ? 0xFFFFFFFF : MB_OK);
}

}  // namespace platform
