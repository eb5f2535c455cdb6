// Number-type codes: the element types of waves, variables and binary values, shared by the
// wave routines, the conversions and the operations' /TYPE keyword.
#pragma once

namespace ztk {

enum NumberType : int {
    kTextType = 0,
    kComplexBit = 1,  // added to any numeric code: each point is a real and an imaginary element
    kFloat32Type = 2,
    kFloat64Type = 4,
    kInt8Type = 8,
    kInt16Type = 16,
    kInt32Type = 32,
    kUnsignedBit = 64,  // the unsigned integer codes are the signed ones plus this bit
    kUInt8Type = 72,
    kUInt16Type = 80,
    kUInt32Type = 96,
    kInt64Type = 128,
    kUInt64Type = 192,
};

// Two codes of the host's that name no numbers; every numeric access refuses them.
constexpr int kReferenceType256 = 256;
constexpr int kReferenceType16384 = 16384;

enum ElementFormat : int {
    kSignedInteger = 1,
    kUnsignedInteger = 2,
    kFloatingPoint = 3,
};

// Host error codes of number types and wave access.
constexpr int kInvalidNumberType = 17;    // a code that is neither text nor numeric
constexpr int kUnknownElementType = 190;  // a wave whose code names no element type
constexpr int kTextNumberType = 374;      // text where a numeric type is needed
constexpr int kTextWave = 412;            // numeric access to a text wave
constexpr int kIndexOutOfRange = 414;
constexpr int kUnsupportedNumberType = 1252;  // codes 256 and 16384

// Sets *isComplex to the complex bit, then the element size in bytes and the element format of
// the code. 374 for text (0 or 1) and 17 for anything else unknown, leaving size and format.
int DecodeNumberType(int numberType, int* size, int* format, int* isComplex);

// The element size and format of a code without its complex bit; false when it names none.
bool ElementOf(int elementCode, int* size, int* format);

}  // namespace ztk
