// Session commands: operations, help, quit.
#include "commands.h"
#include "console.h"

namespace tarq {

namespace {

bool ListOperations(Console& console, Host& host, const std::string&) {
    for (const RegisteredOperation& operation : host.Operations()) console.Print(operation.cmdTemplate);
    return true;
}

bool Help(Console& console, Host& host, const std::string&) {
    console.Print("Host commands:");
    for (const HostCommand* command : AllHostCommands())
        console.Print("  " + std::string(command->usage) + "\n      " + command->summary);
    console.Print(host.Operations().empty() ? "No operations are registered."
                                            : "Type 'operations' for the templates of the operations ZTK2 registered.");
    return true;
}

bool Quit(Console& console, Host&, const std::string&) {
    console.RequestQuit();
    return true;
}

const HostCommand kCommands[] = {
    {"operations", "operations", "list the templates of the registered operations, in registration order",
     &ListOperations},
    {"help", "help", "show this list", &Help},
    {"quit", "quit", "end the session (the extension gets its cleanup message)", &Quit},
};

}  // namespace

std::span<const HostCommand> SessionCommands() { return kCommands; }

}  // namespace tarq
