// Element conversions. Stores into integers truncate toward zero: 8-, 16- and 32-bit signed
// elements through a 32-bit integer, the other integers through a 64-bit one, keeping the low
// bytes; a value that has no such integer (NaN, infinite, too large) becomes the lowest value of
// the intermediate. Unsigned 64-bit elements take values from 2^63 to below 2^64 as well.
#include "point_values.h"

#include <cstring>

namespace tarq {

namespace {

// Turns the raw bytes of one numeric element into a double and back. A type code goes through
// ElementOf, which drops the complex bit and picks the element kind; that kind then selects the
// size in SizeOf and the conversion in Load or Store. LoadPoint and StorePoint put these together,
// working out where the point lies and handling one or two elements. They do not check the point
// against the data's length, so the caller must have done that, as Wave does.
enum Element { kNone, kF32, kF64, kI8, kI16, kI32, kI64, kU8, kU16, kU32, kU64 };

Element ElementOf(int type) {
    switch (type & ~kComplexBit) {
        case 2: return kF32;
        case 4: return kF64;
        case 8: return kI8;
        case 16: return kI16;
        case 32: return kI32;
        case 128: return kI64;
        case 72: return kU8;
        case 80: return kU16;
        case 96: return kU32;
        case 192: return kU64;
        default: return kNone;
    }
}

// The range test comes before the cast because casting a double that does not fit is undefined.
// The bounds are exclusive since truncation comes first: -2147483648.5 still becomes -2147483648.
// NaN fails both comparisons and so gives INT32_MIN.
std::int32_t ToInt32(double value) {
    return value > -2147483649.0 && value < 2147483648.0 ? static_cast<std::int32_t>(value) : INT32_MIN;
}

std::int64_t ToInt64(double value) {
    return value >= -0x1p63 && value < 0x1p63 ? static_cast<std::int64_t>(value) : INT64_MIN;
}

// From 2^63 up, the value is shifted down into signed range and the top bit put back: 2^63 + 2048
// converts 2048, then sets bit 63. Negative values keep their two's complement bits, so -1 stores
// as all ones.
std::uint64_t ToUInt64(double value) {
    if (value >= 0x1p64) return 1ULL << 63;
    if (value >= 0x1p63) return static_cast<std::uint64_t>(ToInt64(value - 0x1p63)) | 1ULL << 63;
    return static_cast<std::uint64_t>(ToInt64(value));
}

template <typename T>
T Get(const char* at) {
    // Copying the bytes allows an element at any alignment in the character buffer.
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
void Put(char* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

double Load(Element element, const char* at) {
    switch (element) {
        case kF32: return Get<float>(at);
        case kF64: return Get<double>(at);
        case kI8: return Get<std::int8_t>(at);
        case kI16: return Get<std::int16_t>(at);
        case kI32: return Get<std::int32_t>(at);
        case kI64: return static_cast<double>(Get<std::int64_t>(at));
        case kU8: return Get<std::uint8_t>(at);
        case kU16: return Get<std::uint16_t>(at);
        case kU32: return Get<std::uint32_t>(at);
        case kU64: {
            // A set top bit reads as negative, and adding 2^64 restores the unsigned value: the
            // bits of 2^63 read as -2^63 and load as 2^63.
            const std::int64_t bits = Get<std::int64_t>(at);
            return bits < 0 ? static_cast<double>(bits) + 0x1p64 : static_cast<double>(bits);
        }
        case kNone: break;
    }
    return 0;
}

void Store(Element element, char* at, double value) {
    switch (element) {
        case kF32: Put(at, static_cast<float>(value)); break;
        case kF64: Put(at, value); break;
        // Only the low byte is kept: 300 is 0x12C and stores as 0x2C, which is 44.
        case kI8: Put(at, static_cast<std::uint8_t>(ToInt32(value))); break;
        case kI16: Put(at, static_cast<std::uint16_t>(ToInt32(value))); break;
        case kI32: Put(at, ToInt32(value)); break;
        case kI64: Put(at, ToInt64(value)); break;
        case kU8: Put(at, static_cast<std::uint8_t>(ToInt64(value))); break;
        case kU16: Put(at, static_cast<std::uint16_t>(ToInt64(value))); break;
        // The 64-bit intermediate lets 3000000000 through unchanged, where a 32-bit signed one
        // could not hold it.
        case kU32: Put(at, static_cast<std::uint32_t>(ToInt64(value))); break;
        case kU64: Put(at, ToUInt64(value)); break;
        case kNone: break;
    }
}

int SizeOf(Element element) {
    switch (element) {
        case kI8:
        case kU8: return 1;
        case kI16:
        case kU16: return 2;
        case kF32:
        case kI32:
        case kU32: return 4;
        case kF64:
        case kI64:
        case kU64: return 8;
        case kNone: break;
    }
    return 0;
}

}  // namespace

bool IsNumericType(int type) { return ElementOf(type) != kNone; }

bool IsReferenceType(int type) { return (type & ~kComplexBit) == 256 || (type & ~kComplexBit) == 16384; }

// Reference types must be tested first, since ElementOf does not know them and their size would
// come out as 0.
int ElementSize(int type) { return IsReferenceType(type) ? 8 : SizeOf(ElementOf(type)); }

void LoadPoint(int type, const char* data, std::int64_t point, double pair[2]) {
    const Element element = ElementOf(type);
    const int size = SizeOf(element);
    // Complex points are interleaved, real part first: point 3 of complex 64-bit floats has its
    // parts at bytes 48 and 56, while a real point 3 starts at byte 24.
    if (type & kComplexBit) {
        const double real = Load(element, data + 2 * point * size);
        const double imaginary = Load(element, data + (2 * point + 1) * size);
        std::memcpy(&pair[0], &real, sizeof real);
        std::memcpy(&pair[1], &imaginary, sizeof imaginary);
    } else {
        const double real = Load(element, data + point * size);
        std::memcpy(&pair[0], &real, sizeof real);
    }
}

void StorePoint(int type, char* data, std::int64_t point, const double pair[2]) {
    const Element element = ElementOf(type);
    const int size = SizeOf(element);
    if (type & kComplexBit) {
        Store(element, data + 2 * point * size, pair[0]);
        Store(element, data + (2 * point + 1) * size, pair[1]);
    } else {
        Store(element, data + point * size, pair[0]);
    }
}

}  // namespace tarq
