// The fault command where the serial calls are tarq's own stand-in: it makes a port's device
// show what a pseudo-terminal cannot (line errors, the CTS line, a write that stays pending, a
// refused call).
#include <cmath>
#include <string>

#include "console.h"
#include "fault_command.h"
#include "language/lexer.h"
#include "serial_faults.h"

namespace tarq {

namespace {

// Reads a fault command line with the Lexer and either clears the faults or sets one on a named
// port through the platform's serial calls. The kind is looked up in a table that also supplies
// the kinds listed in the usage text. A line that fits neither form changes nothing and ends in
// that usage text.
struct FaultName {
    const char* name;
    PlatformSerialFault fault;
};

const FaultName kFaults[] = {
    {"lineerror", PLATFORM_FAULT_LINE_ERRORS},
    {"cts", PLATFORM_FAULT_CTS},
    {"writepending", PLATFORM_FAULT_WRITE_PENDING_POLLS},
    {"setcommstate", PLATFORM_FAULT_SET_COMM_STATE},
    {"setcommtimeouts", PLATFORM_FAULT_SET_COMM_TIMEOUTS},
    {"closehandle", PLATFORM_FAULT_CLOSE_HANDLE},
    {"modemstatus", PLATFORM_FAULT_MODEM_STATUS},
    {"readspend", PLATFORM_FAULT_READS_PEND},
};

// "fault PORT KIND VALUE" or "fault clear".
bool SetFault(Console& console, Host&, const std::string& arguments) {
    Lexer lexer(arguments);
    // The word clear is taken here before port names, so it cannot serve as a port. With more text
    // after it, the line falls to the usage message.
    if (lexer.Peek().Is(TokenKind::kName) && SameName(lexer.Peek().text, "clear")) {
        lexer.Next();
        if (lexer.AtEnd()) {
            PlatformClearSerialFaults();
            return true;
        }
    } else if (lexer.Peek().Is(TokenKind::kName)) {
        const std::string port = lexer.Next().text;
        // A missing kind stays empty and matches no table entry.
        const std::string kind = lexer.Peek().Is(TokenKind::kName) ? lexer.Next().text : std::string();
        const Token value = lexer.Next();
        // 1.5 fails the trunc test, and the limit of 2^62 keeps the later cast to long long in
        // range.
        const bool whole = value.Is(TokenKind::kNumber) && value.number == std::trunc(value.number) &&
                           std::fabs(value.number) < 0x1p62;
        for (const FaultName& fault : kFaults)
            if (whole && lexer.AtEnd() && SameName(kind, fault.name)) {
                PlatformSetSerialFault(port.c_str(), fault.fault, static_cast<long long>(value.number));
                return true;
            }
    }
    std::string kinds;
    for (const FaultName& fault : kFaults) kinds += std::string(kinds.empty() ? "" : "|") + fault.name;
    console.Fail("error: usage: fault PORT " + kinds + " VALUE, or fault clear");
    return false;
}

}  // namespace

// The extern declaration in the header gives this const external linkage; by default it would be
// local to this source file.
const HostCommand kFaultCommand = {
    "fault", "fault PORT KIND VALUE | fault clear",
    "make the port's device show a fault: lineerror FLAGS (CE_* flags for the next error query), cts "
    "-1|0|1, writepending POLLS, setcommstate|setcommtimeouts|closehandle|modemstatus WIN32ERROR, "
    "readspend 0|1; clear undoes them all",
    &SetFault};

}  // namespace tarq
