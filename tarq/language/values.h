// Values on a command line — numbers, complex numbers, strings, lists in braces and the names of
// variables, strings, waves and wave points — and how tarq prints them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "language/lexer.h"

namespace tarq {

enum class ValueKind { kReal, kComplex, kString, kList };

struct Value {
    ValueKind kind = ValueKind::kReal;
    double real = 0;
    double imaginary = 0;
    std::string text;          // kString: any bytes
    std::vector<Value> items;  // kList: real, complex or string values

    static Value Real(double value);
    static Value Complex(double real, double imaginary);
    static Value String(std::string text);
    bool IsNumeric() const { return kind == ValueKind::kReal || kind == ValueKind::kComplex; }
};

// Where the names in values come from.
class ValueSource {
public:
    virtual ~ValueSource() = default;
    // A variable's number, a string's text, or a wave as the list of its points.
    virtual int NamedValue(const std::string& name, Value* value) = 0;
    // A point of the wave `name`: one index is a linear point index, more are one per dimension.
    virtual int PointValue(const std::string& name, const std::vector<double>& indices, Value* value) = 0;
};

// One value: a number, cmplx(re, im), a string, a name, name[i]... or a list {v, v, ...} of
// values that are not lists. `source` may be null when names are not allowed. Returns 0 or an
// error code; a syntax error leaves the lexer where it stopped.
int ParseValue(Lexer& lexer, ValueSource* source, Value* value);

// A value that must be a real number.
int ParseReal(Lexer& lexer, ValueSource* source, double* number);

// The shortest text that reads back as the same double: plain notation from 1e-6 to below
// 1e21 (whole numbers with every digit), else scientific such as 1.5e+21; NaN, inf, -inf.
std::string FormatNumber(double value);
// In double quotes, with \r \n \t \\ \" and \xHH for every other byte below 0x20 or from 0x7F.
std::string FormatString(std::string_view bytes);
// Numbers as FormatNumber, complex numbers as cmplx(re, im), strings as FormatString, lists
// as {v, v, ...}.
std::string FormatValue(const Value& value);

}  // namespace tarq
