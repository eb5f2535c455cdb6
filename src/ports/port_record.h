// The port record: one per registered serial port, with its settings, its open device and the
// state of its I/O. Records live in host memory (the host's pointer allocator), zero-filled.
#pragma once

#include <cstdint>

#include "win32.h"

namespace ztk {

constexpr int kPortNameSize = 256;      // `name`, and every port-name buffer
constexpr int kRegistryTextSize = 64;   // registry value names and data; `name2`, `name3`
constexpr int kInputBufferSize = 1024;  // the record's input buffer

struct PortRecord {
    char name[kPortNameSize];  // as registered (COM1); the key for every lookup
    char name2[kRegistryTextSize];
    char name3[kRegistryTextSize];
    std::int16_t isOpen;  // 1 exactly while `handle` holds an open device
    HANDLE handle;
    OVERLAPPED readOverlapped;   // its event exists only while a read request is under way
    OVERLAPPED writeOverlapped;  // its event exists from a write's start until a poll sees its end
    char* inputBuffer;           // kInputBufferSize bytes, from the first read until the port closes
    std::int32_t inputCount;     // bytes waiting in `inputBuffer`, from `inputStart` on
    std::int32_t inputStart;     // where they begin: taking bytes moves it, not them
    std::int16_t readsWait;      // 1 while the read time-outs make a read wait for its count
    std::int16_t baudIndex;      // row of the baud-rate table
    std::int16_t parity;         // 0 none, 1 odd, 2 even
    std::int16_t twoStopBits;
    std::int16_t eightDataBits;
    std::int16_t echo;
    std::int16_t inputHandshake;   // 0 none, 1 hardware (DTR), 2 XON/XOFF
    std::int16_t outputHandshake;  // 0 none, 1 CTS, 2 XON/XOFF
    std::int16_t terminalEOL;      // 0 CR, 1 LF, 2 CRLF
    std::int16_t rtsOff;
    std::int16_t transfer;  // terminal transfer: 0 none, 1 sending a file, 2 receiving a file, 3 sending text
    std::uint8_t lastReceived;
    std::uint32_t errorFlags[2];  // line-status flags gathered for status channels 0 and 1
    std::int32_t bufferSize;      // input queue size asked of the driver
    std::int16_t overrunUntold;   // 1 once the driver reported received bytes lost, until the user is told
    // 1 once a drain gave up on the bytes handed over (their time passed, Ctrl+Break, no answer),
    // until the next write or open: a second drain of the same bytes would only wait again.
    std::int16_t drainGivenUp;
    std::int16_t dialogEdited;
    std::int16_t dialogOpen;
    std::int16_t dialogClose;
    std::int16_t dialogSelected;
    // A device that went away (port_loss.cpp): kDevicePresent, kDeviceLost (found gone, held
    // until the call under way ends) or kWaitingForDevice (let go, closed, reopened by the next use).
    std::int16_t deviceState;
    std::int32_t goneCode;        // the failure that found it gone: what uses of the port return while it waits
    char device[kPortNameSize];   // the system's name for the device at the last open, for telling the user
    // What the user set DTR and RTS to (port_lines.h: kLineAsSettings, kLineOn, kLineOff), kept
    // over new settings and a reopen; and whether the lines drop when the port closes
    // (kHangUpAsSystem, kHangUpDrop, kHangUpKeep).
    std::int16_t dtrSet;
    std::int16_t rtsSet;
    std::int16_t hangUpOnClose;
    PortRecord* next;
};

}  // namespace ztk
