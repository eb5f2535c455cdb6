// The client window on POSIX: a token the platform knows by its address. The platform's windows
// are on no screen, so the console alone answers them.
#include "client_window.h"

namespace tarq {

namespace {
char clientWindow;
}  // namespace

void* ClientWindow() { return &clientWindow; }

void DispatchScreenInput() {}

std::optional<ScreenAction> ScreenActionSinceAsked() { return std::nullopt; }

std::vector<std::string> ScreenPlaces() { return {}; }

}  // namespace tarq
