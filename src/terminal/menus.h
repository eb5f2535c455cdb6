// The extension's menu and its two port submenus: what each item does, and their texts,
// enabling and check marks before the host shows them.
#pragma once

namespace ztk {

constexpr int kMainMenuId = 100;            // "ZTK2", in the host's menu
constexpr int kTerminalPortMenuId = 101;    // hangs on item 5 of the main menu
constexpr int kOperationsPortMenuId = 102;  // hangs on item 12

// Items of the main menu.
constexpr int kOpenWindowItem = 1;
constexpr int kSettingsItem = 3;
constexpr int kTerminalPortItem = 5;
constexpr int kSaveFileItem = 6;
constexpr int kInsertFileItem = 7;
constexpr int kSendFileItem = 8;
constexpr int kReceiveFileItem = 9;
constexpr int kSendTextItem = 10;
constexpr int kOperationsPortItem = 12;
constexpr int kResetPortsItem = 14;
constexpr int kHelpItem = 16;

// Entries of string list 1102, the texts items 8 to 10 take.
constexpr int kSendWindowTextEntry = 1;
constexpr int kSendSelectedTextEntry = 2;
constexpr int kStopSendingTextEntry = 3;
constexpr int kSendFileEntry = 4;
constexpr int kStopSendingFileEntry = 5;
constexpr int kReceiveFileEntry = 6;
constexpr int kStopReceivingFileEntry = 7;

// Each port submenu the host has: every port's name in list order, a separator, "Off Line".
void FillPortSubmenus();
// Checks the submenu's item that names its selection ("Off Line" for none), unchecks the others.
void SetPortCheckMarks(int submenuId);
// Message 10: the host's menu ID and the 1-based item; always answers 0.
int MenuItemChosen(int menuId, int item);
// Message 11: texts, enabling and check marks before the menus are shown.
void PrepareMenus();

// "ZTK2 Settings...": the settings dialog, or an alert when no serial port is registered. After
// OK the status area is refreshed, the settings count as changed and the dialog's
// save-with-experiment choice is kept.
void ChooseSettings();

}  // namespace ztk
