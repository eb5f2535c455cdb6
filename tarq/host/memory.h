// The host's handle-based memory: the exported routines and the TQMemoryFunctions table, with
// counters that let tests see which of the two a call reached.
#pragma once

#include <cstdint>

#include "ztk2_abi.h"

namespace tarq {

enum class MemoryTableMode { kNone, kPartial, kFull };

enum MemoryRoutine {
    kNewHandle, kGetHandleSize, kSetHandleSize, kHandToHand, kHandAndHand, kDisposeHandle,
    kNewPtr, kGetPtrSize, kSetPtrSize, kPtrToHand, kPtrAndHand, kDisposePtr, kMemoryRoutineCount
};

struct MemoryCallCounts {
    int exported[kMemoryRoutineCount];
    int table[kMemoryRoutineCount];
};

// Fills the slots the mode provides: none, the six allocation and size routines, or all twelve.
void FillMemoryTable(zep::MemoryFunctionTable* table, MemoryTableMode mode);

MemoryCallCounts& MemoryCalls();

// Host memory made from bytes, for texts the host hands to the library.
Handle NewHandleWithBytes(const void* bytes, std::int64_t size);

}  // namespace tarq
