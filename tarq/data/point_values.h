// The host's number types: which codes it knows, their element sizes, and how it turns an
// element into a double and a double into an element.
#pragma once

#include <cstdint>

namespace tarq {

constexpr int kTextWaveType = 0;
constexpr int kComplexBit = 1;

// One of the twenty numeric codes: ten element types, real or complex.
bool IsNumericType(int type);
// Codes 256 and 16384: 8-byte elements that hold no numbers.
bool IsReferenceType(int type);
// Bytes of one element (half a complex point); 0 for text and unknown codes.
int ElementSize(int type);

// Point `point` of numeric data of the given type. The first double of the pair is the real
// part; the second, the imaginary part, is read or written only for complex types. Elements
// load exactly where a double can hold them and round otherwise (unsigned 64-bit through the
// signed value, then 2^64 added); stores truncate toward zero as described in point_values.cpp.
void LoadPoint(int type, const char* data, std::int64_t point, double pair[2]);
void StorePoint(int type, char* data, std::int64_t point, const double pair[2]);

}  // namespace tarq
