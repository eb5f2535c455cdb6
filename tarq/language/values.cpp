// Parsing and printing values.
#include "values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "data/error_codes.h"

namespace tarq {

namespace {

// Reads values off a Lexer and prints them back in command-line form. ParseValue handles a list
// and passes the rest to ParseScalar, which reads literals itself and asks the ValueSource for
// names and indexed points. ParseReal goes back through ParseValue, so an index or a part of a
// complex number may itself be a name or a point. Parsers return 0 or an error code, and tokens
// taken before a failure stay taken.
int Expect(Lexer& lexer, char symbol) { return lexer.Accept(symbol) ? 0 : kSyntaxError; }

// A bad token brings the lexer's own error code, which says more than a plain syntax error.
int ErrorAt(const Token& token) { return token.Is(TokenKind::kBad) ? token.error : kSyntaxError; }

int ParseScalar(Lexer& lexer, ValueSource* source, Value* value) {
    // This refers to the token held by the lexer, which Next replaces, so it must not be read
    // after a call to Next.
    const Token& token = lexer.Peek();
    switch (token.kind) {
        case TokenKind::kNumber: *value = Value::Real(lexer.Next().number); return 0;
        case TokenKind::kString: *value = Value::String(lexer.Next().text); return 0;
        case TokenKind::kName: break;
        default: return ErrorAt(token);
    }
    const std::string name = lexer.Next().text;
    // The word is special when '(' follows; otherwise it is looked up like other names.
    if (SameName(name, "cmplx") && lexer.Accept('(')) {
        double real = 0, imaginary = 0;
        if (int error = ParseReal(lexer, source, &real)) return error;
        if (int error = Expect(lexer, ',')) return error;
        if (int error = ParseReal(lexer, source, &imaginary)) return error;
        if (int error = Expect(lexer, ')')) return error;
        *value = Value::Complex(real, imaginary);
        return 0;
    }
    // Without a source, literals and cmplx of literals still parse, but names cannot be resolved.
    if (!source) return kUnknownName;
    if (!lexer.Peek().IsSymbol('[')) return source->NamedValue(name, value);
    std::vector<double> indices;
    // One bracket pair per index: w[2][3] passes the indices 2 and 3, as unrounded doubles.
    while (lexer.Accept('[')) {
        double index = 0;
        if (int error = ParseReal(lexer, source, &index)) return error;
        if (int error = Expect(lexer, ']')) return error;
        indices.push_back(index);
    }
    return source->PointValue(name, indices, value);
}

// Whole numbers below 1e21 print every digit; %.0f gives a double's exact decimal value.
std::string WholeNumber(double value) {
    // Below 1e21 there are at most 21 digits, so a sign and the terminator still fit.
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

}  // namespace

int ParseReal(Lexer& lexer, ValueSource* source, double* number) {
    Value value;
    if (int error = ParseValue(lexer, source, &value)) return error;
    if (value.kind != ValueKind::kReal) return kWrongValueType;
    *number = value.real;
    return 0;
}

Value Value::Real(double value) {
    Value made;
    made.real = value;
    return made;
}

Value Value::Complex(double real, double imaginary) {
    Value made;
    made.kind = ValueKind::kComplex;
    made.real = real;
    made.imaginary = imaginary;
    return made;
}

Value Value::String(std::string text) {
    Value made;
    made.kind = ValueKind::kString;
    made.text = std::move(text);
    return made;
}

int ParseValue(Lexer& lexer, ValueSource* source, Value* value) {
    if (!lexer.Accept('{')) return ParseScalar(lexer, source, value);
    // The list is built aside, so *value stays untouched when an item fails.
    Value list;
    list.kind = ValueKind::kList;
    // {} is an empty list, but {1,} fails because an item must follow each comma.
    if (!lexer.Accept('}')) {
        do {
            Value item;
            if (lexer.Peek().IsSymbol('{')) return kSyntaxError;
            if (int error = ParseScalar(lexer, source, &item)) return error;
            // A nested '{' was refused above, but a name may still stand for a list.
            if (item.kind == ValueKind::kList) return kWrongValueType;
            list.items.push_back(std::move(item));
        } while (lexer.Accept(','));
        if (int error = Expect(lexer, '}')) return error;
    }
    *value = std::move(list);
    return 0;
}

std::string FormatNumber(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    // Without a precision, to_chars gives the fewest digits that read back as the same double. The
    // code below rearranges those digits for exponents from -6 to 20.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    const std::size_t e = scientific.find('e');
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    if (exponent < -6 || exponent >= 21) return scientific;
    // Whole numbers must leave here: 1500 has the digits 15 and exponent 3, and the substr below
    // would throw.
    if (value == std::trunc(value)) return WholeNumber(value);

    const bool negative = scientific[0] == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i)
        if (scientific[i] != '.') digits += scientific[i];
    std::string text = negative ? "-" : "";
    // 12.5 has the digits 125 and exponent 1, giving 12.5 again; 0.00025 has the digits 25 and
    // exponent -4, giving three zeros after the point.
    if (exponent >= 0)
        text += digits.substr(0, static_cast<std::size_t>(exponent) + 1) + "." +
                digits.substr(static_cast<std::size_t>(exponent) + 1);
    else
        text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    return text;
}

// Writes the escapes that Lexer::ReadString decodes, so the printed text reads back as the same
// bytes.
std::string FormatString(std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\r': text += "\\r"; break;
            case '\n': text += "\\n"; break;
            case '\t': text += "\\t"; break;
            case '\\': text += "\\\\"; break;
            case '"': text += "\\\""; break;
            default:
                // The unsigned copy matters here: shifting a negative char would index outside
                // kHex.
                if (byte < 0x20 || byte >= 0x7F) {
                    text += "\\x";
                    text += kHex[byte >> 4];
                    text += kHex[byte & 15];
                } else {
                    text += c;
                }
        }
    }
    return text + "\"";
}

std::string FormatValue(const Value& value) {
    switch (value.kind) {
        case ValueKind::kReal: return FormatNumber(value.real);
        case ValueKind::kComplex:
            return "cmplx(" + FormatNumber(value.real) + ", " + FormatNumber(value.imaginary) + ")";
        case ValueKind::kString: return FormatString(value.text);
        case ValueKind::kList: break;
    }
    // Lists arrive here, and an empty one prints as {}.
    std::string text = "{";
    for (std::size_t i = 0; i < value.items.size(); ++i) text += (i ? ", " : "") + FormatValue(value.items[i]);
    return text + "}";
}

}  // namespace tarq
