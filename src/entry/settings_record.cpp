// The saved settings record: built from the port list, the selections and the window places, and
// applied back to them. Every field is read and written byte by byte in little-endian order, so
// the record means the same on any machine that reads it.
#include "entry/settings_record.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include "core/extension.h"
#include "dialog/dialog_place.h"
#include "host/host_calls.h"
#include "host/memory.h"
#include "ports/baud_table.h"
#include "ports/port_io.h"
#include "ports/port_list.h"
#include "ports/port_settings.h"
#include "terminal/transfers.h"

namespace ztk {

namespace {

using namespace settings_layout;

constexpr int kNoMemory = 1;

// A byte of the record. The host may move a handle's block whenever it runs, so the address is
// taken anew after every host call rather than kept.
const unsigned char* At(Handle record, std::int64_t offset) {
    return reinterpret_cast<const unsigned char*>(*record) + offset;
}

void Put16(unsigned char* at, std::int32_t value) {
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

void Put32(unsigned char* at, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xFF);
}

std::int16_t Get16(const unsigned char* at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | at[1] << 8));
}

std::int32_t Get32(const unsigned char* at) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return static_cast<std::int32_t>(bits);
}

// At most `limit` characters of the text; the field is already zero.
void PutText(unsigned char* at, const char* text, std::size_t limit) { std::memcpy(at, text, strnlen(text, limit)); }

// A text field of kTextSize bytes into a name buffer, terminated even when the field is not.
void GetText(const unsigned char* at, char* name) {
    const std::size_t length = strnlen(reinterpret_cast<const char*>(at), kPortNameSize - 1);
    std::memcpy(name, at, length);
    name[length] = '\0';
}

int PortCount() {
    int count = 0;
    for (const PortRecord* port = ports.list; port; port = port->next) ++count;
    return count;
}

void PutPortBlock(unsigned char* block, const PortRecord& port) {
    PutText(block + kNameAt, port.name, kTextSize - 1);
    PutText(block + kName2At, port.name2, std::min<std::size_t>(sizeof port.name2, kShortNameLength));
    PutText(block + kName3At, port.name3, std::min<std::size_t>(sizeof port.name3, kShortNameLength));
    Put16(block + kBaudIndexAt, port.baudIndex);
    Put16(block + kParityAt, port.parity);
    Put16(block + kTwoStopBitsAt, port.twoStopBits);
    Put16(block + kEightDataBitsAt, port.eightDataBits);
    Put16(block + kEchoAt, port.echo);
    Put16(block + kInputHandshakeAt, port.inputHandshake);
    Put16(block + kOutputHandshakeAt, port.outputHandshake);
    Put16(block + kTerminalEOLAt, port.terminalEOL);
    Put16(block + kDialogSelectedAt, port.dialogSelected);
    Put32(block + kBufferSizeAt, port.bufferSize);
}

// One port block onto the port of its name, if that port is still registered.
void LoadPortBlock(Handle record, std::int64_t blockAt) {
    const unsigned char* block = At(record, blockAt);
    char name[kPortNameSize];
    GetText(block + kNameAt, name);
    MapOldPortName(name);
    PortRecord* port = GetPortByName(name);
    if (!port) return;
    port->dialogSelected = Get16(block + kDialogSelectedAt);
    port->baudIndex = static_cast<std::int16_t>(ValidBaudIndex(Get16(block + kBaudIndexAt)));
    port->parity = Get16(block + kParityAt);
    port->twoStopBits = Get16(block + kTwoStopBitsAt);
    port->eightDataBits = Get16(block + kEightDataBitsAt);
    port->echo = Get16(block + kEchoAt);
    port->inputHandshake = Get16(block + kInputHandshakeAt);
    port->outputHandshake = Get16(block + kOutputHandshakeAt);
    port->terminalEOL = Get16(block + kTerminalEOLAt);
    SetBufferSize(port, Get32(block + kBufferSizeAt));
    if (!port->isOpen) return;
    if (const int error = ApplyPortSettings(port)) ReportErrorWithPrefix(error, kChangingSettingsPrefix, port->name);
}

// Whether the record can be read as a whole: its version, and every byte its count announces. The
// count is the record's own word, so it is checked against the handle's size before any block is
// read.
int CheckRecord(const unsigned char* bytes, std::int64_t size) {
    if (size <= 0 || bytes[0] == 0) return kSettingsEmptyRecord;
    if (size < kHeaderSize || Get16(bytes + kVersionAt) != kVersion) return kSettingsWrongVersion;
    const std::int16_t count = Get16(bytes + kPortCountAt);
    if (count < 0 || size < kHeaderSize + kBlockSize * count) return kSettingsWrongVersion;
    return kSettingsLoaded;
}

