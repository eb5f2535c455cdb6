// Assignments to variables, strings, waves and wave points: command lines that begin with a
// name followed by "=" or "[" rather than with a command.
#pragma once

#include <memory>
#include <string>

namespace tarq {

class Console;
class DataStore;
class Host;
class ValueSource;

// True when the text after a command line's first name makes it an assignment.
bool IsAssignment(const std::string& afterName);
// Runs "name = value" or "name[i]... = value"; false when it failed (it has printed why).
bool RunAssignment(Console& console, Host& host, const std::string& command);

// The values of names as the data commands read them, for other command lines (the operations').
std::unique_ptr<ValueSource> NewStoreValues(DataStore& data);

}  // namespace tarq
