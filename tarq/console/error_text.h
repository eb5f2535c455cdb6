// The text of an error code, as the host shows it when a command fails.
#pragma once

#include <string>

namespace tarq {

class Host;

// The extension's own text for codes 10000 to 11999, the host's for the others, and for a Windows
// error (100000 + the error) its number and the system's own text; empty when none knows the code.
std::string ErrorText(Host& host, int code);

// "error CODE: TEXT", or "error CODE" when the code has no text.
std::string ErrorLine(Host& host, int code);

// What a user can do about the code; empty when the message says all there is.
std::string NextStep(int code);

}  // namespace tarq
