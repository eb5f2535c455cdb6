// What the OS tells tarq from outside, one implementation per OS: a request to end the session
// ends it at the next chance; Ctrl+C is the host's Ctrl+Break, which ends a port wait.
#pragma once

namespace tarq {

void InstallSignalHandlers();

}  // namespace tarq
