// The settings dialog. Each port of the list gets a working copy; the port shown is copied into
// the displayed record, on which every edit acts, and back into its copy when another port is
// chosen. OK closes, opens and reconfigures the real ports from the copies, one alert per port
// and step that fails, and never refuses to close the dialog.
#include "dialog/settings_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "dialog/combo_boxes.h"
#include "dialog/controls.h"
#include "dialog/dialog_place.h"
#include "host/helpers.h"
#include "host/kit.h"
#include "host/memory.h"
#include "ports/baud_table.h"
#include "ports/port_io.h"
#include "ports/port_list.h"
#include "ports/port_settings.h"
#include "ztk2_abi.h"

namespace ztk {

namespace {

// Lets the user edit port settings on copies and carries them over to the real ports at OK.
// RunSettingsDialog builds the copies in a state record on its own stack, selects one and blocks
// in a modal loop; SettingsDialogProc receives that record at WM_INITDIALOG and passes later user
// actions to Command. Edits land in `displayed`, so it must be written back to its copy before
// another port is shown and before Apply reads the copies. Copies and real ports are matched by
// name, while the terminal and operations choices point at real ports.
enum Item : int {
    kOk = 1,
    kCancel = 2,
    kPortBox = 4,
    kOpenLabel = 5,
    kClosedLabel = 6,
    kOpenBox = 7,
    kCloseBox = 8,
    kWillOpenNote = 9,
    kWillCloseNote = 10,
    kTerminalBox = 11,
    kOperationsBox = 12,
    kBaudBox = 14,
    kInputHandshakeBox = 16,
    kDataLengthBox = 18,
    kOutputHandshakeBox = 20,
    kStopBitsBox = 22,
    kBufferSizeField = 24,
    kParityBox = 26,
    kEchoBox = 28,
    kTerminalEOLBox = 30,
    kSaveBox = 31,
};

constexpr int kNoMemory = 1;
constexpr int kCancelled = -1;

// A combo box whose choice n stands for the value n - 1 of one 16-bit setting, in the order the
// boxes are filled and shown.
struct ValueBox {
    int item;
    std::int16_t PortRecord::*field;
    const char* entries;
    // The 1-based choice set when the box is loaded; ShowSettings then replaces it with the value
    // of the port shown.
    int firstChoice;
};
// Choice 3 of the parity box, "Even", stores 2 in `parity`, and showing a stored 2 selects choice
// 2 + 1 = 3. Reordering the entries therefore changes what the stored values mean.
constexpr ValueBox kValueBoxes[] = {
    {kDataLengthBox, &PortRecord::eightDataBits, "7;8;", 2},
    {kStopBitsBox, &PortRecord::twoStopBits, "1;2;", 2},
    {kParityBox, &PortRecord::parity, "None;Odd;Even;", 1},
    {kEchoBox, &PortRecord::echo, "Off;On;", 2},
    {kInputHandshakeBox, &PortRecord::inputHandshake, "None;CTS-DTR;XON-XOFF;", 1},
    {kOutputHandshakeBox, &PortRecord::outputHandshake, "None;CTS-DTR;XON-XOFF;", 1},
    {kTerminalEOLBox, &PortRecord::terminalEOL, "CR;LF;CRLF;", 3},
};
// A position in the list InitDialog builds, which leaves out the unavailable rates, so it is not a
// baudIndex.
constexpr int kFirstBaudChoice = 6;  // 9600

struct SettingsDialogState {
    // The caller's flag; within the dialog only Apply writes it, so Cancel leaves it as it was.
    int* newFlag;
    int saveFlag;
    PortRecord* copies;  // one per port of the list, in list order, linked through `next`
    int copyCount;
    PortRecord* selected;      // the copy shown, or null when there are none
    PortRecord* selectedReal;  // the port of the list with its name, or null
    // The copy of the selected port is out of date while this record is being edited, until
    // CopyRecord brings it up to date.
    PortRecord displayed;
    // This and the operations choice are real ports, not copies, so they stay usable in Apply and
    // are not touched by FreeWorkingCopies.
    PortRecord* terminalChoice;
    PortRecord* operationsChoice;
};

// The open dialog's state, from WM_INITDIALOG until RunSettingsDialog has its answer.
SettingsDialogState* state = nullptr;

// Keeps the destination's own link. `displayed.next` is null, so copying it as well would cut the
// list of copies after the current one.
void CopyRecord(PortRecord* destination, const PortRecord* source) {
    PortRecord* const next = destination->next;
    std::memcpy(static_cast<void*>(destination), source, sizeof *destination);
    destination->next = next;
}

void FreeWorkingCopies(SettingsDialogState* s) {
    // The copies share the real records' buffers and devices: only the copies themselves go.
    while (PortRecord* copy = s->copies) {
        // The head moves on before the block is disposed, because the link lies inside that block.
        s->copies = copy->next;
        DisposePtr(reinterpret_cast<Ptr>(copy));
    }
    s->copyCount = 0;
}

// Expects `copies` to be null and `copyCount` 0 on entry. The list ends in null after each step,
// so a failed allocation can hand the part built so far to FreeWorkingCopies. With no ports
// registered it succeeds and leaves the list empty.
int MakeWorkingCopies(SettingsDialogState* s) {
    PortRecord** tail = &s->copies;
    for (const PortRecord* port = ports.list; port; port = port->next) {
        auto* copy = reinterpret_cast<PortRecord*>(NewPtr(sizeof(PortRecord)));
        if (!copy) {
            FreeWorkingCopies(s);
            return kNoMemory;
        }
        std::memcpy(static_cast<void*>(copy), port, sizeof *copy);
        // Marks start clear in each run of the dialog. `dialogSelected` is kept, since
        // RunSettingsDialog uses it to find the port to show first.
        copy->dialogEdited = copy->dialogOpen = copy->dialogClose = 0;
        copy->next = nullptr;
        *tail = copy;
        tail = &copy->next;
        ++s->copyCount;
    }
    return 0;
}

// Zero-based, so callers pass the combo choice less one. With two copies, index 1 gives the
// second, and index 2 runs off the end and gives null, as does a negative index.
PortRecord* CopyAt(const SettingsDialogState* s, int index) {
    PortRecord* copy = s->copies;
    for (; copy && index > 0; --index) copy = copy->next;
    return index < 0 ? nullptr : copy;
}

// Shows a copy (or, with none, a record of defaults that names no port).
void Select(SettingsDialogState* s, PortRecord* copy) {
    s->selected = copy;
    // Looked up by name because a copy is a different record from the port it was made from.
    s->selectedReal = copy ? GetPortByName(copy->name) : nullptr;
    if (copy) {
        std::memcpy(static_cast<void*>(&s->displayed), copy, sizeof s->displayed);
        // The displayed record belongs to no list, so it must not carry a link into the copies.
        s->displayed.next = nullptr;
        return;
    }
    InitPortRecord(&s->displayed, "-None-");
    std::strcpy(s->displayed.name2, "Input");
    std::strcpy(s->displayed.name3, "Output");
}

// Compares names, ignoring case, because the choice is a real port and the record a copy: their
// addresses would never match. With no choice made the answer is false.
bool SameName(const PortRecord* choice, const PortRecord& record) {
    return choice && CompareNoCase(choice->name, record.name) == 0;
}

// `isOpen` is the state at the time the copy was made. Ticking a box only changes the mark and its
// note, and the port itself is opened or closed in Apply.
void ShowOpenState(HWND dialog) {
    const PortRecord& shown = state->displayed;
    if (shown.isOpen) {
        HideControl(dialog, kClosedLabel);
        ShowControl(dialog, kOpenLabel);
        HideControl(dialog, kOpenBox);
        ShowControl(dialog, kCloseBox);
        shown.dialogClose ? ShowControl(dialog, kWillCloseNote) : HideControl(dialog, kWillCloseNote);
        HideControl(dialog, kWillOpenNote);
    } else {
        HideControl(dialog, kOpenLabel);
        ShowControl(dialog, kClosedLabel);
        HideControl(dialog, kCloseBox);
        ShowControl(dialog, kOpenBox);
        shown.dialogOpen ? ShowControl(dialog, kWillOpenNote) : HideControl(dialog, kWillOpenNote);
        HideControl(dialog, kWillCloseNote);
    }
    PutCheck(dialog, kOpenBox, shown.dialogOpen);
    PutCheck(dialog, kCloseBox, shown.dialogClose);
}

void ShowSettings(HWND dialog) {
    const PortRecord& shown = state->displayed;
    PutCheck(dialog, kSaveBox, state->saveFlag);
    ChooseComboText(dialog, kPortBox, shown.name);
    std::int32_t rate;
    // The rate is selected by its text, not its index, because the list omits unavailable rows and
    // positions in it need not follow baudIndex.
    BaudRateFromIndex(shown.baudIndex, &rate);
    char text[32];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(rate));
    ChooseComboText(dialog, kBaudBox, text);
    for (const ValueBox& box : kValueBoxes) ChooseComboItem(dialog, box.item, shown.*box.field + 1);
    WriteControlInt(dialog, kBufferSizeField, shown.bufferSize);
    ShowOpenState(dialog);
    PutCheck(dialog, kTerminalBox, SameName(state->terminalChoice, shown) ? 1 : 0);
    PutCheck(dialog, kOperationsBox, SameName(state->operationsChoice, shown) ? 1 : 0);
}

// The boxes must be filled before ShowSettings can select anything in them. The dialog is first
// centred over the host, and a usable saved place then overrides that.
void InitDialog(HWND dialog) {
    PlaceDialogOverHost(dialog);
    char baudList[256] = "";
    for (const BaudRow* row = kBaudTable; row->index != -1; ++row) {
        if (!row->available) continue;
        // Each rate is appended at the current end of the text with its own semicolon, and the
        // remaining room bounds the write.
        const std::size_t used = std::strlen(baudList);
        std::snprintf(baudList + used, sizeof baudList - used, "%d;", static_cast<int>(row->rate));
    }
    LoadCombo(dialog, kBaudBox, baudList, kFirstBaudChoice);
    for (const ValueBox& box : kValueBoxes) LoadCombo(dialog, box.item, box.entries, box.firstChoice);
    // Names go in by list order, the same order as the copies, so choice n of this box is the copy
    // at index n - 1. ChoosePort depends on that.
    for (const PortRecord* port = ports.list; port; port = port->next)
        AddComboItems(dialog, kPortBox, port->name, static_cast<int>(std::strlen(port->name)), kAppendComboItems);
    ChooseComboItem(dialog, kPortBox, 1);
    ShowSettings(dialog);
    RestoreDialogPlace(dialog, &dialogPosition);
    if (HWND portBox = GetDlgItem(dialog, kPortBox)) SetFocus(portBox);
}

void ChoosePort(HWND dialog, int choice) {
    if (PortRecord* previous = state->selected) {
        // Must come before Select, which overwrites the displayed record and with it the edits
        // made to the previous port.
        CopyRecord(previous, &state->displayed);
        // Cleared after the copy, because the displayed record still carries the mark and would
        // set it again.
        previous->dialogSelected = 0;
    }
    PortRecord* copy = CopyAt(state, choice - 1);
    // Set before Select so that the displayed record carries the mark too; otherwise the next copy
    // back would erase it.
    if (copy) copy->dialogSelected = 1;
    Select(state, copy);
    ShowSettings(dialog);
}

void Report(int error, const ErrorPrefix& prefix, const char* name) {
    if (error) ReportErrorWithPrefix(error, prefix, name);
}

void Apply() {
    // The edits of the port on show exist only in the displayed record until this copy.
    if (state->selected) CopyRecord(state->selected, &state->displayed);
    // All closes come before the first open, so no port is opened while another still waits to be
    // closed.
    for (const PortRecord* copy = state->copies; copy; copy = copy->next)
        if (copy->dialogClose) Report(ClosePortByName(copy->name), kClosingPrefix, copy->name);
    for (const PortRecord* copy = state->copies; copy; copy = copy->next) {
        // A port marked both ways is only closed.
        if (!copy->dialogOpen || copy->dialogClose) continue;
        PortRecord* opened = nullptr;
        Report(OpenPortByName(copy->name, &opened), kOpeningPrefix, copy->name);
    }
    // Runs after the opens, so a port opened just now also gets its edited settings. One that
    // failed to open still stores them.
    for (const PortRecord* copy = state->copies; copy; copy = copy->next) {
        if (!copy->dialogEdited) continue;
        PortRecord* port = GetPortByName(copy->name);
        if (!port) {
            Report(kUnknownPortName, kChangingSettingsPrefix, copy->name);
            continue;
        }
        // Fields are taken one by one, since the copy's open state, buffers and device date from
        // before the closes and opens above.
        port->baudIndex = copy->baudIndex;
        port->parity = copy->parity;
        port->twoStopBits = copy->twoStopBits;
        port->eightDataBits = copy->eightDataBits;
        port->echo = copy->echo;
        port->inputHandshake = copy->inputHandshake;
        port->outputHandshake = copy->outputHandshake;
        port->terminalEOL = copy->terminalEOL;
        SetBufferSize(port, copy->bufferSize);
        if (!port->isOpen) continue;
        // What was written goes out at the rate it was written for.
        DrainOutput(port);
        Report(ApplyPortSettings(port), kChangingSettingsPrefix, port->name);
    }
    // Either choice may be null, which leaves that role without a port.
    SetOperationsPort(state->operationsChoice);
    SetTerminalPort(state->terminalChoice);
    *state->newFlag = state->saveFlag;
}

// A user's action on any control but OK and Cancel.
void Command(HWND dialog, int item) {
    int choice = 1;
    char text[kControlTextSize] = "";
    if (IsComboControl(dialog, item)) ReadComboChoice(dialog, item, &choice, text);
    PortRecord& shown = state->displayed;
    switch (item) {
        case kPortBox: ChoosePort(dialog, choice); return;
        case kOpenBox:
            shown.dialogOpen = static_cast<std::int16_t>(FlipCheck(dialog, kOpenBox));
            ShowOpenState(dialog);
            return;
        case kCloseBox:
            shown.dialogClose = static_cast<std::int16_t>(FlipCheck(dialog, kCloseBox));
            ShowOpenState(dialog);
            return;
        case kTerminalBox:
            // Only the choice is recorded here; unticking the box clears it, whichever port held
            // it before.
            state->terminalChoice = FlipCheck(dialog, kTerminalBox) ? state->selectedReal : nullptr;
            return;
        case kOperationsBox:
            state->operationsChoice = FlipCheck(dialog, kOperationsBox) ? state->selectedReal : nullptr;
            return;
        case kSaveBox: state->saveFlag = FlipCheck(dialog, kSaveBox); return;
        case kBaudBox: {
            std::int32_t index;
            // A rate the table does not know leaves the setting alone and the record unmarked.
            if (BaudIndexFromRate(static_cast<std::int32_t>(std::atol(text)), &index) == kInvalidBaudRate) return;
            shown.baudIndex = static_cast<std::int16_t>(index);
            break;
        }
        case kBufferSizeField: {
            int size;
            // When the field does not read as a number, the last good size stays in the record.
            if (ReadControlInt(dialog, kBufferSizeField, &size) != 0) return;
            shown.bufferSize =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(size, kSmallestBufferSize, kLargestBufferSize));
            break;
        }
        default: {
            const ValueBox* box = nullptr;
            for (const ValueBox& candidate : kValueBoxes)
                if (candidate.item == item) box = &candidate;
            if (!box) return;
            // Turns the 1-based choice back into the stored value: echo choice 2, "On", becomes 1.
            shown.*box->field = static_cast<std::int16_t>(choice - 1);
            break;
        }
    }
    // Reached only by changes to line settings and buffer size. Apply skips the settings of
    // records without this mark, so opening, closing and role changes return before it.
    shown.dialogEdited = 1;
}

}  // namespace

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        state = reinterpret_cast<SettingsDialogState*>(lParam);
        InitDialog(dialog);
        return FALSE;  // the focus is set already
    }
    // Windows can send messages before WM_INITDIALOG, when there is no state to act on yet.
    if (message != WM_COMMAND || !state) return FALSE;
    const int item = LOWORD(wParam);
    if (item == kOk || item == kCancel) {
        if (item == kOk) Apply();
        // Done for Cancel as well as OK, and before EndDialog, while the window still has its
        // place.
        SaveDialogPlace(dialog, &dialogPosition);
        EndDialog(dialog, item);
        return TRUE;
    }
    if (IsUserAction(dialog, item, HIWORD(wParam))) Command(dialog, item);
    return TRUE;
}

