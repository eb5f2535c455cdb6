// The list of command groups, and looking a command up by name.
#include "commands.h"

#include "language/lexer.h"

namespace tarq {

namespace {
std::vector<std::span<const HostCommand>> Groups() {
    return {SessionCommands(), DialogCommands(), DataCommands(), DialogBoxCommands(), PortCommands(),
            TerminalCommands(), SettingsCommands(), MenuCommands()};
}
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
