// Command lines that name one of the extension's registered operations: parsed into the
// operation's runtime parameter block, output variables made, the execute function called and
// its result reported.
#pragma once

#include <string>

namespace tarq {

class Console;
class Host;
struct RegisteredOperation;

// The running extension's operation of that name (letters in any case), or null.
const RegisteredOperation* FindOperation(Host& host, const std::string& name);

// Runs the operation with the text after its name; false when the line was refused or the
// operation failed (it has printed why).
bool RunOperation(Console& console, Host& host, const RegisteredOperation& operation, const std::string& arguments);

}  // namespace tarq
