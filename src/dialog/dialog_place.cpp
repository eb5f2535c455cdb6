// Dialog placement through the system's window placement, relative to the host's main client
// window.
#include "dialog/dialog_place.h"

#include "ztk2_abi.h"

namespace ztk {

// Puts a dialog over the host's main window or back at a saved place, and saves that place. Each
// move starts from a placement read from the dialog, and MoveTo replaces just its flags and normal
// rectangle, so the show state goes back as it was read. A position with zero width or height,
// like this one at the start, counts as nothing saved.
DialogPosition dialogPosition = {};

namespace {

// The high bit means the key is down now, the low bit that it was pressed since the last query.
constexpr SHORT kDownOrPressed = static_cast<SHORT>(0x8001);

bool HostWindowRect(RECT* rect) {
    *rect = {};
    return GetWindowRect(static_cast<HWND>(GetTarqClientHWND()), rect) != 0;
}

bool ReadPlacement(HWND dialog, WINDOWPLACEMENT* placement) {
    *placement = {};
    // The system needs the structure's length set before the call.
    placement->length = sizeof(WINDOWPLACEMENT);
    return GetWindowPlacement(dialog, placement) != 0;
}

void MoveTo(HWND dialog, WINDOWPLACEMENT* placement, const RECT& rect) {
    placement->flags = 0;
    placement->rcNormalPosition = rect;
    SetWindowPlacement(dialog, placement);
}

}  // namespace

void PlaceDialogOverHost(HWND dialog) {
    RECT host;
    WINDOWPLACEMENT placement;
    if (!HostWindowRect(&host) || !ReadPlacement(dialog, &placement)) return;
    const LONG width = placement.rcNormalPosition.right - placement.rcNormalPosition.left;
    const LONG height = placement.rcNormalPosition.bottom - placement.rcNormalPosition.top;
    const LONG top = host.top + kDialogTopOverHost;
    // A host from 100 to 900 and a dialog 300 wide give 500 - 150 = 350.
    const LONG left = (host.left + host.right) / 2 - width / 2;
    MoveTo(dialog, &placement, {left, top, left + width, top + height});
}

void RestoreDialogPlace(HWND dialog, const DialogPosition* position) {
    if (GetAsyncKeyState(VK_MENU) & kDownOrPressed) return;
    if (position->width == 0 || position->height == 0) return;
    const RECT saved = {position->left, position->top, position->left + position->width,
                        position->top + position->height};
    RECT host, inside;
    WINDOWPLACEMENT placement;
    if (!HostWindowRect(&host)) return;
    IntersectRect(&inside, &saved, &host);
    // Cutting the saved rectangle to the host must leave it unchanged, so it has to lie wholly
    // inside. A saved right edge of 1000 against a host ending at 900 leaves the dialog where it
    // is.
    if (!EqualRect(&inside, &saved) || !ReadPlacement(dialog, &placement)) return;
    MoveTo(dialog, &placement, saved);
}

void SaveDialogPlace(HWND dialog, DialogPosition* position) {
    WINDOWPLACEMENT placement;
    // A failed read keeps the position saved before.
    if (!ReadPlacement(dialog, &placement)) return;
    const RECT& r = placement.rcNormalPosition;
    position->left = static_cast<std::int16_t>(r.left);
    position->top = static_cast<std::int16_t>(r.top);
    position->width = static_cast<std::int16_t>(r.right - r.left);
    position->height = static_cast<std::int16_t>(r.bottom - r.top);
}

}  // namespace ztk
