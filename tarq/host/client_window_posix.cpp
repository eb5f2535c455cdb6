// The client window on POSIX: a token the platform knows by its address.
#include "client_window.h"

namespace tarq {

namespace {
char clientWindow;
}  // namespace

void* ClientWindow() { return &clientWindow; }

}  // namespace tarq
