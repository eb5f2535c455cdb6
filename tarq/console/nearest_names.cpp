// Nearest names by prefix, then by edit distance with swapped neighbours counted as one edit, so
// that "ZTKRaed2" finds ZTKRead2.
#include "nearest_names.h"

#include <algorithm>
#include <cctype>

#include "commands.h"
#include "host/host.h"

namespace tarq {

namespace {

std::string Lower(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Optimal string alignment distance: insertions, deletions, changes and swaps of neighbours.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

// A quarter of the word may be wrong, and at least one character of any word but the shortest.
std::size_t EditsAllowed(const std::string& word) { return word.size() < 3 ? 0 : std::max<std::size_t>(1, word.size() / 4); }

}  // namespace

std::vector<std::string> CommandAndOperationNames(Host& host) {
    std::vector<std::string> names;
    for (const HostCommand* command : AllHostCommands()) names.push_back(command->name);
    for (const auto& operation : host.Operations())
        names.push_back(operation.cmdTemplate.substr(0, operation.cmdTemplate.find(' ')));
    return names;
}

constexpr std::size_t kAfterPrefixes = 1000;
constexpr std::size_t kAfterWholeNames = 2000;

std::vector<std::string> NearestNames(const std::string& word, const std::vector<std::string>& candidates,
                                      std::size_t limit) {
    if (word.empty()) return {};
    const std::string lowerWord = Lower(word);
    struct Scored {
        std::size_t score;
        std::size_t order;
        std::string name;
    };
    std::vector<Scored> matches;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::string lower = Lower(candidates[i]);
        if (lower == lowerWord) continue;
        if (lower.starts_with(lowerWord)) {
            // Shorter completions first: "ztkread" offers ZTKRead2 before ZTKReadBinaryWave2.
            matches.push_back({lower.size() - lowerWord.size(), i, candidates[i]});
            continue;
        }
        const std::size_t distance = EditDistance(lowerWord, lower);
        // A mistyped start of a longer name ("ZTKReed" for ZTKRead2), after the whole names.
        const std::size_t startDistance = EditDistance(lowerWord, lower.substr(0, lowerWord.size()));
        if (distance <= EditsAllowed(lowerWord))
            matches.push_back({kAfterPrefixes + distance, i, candidates[i]});
        else if (lower.size() > lowerWord.size() && startDistance <= EditsAllowed(lowerWord))
            matches.push_back({kAfterWholeNames + startDistance * 100 + lower.size(), i, candidates[i]});
    }
    std::stable_sort(matches.begin(), matches.end(), [](const Scored& a, const Scored& b) {
        return a.score != b.score ? a.score < b.score : a.order < b.order;
    });
    // A start that is near counts only when no whole name is.
    if (!matches.empty() && matches.front().score < kAfterWholeNames)
        std::erase_if(matches, [](const Scored& scored) { return scored.score >= kAfterWholeNames; });
    std::vector<std::string> names;
    for (const Scored& scored : matches) {
        if (names.size() == limit) break;
        if (std::find(names.begin(), names.end(), scored.name) == names.end()) names.push_back(scored.name);
    }
    return names;
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

}  // namespace tarq
