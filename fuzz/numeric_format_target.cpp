// The numeric format of the text wave writes: the check on any text, and every format it passes
// used on awkward numbers and one taken from the input, into buffers of several sizes.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "operations/number_format.h"
#include "targets.h"

namespace ztk::fuzz {

int FuzzNumericFormat(const std::uint8_t* data, std::size_t size) {
    // The first 8 bytes are a number to format, the rest the format (up to its first zero byte).
    double fromInput = 0;
    if (size >= 8) {
        std::memcpy(&fromInput, data, sizeof fromInput);
        data += 8;
        size -= 8;
    }
    const std::string format(reinterpret_cast<const char*>(data), size);
    NumericFormat checked;
    const int result = CheckNumericFormat(format.c_str(), &checked);
    FUZZ_CHECK(result == 0 || result == kInvalidNumericFormat);
    if (result != 0) return 0;
    FUZZ_CHECK(std::strchr("eEfgGdiocuxX", checked.conversion) != nullptr && checked.conversion != '\0');

    const double values[] = {fromInput, 0.0, -0.0, 1.5, -1e308, 1e308, 4.9e-324, 2147483648.0, -2147483649.0,
                             std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (const double value : values) {
        for (const std::size_t bufferSize : {std::size_t{1}, std::size_t{2}, std::size_t{17}, kFormattedNumberMax,
                                             kFormattedNumberMax + 1, std::size_t{200}}) {
            const auto buffer = std::make_unique<char[]>(bufferSize);
            const std::size_t length = FormatNumber(checked, value, buffer.get(), bufferSize);
            FUZZ_CHECK(length <= kFormattedNumberMax);
            FUZZ_CHECK(length < bufferSize);
            FUZZ_CHECK(buffer[length] == '\0');
        }
    }
    return 0;
}

}  // namespace ztk::fuzz
