// The host's main client window: the owner the library gives every alert and dialog.
#pragma once

namespace tarq {

// An HWND; on POSIX a token the platform knows by its address, on Windows a real (hidden) window.
void* ClientWindow();

}  // namespace tarq
