// The tokens of tarq's command lines: names, numbers, strings and punctuation, and splitting a
// line into its commands. Shared by the host's own commands and the operations' command lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarq {

enum class TokenKind {
    kEnd,     // nothing more on the line
    kName,    // a letter or underscore, then letters, digits and underscores
    kNumber,  // 12, -1.5e3, 0x1F, NaN, Inf, -Inf (NaN and Inf in any case)
    kString,  // "..." with \r \n \t \\ \" \xHH; `text` holds the bytes it stands for
    kSymbol,  // one of / = , ( ) [ ] { } ; in `text`
    kBad,     // a token that could not be read; `error` says why
};

struct Token {
    TokenKind kind = TokenKind::kEnd;
    std::string text;
    double number = 0;
    int error = 0;
    std::size_t offset = 0;  // where the token starts in the line

    bool Is(TokenKind k) const { return kind == k; }
    bool IsSymbol(char symbol) const { return kind == TokenKind::kSymbol && text[0] == symbol; }
};

class Lexer {
public:
    explicit Lexer(std::string_view source);

    const Token& Peek() const { return current_; }
    Token Next();
    // Takes the next token when it is the symbol; false (taking nothing) otherwise.
    bool Accept(char symbol);
    bool AtEnd() const { return current_.kind == TokenKind::kEnd; }
    // The unread text, from the start of the next token.
    std::string_view Rest() const { return source_.substr(current_.offset); }

private:
    Token Read();
    Token ReadNumber(std::size_t start);
    Token ReadString(std::size_t start);

    std::string_view source_;
    std::size_t position_ = 0;
    Token current_;
};

// Names compare with the ASCII letters folded to one case, and nothing else folded.
bool SameName(std::string_view a, std::string_view b);
// A letter, digit or underscore: the characters that continue a name.
bool IsNameCharacter(char c);

// A backslash escape inside a string literal of a line, as the lexer reads it.
struct StringEscape {
    std::size_t literal = 0;   // where its string starts (the opening quote)
    std::string_view written;  // as typed: \t, \x1B, or a malformed \d
    bool valid = false;
    char becomes = 0;          // the byte a valid escape stands for
};
// Every escape in the line's strings, in order; the literals' extents from `literal`.
std::vector<StringEscape> StringEscapes(std::string_view line);
// The literal that starts at `offset` as typed, quotes included (to the line's end when open).
std::string_view LiteralAt(std::string_view line, std::size_t offset);

// The commands of one line: split at each ";" outside a string, cut at "//" outside a string,
// trimmed, empty ones left out. A string left open runs to the end of the line.
std::vector<std::string> SplitCommands(std::string_view line);

}  // namespace tarq
