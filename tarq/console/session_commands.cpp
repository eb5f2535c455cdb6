// Session commands: operations, help, quit.
#include <algorithm>

#include "commands.h"
#include "console.h"
#include "language/lexer.h"
#include "nearest_names.h"
#include "operation_calls.h"
#include "operation_help.h"

namespace tarq {

namespace {

bool ListOperations(Console& console, Host& host, const std::string&) {
    for (const RegisteredOperation& operation : host.Operations()) console.Print(operation.cmdTemplate);
    return true;
}

void ListCommandsAndOperations(Console& console, Host& host) {
    console.Print("Host commands:");
    for (const HostCommand* command : AllHostCommands())
        console.Print("  " + std::string(command->usage) + "\n      " + command->summary);
    if (host.Operations().empty()) {
        console.Print("No operations are registered.");
        return;
    }
    console.Print("Operations (help NAME shows one with an example; operations lists the templates):");
    for (const RegisteredOperation& operation : host.Operations()) {
        const std::string name = operation.cmdTemplate.substr(0, operation.cmdTemplate.find(' '));
        const OperationHelp* help = FindOperationHelp(name);
        std::string line = "  " + name;
        if (help) line += std::string(std::max<std::size_t>(22 - name.size(), 1), ' ') + help->summary;
        console.Print(line);
    }
}

void ShowOperation(Console& console, const RegisteredOperation& operation) {
    console.Print(operation.cmdTemplate);
    const OperationHelp* help = FindOperationHelp(operation.cmdTemplate.substr(0, operation.cmdTemplate.find(' ')));
    if (!help) return;
    std::string text = "\n" + std::string(help->description) + "\nExample (on the loopback port COM1 of scripts/demo):";
    std::string example = help->example;
    for (std::size_t start = 0; start < example.size();) {
        const std::size_t end = example.find('\n', start);
        text += "\n  " + example.substr(start, end - start);
        start = end == std::string::npos ? example.size() : end + 1;
    }
    console.Print(text);
}

bool Help(Console& console, Host& host, const std::string& arguments) {
    const std::string& name = arguments;
    if (name.empty()) {
        ListCommandsAndOperations(console, host);
        return true;
    }
    if (const RegisteredOperation* operation = FindOperation(host, name)) {
        ShowOperation(console, *operation);
        return true;
    }
    if (const HostCommand* command = FindHostCommand(name)) {
        console.Print(std::string(command->usage) + "\n    " + command->summary);
        return true;
    }
    console.Fail("error: no help for " + name + "; type help for the list of commands and operations");
    const std::vector<std::string> nearest = NearestNames(name, CommandAndOperationNames(host));
    if (!nearest.empty()) console.Hint("did you mean " + JoinNames(nearest) + "?");
    return false;
}

bool Quit(Console& console, Host&, const std::string&) {
    console.RequestQuit();
    return true;
}

const HostCommand kCommands[] = {
    {"operations", "operations", "list the templates of the registered operations, in registration order",
     &ListOperations},
    {"help", "help [NAME]", "list the commands and operations, or show one (an operation with an example)", &Help},
    {"quit", "quit", "end the session (the extension gets its cleanup message)", &Quit},
};

}  // namespace

std::span<const HostCommand> SessionCommands() { return kCommands; }

}  // namespace tarq