int RunSettingsDialog(int saveWithExperiment, int* newFlag) {
    *newFlag = saveWithExperiment;
    // The zeroed fields give MakeWorkingCopies the empty list and zero count it starts from.
    SettingsDialogState s{};
    s.newFlag = newFlag;
    s.saveFlag = saveWithExperiment;
    s.terminalChoice = GetTerminalPort();
    s.operationsChoice = GetOperationsPort();
    if (MakeWorkingCopies(&s) != 0) return kNoMemory;
    // If no port is marked as last shown, the first one is used, or null when there are no ports.
    PortRecord* first = s.copies;
    for (PortRecord* copy = s.copies; copy; copy = copy->next) {
        if (copy->dialogSelected) {
            first = copy;
            break;
        }
    }
    Select(&s, first);

    // The call returns only when the dialog has ended, so the state can live on this stack frame.
    const INT_PTR ended =
        DialogBoxParamA(static_cast<HINSTANCE>(GetZEPModule(kit.ioRecord)), MAKEINTRESOURCEA(kSettingsDialogId),
                        static_cast<HWND>(GetTarqClientHWND()), &SettingsDialogProc, reinterpret_cast<LPARAM>(&s));
    state = nullptr;
    // Runs after Cancel too, so the port last shown is remembered. A port no longer registered is
    // skipped.
    for (const PortRecord* copy = s.copies; copy; copy = copy->next)
        if (PortRecord* port = GetPortByName(copy->name)) port->dialogSelected = copy->dialogSelected;
    FreeWorkingCopies(&s);
    // EndDialog passes on 1 for OK and 2 for Cancel. DialogBoxParamA gives 0 or -1 when it fails,
    // so those also count as cancelled.
    return ended == kOk ? 0 : kCancelled;
}

}  // namespace ztk
