// The list of command groups, and looking a command up by name.
#include "commands.h"

namespace tarq {

namespace {

bool SameName(const std::string& typed, const char* name) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    std::size_t i = 0;
    for (; i < typed.size() && name[i]; ++i)
        if (upper(typed[i]) != upper(name[i])) return false;
    return i == typed.size() && !name[i];
}

std::vector<std::span<const HostCommand>> Groups() { return {SessionCommands(), DataCommands()}; }
}  // namespace

std::vector<const HostCommand*> AllHostCommands() {
    std::vector<const HostCommand*> all;
    for (auto group : Groups())
        for (const HostCommand& command : group) all.push_back(&command);
    return all;
}

const HostCommand* FindHostCommand(const std::string& name) {
    for (const HostCommand* command : AllHostCommands())
        if (SameName(name, command->name)) return command;
    return nullptr;
}

}  // namespace tarq
