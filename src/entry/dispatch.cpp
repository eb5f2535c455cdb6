// The entry callback: window and edit messages go to the terminal window, menu messages to the
// menus, idle time to the terminal and its transfers, the settings messages to the saved settings
// record, cleanup to the ports and the window. Items are read before any host call and the
// result is set after the last one, since a host call in the I/O-record form overwrites the record.
#include <cstring>

#include "core/extension.h"
#include "entry/entry.h"
#include "entry/settings_record.h"
#include "host/kit.h"
#include "host/memory.h"
#include "ports/port_list.h"
#include "ports/port_trace.h"
#include "terminal/menus.h"
#include "terminal/terminal_window.h"
#include "terminal/transfers.h"

namespace ztk {

namespace {

// Sorts host messages by number into a window range, an edit range and the rest, and returns each
// handler's value to the host as the result. In the first two ranges item 0 is the window and item
// 1 the message's argument; the other messages give both items their own meaning. The handlers
// share flags in `extension`: `windowModified` follows edits to the text and `settingsChanged`
// follows changes not yet saved. Both feed the answer to the modified message, and the second
// decides whether Cleanup writes the preferences.
constexpr std::int64_t kNoWindow = 1506;

// The window is only tested for zero; the work is done on the terminal text kept in `extension`.
// Messages not listed answer 0.
std::int64_t WindowMessage(int message, std::int64_t window, std::int64_t item1) {
    if (window == 0) return kNoWindow;
    Handle text = extension.terminalText;
    switch (message) {
        case zep::kMessageActivate: TUActivate(text, item1); break;
        case zep::kMessageUpdate: TUUpdate(text); break;
        // The window's place is part of the saved settings record, so growing, moving or zooming
        // it counts as a settings change.
        case zep::kMessageGrow: TUGrow(text, -1); extension.settingsChanged = 1; break;
        case zep::kMessageWindowMoved: extension.settingsChanged = 1; break;
        case zep::kMessageZoom: TUGrow(text, 0); extension.settingsChanged = 1; break;
        case zep::kMessageMinimumSize: {
            const std::int16_t minimum[2] = {100, 100};
            // Item 1 is the address of the host's buffer, which receives two 16-bit values, four
            // bytes in all.
            std::memcpy(reinterpret_cast<void*>(static_cast<std::intptr_t>(item1)), minimum, sizeof minimum);
            break;
        }
        case zep::kMessagePageSetup: TUPageSetupDialog(text); break;
        case zep::kMessagePrint: TUPrint(text); break;
        // Only answers 1; nothing is closed or hidden here.
        case zep::kMessageCloseRequest: return 1;
        case zep::kMessageMoveToPreferred: TUMoveToPreferredPosition(text); break;
        case zep::kMessageMoveToFullSize: TUMoveToFullSizePosition(text); break;
        case zep::kMessageRetrieve: TURetrieveWindow(text); break;
        default: break;
    }
    return 0;
}

std::int64_t EditMessage(int message, std::int64_t window, std::int64_t item1) {
    if (window == 0) return kNoWindow;
    Handle text = extension.terminalText;
    // The find messages form a range of their own, and TUFind gets the message number to tell them
    // apart.
    if (message >= zep::kMessageFindFirst && message <= zep::kMessageFindLast) {
        TUFind(text, message);
        return 0;
    }
    switch (message) {
        case zep::kMessageClick: TUClick(text, item1); break;
        case zep::kMessageNull: TUNull(text, item1); break;
        case zep::kMessageKey:
            // Here item 1 is an address, not a number.
            HandleTerminalKey(reinterpret_cast<const unsigned char*>(static_cast<std::intptr_t>(item1)));
            break;
        case zep::kMessageUndo: TUUndo(text); break;
        case zep::kMessageCut: TUCut(text); extension.windowModified = 1; break;
        case zep::kMessageCopy: TUCopy(text); break;
        case zep::kMessagePaste: TUPaste(text); extension.windowModified = 1; break;
        case zep::kMessageClearSelection: TUClear(text); extension.windowModified = 1; break;
        case zep::kMessageInsertFile: {
            static const std::uint32_t kAnyType = FourCharCode("????");
            // The result of the insertion goes back to the host as the answer, unlike the other
            // edit messages, which answer 0.
            return TUSFInsertFile(text, "File to insert in ZTK window:", &kAnyType, 1);
        }
        case zep::kMessageSelectAll: TUSelectAll(text); break;
        case zep::kMessageDisplaySelection: TUDisplaySelection(text); break;
        case zep::kMessageReplace: TUReplace(text); extension.windowModified = 1; break;
        case zep::kMessageIndentLeft: TUIndentLeft(text); extension.windowModified = 1; break;
        case zep::kMessageIndentRight: TUIndentRight(text); extension.windowModified = 1; break;
        default: break;
    }
    return 0;
}

// Answers the record's handle, or 0 when the settings are not kept with the experiment.
std::int64_t SaveSettings() {
    if (extension.saveWithExperiment == 0) return 0;
    Handle record = nullptr;
    // Without memory nothing went to the experiment, so the preferences must still be written.
    if (BuildSettingsRecord(&record) != 0) return 0;
    // Cleared only once a record exists. On the earlier returns the flag stays up, and Cleanup
    // then writes the preferences.
    extension.settingsChanged = 0;
    // The handle is not disposed here because it is itself the answer to the host.
    return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(record));
}

// A null record changes nothing. Otherwise the record's flag is taken over first, and when it is 0
// the rest of the record is ignored. A record too short to hold the flag also counts as 0.
void LoadSettings(Handle record) {
    if (!record) return;
    extension.saveWithExperiment = SettingsRecordFlag(record);
    if (extension.saveWithExperiment != 0) LoadSettingsRecord(record, 1);
    // Cleared after loading, so that changes flagged while the record is applied do not count as
    // unsaved.
    extension.settingsChanged = 0;
}

// The order matters: the settings record is built from the port list and the window's position, so
// it is saved while both still exist. Ports are closed before their list is disposed, and the
// transfer is stopped before its port can go.
void Cleanup() {
    StopTransferAtQuit();
    if (extension.settingsChanged) SaveSettingsToPreferences();
    CloseAllPorts();
    DisposePortList();
    DisposeTerminalWindow();
    StopTrace();
}

std::int64_t OtherMessage(int message, std::int64_t item0, std::int64_t item1) {
    switch (message) {
        case zep::kMessageIdle:
            TUIdle(extension.terminalText);
            TerminalIdle();
            return 0;
        case zep::kMessageClear:
            TUSelectAll(extension.terminalText);
            TUDelete(extension.terminalText);
            // An emptied window counts as unmodified, whatever was edited before.
            extension.windowModified = 0;
            return 0;
        case zep::kMessageSaveSettings: return SaveSettings();
        case zep::kMessageLoadSettings:
            LoadSettings(reinterpret_cast<Handle>(static_cast<std::intptr_t>(item0)));
            return 0;
        case zep::kMessageModified:
            // Changed settings count only when the experiment stores them. With `windowModified`
            // 0, `settingsChanged` 1 and `saveWithExperiment` 0 the answer is 0, and Cleanup saves
            // them to the preferences instead.
            return extension.windowModified | (extension.saveWithExperiment && extension.settingsChanged ? 1 : 0);
        case zep::kMessageMenuItem: return MenuItemChosen(static_cast<int>(item0), static_cast<int>(item1));
        case zep::kMessageMenuEnable: PrepareMenus(); return 0;
        case zep::kMessageCleanup: Cleanup(); return 0;
        // Any nonzero item turns the option on.
        case zep::kMessageTellReceivedBytes: extension.tellReceivedBytes = item0 != 0; return 0;
        default: return 0;
    }
}

}  // namespace

void EntryCallback() {
    // DisposeTerminalWindow sets this flag, so messages that arrive during or after the window's
    // disposal are dropped without touching it or setting a result.
    if (extension.shuttingDown) return;
    const int message = GetZEPMessage();
    const std::int64_t item0 = GetZEPItem(0);
    const std::int64_t item1 = GetZEPItem(1);
    std::int64_t result;
    // Both ends of each range are included, and whatever falls outside the two ranges goes to
    // OtherMessage.
    if (message >= zep::kMessageWindowFirst && message <= zep::kMessageWindowLast)
        result = WindowMessage(message, item0, item1);
    else if (message >= zep::kMessageEditFirst && message <= zep::kMessageEditLast)
        result = EditMessage(message, item0, item1);
    else
        result = OtherMessage(message, item0, item1);
    SetZEPResult(result);
}

}  // namespace ztk
