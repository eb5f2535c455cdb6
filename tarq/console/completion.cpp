// Tab completion: finds the word before the cursor (a command's first word, a flag after "/", an
// argument, or a path in an open string) and the names that may complete it.
#include "completion.h"

#include <algorithm>
#include <utility>

#include "language/lexer.h"
#include "language/template_compiler.h"

namespace tarq {

namespace {

// Completes the word that ends at the cursor, using only the text before it and the names or
// callbacks in CompletionSources; nothing is kept between calls. Locate first decides whether the
// cursor is in a comment, an open string or a command. Complete then gathers offers to suit, each
// a name with the suffix it would take, and Choose sorts them and keeps those that fit.
// CommonStart and CandidateColumns work on the resulting candidates, for extending the word and
// for listing the choices.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Only ASCII letters are folded. An empty start fits every text, so a cursor after a blank gets
// all the offers.
bool StartsWithFolded(std::string_view text, std::string_view start) {
    if (text.size() < start.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (Upper(text[i]) != Upper(start[i])) return false;
    return true;
}

// Names that differ only in case are ordered by their exact spelling, "Wave" before "wave". That
// tie-break puts identical names side by side, which the check for repeats in Choose relies on.
bool LessFolded(const std::string& a, const std::string& b) {
    const auto folded = [](const std::string& s) {
        std::string out(s);
        for (char& c : out) c = Upper(c);
        return out;
    };
    const std::string foldedA = folded(a), foldedB = folded(b);
    return foldedA != foldedB ? foldedA < foldedB : a < b;
}

// Where the command the cursor is in starts, and where an open string starts (npos when the
// cursor is not in one); npos for both when the cursor is in a comment.
struct Position {
    std::size_t command = 0;
    std::size_t openString = std::string_view::npos;
    bool inComment = false;
};

// Reads the line once from the left, because a quote, semicolon or // counts only outside a
// string. For `a;b "x` the command starts at 2 and the open string at 5.
Position Locate(std::string_view line) {
    Position position;
    bool inString = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            position.openString = i + 1;
        } else if (c == ';') {
            position.command = i + 1;
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            position.inComment = true;
            return position;
        }
    }
    // openString was set at each opening quote; if the last string was closed again, the cursor is
    // not in one.
    if (!inString) position.openString = std::string_view::npos;
    return position;
}

// Candidates with the suffix each takes once it is the only one.
using Offers = std::vector<std::pair<std::string, std::string>>;

void Offer(Offers* offers, const std::vector<std::string>& names, const std::string& suffix) {
    for (const std::string& name : names) offers->emplace_back(name, suffix);
}

void OfferSwitches(Offers* offers, const std::vector<SwitchLayout>& switches) {
    // A flag or keyword that takes parameters is followed by "=", one without them by nothing.
    for (const SwitchLayout& item : switches) offers->emplace_back(item.name, item.parameters.empty() ? "" : "=");
}

// Start is passed through unchanged and must be where word begins, since candidates replace the
// whole word. Commands and data names are matched with case folded, paths exactly.
Completion Choose(std::size_t start, std::string_view word, Offers offers, bool foldCase) {
    Completion completion;
    completion.start = start;
    std::sort(offers.begin(), offers.end(), [](const auto& a, const auto& b) { return LessFolded(a.first, b.first); });
    for (const auto& [name, suffix] : offers) {
        const bool fits = foldCase ? StartsWithFolded(name, word) : std::string_view(name).starts_with(word);
        // Comparing with the last candidate is enough to drop repeats, because the offers are
        // sorted.
        if (!fits || (!completion.candidates.empty() && completion.candidates.back() == name)) continue;
        completion.candidates.push_back(name);
        completion.suffix = suffix;
    }
    // With several candidates, or none, the word is not settled yet and nothing may be added after
    // it.
    if (completion.candidates.size() != 1) completion.suffix.clear();
    return completion;
}

Completion CompletePath(std::string_view line, std::size_t stringStart, const CompletionSources& sources,
                        const char* fileSuffix = "\"") {
    const std::string_view typed = line.substr(stringStart);
    const std::size_t slash = typed.rfind('/');
    // Keeps the slash: "/tmp/ab" splits into "/tmp/" and "ab", while a name without a slash gives
    // an empty directory.
    const std::string directory(slash == std::string_view::npos ? std::string_view() : typed.substr(0, slash + 1));
    const std::string_view base = typed.substr(directory.size());
    Offers offers;
    if (sources.listDirectory) {
        for (const std::string& entry : sources.listDirectory(directory)) {
            // Hidden entries only when the name asks for them, as shells do.
            if (entry.starts_with(".") && !base.starts_with(".")) continue;
            // The directory is put back in front because the candidate replaces everything typed
            // since the quote. A subdirectory gets no closing quote, so the path can be continued.
            offers.emplace_back(directory + entry, entry.ends_with("/") ? "" : fileSuffix);
        }
    }
    return Choose(stringStart, typed, std::move(offers), false);
}

}  // namespace

