// The port the operations' help examples are written on, which differs by OS: on Linux the demo's
// loopback COM1 (help_examples_posix.cpp), on Windows a port the machine has
// (help_examples_windows.cpp).
#pragma once

#include <string>

namespace tarq {

struct ExamplePort {
    std::string name;     // the port the examples name instead of COM1
    std::string heading;  // "Example (on ...):"
};

ExamplePort HelpExamplePort();

}  // namespace tarq
