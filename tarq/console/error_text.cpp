// Error texts: the extension's string list 1100 for its own codes, and the host's own table.
#include "error_text.h"

#include "data/error_codes.h"
#include "device_gone.h"
#include "host/host.h"
#include "host/serial_port_map.h"
#include "win32.h"

namespace tarq {

namespace {

// Turns an error code into the sentence shown to the user and, separately, into advice on what to
// do next. ErrorText picks its source by the code's range or by table lookup, and ErrorLine puts
// the number in front of the result. NextStep has its own table, so a code can have a message
// without advice. Both lookups treat a code above 100000 as a wrapped Windows error and subtract
// that base before asking about it. An empty string from either means there is nothing to say.
struct HostMessage {
    int code;
    const char* text;
};

// The host's messages for the codes it defines and the extension passes on.
const HostMessage kHostMessages[] = {
    {-1, "User abort."},
    {1, "Out of memory."},
    {17, "Unknown number type."},
    {94, "Expected a string variable."},
    {95, "Expected a numeric variable."},
    {134, "Timed out while reading."},
    {135, "Timed out while writing."},
    {185, "A string parameter has no text."},
    {190, "This number type is not supported here."},
    {248, "The path is too long."},
    {330, "The wave does not exist."},
    {374, "This operation does not work on text waves."},
    {412, "Expected a numeric wave, got a text wave."},
    {414, "Index out of range."},
    {603, "The file could not be read."},
    {604, "The file could not be written."},
    {605, "The length of the file could not be found."},
    {606, "The file could not be opened."},
    {607, "The file could not be closed."},
    {608, "The file position could not be set."},
    {609, "The file position could not be found."},
    {610, "Unexpected end of file."},
    {911, "Hex reads and writes do not work on text waves."},
    {912, "Hex reads do not work on string variables."},
    {978, "This routine may be called only from the main thread."},
    {1252, "This kind of wave holds no numbers."},
    {1506, "There is no window for this message."},
    {1583, "The text could not be converted to UTF-16."},
    {2006, "The text is too long for its buffer."},
};

struct NextStepText {
    int code;
    const char* text;
};

// Also a marker: NextStep compares an entry's pointer with this array's address and answers with
// the actual port names instead of this text. An entry that spells out similar words, such as the
// one for 10035, is shown as written, so an entry must name this array to get the list.
const char kListPorts[] = "ZTKGetPortList2/SCAN; print S_ZTK lists the port names";
const char kBufferSizes[] = "ZTK2 takes buffer sizes from 32 to 100,000,000 bytes, 4096 by default (ZTK2 buffer=1000000)";

const NextStepText kNextSteps[] = {
    {10009, kBufferSizes},
    {10049, kBufferSizes},
    {10050, "leave /N out for items of up to 255 characters; /N=0 reads empty items"},
    {10051, "give /S the bytes each string takes, e.g. ZTKReadBinary2/S=16 s; add /T to end it early"},
    {10002, "ZTK2 takes the rates 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 128000, "
            "230400, 256000, 460800 and 921600 (ZTK2 baud=9600)"},
    {134, "check the instrument and the port's settings (ZTK2 baud=...), give a longer /O, or /Q to "
          "take a time-out as no error"},
    {135, "the line holds the bytes up: check the handshake (ZTK2 out=0) and the cable, or give a longer /O"},
    {330, "make the wave first, e.g. Make/N=10 w"},
    {2104, "make it first with Variable, String or Make"},
    {10015, "help ZTKWriteWave2 shows a format"},
    {10034, kListPorts},
    {10035, "choose one, e.g. ZTKOperationsPort2 COM1 (ZTKGetPortList2/SCAN; print S_ZTK lists them)"},
    {10036, "choose one, e.g. ZTKTerminalPort2 COM1"},
    {10037, kListPorts},
    {10038, kListPorts},
    {10039, kListPorts},
    {10041, "the port's device is missing: `ports` shows tarq's device map; plug it in and try again"},
    {10042, "close the other program, then try again"},
    {10046, "help ZTKReadBinary2 lists the type codes"},
    {10054, "a pseudo-terminal or a virtual port has no modem lines: `ports` shows which device is behind the port"},
    {10055, "give the time in milliseconds, e.g. ZTK2 pulseDTR=100 or ZTK2 sendBreak=250"},
    {10056, "e.g. ZTK2 setDTR=0 or ZTK2 setRTS=1"},
    {10058, "a pseudo-terminal, a virtual port or a USB adapter that offers no break cannot send one"},
};

// Both ends belong to the range. A code's distance from the first is its index in the string list,
// so 10041 asks for string 41.
constexpr int kOwnCodesFirst = 10000;
constexpr int kOwnCodesLast = 11999;
constexpr int kErrorList = 1100;
// Windows errors reach the host as this base plus the error (WindowsErrorToTarqError).
constexpr int kWindowsErrorBase = 100000;

// The system's own sentence for a Windows error: Windows' on Windows, the platform's table on
// POSIX; empty when the system has none.
std::string SystemErrorText(int error) {
    char text[512];
    // IGNORE_INSERTS leaves markers such as %1 in the text, as no arguments are passed for them. A
    // failed call returns length 0, which makes the sentence empty without reading the buffer.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
    std::string sentence(text, length);
    // System messages commonly end in CR LF, which would break the one-line form that ErrorLine
    // builds.
    while (!sentence.empty() && (sentence.back() == '\n' || sentence.back() == '\r' || sentence.back() == ' '))
        sentence.pop_back();
    return sentence;
}

// A wrong port name is best answered with the names there are.
std::string PortsHere() {
    // The map is asked for at each call, so the names are those it gives at that moment.
    const auto ports = SerialPortMap();
    if (ports.empty()) return "no serial port is listed here (ports says where tarq looked)";
    std::string names;
    for (const auto& port : ports) names += (names.empty() ? "" : ", ") + port.first;
    return "the ports here: " + names + " (ports tells which device is which)";
}

}  // namespace

std::string ErrorText(Host& host, int code) {
    if (code >= kOwnCodesFirst && code <= kOwnCodesLast) {
        char text[256];
        // A code in this range returns here whatever the list gives, so the tables below are not
        // tried for it.
        GetWinIndString(host.Module(), text, kErrorList, code - kOwnCodesFirst);
        return text;
    }
    for (const HostMessage& message : kHostMessages)
        if (message.code == code) return message.text;
    // The base itself does not count as a Windows error. 100005 becomes error 5, which is shown
    // with its number even when the system has no sentence for it.
    if (code > kWindowsErrorBase) {
        const int error = code - kWindowsErrorBase;
        const std::string sentence = SystemErrorText(error);
        return "Windows error " + std::to_string(error) + (sentence.empty() ? "." : ": " + sentence);
    }
    // Asked last, so a code found in the host's table keeps that text even if this lookup knows it
    // too.
    if (const char* text = DataErrorText(code)) return text;
    return {};
}

std::string ErrorLine(Host& host, int code) {
    const std::string text = ErrorText(host, code);
    return "error " + std::to_string(code) + (text.empty() ? "" : ": " + text);
}

std::string NextStep(int code) {
    // The first entry with the code wins. The comparison with kListPorts is of addresses, not of
    // characters.
    for (const NextStepText& step : kNextSteps)
        if (step.code == code) return step.text == kListPorts ? PortsHere() : step.text;
    // The base is taken off only from codes above it, so the unsigned cast does not see a negative
    // number. Other Windows errors fall through to no advice.
    if (code > kWindowsErrorBase && WindowsErrorMeansDeviceGone(static_cast<unsigned long>(code - kWindowsErrorBase)))
        return "the port's device went away (unplugged or switched off?): plug it back in; the next operation on the "
               "port opens it again, with its settings";
    return {};
}

}  // namespace tarq
