// Session commands: operations, help, quit.
#include <algorithm>

#include "commands.h"
#include "console.h"
#include "help_examples.h"
#include "language/lexer.h"
#include "nearest_names.h"
#include "operation_calls.h"
#include "operation_help.h"
#include "text_wrap.h"

namespace tarq {

namespace {

// Goes through host.Operations() in its own order. With none registered it prints nothing and
// still succeeds.
bool ListOperations(Console& console, Host& host, const std::string&) {
    for (const RegisteredOperation& operation : host.Operations()) console.Print(operation.cmdTemplate);
    return true;
}

// A command's summary is one paragraph, however its text is broken.
std::string Summary(const HostCommand& command, std::size_t indent) {
    std::string summary = command.summary;
    // Each break and the spaces after it become one space, so "line),\n      received" turns into
    // "line), received". The replacement holds no newline, so the loop ends; a newline with no
    // space after it stays.
    for (std::size_t at; (at = summary.find("\n ")) != std::string::npos;)
        summary.replace(at, summary.find_first_not_of(' ', at + 1) - at, " ");
    // The first line gets its indent from the spaces put in front, the later ones from the indent
    // passed to Wrap, so both must be the same number.
    return Wrap(std::string(indent, ' ') + summary, HelpWidth(), indent);
}

void ListCommandsAndOperations(Console& console, Host& host) {
    console.Print("Host commands:");
    for (const HostCommand* command : AllHostCommands())
        console.Print(Wrap("  " + std::string(command->usage), HelpWidth(), 4) + "\n" + Summary(*command, 6));
    // The commands are already printed by now, so an empty registry costs only the second half of
    // the list.
    if (host.Operations().empty()) {
        console.Print("No operations are registered.");
        return;
    }
    console.Print(Wrap("Operations (help NAME shows one with an example; operations lists the templates):", HelpWidth()));
    for (const RegisteredOperation& operation : host.Operations()) {
        // The name is the template up to its first space. Without a space, find gives npos and
        // substr keeps the whole template.
        const std::string name = operation.cmdTemplate.substr(0, operation.cmdTemplate.find(' '));
        const OperationHelp* help = FindOperationHelp(name);
        std::string line = "  " + name;
        if (help) line += std::string(std::max<std::size_t>(22 - name.size(), 1), ' ') + help->summary;
        // The indent matches the column where summaries start: a name of 8 letters takes 2 + 8
        // columns and 14 spaces of padding, which makes 24.
        console.Print(Wrap(line, HelpWidth(), 24));
    }
}

void ShowOperation(Console& console, const RegisteredOperation& operation) {
    console.Print(Wrap(operation.cmdTemplate, HelpWidth(), 4));
    const OperationHelp* help = FindOperationHelp(operation.cmdTemplate.substr(0, operation.cmdTemplate.find(' ')));
    // An operation without a help entry still shows its template, and Help counts that as success.
    if (!help) return;
    const ExamplePort port = HelpExamplePort();
    std::string text = "\n" + Wrap(help->description, HelpWidth()) + "\n" + Wrap(port.heading, HelpWidth());
    const std::string example = OnPort(help->example, port.name);
    // Indents the example line by line. For "a\nb" the first pass ends at 1 and starts the next at
    // 2; the second finds no newline, takes the rest and sets start to the size, which ends the
    // loop. A newline at the very end adds no blank line.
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
    // Operations are looked up before host commands, so a name that both have shows the operation.
    if (const RegisteredOperation* operation = FindOperation(host, name)) {
        ShowOperation(console, *operation);
        return true;
    }
    if (const HostCommand* command = FindHostCommand(name)) {
        console.Print(Wrap(command->usage, HelpWidth(), 2) + "\n" + Summary(*command, 4));
        return true;
    }
    console.Fail("error: no help for " + name + "; type help for the list of commands and operations");
    const std::vector<std::string> nearest = NearestNames(name, CommandAndOperationNames(host));
    if (!nearest.empty()) console.Hint("did you mean " + JoinNames(nearest) + "?");
    return false;
}

// Only asks the console to quit; the host is not touched here.
bool Quit(Console& console, Host&, const std::string&) {
    console.RequestQuit();
    return true;
}

// The rows take the addresses of the handlers above, so the table has to come after them. Help
// prints a row's usage and summary.
const HostCommand kCommands[] = {
    {"operations", "operations", "list the templates of the registered operations, in registration order",
     &ListOperations},
    {"help", "help [NAME]", "list the commands and operations, or show one (an operation with an example)", &Help},
    {"quit", "quit", "end the session (the extension gets its cleanup message)", &Quit},
};

}  // namespace

std::span<const HostCommand> SessionCommands() { return kCommands; }

}  // namespace tarq
