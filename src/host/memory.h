// The host's memory routines, through the table the host filled at start-up, each slot falling
// back to the host's exported routine of the same name.
#pragma once

#include <cstdint>

#include "ztk2_abi.h"

namespace ztk {

Handle NewHandle(std::int64_t size);
void DisposeHandle(Handle handle);
std::int64_t GetHandleSize(Handle handle);
int SetHandleSize(Handle handle, std::int64_t size);
int HandToHand(Handle* handle);
int HandAndHand(Handle source, Handle destination);
Ptr NewPtr(std::int64_t size);
void DisposePtr(Ptr pointer);
std::int64_t GetPtrSize(Ptr pointer);
int SetPtrSize(Ptr pointer, std::int64_t size);
int PtrToHand(Ptr source, Handle* destination, std::int64_t size);
int PtrAndHand(Ptr source, Handle destination, std::int64_t size);

}  // namespace ztk
