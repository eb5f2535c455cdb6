// A small line editor for the interactive prompt: editing keys, history, and a callback while
// it waits so that the host can keep sending idle messages.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarq {

class LineEditor {
public:
    // Reads one line from the terminal on standard input; nullopt at end of input (Ctrl+D on an
    // empty line) or when `stop` says so. `whileWaiting` runs about every tick, or as many
    // milliseconds apart as `interval` answers when it is given.
    std::optional<std::string> ReadLine(const std::string& prompt, const std::function<void()>& whileWaiting,
                                        const std::function<bool()>& stop,
                                        const std::function<int()>& interval = nullptr);

private:
    std::vector<std::string> history_;
};

}  // namespace tarq
