// The terminal window: its status area, typed keys sent to the terminal port, and received
// characters shown at idle time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ports/port_record.h"

namespace ztk {

// Status texts are formatted into these, terminator included.
constexpr int kStatusPartSize = 256;
constexpr int kStatusTextSize = 512;
// Received bytes shown per idle message.
constexpr int kDisplayChunk = 256;

// "Terminal port: %s.  Operations port: %s." with each port's name and open state, or "Off line".
void FormatStatusText(char text[kStatusTextSize]);
// Passes the status text to the terminal window's status area.
void RefreshStatusArea();
// The status text with news of the line after it ("COM3 is back."), until the status next changes.
void ShowStatusNews(const std::string& news);

// Edit message 1509 with the host's key-event record: answers 1 when the window itself was given
// the key, else 0.
int HandleTerminalKey(const unsigned char* keyEvent);
// One byte typed on the terminal port, CR as the port's line end: 0 or the reported error.
int SendTerminalCharacter(PortRecord* port, unsigned char byte);
// A key's bytes on the terminal port in one write, each CR as the port's line end.
int SendTerminalBytes(PortRecord* port, const unsigned char* typed, std::size_t count);

// The terminal's share of an idle message: show received characters, or move a transfer along;
// the device's watch (terminal_device.h); and received bytes the driver lost that its queries
// noted, told as LookForLostBytes tells them.
void TerminalIdle();
// Asks the open terminal port's driver whether it lost received bytes (an input overrun) that
// nobody was told of: if so, the status area says so, and a capture that runs counts them against
// its file, for its closing alert.
void LookForLostBytes(PortRecord* port);
// Up to kDisplayChunk received bytes from the open port into the window, line ends converted.
void ShowReceivedCharacters(PortRecord* port);
// Received bytes with CR LF, LF and CR each turned into one CR, also when a CR LF pair is split
// between calls: `lastReceived` carries the previous input byte. Answers the output count
// (at most `count`).
int ConvertLineEnds(const unsigned char* input, int count, std::uint8_t* lastReceived, unsigned char* output);

// True when the terminal window's selection is an insertion point.
bool TerminalSelectionIsEmpty();

}  // namespace ztk
