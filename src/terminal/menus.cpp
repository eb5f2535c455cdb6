// The ZTK2 menu: its items' actions, the port submenus, and the texts, enabling and check marks
// set before the host shows the menus.
#include "terminal/menus.h"

#include <cstdint>

#include "core/errors.h"
#include "core/extension.h"
#include "dialog/settings_dialog.h"
#include "host/alerts.h"
#include "host/helpers.h"
#include "host/host_calls.h"
#include "ports/port_list.h"
#include "ports/port_settings.h"
#include "terminal/terminal_window.h"
#include "terminal/transfers.h"

namespace ztk {

namespace {

constexpr int kLastItem = 10000;  // deleting items 1 to this empties a menu
constexpr char kOffLine[] = "Off Line";
constexpr char kSeparator[] = "-";
constexpr int kPortSubmenus[] = {kTerminalPortMenuId, kOperationsPortMenuId};

// The host's own window commands, enabled while the terminal window is active.
constexpr int kHostWindowCommands[] = {zep::kMessageMoveToPreferred, zep::kMessageMoveToFullSize,
                                       zep::kMessageRetrieve};

void SetEnabled(MenuRef menu, int item, bool enabled) {
    if (enabled)
        ZEPEnableMenuItem(menu, item);
    else
        ZEPDisableMenuItem(menu, item);
}

// The text is set each time along with the enabling, because the same item reads as a start or a
// stop command depending on the transfer under way.
void SetTransferItem(MenuRef menu, int item, int textEntry, bool enabled) {
    char text[256];
    GetZEPIndString(text, kMenuList, textEntry);
    ZEPSetMenuItemText(menu, item, text);
    SetEnabled(menu, item, enabled);
}

// Items 8 to 10 start their transfer, or stop it when it is the one running. While another kind
// runs the item is disabled; should the host deliver it anyway, nothing starts beside it.
void ToggleTransfer(int kind, void (*start)()) {
    PortRecord* port = nullptr;
    // A port that cannot be made ready, or no port at all, ends this quietly: nothing is started
    // or stopped.
    if (MakeTerminalPortReady(1, &port) != 0 || !port) return;
    if (port->transfer == kind)
        StopTransfer();
    else if (port->transfer == kNoTransfer)
        start();
}

void ResetPortsAfterConfirming() {
    const int answer = ZEPOKCancelAlert(
        "Reset Serial Ports",
        "Resetting ports terminates any ZTK2 serial I/O, closes any ports opened by ZTK2, rescans for available "
        "serial ports, and re-initializes all ZTK2 port settings to default values.\r\rReset all serial ports?");
    // A negative answer means the reset was not confirmed; ports and settings stay as they are.
    if (answer < 0) return;
    // An error is reported but does not return early, so the settings count as changed even then.
    if (const int error = ResetSerialPorts()) ReportError(error);
    // The selections and every port's settings are now the defaults; the stored ones are not.
    extension.settingsChanged = 1;
}

void ChooseInMainMenu(int item) {
    // The file call takes a pointer to a list of types, here a list of one, so the code needs an
    // address.
    static const std::uint32_t kAnyType = FourCharCode("????");
    switch (item) {
        case kOpenWindowItem:
            if (extension.terminalWindow) ShowAndActivateTarqWindow(extension.terminalWindow);
            break;
        case kSettingsItem: ChooseSettings(); break;
        case kSaveFileItem: TUSFWriteFile(extension.terminalText, "Save ZTK text as:", FourCharCode("TEXT"), 1); break;
        case kInsertFileItem:
            TUSFInsertFile(extension.terminalText, "File to insert in ZTK window:", &kAnyType, 1);
            break;
        case kSendFileItem: ToggleTransfer(kSendingFile, &StartSendingFile); break;
        case kReceiveFileItem: ToggleTransfer(kReceivingFile, &StartReceivingFile); break;
        case kSendTextItem: ToggleTransfer(kSendingText, &StartSendingText); break;
        case kResetPortsItem: ResetPortsAfterConfirming(); break;
        case kHelpItem: ZEPDisplayHelpTopic("", "ZTK2 - Serial Port Support", 0); break;
        default: break;
    }
}

// A null port selects "Off Line" for the terminal or for the operations.
void Select(bool terminal, PortRecord* port) {
    if (terminal)
        SetTerminalPort(port);
    else
        SetOperationsPort(port);
}

// A port or "Off Line" chosen in a port submenu.
void ChoosePort(int submenuId, int item) {
    MenuRef menu = ZEPResourceMenuIDToMenuRef(submenuId);
    if (!menu) return;
    char text[kPortNameSize];
    if (ZEPGetMenuItemText(menu, item, text) != 0) return;
    // The item is matched by its text, not its position. "Off Line" names no port, so it gives
    // null, which clears the selection and skips the opening below.
    PortRecord* port = GetPortByName(text);
    const bool terminal = submenuId == kTerminalPortMenuId;
    // The port is selected before it is opened, and a failed opening takes the selection back to
    // none. The check marks set in between then lag behind until PrepareMenus sets them again.
    Select(terminal, port);
    SetPortCheckMarks(submenuId);
    if (port) {
        PortRecord* opened = nullptr;
        if (const int error = OpenPortByName(text, &opened)) {
            Select(terminal, nullptr);
            ReportErrorWithPrefix(error, kSubmenuOpeningPrefix, text);
        }
    }
    // Reached after a failed opening too, since the selection was changed in that case as well.
    extension.settingsChanged = 1;
}

}  // namespace

void FillPortSubmenus() {
    for (const int submenuId : kPortSubmenus) {
        MenuRef menu = ZEPResourceMenuIDToMenuRef(submenuId);
        if (!menu) continue;
        // Emptying the menu first lets this run again after the list of ports has changed, without
        // leaving old names or doubling them.
        ZEPDeleteMenuItemRange(menu, 1, kLastItem);
        for (PortRecord* port = ports.list; port; port = port->next) ZEPAppendMenuItem(menu, port->name);
        ZEPAppendMenuItem(menu, kSeparator);
        ZEPAppendMenuItem(menu, kOffLine);
    }
}

void SetPortCheckMarks(int submenuId) {
    MenuRef menu = ZEPResourceMenuIDToMenuRef(submenuId);
    if (!menu) return;
    // Any ID other than the terminal submenu's is taken as the operations submenu.
    const PortRecord* selected = submenuId == kTerminalPortMenuId ? GetTerminalPort() : GetOperationsPort();
    const char* current = selected ? selected->name : kOffLine;
    const int count = ZEPCountMenuItems(menu);
    // Every item is set, not just the match, so the mark of an earlier selection goes away. Names
    // are compared without regard to case, and the separator matches neither a port name nor "Off
    // Line".
    for (int item = 1; item <= count; ++item) {
        char text[256];
        ZEPGetMenuItemText(menu, item, text);
        ZEPCheckMenuItem(menu, item, CompareNoCase(text, current) == 0 ? 1 : 0);
    }
}

void ChooseSettings() {
    if (RegisteredPortCount() <= 0) {
        ZEPOKAlert("No Serial Ports Are Registered",
                   "No serial ports are registered with ZTK2. \r\rConnect a serial port adapter. Then choose Reset "
                   "Serial Ports from the ZTK2 submenu.");
        return;
    }
    // The dialog writes its choice into a local, which reaches the extension only after the dialog
    // returns 0. Any other result leaves the stored choice and the changed flag alone.
    int saveWithExperiment = extension.saveWithExperiment;
    if (RunSettingsDialog(extension.saveWithExperiment, &saveWithExperiment) != 0) return;
    RefreshStatusArea();
    extension.settingsChanged = 1;
    extension.saveWithExperiment = static_cast<std::int16_t>(saveWithExperiment);
}

int MenuItemChosen(int menuId, int item) {
    // The host passes its own menu ID, which has to be turned back into the resource ID before it
    // can be compared with the constants in menus.h.
    switch (ActualToResourceMenuID(menuId)) {
        case kMainMenuId: ChooseInMainMenu(item); break;
        case kTerminalPortMenuId: ChoosePort(kTerminalPortMenuId, item); break;
        case kOperationsPortMenuId: ChoosePort(kOperationsPortMenuId, item); break;
        default: break;
    }
    return 0;
}

void PrepareMenus() {
    const bool windowActive = extension.terminalWindow && IsTarqWindowActive(extension.terminalWindow) != 0;
    // The host's edit and file menus and window commands are touched only while the terminal
    // window is in front; the extension's own menu below is prepared either way.
    if (windowActive) {
        TUFixEditMenu(extension.terminalText);
        TUFixFileMenu(extension.terminalText);
        for (const int command : kHostWindowCommands) SetTarqMenuItem(command, 1, nullptr, 0);
    }
    MenuRef menu = ZEPResourceMenuIDToMenuRef(kMainMenuId);
    if (!menu) return;
    SetPortCheckMarks(kTerminalPortMenuId);

    const PortRecord* terminal = GetTerminalPort();
    // Off line counts as no transfer, so the items get their start texts; the test of `terminal`
    // in each call below is what disables them.
    const int kind = terminal ? terminal->transfer : kNoTransfer;
    // Saving and inserting need the active window and no port selected for the terminal, so they
    // are disabled whenever the transfer items can be enabled.
    SetEnabled(menu, kSaveFileItem, windowActive && !terminal);
    SetEnabled(menu, kInsertFileItem, windowActive && !terminal);
    // A transfer item is enabled when the port is idle or runs that item's own kind. While a file
    // is being sent, item 8 takes entry 5, the stop text, and stays enabled; items 9 and 10 keep
    // their start texts and are disabled.
    SetTransferItem(menu, kSendFileItem, kind == kSendingFile ? kStopSendingFileEntry : kSendFileEntry,
                    terminal && (kind == kNoTransfer || kind == kSendingFile));
    SetTransferItem(menu, kReceiveFileItem, kind == kReceivingFile ? kStopReceivingFileEntry : kReceiveFileEntry,
                    terminal && (kind == kNoTransfer || kind == kReceivingFile));
    // A running text transfer decides the text first; the selection matters only when none runs,
    // choosing between sending the whole window and the selected part.
    const int sendTextEntry = kind == kSendingText          ? kStopSendingTextEntry
                              : TerminalSelectionIsEmpty() ? kSendWindowTextEntry
                                                           : kSendSelectedTextEntry;
    SetTransferItem(menu, kSendTextItem, sendTextEntry, terminal && (kind == kNoTransfer || kind == kSendingText));

    SetPortCheckMarks(kOperationsPortMenuId);
    ZEPEnableMenuItem(menu, kHelpItem);
}

}  // namespace ztk
