// One element as a double and back: the load rule, the integer store rule, single-precision
// rounding and bit copies of doubles. The conversion and scaling routines use the same rules.
#pragma once

#include <cstdint>

namespace ztk {

// The integer store rule's truncations. Anything without a value in range (NaN, the
// infinities, too large a magnitude) gives the lowest value of the type's signed range.
std::int32_t TruncateToInt32(double value);
std::int64_t TruncateToInt64(double value);
std::uint64_t TruncateToUInt64(double value);

// The element of `size` bytes and element format at `element` (no alignment needed).
double LoadElement(const void* element, int size, int format);
void StoreElement(double value, void* element, int size, int format);

// Point `pointIndex` of data laid out for `numberType`: the first double of the pair gets the
// real element, the second the imaginary one for complex codes and is left alone otherwise.
// 412 for text, 1252 for codes 256 and 16384, 190 for other unknown codes; nothing is touched
// on failure.
int LoadElementAsDouble(int numberType, const void* dataStart, std::int64_t pointIndex, double value[2]);
int StoreElementFromDouble(int numberType, void* dataStart, std::int64_t pointIndex, const double value[2]);

}  // namespace ztk
