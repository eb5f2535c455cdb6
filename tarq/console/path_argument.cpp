// Reading a path argument.
#include "path_argument.h"

#include <algorithm>
#include <cstdlib>

namespace tarq {

namespace {

// Turns a quoted token into a path, refusing with a reason what was probably typed with single
// backslashes, and separately expands a leading ~ from the environment.
constexpr const char* kHowToWrite = "in a path write \\\\ for each backslash, or / instead (\"C:\\\\temp\\\\run.txt\" or \"C:/temp/run.txt\")";

// The cast keeps bytes of 0x80 and above, negative where char is signed, from counting as control
// characters.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

}  // namespace

bool ReadPath(Lexer& lexer, std::string* path, std::string* problem) {
    // Taken before Next moves on, because the raw text is what tells the two kinds of bad token
    // apart below.
    const std::string_view source = lexer.Rest();
    const Token token = lexer.Next();
    if (token.Is(TokenKind::kBad) && !source.empty() && source[0] == '"') {
        const bool closed = source.find('"', 1) != std::string_view::npos;
        *problem = closed ? std::string("the path holds a backslash that is no escape: ") + kHowToWrite
                          : "the path's closing quote is missing";
        return false;
    }
    if (!token.Is(TokenKind::kString)) {
        *problem = "expected a path in double quotes";
        return false;
    }
    if (token.text.empty()) {
        *problem = "the path is empty";
        return false;
    }
    // "C:\temp" typed with one backslash lexes well but holds a Tab (0x09), so it is caught only
    // here.
    if (std::any_of(token.text.begin(), token.text.end(), IsControl)) {
        *problem = std::string("the path holds a control character (a backslash escape such as \\t made it): ") +
                   kHowToWrite;
        return false;
    }
    *path = token.text;
    return true;
}

std::string ExpandHome(const std::string& path) {
    // A ~ followed by anything but a slash or backslash, as in "~abc/x", is returned unchanged.
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/' && path[1] != '\\')) return path;
    const char* home = std::getenv("HOME");
    if (!home || !*home) home = std::getenv("USERPROFILE");
    if (!home || !*home) return path;
    // Only the ~ is dropped: with HOME=/data, "~/run.txt" becomes "/data/run.txt".
    return home + path.substr(1);
}

}  // namespace tarq
