// Words per minute on SAPI 5's rate scale.
//
// SAPI takes a rate from -10 to 10 instead of a speed: 0 is the voice's own
// normal speed, and every step multiplies the speed by the same factor, so
// that 10 is three times and -10 a third of the normal speed (speed =
// normal x 3^(rate / 10)). The reader's middle speed, 175 words per minute,
// is taken as the normal speed of a voice; a speed is mapped to the nearest
// rate, and speeds beyond the ends to the ends.
#pragma once

namespace platform::win {

inline constexpr int SAPI_NORMAL_WPM = 175;

int sapi_rate(int words_per_minute);

}  // namespace platform::win
