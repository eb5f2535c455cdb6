// Help examples on Linux: the loopback port the demo makes, where each example shows what it says.
#include "help_examples.h"

namespace tarq {

ExamplePort HelpExamplePort() { return {"COM1", "Example (on the loopback port COM1 of scripts/demo):"}; }

}  // namespace tarq
