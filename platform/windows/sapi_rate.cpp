/*
 * Turns a speed into a rate through a base-3 logarithm.
 */
#include "platform/windows/sapi_rate.h"

#include <cmath>

namespace platform::win {

int sapi_rate(int words_per_minute) {
    // Zero and below have no usable logarithm.
    if (words_per_minute <= 0) return -10;
    const double r =
        10.0 * std::log(static_cast<double>(words_per_minute) / SAPI_NORMAL_WPM) / std::log(3.0);
    // 350 words per minute gives about 6.31, so 6.
    const long rounded = std::lround(r);
    return rounded < -10 ? -10 : rounded > 10 ? 10 : static_cast<int>(rounded);
}

}  // namespace platform::win
