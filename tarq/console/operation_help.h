// What `help NAME` says about each of ZTK2's operations: a sentence or two on what it does and
// an example that runs as printed on the loopback port COM1 of scripts/demo.
#pragma once

#include <span>
#include <string>

namespace tarq {

struct OperationHelp {
    const char* name;
    const char* summary;      // one line, for the list
    const char* description;  // a few lines, each ending with \n
    // Lines of commands; "   // TEXT" after a command is what it prints, and a line holding only
    // "// TEXT" is a further line of that output.
    const char* example;
};

std::span<const OperationHelp> OperationHelpTable();
// Found by name in any letter case; null for a name that is not an operation.
const OperationHelp* FindOperationHelp(const std::string& name);
// An example's text with its port COM1 named `port` instead (COM1 only, not COM10).
std::string OnPort(const std::string& example, const std::string& port);

}  // namespace tarq
