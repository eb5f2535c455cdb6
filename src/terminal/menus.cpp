// Menus. Only "ZTK2 Settings..." is acted on so far; the other items, the port submenus and the
// preparation before the menus are shown come with the terminal's transfers.
#include "terminal/menus.h"

#include "core/extension.h"
#include "dialog/settings_dialog.h"
#include "host/alerts.h"
#include "host/host_calls.h"
#include "ports/port_list.h"
#include "terminal/terminal_window.h"

namespace ztk {

void FillPortSubmenus() {}

void ChooseSettings() {
    if (RegisteredPortCount() <= 0) {
        ZEPOKAlert("No Serial Ports Are Registered",
                   "No serial ports are registered with ZTK2. \r\rConnect a serial port adapter. Then choose Reset "
                   "Serial Ports from the ZTK2 submenu.");
        return;
    }
    int saveWithExperiment = extension.saveWithExperiment;
    if (RunSettingsDialog(extension.saveWithExperiment, &saveWithExperiment) != 0) return;
    RefreshStatusArea();
    extension.settingsChanged = 1;
    extension.saveWithExperiment = static_cast<std::int16_t>(saveWithExperiment);
}

int MenuItemChosen(int menuId, int item) {
    if (ActualToResourceMenuID(menuId) == kMainMenuId && item == kSettingsItem) ChooseSettings();
    return 0;
}

void PrepareMenus() {}

}  // namespace ztk