// No quote was opened here, so none is added after a file name.
Completion CompleteBarePath(std::string_view typed, const CompletionSources& sources) {
    return CompletePath(typed, 0, sources, "");
}

Completion Complete(std::string_view line, const CompletionSources& sources) {
    const Position position = Locate(line);
    if (position.inComment) return {line.size(), {}, {}};
    if (position.openString != std::string_view::npos) return CompletePath(line, position.openString, sources);

    std::size_t commandStart = position.command;
    while (commandStart < line.size() && (line[commandStart] == ' ' || line[commandStart] == '\t')) ++commandStart;
    // Walks back from the cursor over name characters, but never past the start of the command.
    // The word is empty when the cursor follows a blank or a sign.
    std::size_t wordStart = line.size();
    while (wordStart > commandStart && IsNameCharacter(line[wordStart - 1])) --wordStart;
    const std::string_view word = line.substr(wordStart);

    Offers offers;
    // Nothing but the word itself stands in the command so far, so it is the command's name or a
    // data name.
    if (wordStart == commandStart) {
        Offer(&offers, sources.commands, " ");
        Offer(&offers, sources.dataNames, " ");
        return Choose(wordStart, word, std::move(offers), true);
    }
    std::size_t nameEnd = commandStart;
    while (nameEnd < line.size() && IsNameCharacter(line[nameEnd])) ++nameEnd;
    const std::string_view commandName = line.substr(commandStart, nameEnd - commandStart);
    const TemplateLayout* layout = sources.findTemplate ? sources.findTemplate(commandName) : nullptr;
    // The index is valid because wordStart lies beyond commandStart here. A slash directly before
    // the word makes it a flag; otherwise it may be a keyword or data.
    if (layout && line[wordStart - 1] == '/') {
        OfferSwitches(&offers, layout->flags);
    } else if (layout) {
        OfferSwitches(&offers, layout->keywords);
        Offer(&offers, sources.dataNames, "");
    } else if (SameName(commandName, "help")) {
        Offer(&offers, sources.commands, "");
    } else {
        Offer(&offers, sources.dataNames, "");
    }
    return Choose(wordStart, word, std::move(offers), true);
}

// The length starts as that of the first candidate and can only shrink: "Display" and "dir" share
// two letters, giving "Di".
std::string CommonStart(const std::vector<std::string>& candidates) {
    if (candidates.empty()) return {};
    std::size_t length = candidates.front().size();
    for (const std::string& candidate : candidates) {
        std::size_t same = 0;
        while (same < length && same < candidate.size() && Upper(candidate[same]) == Upper(candidates.front()[same]))
            ++same;
        length = same;
    }
    return candidates.front().substr(0, length);
}

std::string CandidateColumns(const std::vector<std::string>& candidates, std::size_t width) {
    std::size_t widest = 0;
    for (const std::string& candidate : candidates) widest = std::max(widest, candidate.size());
    const std::size_t columnWidth = widest + 2;
    // At least one column, even when the longest name is wider than the screen.
    const std::size_t columns = std::max<std::size_t>(1, width / columnWidth);
    // Rounds up: 7 names in 3 columns need (7 + 2) / 3 = 3 rows, and the first row shows names 0,
    // 3 and 6.
    const std::size_t rows = (candidates.size() + columns - 1) / columns;
    std::string out;
    for (std::size_t row = 0; row < rows; ++row) {
        std::string line;
        // Down the columns first, as ls lists names.
        for (std::size_t column = 0; column < columns; ++column) {
            const std::size_t index = column * rows + row;
            // The index grows with each column, so once it is past the end the rest of the row is
            // empty too.
            if (index >= candidates.size()) break;
            line += candidates[index];
            line.append(columnWidth - candidates[index].size(), ' ');
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    return out;
}

}  // namespace tarq
