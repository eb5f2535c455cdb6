// The window objects behind HWNDs on POSIX: host windows the desktop names, dialogs and their
// controls, with the state each control class keeps and the notifications it sends. As on
// Windows, where windows belong to the thread that made them, all of it is used from the one
// thread that runs the dialogs, and takes no locks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "win32.h"

namespace platform {

enum class WindowKind { kHost, kDialog, kButton, kEdit, kStatic, kComboBox };

struct Window {
    WindowKind kind;
    std::string className;
    DWORD style = 0;  // carries WS_VISIBLE and WS_DISABLED as they are
    DWORD exStyle = 0;
    int id = 0;
    RECT rect{};  // host windows and dialogs: screen; controls: the dialog's client area
    std::string text;
    Window* parent = nullptr;  // a control's dialog

    int check = BST_UNCHECKED;  // check boxes and radio buttons

    std::vector<std::string> entries;  // combo boxes
    int selection = -1;
    bool dropped = false;

    // Dialogs.
    DLGPROC procedure = nullptr;
    std::vector<std::unique_ptr<Window>> controls;  // in template order
    Window* focus = nullptr;
    bool ended = false;
    INT_PTR result = 0;

    HWND Handle() { return static_cast<HWND>(this); }
    bool Visible() const { return (style & WS_VISIBLE) != 0; }
    bool Enabled() const { return (style & WS_DISABLED) == 0; }
    DWORD ButtonType() const { return style & BS_TYPEMASK; }
};

// The live window a handle names, or null with ERROR_INVALID_WINDOW_HANDLE.
Window* WindowOf(HWND handle);

// A dialog built from a template is handed over here and lives until it is destroyed.
void RegisterDialog(Window* dialog);
void DestroyDialog(Window* dialog);

// A control of the dialog by item number, or null.
Window* ControlOf(Window* dialog, int item);

// The control kind of a system class, or false for a class this platform has no control for.
bool ControlKindOf(const std::string& className, WindowKind* kind);

// The dialog frame around a client area: the width of the sides and bottom, and the height of
// the top with the caption.
struct Frame {
    LONG side;
    LONG top;
};
Frame FrameOf(DWORD dialogStyle);

// Where the dialog's client area starts on the screen.
POINT ClientOrigin(const Window& dialog);

// The dialog that runs the innermost modal loop, or null.
Window* ActiveDialog();

// Sends a message to a window: a dialog's procedure (with the default dialog handling after
// it), or a control's own handling.
LRESULT Send(Window* window, UINT message, WPARAM wParam, LPARAM lParam);

// WM_COMMAND with the control's item number and `code`, to its dialog.
void Notify(Window* control, WORD code);

// What a click of the mouse does to a button: check boxes and radio buttons of the automatic
// kinds change their state, then the dialog gets BN_CLICKED.
void ClickButton(Window* button);

// Moves the keyboard focus within a dialog, with the controls' focus notifications.
Window* MoveFocus(Window* dialog, Window* control);

}  // namespace platform
