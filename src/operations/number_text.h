// Reading a number out of the text of one received item, the way the text reads store numbers.
#pragma once

#include <string_view>

namespace ztk {

// The quiet NaN (bit pattern 0x7FF8000000000000) that an item without a number gives.
double ItemNaN();

// The number that the item's text holds. The number starts at the first digit, or at the first
// sign followed by a digit or a point; everything before it is skipped and everything after it is
// ignored. From there it is read as a decimal or hexadecimal ("0x") floating-point number with an
// optional exponent. No number there, or no start at all, gives ItemNaN(). Numbers too large for
// a double give an infinity, numbers too small zero. The text ends at its length or at its first
// zero byte. Independent of the process locale.
double ParseNumber(std::string_view text);

}  // namespace ztk
