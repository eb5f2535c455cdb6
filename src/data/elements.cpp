// Element loads and stores by the rules every data path of the library shares.
#include "elements.h"

#include <cstring>

#include "data/number_types.h"
#include "data/store_rules.h"

namespace ztk {

namespace {

// Copies the bytes out, so the element may sit at any address, aligned or not.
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

// The element's code, size and format, or the access's error code.
int CheckElementType(int numberType, int* size, int* format) {
    // The complex bit is masked off first, so a complex type is judged by the type of its parts.
    // Text and reference types are turned away with codes of their own before ElementOf is asked.
    const int elementCode = numberType & ~kComplexBit;
    if (elementCode == kTextType) return kTextWave;
    if (elementCode == kReferenceType256 || elementCode == kReferenceType16384) return kUnsupportedNumberType;
    return ElementOf(elementCode, size, format) ? 0 : kUnknownElementType;
}

// Relies on CheckElementType having accepted the type: a floating size other than 4 is read as a
// double, and an integer size other than 1, 2 or 4 as 8 bytes.
double LoadElement(const void* element, int size, int format) {
    if (format == kFloatingPoint) return size == 4 ? Read<float>(element) : Read<double>(element);
    if (format == kSignedInteger) {
        switch (size) {
            case 1: return Read<std::int8_t>(element);
            case 2: return Read<std::int16_t>(element);
            case 4: return Read<std::int32_t>(element);
            // The smaller integers fit a double exactly, but beyond 2^53 this rounds:
            // 9007199254740993 loads as 9007199254740992.
            default: return static_cast<double>(Read<std::int64_t>(element));
        }
    }
    switch (size) {
        case 1: return Read<std::uint8_t>(element);
        case 2: return Read<std::uint16_t>(element);
        case 4: return Read<std::uint32_t>(element);
        // Uses the same load rule as ConvertElement, so one element and a whole array give the
        // same double.
        default: return LoadRuleFromUInt64(Read<std::uint64_t>(element));
    }
}

// Goes through the store rule instead of a plain cast, which is undefined in C++ for NaN or a
// value out of the integer's range.
template <typename Integer>
void StoreInteger(void* element, double value) {
    Write(element, StoreRuleToInteger<Integer>(value));
}

void StoreElement(double value, void* element, int size, int format) {
    if (format == kFloatingPoint) {
        if (size == 4)
            Write(element, static_cast<float>(value));
        else
            Write(element, value);
        return;
    }
    // A format that is neither floating nor signed is stored as unsigned, matching LoadElement.
    const bool isSigned = format == kSignedInteger;
    switch (size) {
        case 1:
            isSigned ? StoreInteger<std::int8_t>(element, value) : StoreInteger<std::uint8_t>(element, value);
            break;
        case 2:
            isSigned ? StoreInteger<std::int16_t>(element, value) : StoreInteger<std::uint16_t>(element, value);
            break;
        case 4:
            isSigned ? StoreInteger<std::int32_t>(element, value) : StoreInteger<std::uint32_t>(element, value);
            break;
        default:
            isSigned ? StoreInteger<std::int64_t>(element, value) : StoreInteger<std::uint64_t>(element, value);
            break;
    }
}

}  // namespace

// On an error nothing is read and `value` stays as it was. For a real type only value[0] is set.
// The index is not checked against the data's length, so the caller must keep it in range.
int LoadElementAsDouble(int numberType, const void* dataStart, std::int64_t pointIndex, double value[2]) {
    int size = 0, format = 0;
    if (int error = CheckElementType(numberType, &size, &format)) return error;
    const bool isComplex = numberType & kComplexBit;
    // The index counts points, and a complex point takes two elements, real part first. Point 3 of
    // complex doubles starts at byte 2 * 3 * 8 = 48, with its imaginary part at 56.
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

// The mirror of LoadElementAsDouble, with the same layout and checks. A type error returns before
// anything is written, and value[1] is read only for a complex type.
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
