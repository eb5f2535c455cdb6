// The fuzz targets' bodies, apart from libFuzzer's entry point, so that the unit tests can replay
// the kept inputs through the very same code. A body returns 0 for an input it has dealt with and
// aborts (FUZZ_CHECK) when the code under test broke a promise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarq {
class Host;
}

namespace ztk::fuzz {

using FuzzBody = int (*)(const std::uint8_t* data, std::size_t size);

struct FuzzTarget {
    const char* name;  // also the directory of its seeds and kept inputs
    FuzzBody body;
};

int FuzzCommandLine(const std::uint8_t* data, std::size_t size);
int FuzzSettingsRecord(const std::uint8_t* data, std::size_t size);
int FuzzNumberText(const std::uint8_t* data, std::size_t size);
int FuzzNumericFormat(const std::uint8_t* data, std::size_t size);
int FuzzConversion(const std::uint8_t* data, std::size_t size);
int FuzzTestBufferDump(const std::uint8_t* data, std::size_t size);

inline constexpr FuzzTarget kFuzzTargets[] = {
    {"command_line", &FuzzCommandLine},         {"settings_record", &FuzzSettingsRecord},
    {"number_text", &FuzzNumberText},           {"numeric_format", &FuzzNumericFormat},
    {"conversion", &FuzzConversion},            {"test_buffer_dump", &FuzzTestBufferDump},
};

// The host the host-bound targets run the library under, made at the first call: a tarq host
// with ZTKFUZZ1 to ZTKFUZZ3 registered (devices that cannot be opened) and history thrown away.
void StartFuzzSession();
// That host, started when it is not yet.
tarq::Host& FuzzHost();
// Ends that host and forgets the library's state, as unloading it would.
void EndFuzzSession();

}  // namespace ztk::fuzz

// A promise of the code under test; broken, the input is a finding.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) ::ztk::fuzz::FuzzCheckFailed(#condition, __FILE__, __LINE__);        \
    } while (0)

namespace ztk::fuzz {
[[noreturn]] void FuzzCheckFailed(const char* condition, const char* file, int line);
}  // namespace ztk::fuzz
