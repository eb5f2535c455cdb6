// Texts of tarq's data and command-language error codes; the host codes it shares with the
// library have theirs in the host's own table.
#include "error_codes.h"

namespace tarq {

namespace {

struct CodeText {
    int code;
    const char* text;
};

const CodeText kTexts[] = {
    {kNumericWaveAccess, "Expected a text wave, not a numeric wave."},
    {kSyntaxError, "Syntax error."},
    {kBadString, "Malformed string: no closing quote or an unknown escape."},
    {kBadNumber, "Malformed number."},
    {kUnknownName, "Unknown name."},
    {kNameInUse, "The name belongs to another kind of object."},
    {kBadName, "Not a valid name."},
    {kWrongValueType, "The value has the wrong type."},
    {kWrongValueCount, "The number of values does not match the number of points."},
    {kUnknownFlag, "Unknown flag."},
    {kBadDimensions, "Not a valid wave size."},
    {kNullAddress, "A host call was given a null address."},
    {kWaveExists, "A wave of that name exists; Make/O replaces it."},
    {kUnknownKeyword, "Unknown keyword."},
    {kMissingParameter, "A required parameter is missing."},
    {kTooManyValues, "Too many values."},
    {kNotAPath, "The path names no file."},
};

}  // namespace

const char* DataErrorText(int code) {
    for (const CodeText& entry : kTexts)
        if (entry.code == code) return entry.text;
    return nullptr;
}

}  // namespace tarq
