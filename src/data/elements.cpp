// Element loads and stores by the rules every data path of the library shares.
#include "elements.h"

#include <cstring>

#include "number_types.h"

namespace ztk {

namespace {

constexpr double kTwoTo31 = 2147483648.0;
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

template <typename T>
T Read(const void* address) {
    T value;
    std::memcpy(&value, address, sizeof value);
    return value;
}

template <typename T>
void Write(void* address, T value) {
    std::memcpy(address, &value, sizeof value);
}

// The low `size` bytes of a two's-complement value, as the little-endian element holds them.
void WriteLowBytes(void* element, std::uint64_t bits, int size) {
    switch (size) {
        case 1: Write(element, static_cast<std::uint8_t>(bits)); break;
        case 2: Write(element, static_cast<std::uint16_t>(bits)); break;
        case 4: Write(element, static_cast<std::uint32_t>(bits)); break;
        default: Write(element, bits); break;
    }
}

// The element's code, size and format, or the access's error code.
int CheckElementType(int numberType, int* size, int* format) {
    const int elementCode = numberType & ~kComplexBit;
    if (elementCode == kTextType) return kTextWave;
    if (elementCode == kReferenceType256 || elementCode == kReferenceType16384) return kUnsupportedNumberType;
    return ElementOf(elementCode, size, format) ? 0 : kUnknownElementType;
}

}  // namespace

std::int32_t TruncateToInt32(double value) {
    // Every double strictly between these bounds truncates into the 32-bit range; NaN fails both.
    if (value > -kTwoTo31 - 1.0 && value < kTwoTo31) return static_cast<std::int32_t>(value);
    return INT32_MIN;
}

std::int64_t TruncateToInt64(double value) {
    // Doubles below -2^63 are at least 2048 below it, so -2^63 itself is the last one in range.
    if (value >= -kTwoTo63 && value < kTwoTo63) return static_cast<std::int64_t>(value);
    return INT64_MIN;
}

std::uint64_t TruncateToUInt64(double value) {
    if (!(value >= kTwoTo63)) return static_cast<std::uint64_t>(TruncateToInt64(value));  // NaN too
    if (value < kTwoTo64) return static_cast<std::uint64_t>(TruncateToInt64(value - kTwoTo63)) + (1ULL << 63);
    return 1ULL << 63;
}

double LoadElement(const void* element, int size, int format) {
    if (format == kFloatingPoint) return size == 4 ? Read<float>(element) : Read<double>(element);
    if (format == kSignedInteger) {
        switch (size) {
            case 1: return Read<std::int8_t>(element);
            case 2: return Read<std::int16_t>(element);
            case 4: return Read<std::int32_t>(element);
            default: return static_cast<double>(Read<std::int64_t>(element));
        }
    }
    switch (size) {
        case 1: return Read<std::uint8_t>(element);
        case 2: return Read<std::uint16_t>(element);
        case 4: return Read<std::uint32_t>(element);
        default: {
            // Rounded once as a signed value and, for the upper half, once more after adding 2^64.
            const auto asSigned = static_cast<std::int64_t>(Read<std::uint64_t>(element));
            const double value = static_cast<double>(asSigned);
            return asSigned < 0 ? value + kTwoTo64 : value;
        }
    }
}

void StoreElement(double value, void* element, int size, int format) {
    if (format == kFloatingPoint) {
        if (size == 4)
            Write(element, static_cast<float>(value));
        else
            Write(element, value);
    } else if (size == 8) {
        WriteLowBytes(element, format == kSignedInteger ? static_cast<std::uint64_t>(TruncateToInt64(value))
                                                        : TruncateToUInt64(value), 8);
    } else if (format == kSignedInteger) {
        WriteLowBytes(element, static_cast<std::uint32_t>(TruncateToInt32(value)), size);
    } else {
        WriteLowBytes(element, static_cast<std::uint64_t>(TruncateToInt64(value)), size);
    }
}

int LoadElementAsDouble(int numberType, const void* dataStart, std::int64_t pointIndex, double value[2]) {
    int size = 0, format = 0;
    if (int error = CheckElementType(numberType, &size, &format)) return error;
    const bool isComplex = numberType & kComplexBit;
    const auto* element = static_cast<const char*>(dataStart) + (isComplex ? 2 * pointIndex : pointIndex) * size;
    // Through memcpy, so that a double element's NaN payload reaches the pair unchanged.
    const double real = LoadElement(element, size, format);
    std::memcpy(&value[0], &real, sizeof real);
    if (isComplex) {
        const double imaginary = LoadElement(element + size, size, format);
        std::memcpy(&value[1], &imaginary, sizeof imaginary);
    }
    return 0;
}

int StoreElementFromDouble(int numberType, void* dataStart, std::int64_t pointIndex, const double value[2]) {
    int size = 0, format = 0;
    if (int error = CheckElementType(numberType, &size, &format)) return error;
    const bool isComplex = numberType & kComplexBit;
    char* element = static_cast<char*>(dataStart) + (isComplex ? 2 * pointIndex : pointIndex) * size;
    StoreElement(value[0], element, size, format);
    if (isComplex) StoreElement(value[1], element + size, size, format);
    return 0;
}

}  // namespace ztk
