// Wrapping help texts.
#include "text_wrap.h"

#include <vector>

#include "terminal.h"

namespace tarq {

namespace {

constexpr std::size_t kNarrowest = 20;
constexpr int kStandardOutput = 1;

std::size_t Columns(const std::string& text) {
    std::size_t columns = 0;
    for (const char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return columns;
}

void WrapParagraph(const std::string& paragraph, std::size_t width, std::size_t indent, std::string* out) {
    const std::size_t lead = paragraph.find_first_not_of(' ');
    if (lead == std::string::npos) return;
    std::string line = paragraph.substr(0, lead);
    bool empty = true;
    for (std::size_t at = lead; at < paragraph.size();) {
        const std::size_t end = std::min(paragraph.find(' ', at), paragraph.size());
        const std::string word = paragraph.substr(at, end - at);
        at = paragraph.find_first_not_of(' ', end);
        if (at == std::string::npos) at = paragraph.size();
        if (word.empty()) continue;
        if (!empty && Columns(line) + 1 + Columns(word) > width) {
            *out += line + "\n";
            line = std::string(indent, ' ');
            empty = true;
        }
        line += (empty ? "" : " ") + word;
        empty = false;
    }
    *out += line;
}

}  // namespace

std::size_t HelpWidth() {
    if (!InputIsTerminal(kStandardOutput)) return 80;
    const int columns = ScreenColumns();
    return columns > static_cast<int>(kNarrowest) ? static_cast<std::size_t>(columns) : kNarrowest;
}

std::string Wrap(const std::string& text, std::size_t width, std::size_t indent) {
    std::vector<std::string> paragraphs;  // an empty one is an empty line
    std::string current;
    bool open = false;
    for (std::size_t start = 0;;) {
        const std::size_t newline = text.find('\n', start);
        const std::string line = text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        if (line.empty() || line[0] == ' ' || !open) {
            if (open) paragraphs.push_back(current);
            current = line;
            open = !line.empty();
            if (line.empty()) paragraphs.emplace_back();
        } else {
            current += " " + line;
        }
        if (newline == std::string::npos) break;
        start = newline + 1;
    }
    if (open) paragraphs.push_back(current);
    std::string out;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) out += "\n";
        WrapParagraph(paragraphs[i], width, indent, &out);
    }
    return out;
}

}  // namespace tarq
