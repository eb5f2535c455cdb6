// The terminal window: a host text window that is a dumb terminal on the terminal port. Keys go
// out with no deadline (the user can still break off with Ctrl+Break); received characters come
// in only at idle time, a chunk at a time, so a chatty instrument cannot hold up the host.
#include "terminal/terminal_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/extension.h"
#include "host/host_calls.h"
#include "host/ticks.h"
#include "ports/port_io.h"
#include "ports/port_list.h"
#include "ports/port_loss.h"
#include "terminal/terminal_device.h"
#include "terminal/transfers.h"
#include "ztk2_abi.h"

namespace ztk {

namespace {

constexpr std::int16_t kKeyEventKind = 1;
constexpr std::int16_t kSpecialReturn = 200;
constexpr std::int16_t kSpecialEnter = 201;
constexpr std::int16_t kSpecialTab = 202;
constexpr std::int16_t kSpecialEscape = 204;
constexpr unsigned char kCR = 13;
constexpr unsigned char kLF = 10;

void FormatPortPart(char part[kStatusPartSize], const PortRecord* port) {
    if (!port) {
        std::snprintf(part, kStatusPartSize, "Off line");
        return;
    }
    std::snprintf(part, kStatusPartSize,
                  port->isOpen               ? "%s (open)"
                  : WaitingForDevice(port)   ? "%s (waiting for its device)"
                                             : "%s (closed)",
                  port->name);
}

std::int16_t ReadInt16(const unsigned char* at) {
    std::int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

bool SameLocation(const zep::TextLocation& a, const zep::TextLocation& b) {
    return a.paragraph == b.paragraph && a.position == b.position;
}

// A terminal port is chosen closed and opens at the first key (or when chosen again), so that a
// port left to another program is not taken before it is meant to be. Until then a device that
// talks first shows nothing, and the area says why.
std::string ClosedTerminalPortHint(const PortRecord* port) {
    if (!port || port->isOpen || WaitingForDevice(port)) return {};
    return std::string("  ") + port->name + " closed: type a key, or choose it under Terminal Port, to open it.";
}

}  // namespace

void FormatStatusText(char text[kStatusTextSize]) {
    char terminal[kStatusPartSize];
    char operations[kStatusPartSize];
    FormatPortPart(terminal, GetTerminalPort());
    FormatPortPart(operations, GetOperationsPort());
    // Two long names are cut to fit the area's 511 characters.
    const std::string whole =
        std::string("Terminal port: ") + terminal + ".  Operations port: " + operations + "." + DescribeTransfer() +
        ClosedTerminalPortHint(GetTerminalPort());
    const std::size_t length = std::min(whole.size(), static_cast<std::size_t>(kStatusTextSize - 1));
    std::memcpy(text, whole.data(), length);
    text[length] = '\0';
}

void RefreshStatusArea() {
    // Without a window (a start-up that failed) there is no area to refresh.
    if (!extension.terminalText) return;
    char text[kStatusTextSize];
    FormatStatusText(text);
    TUSetStatusArea(extension.terminalText, text, 0, -1);
}

void ShowStatusNews(const std::string& news) {
    if (!extension.terminalText) return;
    // The ports' state stays first, so that whoever reads the area finds it where it always is.
    char text[kStatusTextSize];
    FormatStatusText(text);
    std::string whole = std::string(text) + "  " + news;
    whole.resize(std::min(whole.size(), static_cast<std::size_t>(kStatusTextSize - 1)));
    TUSetStatusArea(extension.terminalText, whole.c_str(), 0, -1);
}

namespace {

void TellLostBytes(PortRecord* port) {
    if (port->transfer == kReceivingFile) transfers.bytesLost = true;
    ShowStatusNews(OverrunText(port));
}

}  // namespace

void LookForLostBytes(PortRecord* port) {
    if (TakeUntoldOverrun(port)) TellLostBytes(port);
}

int HandleTerminalKey(const unsigned char* keyEvent) {
    if (!keyEvent || ReadInt16(keyEvent + zep::kKeyEventKindOffset) != kKeyEventKind) return 0;
    Handle text = extension.terminalText;
    if (!GetTerminalPort()) {
        // Off line the window is an ordinary text editor.
        TUKey(text, keyEvent);
        extension.windowModified = 1;
        return 1;
    }
    if (KeyWaitsForDevice(GetTerminalPort())) return 0;
    PortRecord* port = nullptr;
    if (MakeTerminalPortReady(1, &port) != 0 || !port) return 0;
    int answer = 0;
    if (port->echo) {
        TUKey(text, keyEvent);
        extension.windowModified = 1;
        answer = 1;
    }

    const char* typed = reinterpret_cast<const char*>(keyEvent + zep::kKeyEventTextOffset);
    std::size_t count = 0;
    switch (ReadInt16(keyEvent + zep::kKeyEventSpecialOffset)) {
        case 0: count = std::strlen(typed); break;
        case kSpecialReturn:
        case kSpecialEnter: typed = "\r"; count = 1; break;
        case kSpecialTab: typed = "\t"; count = 1; break;
        case kSpecialEscape: typed = "\x1b"; count = 1; break;
        default: break;  // arrows, function keys and the like mean nothing to the line
    }
    SendTerminalBytes(port, reinterpret_cast<const unsigned char*>(typed), count);
    return answer;
}

int SendTerminalBytes(PortRecord* port, const unsigned char* typed, std::size_t count) {
    if (count == 0) return 0;
    // A key's bytes (an arrow's escape sequence, say) go out in one write, so that a device that
    // tells a lone Escape from a sequence by the gap after it sees the sequence whole.
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        if (typed[i] != kCR) {
            bytes += static_cast<char>(typed[i]);
            continue;
        }
        switch (port->terminalEOL) {
            case 1: bytes += static_cast<char>(kLF); break;
            case 2: bytes += "\r\n"; break;
            default: bytes += static_cast<char>(kCR); break;
        }
    }
    // The port itself, never the test buffer: test mode belongs to the operations.
    const int error = WriteChars(port, 0, bytes.data(), bytes.size());
    // A device that went away is told once, by the window's watch, not per key.
    if (error && !WaitingForDevice(port)) ReportError(error);
    return error;
}

int SendTerminalCharacter(PortRecord* port, unsigned char byte) { return SendTerminalBytes(port, &byte, 1); }

int ConvertLineEnds(const unsigned char* input, int count, std::uint8_t* lastReceived, unsigned char* output) {
    int out = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned char byte = input[i];
        if (byte == kLF) {
            if (*lastReceived != kCR) output[out++] = kCR;
        } else {
            output[out++] = byte;
        }
        *lastReceived = byte;
    }
    return out;
}

