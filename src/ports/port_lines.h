// The modem lines a user drives (DTR, RTS), the break, and the lines the device drives (CTS, DSR,
// DCD, RI), beside the settings: a line set here stays so over new settings and a reopen after
// the device went away, until set again; the `rts` setting sets RTS anew. A handshake in force
// drives its line and setting that line is refused. Each call opens the port if it is closed.
#pragma once

#include <cstdint>
#include <string>

#include "ports/port_record.h"

namespace ztk {

constexpr int kRtsRunByHandshake = 10052;
constexpr int kDtrRunByHandshake = 10053;
constexpr int kNoModemLines = 10054;
constexpr int kBadLineTime = 10055;
constexpr int kBadLineState = 10056;
constexpr int kLinesAlwaysDrop = 10057;
constexpr int kNoBreak = 10058;

constexpr std::int16_t kLineAsSettings = 0;  // the settings decide (DTR on, RTS as `rts` says)
constexpr std::int16_t kLineOn = 1;
constexpr std::int16_t kLineOff = 2;
constexpr std::int16_t kHangUpAsSystem = 0;  // the device's own default
constexpr std::int16_t kHangUpDrop = 1;
constexpr std::int16_t kHangUpKeep = 2;

constexpr std::int32_t kLongestLineTime = 60000;  // ms, a pulse's or a break's

enum class ModemLine { kDtr, kRts };

// Sets the line on or off now and keeps that: 0, 10052/10053 under its handshake, 10054 on a
// device without modem lines, or a host code.
int SetPortLine(PortRecord* port, ModemLine line, bool on);
// Turns the line the other way for `milliseconds` (1 to 60000, else 10055), then back: as
// SetPortLine, or -1 when Ctrl+Break ended the pulse early (the line is back all the same).
int PulsePortLine(PortRecord* port, ModemLine line, std::int32_t milliseconds);
// Holds the line in break for `milliseconds`: as PulsePortLine, and 10058 for a device that
// cannot send a break (a pty, a USB adapter without one).
int SendPortBreak(PortRecord* port, std::int32_t milliseconds);
// Whether DTR and RTS drop when the port closes: 0, 10057 where the system always drops them,
// or a host code. Kept for later opens.
int SetPortHangUp(PortRecord* port, bool drop);
// The lines as ZTK2 last set them (a handshake's line counts as on).
bool PortLineOn(const PortRecord* port, ModemLine line);
// The device's lines (MS_CTS_ON, MS_DSR_ON, MS_RING_ON, MS_RLSD_ON): 0, 10054 or a host code.
int ReadPortLines(PortRecord* port, DWORD* modemStatus);
// "CTS:1;DSR:0;RI:0;DCD:1;DTR:1;RTS:1;": every line of the port by name.
std::string LineStatesText(const PortRecord* port, DWORD modemStatus);
// "COM3: DSR on, DCD on.": the lines the device drives that changed between two readings.
std::string LineChangeText(const PortRecord* port, DWORD before, DWORD now);
// COM3 (/dev/pts/4) has no modem lines ... (or cannot send a break): the port named, for a
// notice or an alert; empty for any other code.
std::string LineRefusalText(const PortRecord* port, int error);
// For applying settings: what the user set, or the settings' own value.
DWORD DtrControlFor(const PortRecord* port);
DWORD RtsControlFor(const PortRecord* port);
// After new settings reach the device: the hang-up choice again. 0 or the code as above.
int ReapplyHangUp(PortRecord* port);

}  // namespace ztk
