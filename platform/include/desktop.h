// The desktop API: how the host plays the user for the platform's user-interface calls.
// The host answers message boxes and presses keys; nothing in the library calls these. On POSIX
// the platform implements it; on Windows tarq does, over the real windows (desktop_windows.cpp).
#pragma once

#include "win32.h"

// Returns the button chosen (IDOK, IDCANCEL, IDYES, IDNO).
typedef int (*DesktopMessageBoxHandler)(void* context, HWND owner, const char* text, const char* caption,
                                        UINT type);

// With no handler, a box is written to standard error and answered with its default button.
PLATFORM_API void DesktopSetMessageBoxHandler(DesktopMessageBoxHandler handler, void* context);

// Holds a key down (down != 0) or releases it. Pressing marks it "pressed since the last query".
PLATFORM_API void DesktopSetKeyDown(int virtualKey, int down);
// A press and release between two queries, as a Ctrl+Break typed while the library was busy.
PLATFORM_API void DesktopTapKey(int virtualKey);

// Host windows: the host names a window of its own (its main client window) with a screen
// rectangle, so that GetWindowRect answers for it and dialogs it owns are placed over it. A null
// rectangle forgets the window.
PLATFORM_API void DesktopSetWindowRect(HWND window, const RECT* rect);

// Dialogs. While a modal dialog runs, the platform shows the host the dialog as it is and asks it
// for the user's next action.
enum DesktopDialogEvent : int {
    DESKTOP_DIALOG_OPENING = 1,  // built, before WM_INITDIALOG: the moment to hold keys down
    DESKTOP_DIALOG_ASK = 2,      // shown: the handler answers the user's next action
    DESKTOP_DIALOG_CLOSED = 3,   // ended with `result`; its windows are gone after this call
};

enum DesktopDialogActionKind : int {
    DESKTOP_DIALOG_CLICK = 1,   // a mouse click on a button or check box
    DESKTOP_DIALOG_CHOOSE = 2,  // a combo box opened and the entry `text` clicked in its list
    DESKTOP_DIALOG_ARROW = 3,   // the closed combo box stepped to the entry `text` with arrow keys
    DESKTOP_DIALOG_TYPE = 4,    // an edit field's text selected and `text` typed over it
    DESKTOP_DIALOG_OK = 5,      // the Enter key
    DESKTOP_DIALOG_CANCEL = 6,  // the Escape key
    DESKTOP_DIALOG_CLOSE = 7,   // the window's close box
};

struct DesktopDialogControl {
    int id;
    const char* className;  // "Button", "Edit", "Static" or "ComboBox"
    DWORD style;            // WS_VISIBLE and WS_DISABLED as they are now
    RECT rect;              // in the dialog's client area, pixels
    const char* text;       // a combo box: the chosen entry's text
    int visible;
    int enabled;
    int focused;
    int check;              // buttons: BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE
    int selection;          // combo boxes: the chosen entry's index, or -1
    int entryCount;
    const char* const* entries;
};

struct DesktopDialogView {
    DesktopDialogEvent event;
    HWND dialog;
    const char* caption;
    RECT rect;        // the dialog window on the screen
    int controlCount;  // in template order
    const DesktopDialogControl* controls;
    const char* refusal;  // ASK: why the previous action was not carried out, or null
    INT_PTR result;       // CLOSED: what DialogBoxParamA returns
    int resultUnknown;    // CLOSED: nonzero when the desktop cannot see that result (Windows)
};

struct DesktopDialogAction {
    DesktopDialogActionKind kind;
    int item;
    const char* text;  // read before the handler is called again
};

// ASK: returns 1 with the action filled in, or 0 when the user walks away; the dialog is then
// cancelled as with Escape (and ended with IDCANCEL if its procedure ignores that). Where the
// dialog is on a screen (Windows), DESKTOP_DIALOG_DONE_ON_SCREEN: a person acted on the window
// itself while the handler asked, so nothing more is done and the question comes again once the
// dialog waits for input. The other events ignore the result. Everything the view points to
// lives until the handler returns.
enum : int { DESKTOP_DIALOG_DONE_ON_SCREEN = 2 };
typedef int (*DesktopDialogHandler)(void* context, const DesktopDialogView* view, DesktopDialogAction* action);

// With no handler, a dialog is noted on standard error and cancelled.
PLATFORM_API void DesktopSetDialogHandler(DesktopDialogHandler handler, void* context);
