// The entry callback: each host message to the Part that handles it. Items are read before any
// host call and the result is set after the last one, since a host call in the I/O-record form
// overwrites the record.
#include <cstring>

#include "core/extension.h"
#include "core/settings_record.h"
#include "host/kit.h"
#include "host/memory.h"
#include "ports/port_list.h"
#include "terminal/menus.h"
#include "terminal/terminal_window.h"
#include "terminal/transfers.h"

namespace ztk {

namespace {

// Both window and edit messages answer this when the host passes no window, before any state is
// touched.
constexpr std::int64_t kNoWindow = 1506;

// `window` is only tested against zero; the work goes to the one text in `extension`. What `item1`
// holds depends on the message: a value handed on to TUActivate, or an address to write to.
std::int64_t WindowMessage(int message, std::int64_t window, std::int64_t item1) {
    if (window == 0) return kNoWindow;
    Handle text = extension.terminalText;
    switch (message) {
        case abi::kMessageActivate: TUActivate(text, item1); break;
        case abi::kMessageUpdate: TUUpdate(text); break;
        // Raising settingsChanged here has two later effects: the modified message answers 1 if
        // settings are saved with the experiment, and Cleanup writes the preferences.
        case abi::kMessageGrow: TUGrow(text, -1); extension.settingsChanged = 1; break;
        case abi::kMessageWindowMoved: extension.settingsChanged = 1; break;
        case abi::kMessageZoom: TUGrow(text, 0); extension.settingsChanged = 1; break;
        // `item1` is the address of the host's own pair of 16-bit numbers, so it must have room
        // for 4 bytes. The answer goes there and the message result stays 0.
        case abi::kMessageMinimumSize: {
            const std::int16_t minimum[2] = {100, 100};
            std::memcpy(reinterpret_cast<void*>(static_cast<std::intptr_t>(item1)), minimum, sizeof minimum);
            break;
        }
        case abi::kMessagePageSetup: TUPageSetupDialog(text); break;
        case abi::kMessagePrint: TUPrint(text); break;
        // Answers 1 and leaves the window and its text as they are.
        case abi::kMessageCloseRequest: return 1;
        case abi::kMessageMoveToPreferred: TUMoveToPreferredPosition(text); break;
        case abi::kMessageMoveToFullSize: TUMoveToFullSizePosition(text); break;
        case abi::kMessageRetrieve: TURetrieveWindow(text); break;
        default: break;
    }
    return 0;
}

std::int64_t EditMessage(int message, std::int64_t window, std::int64_t item1) {
    if (window == 0) return kNoWindow;
    Handle text = extension.terminalText;
    // The find messages are a range rather than single cases; TUFind gets the message number
    // itself to tell them apart.
    if (message >= abi::kMessageFindFirst && message <= abi::kMessageFindLast) {
        TUFind(text, message);
        return 0;
    }
    switch (message) {
        case abi::kMessageClick: TUClick(text, item1); break;
        case abi::kMessageNull: TUNull(text, item1); break;
        // Keys go to the terminal's handler instead of the text calls, with `item1` as the address
        // of the key's bytes.
        case abi::kMessageKey:
            HandleTerminalKey(reinterpret_cast<const unsigned char*>(static_cast<std::intptr_t>(item1)));
            break;
        case abi::kMessageUndo: TUUndo(text); break;
        // Commands that edit the text raise windowModified without checking whether anything
        // changed, so a cut with nothing selected counts too. Copy and the selection commands
        // leave it alone.
        case abi::kMessageCut: TUCut(text); extension.windowModified = 1; break;
        case abi::kMessageCopy: TUCopy(text); break;
        case abi::kMessagePaste: TUPaste(text); extension.windowModified = 1; break;
        case abi::kMessageClearSelection: TUClear(text); extension.windowModified = 1; break;
        case abi::kMessageInsertFile: {
            static const std::uint32_t kAnyType = FourCharCode("????");
            return TUSFInsertFile(text, "File to insert in ZTK window:", &kAnyType, 1);
        }
        case abi::kMessageSelectAll: TUSelectAll(text); break;
        case abi::kMessageDisplaySelection: TUDisplaySelection(text); break;
        case abi::kMessageReplace: TUReplace(text); extension.windowModified = 1; break;
        case abi::kMessageIndentLeft: TUIndentLeft(text); extension.windowModified = 1; break;
        case abi::kMessageIndentRight: TUIndentRight(text); extension.windowModified = 1; break;
        default: break;
    }
    return 0;
}

// Gives the host a record handle as an integer, or 0 when saving with the experiment is off. A
// failed build leaves the handle null, so that also comes out as 0.
std::int64_t SaveSettings() {
    if (extension.saveWithExperiment == 0) return 0;
    Handle record = nullptr;
    BuildSettingsRecord(&record);
    extension.settingsChanged = 0;
    // The handle is not disposed here, unlike in SaveSettingsToPreferences, because it leaves as
    // the message's result.
    return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(record));
}

// A null record changes nothing. Otherwise the record's flag is taken over first and decides
// whether the rest is applied; a record too short for a flag reads as 0 and is not applied.
void LoadSettings(Handle record) {
    if (!record) return;
    extension.saveWithExperiment = SettingsRecordFlag(record);
    if (extension.saveWithExperiment != 0) LoadSettingsRecord(record, 1);
    // Cleared last, so that changes made while applying the record do not count as the user's.
    extension.settingsChanged = 0;
}

// The order matters: the transfer stops while its port is still open, and the settings are saved
// while the ports and the window they describe still exist.
void Cleanup() {
    StopTransfer();
    if (extension.settingsChanged) SaveSettingsToPreferences();
    CloseAllPorts();
    DisposePortList();
    DisposeTerminalWindow();
}

std::int64_t OtherMessage(int message, std::int64_t item0, std::int64_t item1) {
    switch (message) {
        case abi::kMessageIdle:
            TUIdle(extension.terminalText);
            TerminalIdle();
            return 0;
        // TUDelete works on the selection, so everything is selected first. The flag is cleared
        // after the deletion, leaving the emptied window unmodified.
        case abi::kMessageClear:
            TUSelectAll(extension.terminalText);
            TUDelete(extension.terminalText);
            extension.windowModified = 0;
            return 0;
        case abi::kMessageSaveSettings: return SaveSettings();
        case abi::kMessageLoadSettings:
            LoadSettings(reinterpret_cast<Handle>(static_cast<std::intptr_t>(item0)));
            return 0;
        // Changed settings count only when they are saved with the experiment: windowModified 0,
        // saveWithExperiment 1 and settingsChanged 1 give 1, but saveWithExperiment 0 gives 0.
        case abi::kMessageModified:
            return extension.windowModified | (extension.saveWithExperiment && extension.settingsChanged ? 1 : 0);
        case abi::kMessageMenuItem: return MenuItemChosen(static_cast<int>(item0), static_cast<int>(item1));
        case abi::kMessageMenuEnable: PrepareMenus(); return 0;
        case abi::kMessageCleanup: Cleanup(); return 0;
        default: return 0;
    }
}

}  // namespace

// During shutdown it returns before reading the message and sets no result.
void EntryCallback() {
    if (extension.shuttingDown) return;
    const int message = GetZEPMessage();
    const std::int64_t item0 = GetZEPItem(0);
    const std::int64_t item1 = GetZEPItem(1);
    std::int64_t result;
    // Both ranges include their ends; a message outside them goes to OtherMessage, which answers 0
    // for one it does not know.
    if (message >= abi::kMessageWindowFirst && message <= abi::kMessageWindowLast)
        result = WindowMessage(message, item0, item1);
    else if (message >= abi::kMessageEditFirst && message <= abi::kMessageEditLast)
        result = EditMessage(message, item0, item1);
    else
        result = OtherMessage(message, item0, item1);
    SetZEPResult(result);
}

}  // namespace ztk
