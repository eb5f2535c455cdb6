// Where the dialog opens: centred below the top of the host's main client window, or where the
// user last left it, as long as that lies wholly inside the host window and Alt is not held.
#pragma once

#include <cstdint>

#include "win32.h"

namespace ztk {

// The dialog's normal-position rectangle in screen pixels; a width or height of 0 means none is
// saved. The saved settings record carries it.
struct DialogPosition {
    std::int16_t left;
    std::int16_t top;
    std::int16_t width;
    std::int16_t height;
};
static_assert(sizeof(DialogPosition) == 8);

// One per load, all zero at load.
extern DialogPosition dialogPosition;

constexpr int kDialogTopOverHost = 20;  // pixels below the host window's top

void PlaceDialogOverHost(HWND dialog);
void RestoreDialogPlace(HWND dialog, const DialogPosition* position);
void SaveDialogPlace(HWND dialog, DialogPosition* position);

}  // namespace ztk
