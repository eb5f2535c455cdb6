// The user's actions on a running dialog, as the host reports them through the desktop, turned
// into what Windows does for them: control state changes and WM_COMMAND notifications.
#pragma once

#include <string>
#include <vector>

#include "desktop.h"
#include "windows_and_controls.h"

namespace platform {

// Carries the action out; answers why it could not be (no such item, hidden, ...), or empty.
std::string PerformAction(Window* dialog, const DesktopDialogAction& action);

// The dialog as the desktop handler is shown it; the view points into this object.
class DialogSnapshot {
public:
    DialogSnapshot(Window* dialog, DesktopDialogEvent event);
    DesktopDialogView view{};

private:
    std::vector<std::string> texts_;
    std::vector<std::vector<const char*>> entries_;
    std::vector<DesktopDialogControl> controls_;
};

}  // namespace platform
