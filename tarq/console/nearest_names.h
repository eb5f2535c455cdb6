// The names nearest to a word a user typed, for "did you mean" hints and for completion: the
// host's commands and the operations the extension registered, compared without regard to case.
#pragma once

#include <string>
#include <vector>

namespace tarq {

class Host;

// Every name a command line may begin with: the host's commands, then the registered operations.
std::vector<std::string> CommandAndOperationNames(Host& host);

// The candidates that begin with `word`, then those at most a small number of edits (an insertion,
// deletion, change, or swap of neighbours) away, then those whose start is that near, nearest
// and shortest first; at most `limit` of them, none when nothing is near.
std::vector<std::string> NearestNames(const std::string& word, const std::vector<std::string>& candidates,
                                      std::size_t limit = 6);

// "A, B or C", for a hint.
std::string JoinNames(const std::vector<std::string>& names);

}  // namespace tarq
