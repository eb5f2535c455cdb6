// How many bytes the process has moved through its devices so far: the host's way to see that
// an idle message did work (a terminal transfer sending or capturing) without looking into the
// library. Only differences between two readings mean anything.
#pragma once

#include <cstdint>

namespace tarq {

std::uint64_t IoBytesMoved();

}  // namespace tarq
