// Tab completion at tarq's prompt: which word the cursor is in and what it may become, from the
// names the session knows. Kept apart from the line editor so that any editor can use it and the
// rules can be tested without a terminal.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarq {

class Host;
struct TemplateLayout;

struct CompletionSources {
    std::vector<std::string> commands;   // host commands and operation names
    std::vector<std::string> dataNames;  // variables, strings and waves
    // The compiled template of the operation of that name, or null when it names none.
    std::function<const TemplateLayout*(std::string_view name)> findTemplate;
    // The entries of a directory ("" is the current one), with "/" after each subdirectory.
    std::function<std::vector<std::string>(const std::string& directory)> listDirectory;
};

struct Completion {
    std::size_t start = 0;                // where the word being completed begins
    std::vector<std::string> candidates;  // whole words that fit, sorted, no repeats
    std::string suffix;                   // what follows the word once it is the only candidate
};

// The word that ends at the end of `beforeCursor` and what it may become: command and operation
// names first on a command, the flags and keywords of the operation being typed and data names
// after it, and paths inside an open string.
Completion Complete(std::string_view beforeCursor, const CompletionSources& sources);

// A path typed on its own (a file prompt's answer), the whole of `typed`.
Completion CompleteBarePath(std::string_view typed, const CompletionSources& sources);
// The same over the file system, ~ standing for the home folder (completion_sources.cpp).
Completion CompleteFilePath(std::string_view typed);

// The names of the session that `host` runs (completion_sources.cpp).
CompletionSources SessionCompletionSources(Host& host);

// The longest start the candidates share, letters compared without regard to ASCII case and
// spelled as the first candidate spells them.
std::string CommonStart(const std::vector<std::string>& candidates);

// The candidates laid out in columns for a screen `width` characters wide, each row ending in "\n".
std::string CandidateColumns(const std::vector<std::string>& candidates, std::size_t width);

}  // namespace tarq
