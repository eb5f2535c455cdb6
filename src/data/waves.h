// The host's waves: their number type, size and data, and single points as numbers or text.
// A wave whose header has layout version 1 is read directly; any other layout is the host's to
// answer through a host call. None of these routines runs the main-thread check.
#pragma once

#include <cstdint>

#include "ztk2_abi.h"

namespace ztk {

constexpr int kMaxDimensions = 4;
// A point is named by ten indices, one per dimension; only the wave's dimensions are read.
constexpr int kDimensionIndexCount = 10;

int GetWaveNumberType(Handle wave);
std::int64_t GetWavePointCount(Handle wave);
// The first element; used at once and not kept, since the host may move the block.
void* GetWaveDataStart(Handle wave);
// Tells the host the wave's contents changed (always a host call); the host's result.
int NotifyWaveChanged(Handle wave);

// A numeric point as a value pair: real part first, imaginary second. A real wave reads only
// (or writes only) the first double.
int ReadNumericPoint(Handle wave, const std::int64_t indices[kDimensionIndexCount], double value[2]);
int WriteNumericPoint(Handle wave, const std::int64_t indices[kDimensionIndexCount], const double value[2]);

// A text point through a host memory handle that the caller creates and disposes: a read
// replaces its contents by the point's text, a write copies the text out of it.
int ReadTextPoint(Handle wave, const std::int64_t indices[kDimensionIndexCount], Handle text);
int WriteTextPoint(Handle wave, const std::int64_t indices[kDimensionIndexCount], Handle text);

// The linear point index of the indices, from the header's dimension sizes; 414 when an index
// is outside its dimension.
int LinearPointIndex(Handle wave, const std::int64_t indices[kDimensionIndexCount], std::int64_t* pointIndex);

}  // namespace ztk
