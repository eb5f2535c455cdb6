// Reading tokens off a command line.
#include "lexer.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "data/error_codes.h"

namespace tarq {

namespace {

// Turns command text into tokens with one token of lookahead: the constructor reads the first
// token, and Next hands out the held one and reads its successor. Read skips space and picks a
// reader by the first character; ReadNumber and ReadString move position_ past what they took when
// they succeed. A failed read yields a bad token that stays current. StringEscapes, LiteralAt and
// SplitCommands work on raw text without a Lexer and follow the same quote and backslash rules.
constexpr std::string_view kSymbols = "/=,()[]{};";
// Sixteen hex digits fill the 64-bit accumulator in ReadNumber; leading zeros count towards the
// limit too.
constexpr std::size_t kMaxHexDigits = 16;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Gives 0 to 15, or -1 for any other character; callers test the sign before they shift the
// result.
int HexDigit(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The offset is the start of the failed token, so Rest() still shows the offending text from its
// beginning.
Token Bad(int error, std::size_t offset) {
    Token token;
    token.kind = TokenKind::kBad;
    token.error = error;
    token.offset = offset;
    return token;
}

}  // namespace

// Folding by arithmetic keeps the result independent of the locale. The length check comes first
// because the loop indexes both texts by the size of `a`.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        const char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

bool IsNameCharacter(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

// The text is viewed, not copied, so it must outlive the lexer.
Lexer::Lexer(std::string_view source) : source_(source) { current_ = Read(); }

// At the end of the text Read gives kEnd again, so further calls keep returning it.
Token Lexer::Next() {
    Token token = std::move(current_);
    // A bad token stays: nothing after it can be read reliably.
    current_ = token.kind == TokenKind::kBad ? token : Read();
    return token;
}

bool Lexer::Accept(char symbol) {
    if (!current_.IsSymbol(symbol)) return false;
    Next();
    return true;
}

Token Lexer::Read() {
    while (position_ < source_.size() && IsSpace(source_[position_])) ++position_;
    const std::size_t start = position_;
    Token token;
    token.offset = start;
    if (start >= source_.size()) return token;

    const char c = source_[start];
    // A '-' starts a number even with no digit behind it, and ReadNumber then reports the error. A
    // dot needs a digit after it; a lone one falls through to the syntax error at the end.
    if (IsDigit(c) || c == '-' || (c == '.' && start + 1 < source_.size() && IsDigit(source_[start + 1])))
        return ReadNumber(start);
    if (c == '"') return ReadString(start);
    if (IsLetter(c) || c == '_') {
        while (position_ < source_.size() && IsNameCharacter(source_[position_])) ++position_;
        const std::string_view name = source_.substr(start, position_ - start);
        // The whole name is compared, so NaNs or Inf2 stay names. On a match the position goes
        // back to the start, because ReadNumber sets it itself on success.
        if (SameName(name, "NaN") || SameName(name, "Inf")) {
            position_ = start;
            return ReadNumber(start);
        }
        token.kind = TokenKind::kName;
        token.text = std::string(name);
        return token;
    }
    if (kSymbols.find(c) != std::string_view::npos) {
        ++position_;
        token.kind = TokenKind::kSymbol;
        token.text = std::string(1, c);
        return token;
    }
    return Bad(kSyntaxError, start);
}

// Tries NaN or Inf, then hex, then decimal, after an optional minus. `start` must lie inside the
// text, since the first character is read unchecked.
Token Lexer::ReadNumber(std::size_t start) {
    std::size_t at = start;
    const bool negative = source_[at] == '-';
    if (negative) ++at;
    // Tells whether a number may stop here. A name character or dot directly behind it makes the
    // token bad, as in 12ab or 1.2.3, while 1-2 reads as the two numbers 1 and -2.
    auto end = [&](std::size_t stop) {
        return stop >= source_.size() || !(IsNameCharacter(source_[stop]) || source_[stop] == '.');
    };
    Token token;
    token.kind = TokenKind::kNumber;
    token.offset = start;

    std::size_t wordEnd = at;
    while (wordEnd < source_.size() && IsLetter(source_[wordEnd])) ++wordEnd;
    const std::string_view word = source_.substr(at, wordEnd - at);
    if ((SameName(word, "NaN") || SameName(word, "Inf")) && end(wordEnd)) {
        const double value =
            SameName(word, "NaN") ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
        token.number = negative ? -value : value;
        position_ = wordEnd;
        return token;
    }

    if (at + 1 < source_.size() && source_[at] == '0' && (source_[at + 1] == 'x' || source_[at + 1] == 'X')) {
        std::size_t digitsEnd = at + 2;
        std::uint64_t bits = 0;
        while (digitsEnd < source_.size() && HexDigit(source_[digitsEnd]) >= 0) {
            // The unsigned shift drops high bits without harm: an overlong literal is read to its
            // end and then refused by its digit count.
            bits = bits << 4 | static_cast<std::uint64_t>(HexDigit(source_[digitsEnd]));
            ++digitsEnd;
        }
        const std::size_t digits = digitsEnd - (at + 2);
        if (digits == 0 || digits > kMaxHexDigits || !end(digitsEnd)) return Bad(kBadNumber, start);
        // The sign applies to the magnitude, so -0x1F is -31. Values above 2^53 may be rounded on
        // the way to a double.
        token.number = negative ? -static_cast<double>(bits) : static_cast<double>(bits);
        position_ = digitsEnd;
        return token;
    }

    std::size_t stop = at;
    // Counts digits on both sides of the dot, so 5. and .5 both pass.
    std::size_t digits = 0;
    while (stop < source_.size() && IsDigit(source_[stop])) ++stop, ++digits;
    if (stop < source_.size() && source_[stop] == '.') {
        ++stop;
        while (stop < source_.size() && IsDigit(source_[stop])) ++stop, ++digits;
    }
    // A minus with no number behind it, as in -abc, is a syntax error; a case like NaN.5 ends here
    // as a bad number.
    if (digits == 0) return Bad(negative ? kSyntaxError : kBadNumber, start);
    if (stop < source_.size() && (source_[stop] == 'e' || source_[stop] == 'E')) {
        std::size_t exponent = stop + 1;
        if (exponent < source_.size() && (source_[exponent] == '+' || source_[exponent] == '-')) ++exponent;
        // Marks where the exponent's digits must begin, so 1e and 1e+ are refused instead of being
        // read as 1.
        const std::size_t exponentDigits = exponent;
        while (exponent < source_.size() && IsDigit(source_[exponent])) ++exponent;
        if (exponent == exponentDigits) return Bad(kBadNumber, start);
        stop = exponent;
    }
    if (!end(stop)) return Bad(kBadNumber, start);
    // The copy gives strtod the zero terminator that a view does not promise.
    const std::string text(source_.substr(start, stop - start));
    const auto [parsed, error] = std::from_chars(text.data(), text.data() + text.size(), token.number);
    // Beyond the range of a double: what strtod makes of it (an infinity, or a tiny value or 0).
    if (error == std::errc::result_out_of_range)
        token.number = std::strtod(text.c_str(), nullptr);
    else if (error != std::errc() || parsed != text.data() + text.size())
        return Bad(kBadNumber, start);
    position_ = stop;
    return token;
}

// Decodes escapes while copying. The position moves at the closing quote; a bad escape or the end
// of the text gives a bad token placed at the opening quote.
Token Lexer::ReadString(std::size_t start) {
    Token token;
    token.kind = TokenKind::kString;
    token.offset = start;
    std::size_t at = start + 1;
    while (at < source_.size()) {
        const char c = source_[at++];
        if (c == '"') {
            position_ = at;
            return token;
        }
        if (c != '\\') {
            token.text += c;
            continue;
        }
        // A backslash as the last character leaves the string open, so this goes to the error
        // after the loop.
        if (at >= source_.size()) break;
        const char escape = source_[at++];
        switch (escape) {
            case 'r': token.text += '\r'; break;
            case 'n': token.text += '\n'; break;
            case 't': token.text += '\t'; break;
            case '\\': token.text += '\\'; break;
            case '"': token.text += '"'; break;
            case 'x': {
                // Exactly two hex digits are taken: \x1B2 is the byte 1B followed by the character
                // 2.
                const int high = at < source_.size() ? HexDigit(source_[at]) : -1;
                const int low = at + 1 < source_.size() ? HexDigit(source_[at + 1]) : -1;
                if (high < 0 || low < 0) return Bad(kBadString, start);
                token.text += static_cast<char>(high << 4 | low);
                at += 2;
                break;
            }
            default: return Bad(kBadString, start);
        }
    }
    return Bad(kBadString, start);
}

// Unlike ReadString, this carries on after a malformed escape and records it as invalid. `literal`
// is npos while the scan is outside a string.
std::vector<StringEscape> StringEscapes(std::string_view line) {
    std::vector<StringEscape> escapes;
    std::size_t literal = std::string_view::npos;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (literal == std::string_view::npos) {
            if (c == '"') literal = at;
            continue;
        }
        if (c == '"') {
            literal = std::string_view::npos;
            continue;
        }
        if (c != '\\') continue;
        StringEscape escape;
        escape.literal = literal;
        const char kind = at + 1 < line.size() ? line[at + 1] : '\0';
        // The length is 1 when the line ends right after the backslash, so `written` stays within
        // the line.
        std::size_t length = at + 1 < line.size() ? 2 : 1;
        escape.valid = true;
        switch (kind) {
            case 'r': escape.becomes = '\r'; break;
            case 'n': escape.becomes = '\n'; break;
            case 't': escape.becomes = '\t'; break;
            case '\\': escape.becomes = '\\'; break;
            case '"': escape.becomes = '"'; break;
            case 'x': {
                const int high = at + 2 < line.size() ? HexDigit(line[at + 2]) : -1;
                const int low = at + 3 < line.size() ? HexDigit(line[at + 3]) : -1;
                escape.valid = high >= 0 && low >= 0;
                // A good hex escape spans four characters; a malformed one stays at two, and
                // scanning resumes right after the x.
                if (escape.valid) escape.becomes = static_cast<char>(high << 4 | low), length = 4;
                break;
            }
            default: escape.valid = false;
        }
        // This views the caller's line, which must outlive the returned escapes.
        escape.written = line.substr(at, length);
        escapes.push_back(escape);
        // Stepping over the escape keeps \" from closing the string; the loop's own increment adds
        // the last step.
        at += length - 1;
    }
    return escapes;
}

// `offset` must be at an opening quote within the line. Skipping the character after a backslash
// keeps an escaped quote from ending the literal.
std::string_view LiteralAt(std::string_view line, std::size_t offset) {
    for (std::size_t at = offset + 1; at < line.size(); ++at) {
        if (line[at] == '\\') ++at;
        else if (line[at] == '"') return line.substr(offset, at + 1 - offset);
    }
    return line.substr(offset);
}

// Strings are copied as typed, with nothing decoded. For example, a "x;y" ; ; b // c gives the two
// commands a "x;y" and b.
std::vector<std::string> SplitCommands(std::string_view line) {
    std::vector<std::string> commands;
    std::string current;
    auto finish = [&] {
        const auto first = current.find_first_not_of(" \t\r\n");
        if (first != std::string::npos) {
            const auto last = current.find_last_not_of(" \t\r\n");
            commands.push_back(current.substr(first, last - first + 1));
        }
        current.clear();
    };
    bool inString = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inString) {
            current += c;
            if (c == '\\' && i + 1 < line.size())
                current += line[++i];
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
            current += c;
        } else if (c == ';') {
            finish();
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            break;
        } else {
            current += c;
        }
    }
    // The last command has no ";" behind it and would be lost without this call.
    finish();
    return commands;
}

}  // namespace tarq
