#include "platform/keyboard.h"

namespace platform {

// Tk on Windows reports virtual-key codes, which are the letters' own
// codes whatever the layout.
LetterKeys letter_key_codes() { return LetterKeys{86, 67, 88, 65, 90, 89, 79, 83}; }

}  // namespace platform
