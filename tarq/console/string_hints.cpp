// Notes and hints about backslash escapes in a command's strings.
#include "string_hints.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "language/lexer.h"

namespace tarq {

namespace {

const char* NameOfControl(char c) {
    switch (c) {
        case '\t': return "a Tab";
        case '\n': return "a line feed";
        case '\r': return "a carriage return";
        default: return "a control character";
    }
}

// The literal's text as it was read, with its control characters shown as <TAB>, <LF>, <CR>, <xHH>.
std::string Shown(std::string_view literal) {
    Lexer lexer(literal);
    const std::string text = lexer.Peek().Is(TokenKind::kString) ? lexer.Peek().text : std::string();
    std::string shown = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\t') shown += "<TAB>";
        else if (c == '\n') shown += "<LF>";
        else if (c == '\r') shown += "<CR>";
        else if (byte < 0x20 || byte == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<x%02X>", byte);
            shown += hex;
        } else shown += c;
    }
    return shown + "\"";
}

// The literal as a path would be written: each lone backslash doubled, and with / instead.
std::string PathForms(std::string_view literal) {
    std::string doubled, slashed;
    for (std::size_t at = 0; at < literal.size(); ++at) {
        const char c = literal[at];
        if (c == '\\' && at + 1 < literal.size() && (literal[at + 1] == '\\' || literal[at + 1] == '"') &&
            at + 2 < literal.size()) {
            doubled += literal.substr(at, 2);
            slashed += literal[at + 1] == '\\' ? "/" : "\\\"";
            ++at;
            continue;
        }
        doubled += c == '\\' ? "\\\\" : std::string(1, c);
        slashed += c == '\\' ? '/' : c;
    }
    return "to write a path, double each backslash (" + doubled + ") or use / (" + slashed + ")";
}

bool NameCharacterAt(std::string_view line, std::size_t at) {
    return at < line.size() && (std::isalnum(static_cast<unsigned char>(line[at])) || line[at] == '_');
}

}  // namespace

std::string ControlEscapeNote(std::string_view command) {
    for (const StringEscape& escape : StringEscapes(command)) {
        const bool control = escape.valid && (static_cast<unsigned char>(escape.becomes) < 0x20);
        // Inside a word, as a path's backslash is; "\r\n" at a line's end is meant.
        const std::size_t after = static_cast<std::size_t>(escape.written.data() - command.data()) + escape.written.size();
        if (!control || escape.written.size() != 2 || !NameCharacterAt(command, after)) continue;
        const std::string_view literal = LiteralAt(command, escape.literal);
        const std::vector<StringEscape> escapes = StringEscapes(literal);
        // A string with a malformed escape is refused, with a hint of its own.
        if (std::any_of(escapes.begin(), escapes.end(), [](const StringEscape& e) { return !e.valid; })) continue;
        std::string became;
        for (const StringEscape& other : escapes) {
            if (static_cast<unsigned char>(other.becomes) >= 0x20) continue;
            became += std::string(became.empty() ? "" : ", ") + std::string(other.written) + " " +
                      NameOfControl(other.becomes);
        }
        return std::string(literal) + " holds " + Shown(literal) + " (" + became + "); " + PathForms(literal);
    }
    return {};
}

std::string MalformedEscapeHint(std::string_view command) {
    for (const StringEscape& escape : StringEscapes(command)) {
        if (escape.valid) continue;
        const std::string_view literal = LiteralAt(command, escape.literal);
        return std::string(escape.written) + " in " + std::string(literal) +
               " is no escape (the escapes are \\r \\n \\t \\\\ \\\" \\xHH); " + PathForms(literal);
    }
    return {};
}

}  // namespace tarq
