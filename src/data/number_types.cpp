// The table of number-type codes.
#include "number_types.h"

namespace ztk {

namespace {

// Looks up number-type codes in a constant table that gives each real element code its byte size
// and format. DecodeNumberType splits off the complex bit and turns away text before it asks
// ElementOf, whose linear search knows no complex codes.
struct ElementType {
    int code;
    int size;
    int format;
};

constexpr ElementType kElementTypes[] = {
    {kFloat32Type, 4, kFloatingPoint},  {kFloat64Type, 8, kFloatingPoint},  {kInt8Type, 1, kSignedInteger},
    {kInt16Type, 2, kSignedInteger},    {kInt32Type, 4, kSignedInteger},    {kInt64Type, 8, kSignedInteger},
    {kUInt8Type, 1, kUnsignedInteger},  {kUInt16Type, 2, kUnsignedInteger}, {kUInt32Type, 4, kUnsignedInteger},
    {kUInt64Type, 8, kUnsignedInteger},
};

}  // namespace

bool ElementOf(int elementCode, int* size, int* format) {
    for (const ElementType& type : kElementTypes) {
        if (type.code != elementCode) continue;
        *size = type.size;
        *format = type.format;
        return true;
    }
    return false;
}

int DecodeNumberType(int numberType, int* size, int* format, int* isComplex) {
    *isComplex = numberType & kComplexBit;
    // Code 5 splits into complex bit 1 and element code 4, so the size is 8: one element, not the
    // pair.
    const int elementCode = numberType & ~kComplexBit;
    if (elementCode == kTextType) return kTextNumberType;
    return ElementOf(elementCode, size, format) ? 0 : kInvalidNumberType;
}

}  // namespace ztk
