// The host error codes of tarq's variables, waves and command language, and their texts.
// Codes 2100 to 2199 are tarq's own (its command language, data store and paths); the others are
// the host codes the wave routines share with the library.
#pragma once

namespace tarq {

enum DataError : int {
    kOutOfMemory = 1,
    kInvalidNumberType = 17,
    kUnknownElementType = 190,
    kNoWave = 330,
    kTextType = 374,
    kTextWaveAccess = 412,     // numeric access to a text wave
    kNumericWaveAccess = 413,  // text access to a numeric wave
    kIndexOutOfRange = 414,
    kUnsupportedNumberType = 1252,

    kSyntaxError = 2101,
    kBadString = 2102,
    kBadNumber = 2103,
    kUnknownName = 2104,
    kNameInUse = 2105,
    kBadName = 2106,
    kWrongValueType = 2107,
    kWrongValueCount = 2108,
    kUnknownFlag = 2109,
    kBadDimensions = 2110,
    kNullAddress = 2111,
    kWaveExists = 2112,
    kUnknownKeyword = 2113,
    kMissingParameter = 2114,
    kTooManyValues = 2115,
    kNotAPath = 2116,  // host call 172 given an empty path
};

// The text of code 413 or of one of the codes from 2101; null for any other code.
const char* DataErrorText(int code);

}  // namespace tarq
