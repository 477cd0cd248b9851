// Key codes of the keyboard, as Tk reports them in key events.
#pragma once

namespace platform {

// The codes of the keys marked V, C, X, A, Z, Y, O and S. A key's code does not
// change with the keyboard layout, so Ctrl plus these keys can be told
// apart while an Arabic layout gives them Arabic key symbols.
struct LetterKeys {
    int v = 0;
    int c = 0;
    int x = 0;
    int a = 0;
    int z = 0;
    int y = 0;
    int o = 0;
    int s = 0;
};

// Looked up once per call; cheap enough to do at start.
LetterKeys letter_key_codes();

}  // namespace platform
