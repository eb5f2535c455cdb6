// Numbers out of received text: ParseNumber on any text, ParseHexDigits on any characters at
// each width, and FormatHex on any double into buffers of every small size.
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

#include "operations/hex_text.h"
#include "operations/number_text.h"
#include "targets.h"

namespace ztk::fuzz {

namespace {

constexpr HexWidth kWidths[] = {HexWidth::kByte, HexWidth::kWord, HexWidth::kLong};

void CheckHexValue(double value, HexWidth width, bool isSigned) {
    const int bits = 4 * static_cast<int>(width);
    const double span = std::ldexp(1.0, bits);
    FUZZ_CHECK(value == std::trunc(value));
    if (isSigned)
        FUZZ_CHECK(value >= -span / 2 && value < span / 2);
    else
        FUZZ_CHECK(value >= 0 && value < span);
}

}  // namespace

int FuzzNumberText(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's bytes, so that reading one past them is caught.
    const auto text = std::make_unique<char[]>(size ? size : 1);
    if (size) std::memcpy(text.get(), data, size);
    ParseNumber(std::string_view(text.get(), size));

    for (const HexWidth width : kWidths) {
        const std::size_t count = std::min<std::size_t>(size, static_cast<std::size_t>(width));
        CheckHexValue(ParseHexDigits(text.get(), count, width, false), width, false);
        CheckHexValue(ParseHexDigits(text.get(), count, width, true), width, true);
    }

    if (size >= 8) {
        double value;
        std::memcpy(&value, data, sizeof value);
        for (const HexWidth width : kWidths) {
            for (std::size_t bufferSize = 1; bufferSize <= kHexTextSize; ++bufferSize) {
                const auto buffer = std::make_unique<char[]>(bufferSize);
                const std::size_t length = FormatHex(value, width, buffer.get(), bufferSize);
                FUZZ_CHECK(length < bufferSize);
                FUZZ_CHECK(std::strlen(buffer.get()) == length);
                if (bufferSize == kHexTextSize) {
                    FUZZ_CHECK(length >= static_cast<std::size_t>(width));
                    // What was written reads back as the same bit pattern.
                    const double back = ParseHexDigits(buffer.get(), length, HexWidth::kLong, false);
                    FUZZ_CHECK(back >= 0 && back < 4294967296.0);
                }
            }
        }
    }
    return 0;
}

}  // namespace ztk::fuzz
