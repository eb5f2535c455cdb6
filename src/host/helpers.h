// Small helpers every subsystem shares: the abort poll of waiting loops, the port-name
// comparison, copying a host text handle, and the extension's indexed strings.
#pragma once

#include <cstdint>

#include "ztk2_abi.h"

namespace ztk {

constexpr int kUserAbort = -1;
constexpr int kNullStringHandle = 185;
constexpr int kStringTooLong = 2006;

// 1 when the deadline (absolute ticks, 0 for none) has passed, -1 for Ctrl+Break, else 0. Looks
// at the clock and keyboard at most once every 6 ticks.
int PollUserAbort(std::uint32_t deadline);
// The milliseconds until PollUserAbort next looks at the clock and keyboard, 0 when it would
// now: how long a waiting loop may sleep without changing when a deadline or Ctrl+Break ends it.
std::uint32_t MillisecondsUntilAbortPoll();

// Compares two C strings, folding only 'a' to 'z' to upper case: -1, 0 or 1.
int CompareNoCase(const char* a, const char* b);

// Copies up to maxLength bytes of the handle's text into buffer (maxLength + 1 bytes) and
// terminates it: 0, 185 for a null handle, 2006 when the text was cut.
int HandleToCString(Handle handle, char* buffer, std::int64_t maxLength);

// String `index` (from 1) of the extension's string list `listNumber`; empty when missing.
void GetZEPIndString(char* buffer, int listNumber, int index);

}  // namespace ztk