PortRecord* PortNamed(Handle record, std::int64_t fieldAt) {
    char name[kPortNameSize];
    GetText(At(record, fieldAt), name);
    return name[0] ? GetPortByName(name) : nullptr;
}

}  // namespace

int BuildSettingsRecord(Handle* record) {
    // The host is asked first, so that no host call comes between filling the block and handing
    // it over.
    zep::HostRect place{};
    int state = 0;
    GetTarqWindowPositionAndState(extension.terminalWindow, &place, &state);

    const int count = PortCount();
    *record = NewHandle(kHeaderSize + kBlockSize * count);
    if (!*record) return kNoMemory;
    auto* bytes = reinterpret_cast<unsigned char*>(**record);
    std::memset(bytes, 0, static_cast<std::size_t>(kHeaderSize + kBlockSize * count));

    Put16(bytes + kVersionAt, kVersion);
    Put16(bytes + kFlagAt, extension.saveWithExperiment);
    if (const PortRecord* port = GetOperationsPort()) PutText(bytes + kOperationsNameAt, port->name, kTextSize - 1);
    if (const PortRecord* port = GetTerminalPort()) PutText(bytes + kTerminalNameAt, port->name, kTextSize - 1);

    Put16(bytes + kWindowStateAt, state);
    Put16(bytes + kWindowPositionAt, place.top);
    Put16(bytes + kWindowPositionAt + 2, place.left);
    Put16(bytes + kWindowPositionAt + 4, place.bottom);
    Put16(bytes + kWindowPositionAt + 6, place.right);

    Put16(bytes + kDialogPositionAt, dialogPosition.left);
    Put16(bytes + kDialogPositionAt + 2, dialogPosition.top);
    Put16(bytes + kDialogPositionAt + 4, dialogPosition.width);
    Put16(bytes + kDialogPositionAt + 6, dialogPosition.height);

    Put16(bytes + kPortCountAt, count);
    unsigned char* block = bytes + kHeaderSize;
    for (const PortRecord* port = ports.list; port; port = port->next, block += kBlockSize) PutPortBlock(block, *port);
    return 0;
}

int LoadSettingsRecord(Handle record, int fromExperiment) {
    if (!record) return kSettingsNoRecord;
    if (const int refused = CheckRecord(At(record, 0), GetHandleSize(record))) return refused;

    if (PortRecord* operations = GetOperationsPort()) DrainAndCancelPortIOAndClearFlags(operations);
    StopTransfer();
    extension.saveWithExperiment = Get16(At(record, kFlagAt));

    const zep::HostRect place{Get16(At(record, kWindowPositionAt)), Get16(At(record, kWindowPositionAt + 2)),
                              Get16(At(record, kWindowPositionAt + 4)), Get16(At(record, kWindowPositionAt + 6))};
    int state = Get16(At(record, kWindowStateAt));
    if (!fromExperiment) state &= ~1;
    SetTarqWindowPositionAndState(extension.terminalWindow, &place, state);
    TUGrow(extension.terminalText, -1);

    const DialogPosition dialog{Get16(At(record, kDialogPositionAt)), Get16(At(record, kDialogPositionAt + 2)),
                                Get16(At(record, kDialogPositionAt + 4)), Get16(At(record, kDialogPositionAt + 6))};
    if (dialog.width != 0 && dialog.height != 0) dialogPosition = dialog;

    const std::int16_t count = Get16(At(record, kPortCountAt));
    for (std::int16_t i = 0; i < count; ++i) LoadPortBlock(record, kHeaderSize + kBlockSize * i);

    SetOperationsPort(PortNamed(record, kOperationsNameAt));
    SetTerminalPort(PortNamed(record, kTerminalNameAt));
    PortRecord* terminal = nullptr;
    MakeTerminalPortReady(0, &terminal);
    return kSettingsLoaded;
}

std::int16_t SettingsRecordFlag(Handle record) {
    if (!record || GetHandleSize(record) < kFlagAt + 2) return 0;
    return Get16(At(record, kFlagAt));
}

int LoadSettingsFromPreferences() {
    Handle record = nullptr;
    if (int error = GetZEPPrefsHandle(&record)) return error;
    const int result = LoadSettingsRecord(record, 0);
    DisposeHandle(record);
    return result;
}

void SaveSettingsToPreferences() {
    Handle record = nullptr;
    if (BuildSettingsRecord(&record) != 0) return;
    SaveZEPPrefsHandle(record);
    DisposeHandle(record);
}

}  // namespace ztk
