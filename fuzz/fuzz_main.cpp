// libFuzzer's entry point for one target; FUZZ_BODY names the target's body.
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return ::ztk::fuzz::FUZZ_BODY(data, size);
}
