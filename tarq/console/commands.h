// The host's own commands (as opposed to the extension's operations).
#pragma once

#include <string>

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

const HostCommand* FindHostCommand(const std::string& name);
// The table, ended by an entry with a null name.
const HostCommand* HostCommands();

}  // namespace tarq
