// What the OS tells tarq from outside, one implementation per OS: a request to end the session
// ends the wait under way as Ctrl+Break does, and the session at the next chance; Ctrl+C is the
// host's Ctrl+Break, which ends a port wait.
#pragma once

namespace tarq {

// Also leaves a broken pipe on standard output to fail the writes instead of ending tarq.
void InstallSignalHandlers();

// Forgets a Ctrl+Break pressed before now (a key still held down stays down): a press meant for
// an operation that has ended must not end the next one, nor the wait of the cleanup.
void ForgetBreakKey();

// How many interrupts (SIGINT, Ctrl+C as a console event) have come since tarq started.
unsigned InterruptCount();

}  // namespace tarq
