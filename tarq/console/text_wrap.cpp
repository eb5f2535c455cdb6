// Wrapping help texts.
#include "text_wrap.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "terminal.h"

namespace tarq {

namespace {

constexpr std::size_t kNarrowest = 20;
constexpr std::size_t kNarrowestHanging = 12;  // columns a hanging description keeps at least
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
    std::size_t gap = 1;  // the spaces before the next word: a column's alignment stays
    for (std::size_t at = lead; at < paragraph.size();) {
        const std::size_t end = std::min(paragraph.find(' ', at), paragraph.size());
        const std::string word = paragraph.substr(at, end - at);
        at = paragraph.find_first_not_of(' ', end);
        if (at == std::string::npos) at = paragraph.size();
        if (word.empty()) continue;
        if (!empty && Columns(line) + gap + Columns(word) > width) {
            *out += line + "\n";
            line = std::string(indent, ' ');
            empty = true;
        }
        line += (empty ? std::string() : std::string(gap, ' ')) + word;
        empty = false;
        gap = std::max<std::size_t>(at - end, 1);
    }
    *out += line;
}

}  // namespace

std::size_t HelpWidth() {
    if (!InputIsTerminal(kStandardOutput)) return 80;
    // One column short of the screen: a console that moves to the next row as a line fills its
    // last column (Windows') would show the line's own newline as a blank line.
    const int columns = ScreenColumns() - 1;
    return columns > static_cast<int>(kNarrowest) ? static_cast<std::size_t>(columns) : kNarrowest;
}

namespace {

// With `listsEndAtTheMargin`, a line at the margin after an indented one starts a paragraph of
// its own (a heading between two lists) rather than carry the indented one on.
std::vector<std::string> Paragraphs(const std::string& text, bool listsEndAtTheMargin) {
    std::vector<std::string> paragraphs;  // an empty one is an empty line
    std::string current;
    bool open = false;
    for (std::size_t start = 0;;) {
        const std::size_t newline = text.find('\n', start);
        const std::string line = text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        if (line.empty() || line[0] == ' ' || !open || (listsEndAtTheMargin && current[0] == ' ')) {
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
    return paragraphs;
}

// Where a paragraph's later lines start: under a list item's description (the text after the
// first gap of two spaces), else under its first word.
std::size_t HangingColumn(const std::string& paragraph) {
    const std::size_t lead = paragraph.find_first_not_of(' ');
    if (lead == 0 || lead == std::string::npos) return 0;
    const std::size_t gap = paragraph.find("  ", lead);
    if (gap == std::string::npos) return lead;
    const std::size_t description = paragraph.find_first_not_of(' ', gap);
    return description == std::string::npos ? lead : description;
}

// A list item's description that the text itself carries on to the next lines, at its column, is
// one paragraph with the item, wrapped anew as a whole; so are lines at that column that follow
// an item without a description there (an option too long for the column).
std::vector<std::string> JoinHangingLines(const std::vector<std::string>& lines) {
    std::vector<std::string> joined;
    std::size_t column = 0;  // the description column of the list above, 0 outside a list
    for (const std::string& line : lines) {
        const std::size_t lead = line.find_first_not_of(' ');
        if (lead == 0 || lead == std::string::npos) column = 0;
        const bool carriedOn = column > 0 && lead == column && !joined.empty() &&
                               HangingColumn(joined.back()) == column;
        if (carriedOn) {
            joined.back() += " " + line.substr(lead);
            continue;
        }
        if (lead != std::string::npos && HangingColumn(line) > lead) column = HangingColumn(line);
        joined.push_back(line);
    }
    return joined;
}

std::string WrapParagraphs(const std::string& text, std::size_t width, std::optional<std::size_t> indent) {
    const std::vector<std::string> paragraphs =
        indent ? Paragraphs(text, false) : JoinHangingLines(Paragraphs(text, true));
    std::string out;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) out += "\n";
        std::size_t hanging = indent ? *indent : HangingColumn(paragraphs[i]);
        // A description that starts too near the line's end would be a column of single words.
        if (!indent && hanging + kNarrowestHanging > width)
            hanging = std::min(paragraphs[i].find_first_not_of(' '), width / 2);
        WrapParagraph(paragraphs[i], width, hanging, &out);
    }
    return out;
}

}  // namespace

std::string Wrap(const std::string& text, std::size_t width, std::size_t indent) {
    return WrapParagraphs(text, width, indent);
}

std::string WrapHanging(const std::string& text, std::size_t width) { return WrapParagraphs(text, width, std::nullopt); }

}  // namespace tarq