void ShowReceivedCharacters(PortRecord* port) {
    const int available = ReadAvailable(port);
    if (available <= 0) return;
    unsigned char received[kDisplayChunk];
    std::uint64_t count = static_cast<std::uint64_t>(available < kDisplayChunk ? available : kDisplayChunk);
    // The bytes are in the input buffer already; only Ctrl+Break can make this take fewer.
    ReadChars(port, 0, received, &count);
    // A host that shows a terminal of its own (escape sequences, lone CRs and LFs as they came)
    // gets the bytes before the window's line ends hide them; the window's text is the same.
    if (extension.tellReceivedBytes && count > 0)
        TUReceivedBytes(extension.terminalText, reinterpret_cast<const char*>(received), static_cast<std::int64_t>(count));
    unsigned char shown[kDisplayChunk];
    const int length = ConvertLineEnds(received, static_cast<int>(count), &port->lastReceived, shown);
    if (length == 0) return;

    Handle text = extension.terminalText;
    zep::TextLocation start{};
    zep::TextLocation end{};
    TUGetSelLocs(text, &start, &end);
    // Received text goes in before a selection, never over it.
    if (!SameLocation(start, end)) TUSetSelLocs(text, &start, &start, 0);
    TUInsert(text, reinterpret_cast<const char*>(shown), length);
    TUDisplaySelection(text);
    extension.windowModified = 1;
}

void TerminalIdle() {
    PortRecord* port = GetTerminalPort();
    if (!port) return;
    // Idle time never opens the port (only a typed key or a menu choice does), unless it waits
    // for its device to come back.
    if (!port->isOpen) {
        WaitForTerminalDevice(port);
        return;
    }
    if (port->transfer)
        TransferStep(port);
    else
        ShowReceivedCharacters(port);
    WatchTerminalDevice(port);
    // The watch asks for the line's status every few ticks, and that query (as any other the
    // port layer makes) notes bytes the driver lost: told here, with no query of its own.
    if (port->isOpen && TakeNotedOverrun(port)) TellLostBytes(port);
}

bool TerminalSelectionIsEmpty() {
    zep::TextLocation start{};
    zep::TextLocation end{};
    TUGetSelLocs(extension.terminalText, &start, &end);
    return SameLocation(start, end);
}

}  // namespace ztk
