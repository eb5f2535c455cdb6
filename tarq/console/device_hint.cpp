// The device-map hint for error 10041. The library says only that the port cannot be opened;
// which entry is at fault the map itself shows.
#include "device_hint.h"

#include <cctype>
#include <vector>

#include "device_access.h"
#include "error_text.h"
#include "host/host.h"
#include "host/serial_port_details.h"
#include "language/lexer.h"

namespace tarq {

namespace {

constexpr int kPortMissing = 10041;
constexpr int kPortInUse = 10042;

// Whether a word of the command line names the port, directly or by its old name.
bool Names(const std::string& arguments, const std::string& port) {
    std::string word;
    for (std::size_t i = 0; i <= arguments.size(); ++i) {
        const char c = i < arguments.size() ? arguments[i] : ' ';
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += c;
            continue;
        }
        if (SameName(word, port) || (SameName(word, "Modem") && SameName(port, "COM1")) ||
            (SameName(word, "Printer") && SameName(port, "COM2")))
            return true;
        word.clear();
    }
    return false;
}

}  // namespace

std::string DeviceHint(Host& host, const std::string& arguments) {
    std::vector<std::string> all, named;
    for (const SerialPortDetails& port : DescribeSerialPorts(host.Options().systemRoot)) {
        if (port.name.empty() || (!port.missing && port.notSerial.empty())) continue;
        const std::string fault = port.name + " -> " + port.device +
                                  (port.missing ? " is missing" : " is not a serial device (" + port.notSerial + ")");
        all.push_back(fault);
        if (Names(arguments, port.name)) named.push_back(fault);
    }
    const std::vector<std::string>& shown = named.empty() ? all : named;
    if (shown.empty()) return NextStep(kPortMissing);
    std::string hint;
    for (const std::string& fault : shown) hint += (hint.empty() ? "" : "; ") + fault;
    return hint + ": `ports` shows tarq's device map; ZTK2 resetPorts scans again";
}

std::string DeniedHint(Host& host, const std::string& arguments) {
    for (const SerialPortDetails& port : DescribeSerialPorts(host.Options().systemRoot)) {
        if (port.name.empty() || !Names(arguments, port.name)) continue;
        if (std::string problem = DeviceAccessProblem(port.device); !problem.empty()) return problem;
    }
    return NextStep(kPortInUse);
}

}  // namespace tarq
