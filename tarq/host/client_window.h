// The host's main client window: the owner the library gives every alert and dialog. And, where
// the alerts and dialogs are real windows on a screen (Windows), what a person does to them while
// the console is asked for the same answer.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarq {

// An HWND; on POSIX a token the platform knows by its address, on Windows a real (hidden) window.
void* ClientWindow();

// A person's action on the screen, in the terms of the desktop's dialog actions
// (DesktopDialogActionKind, the control's item number, the entry chosen or the text typed).
struct ScreenAction {
    int kind = 0;
    int item = 0;
    std::string text;
};

// While the console waits for the answer to a window's question: lets the windows take their
// pending input (mouse, keys), as a modal loop would. Nothing where windows are not on a screen.
void DispatchScreenInput();
// What the person did on the screen to the window whose question the console is answering, since
// it was asked; then the console's answer is no longer wanted. Never anything on POSIX.
std::optional<ScreenAction> ScreenActionSinceAsked();
// Where the window being asked about is on the screen: its client area's corner, then each
// control's item number and rectangle in the client area, a line each; nothing off a screen.
std::vector<std::string> ScreenPlaces();

}  // namespace tarq
