// The extension's menu and its two port submenus.
#pragma once

namespace ztk {

constexpr int kMainMenuId = 100;            // "ZTK2", in the host's menu
constexpr int kTerminalPortMenuId = 101;    // hangs on item 5 of the main menu
constexpr int kOperationsPortMenuId = 102;  // hangs on item 12
constexpr int kSettingsItem = 3;            // "ZTK2 Settings..."

void FillPortSubmenus();
// Message 10: the host's menu ID and the 1-based item; always answers 0.
int MenuItemChosen(int menuId, int item);
// Message 11: texts, enabling and check marks before the menus are shown.
void PrepareMenus();

// "ZTK2 Settings...": the settings dialog, or an alert when no serial port is registered. After
// OK the status area is refreshed, the settings count as changed and the dialog's
// save-with-experiment choice is kept.
void ChooseSettings();

}  // namespace ztk
