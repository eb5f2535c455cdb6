// The port list: records made from the registry scan, appended, found, removed; closing all
// ports and resetting the list.
#include "ports/port_list.h"

#include <cstring>

#include "host/host_calls.h"
#include "host/helpers.h"
#include "host/memory.h"
#include "ports/baud_table.h"
#include "ports/port_io.h"
#include "ports/port_settings.h"
#include "terminal/menus.h"
#include "terminal/terminal_window.h"

namespace ztk {

PortState ports{};

namespace {

constexpr int kNoMemory = 1;
constexpr std::int32_t kDefaultBufferSize = 4096;

void CopyName(char* destination, std::size_t size, const char* name) {
    const std::size_t length = strnlen(name, size - 1);
    std::memcpy(destination, name, length);
    destination[length] = '\0';
}

PortRecord* NewPortRecord(const char* name) {
    auto* port = reinterpret_cast<PortRecord*>(NewPtr(sizeof(PortRecord)));
    if (port) InitPortRecord(port, name);
    return port;
}

void ReleasePortRecord(PortRecord* port) {
    DisposePtr(port->inputBuffer);
    DisposePtr(reinterpret_cast<Ptr>(port));
}

}  // namespace

void InitPortRecord(PortRecord* port, const char* name) {
    std::memset(port, 0, sizeof *port);
    CopyName(port->name, sizeof port->name, name);
    CopyName(port->name2, sizeof port->name2, name);
    CopyName(port->name3, sizeof port->name3, name);
    port->baudIndex = kDefaultBaudIndex;
    port->twoStopBits = 1;
    port->eightDataBits = 1;
    port->echo = 1;
    port->bufferSize = kDefaultBufferSize;
}

int AddZTKPort(PortRecord* port) {
    PortRecord** link = &ports.list;
    for (; *link; link = &(*link)->next) {
        if (CompareNoCase((*link)->name, port->name) == 0) {
            PrintNotice("BUG: AddZTKPort\r");
            return 1;
        }
    }
    port->next = nullptr;
    *link = port;
    return 0;
}

void DisposeZTKPort(PortRecord* port) {
    for (PortRecord** link = &ports.list; *link; link = &(*link)->next) {
        if (*link == port) {
            *link = port->next;
            ReleasePortRecord(port);
            return;
        }
    }
    PrintNotice("BUG: DisposeZTKPort\r");
}

PortRecord* GetPortByIndex(int index) {
    if (index < 0) return nullptr;
    PortRecord* port = ports.list;
    for (; port && index > 0; --index) port = port->next;
    return port;
}

PortRecord* GetPortByName(const char* name) {
    for (PortRecord* port = ports.list; port; port = port->next)
        if (CompareNoCase(port->name, name) == 0) return port;
    return nullptr;
}

namespace {

// Scans the system's port names and adds a record for each, or with `newOnly` for each one the
// list lacks (else a name the list has is noticed as a fault): 0, or kNoMemory when a record
// could not be made (the records made before it stay).
int AddScannedPorts(bool newOnly) {
    ScanPortNames(ports.scanText, kScanTextLength, &ports.scanCount);
    char name[kPortNameSize];
    for (int index = 0; GetScannedPortName(index, name); ++index) {
        if (newOnly && GetPortByName(name)) continue;
        PortRecord* port = NewPortRecord(name);
        if (!port) return kNoMemory;
        if (AddZTKPort(port) != 0) ReleasePortRecord(port);
    }
    return 0;
}

}  // namespace

int BuildPortList() {
    ports.testMode = 0;
    const int result = AddScannedPorts(false);
    if (result != 0) {
        DisposePortList();
        ClearScanResult();
    }
    return result;
}

int AddAppearedPorts() {
    const int result = AddScannedPorts(true);
    FillPortSubmenus();
    return result;
}

void DisposePortList() {
    // Nothing may point into the list once it is gone.
    ports.terminalPort = nullptr;
    ports.operationsPort = nullptr;
    while (ports.list) DisposeZTKPort(ports.list);
}

void CloseAllPorts() {
    for (PortRecord* port = ports.list; port;) {
        PortRecord* next = port->next;
        DrainAndCancelPortIOAndClearFlags(port);
        ClosePortByName(port->name);
        port = next;
    }
}

int ResetSerialPorts() {
    SetTerminalPort(nullptr);
    SetOperationsPort(nullptr);
    // A reset throws away what has not gone out, as killio does; closing then finds nothing to
    // wait for.
    for (PortRecord* port = ports.list; port; port = port->next) CancelPortIOAndClearFlags(port);
    CloseAllPorts();
    DisposePortList();
    const int result = BuildPortList();
    FillPortSubmenus();
    return result;
}

}  // namespace ztk
