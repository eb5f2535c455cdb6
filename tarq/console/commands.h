// The host's own commands (as opposed to the extension's operations). Each group of commands
// lives in its own file and is listed once in commands.cpp.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace tarq {

class Console;
class Host;

struct HostCommand {
    const char* name;
    const char* usage;
    const char* summary;
    // False when the command failed; it has printed why.
    bool (*run)(Console& console, Host& host, const std::string& arguments);
};

// Groups of commands.
std::span<const HostCommand> SessionCommands();
std::span<const HostCommand> DialogCommands();
std::span<const HostCommand> DataCommands();
std::span<const HostCommand> DialogBoxCommands();
std::span<const HostCommand> PortCommands();
std::span<const HostCommand> TerminalCommands();
std::span<const HostCommand> SettingsCommands();
std::span<const HostCommand> MenuCommands();

// Prepares the extension's menus and chooses the item of that text in the menu of that title,
// as a click would; false with the reason.
bool ChooseMenuText(Host& host, const std::string& title, const std::string& item, std::string* problem);
// Whether the menu of that title, as the extension prepares it now, has that item enabled.
bool MenuOffers(Host& host, const std::string& title, const std::string& item);

// Command names are matched with ASCII letters folded, as the host's users type them.
const HostCommand* FindHostCommand(const std::string& name);
std::vector<const HostCommand*> AllHostCommands();

}  // namespace tarq
