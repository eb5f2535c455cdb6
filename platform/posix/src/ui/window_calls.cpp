// Window handles and the calls every window answers: visibility, class, styles, rectangles,
// placement and the keyboard focus; host windows named through the desktop; rectangle helpers.
#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "desktop.h"
#include "windows_and_controls.h"

namespace platform {
namespace {

// Every live window by its handle. Handles of dialogs and controls are their objects' addresses;
// a host window keeps the handle the host gave it.
std::unordered_map<HWND, Window*> liveWindows;
// Owns the host windows, while liveWindows only borrows pointers to them. Dialogs and their
// controls are owned elsewhere, by the unique_ptr in RunModal.
std::map<HWND, std::unique_ptr<Window>> hostWindows;
std::vector<Window*> runningDialogs;  // innermost last

constexpr LONG kFrameSide = 3;
constexpr LONG kCaptionHeight = 23;

// Needs maxCount of at least 1, which the caller checks, since the terminator is written even when
// no text fits. Longer text is cut: "Button" with maxCount 4 becomes "But", and `copied` is 3,
// without the terminator.
void CopyText(const std::string& text, char* buffer, int maxCount, int* copied) {
    const int length = std::min<int>(static_cast<int>(text.size()), maxCount - 1);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(length));
    buffer[length] = '\0';
    *copied = length;
}

// Zero width or height counts as empty, and so does an inverted rectangle.
bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace

// The handle is only looked up, not dereferenced, so one whose window has been unregistered yields
// null instead of a dangling pointer.
Window* WindowOf(HWND handle) {
    auto found = handle ? liveWindows.find(handle) : liveWindows.end();
    if (found == liveWindows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return found->second;
}

// RunModal calls this before WM_INITDIALOG, so the dialog procedure can already use the handles of
// the dialog and its controls. Only controls present now are entered.
void RegisterDialog(Window* dialog) {
    liveWindows[dialog->Handle()] = dialog;
    for (auto& control : dialog->controls) liveWindows[control->Handle()] = control.get();
    runningDialogs.push_back(dialog);
}

// Ends the handles but frees nothing: the caller still owns the dialog and must keep it alive
// until this returns, because its control list is walked here. RunModal sends WM_DESTROY first,
// while the handles still resolve.
void DestroyDialog(Window* dialog) {
    for (auto& control : dialog->controls) liveWindows.erase(control->Handle());
    liveWindows.erase(dialog->Handle());
    runningDialogs.erase(std::remove(runningDialogs.begin(), runningDialogs.end(), dialog), runningDialogs.end());
}

Window* ActiveDialog() { return runningDialogs.empty() ? nullptr : runningDialogs.back(); }

// When several controls share an item number, the first in template order is returned. A miss
// leaves the last error alone.
Window* ControlOf(Window* dialog, int item) {
    if (!dialog || dialog->kind != WindowKind::kDialog) return nullptr;
    for (auto& control : dialog->controls)
        if (control->id == item) return control.get();
    return nullptr;
}

Frame FrameOf(DWORD style) {
    // WS_CAPTION is made of two bits, WS_BORDER among them, so the whole mask is compared; a
    // nonzero test would give a merely bordered dialog a caption. With one, the top is 3 + 23 =
    // 26.
    if ((style & WS_CAPTION) == WS_CAPTION) return {kFrameSide, kFrameSide + kCaptionHeight};
    if (style & (WS_BORDER | DS_MODALFRAME)) return {kFrameSide, kFrameSide};
    return {0, 0};
}

POINT ClientOrigin(const Window& dialog) {
    const Frame frame = FrameOf(dialog.style);
    return {dialog.rect.left + frame.side, dialog.rect.top + frame.top};
}

// Returns the control that had the focus before, or null. A null `control` takes the focus away,
// and moving to the control that already has it sends nothing.
Window* MoveFocus(Window* dialog, Window* control) {
    Window* previous = dialog->focus;
    if (previous == control) return previous;
    // Stored before the notifications go out, so a dialog procedure that asks for the focus while
    // handling them sees the new control.
    dialog->focus = control;
    const auto notify = [](Window* window, WORD comboCode, WORD editCode, WORD buttonCode) {
        if (!window) return;
        if (window->kind == WindowKind::kComboBox) Notify(window, comboCode);
        if (window->kind == WindowKind::kEdit) Notify(window, editCode);
        // Buttons report focus changes only when their style asks for it; edits and combo boxes do
        // so regardless.
        if (window->kind == WindowKind::kButton && (window->style & BS_NOTIFY)) Notify(window, buttonCode);
    };
    notify(previous, CBN_KILLFOCUS, EN_KILLFOCUS, BN_KILLFOCUS);
    notify(control, CBN_SETFOCUS, EN_SETFOCUS, BN_SETFOCUS);
    return previous;
}

}  // namespace platform

using platform::Window;
using platform::WindowKind;
using platform::WindowOf;

// A null rectangle withdraws the host window; otherwise the first call for a handle creates its
// object and later calls only move it, keeping its style.
void DesktopSetWindowRect(HWND window, const RECT* rect) {
    if (!window) return;
    if (!rect) {
        // The borrowed pointer goes before the object it points to.
        platform::liveWindows.erase(window);
        platform::hostWindows.erase(window);
        return;
    }
    // Indexing inserts an empty pointer for a new handle, which is how the next test recognises
    // one.
    auto& host = platform::hostWindows[window];
    if (!host) {
        host = std::make_unique<Window>();
        host->kind = WindowKind::kHost;
        host->style = WS_VISIBLE;
        platform::liveWindows[window] = host.get();
    }
    host->rect = *rect;
}

BOOL IsWindow(HWND window) { return window && platform::liveWindows.count(window) ? TRUE : FALSE; }

// A control is visible only if its dialog is too, so during WM_INITDIALOG, before RunModal sets
// WS_VISIBLE, its controls normally count as hidden.
BOOL IsWindowVisible(HWND handle) {
    Window* window = WindowOf(handle);
    for (; window; window = window->parent)
        if (!window->Visible()) return FALSE;
    // The loop also ends here for an unknown handle, which must not pass as visible.
    return handle && IsWindow(handle) ? TRUE : FALSE;
}

// Every command but SW_HIDE simply shows the window. The result is the window's own earlier
// visibility, not success, and ignores its parent.
BOOL ShowWindow(HWND handle, int command) {
    Window* window = WindowOf(handle);
    if (!window) return FALSE;
    const BOOL wasVisible = window->Visible() ? TRUE : FALSE;
    if (command == SW_HIDE)
        window->style &= ~static_cast<DWORD>(WS_VISIBLE);
    else
        window->style |= WS_VISIBLE;
    return wasVisible;
}

int GetClassNameA(HWND handle, LPSTR className, int maxCount) {
    Window* window = WindowOf(handle);
    if (!window || !className || maxCount <= 0) return 0;
    int copied = 0;
    platform::CopyText(window->className, className, maxCount, &copied);
    return copied;
}

// Zero can be a genuine value, so only the last error tells a failure apart.
LONG GetWindowLongA(HWND handle, int index) {
    Window* window = WindowOf(handle);
    if (!window) return 0;
    switch (index) {
        case GWL_STYLE: return static_cast<LONG>(window->style);
        case GWL_EXSTYLE: return static_cast<LONG>(window->exStyle);
        case GWL_ID: return window->id;
        default: SetLastError(ERROR_INVALID_INDEX); return 0;
    }
}

int GetDlgCtrlID(HWND handle) {
    Window* window = WindowOf(handle);
    return window && window->parent ? window->id : 0;
}

int GetWindowTextA(HWND window, LPSTR text, int maxCount) {
    if (!WindowOf(window) || maxCount <= 0) {
        // Leaves the caller an empty string rather than stale buffer contents when the handle is
        // bad.
        if (text && maxCount > 0) text[0] = '\0';
        return 0;
    }
    return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    if (!WindowOf(window)) return FALSE;
    return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND handle, LPRECT rect) {
    Window* window = WindowOf(handle);
    if (!window || !rect) return FALSE;
    *rect = window->rect;
    // Controls are stored relative to their dialog's client area. With a captioned dialog at (100,
    // 50) the origin is (103, 76), so a control at (10, 20) is reported at (113, 96).
    if (window->parent) {
        const POINT origin = platform::ClientOrigin(*window->parent);
        rect->left += origin.x;
        rect->right += origin.x;
        rect->top += origin.y;
        rect->bottom += origin.y;
    }
    return TRUE;
}

BOOL GetWindowPlacement(HWND handle, WINDOWPLACEMENT* placement) {
    Window* window = WindowOf(handle);
    if (!window) return FALSE;
    // The caller must fill in `length` before the call, even though the rest is output.
    if (!placement || placement->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    placement->flags = 0;
    placement->showCmd = SW_SHOWNORMAL;  // neither minimized nor maximized, shown or not
    placement->ptMinPosition = {-1, -1};
    placement->ptMaxPosition = {-1, -1};
    placement->rcNormalPosition = window->rect;  // the screen for a dialog, its dialog for a control
    return TRUE;
}

// Takes the rectangle in the coordinates GetWindowPlacement gives, so a saved placement goes back
// unconverted. As that call reports SW_SHOWNORMAL even for a hidden window, restoring its result
// also shows the window.
BOOL SetWindowPlacement(HWND handle, const WINDOWPLACEMENT* placement) {
    Window* window = WindowOf(handle);
    if (!window) return FALSE;
    if (!placement || placement->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    window->rect = placement->rcNormalPosition;
    ShowWindow(handle, static_cast<int>(placement->showCmd));
    return TRUE;
}

// Each dialog remembers its own focus; only the innermost running one is consulted here.
HWND GetFocus(void) {
    Window* dialog = platform::ActiveDialog();
    return dialog && dialog->focus ? dialog->focus->Handle() : nullptr;
}

// Null is returned both on failure and when nothing had the focus before.
HWND SetFocus(HWND handle) {
    if (!handle) {
        Window* dialog = platform::ActiveDialog();
        Window* previous = dialog ? platform::MoveFocus(dialog, nullptr) : nullptr;
        return previous ? previous->Handle() : nullptr;
    }
    Window* window = WindowOf(handle);
    if (!window || window->kind == WindowKind::kHost) return nullptr;
    Window* dialog = window->parent ? window->parent : window;
    // A dialog's own handle clears the focus among its controls, since only a control can hold it.
    Window* previous = platform::MoveFocus(dialog, window->parent ? window : nullptr);
    return previous ? previous->Handle() : nullptr;
}

// The overlap is computed in a local first, so `destination` may be the same object as `a` or `b`.
// For (0, 0, 10, 10) and (5, 5, 20, 20) it is (5, 5, 10, 10); rectangles that merely share an edge
// do not intersect.
BOOL IntersectRect(LPRECT destination, const RECT* a, const RECT* b) {
    if (!destination || !a || !b) return FALSE;
    const RECT both = {std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                       std::min(a->bottom, b->bottom)};
    if (platform::IsEmpty(*a) || platform::IsEmpty(*b) || platform::IsEmpty(both)) {
        *destination = {0, 0, 0, 0};
        return FALSE;
    }
    *destination = both;
    return TRUE;
}

// Compares coordinates only, so two empty rectangles at different places are unequal.
BOOL EqualRect(const RECT* a, const RECT* b) {
    if (!a || !b) return FALSE;
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom ? TRUE : FALSE;
}
