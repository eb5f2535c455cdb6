// One point of numeric data as a value pair and back: the load rule, the integer store rule,
// single-precision rounding and bit copies of doubles, by the element type of a number-type code.
#pragma once

#include <cstdint>

namespace ztk {

// Point `pointIndex` of data laid out for `numberType`: the first double of the pair gets the
// real element, the second the imaginary one for complex codes and is left alone otherwise.
// 412 for text, 1252 for codes 256 and 16384, 190 for other unknown codes; nothing is touched
// on failure. The data needs no alignment.
int LoadElementAsDouble(int numberType, const void* dataStart, std::int64_t pointIndex, double value[2]);
int StoreElementFromDouble(int numberType, void* dataStart, std::int64_t pointIndex, const double value[2]);

}  // namespace ztk
