// Fault injection for the serial stand-in, kept per port name. Tests and tarq may set faults
// from another thread while the library polls, hence the lock.
#include "fault_injection.h"

#include <atomic>
#include <map>
#include <mutex>

#include "serial_faults.h"

namespace platform {
namespace {

std::mutex faultLock;
// False until a fault is set to anything but its default: the serial calls consult faults at
// every step of a transfer, and without any set that costs no lock and no lookup.
std::atomic<bool> faultsSet{false};

std::map<std::string, std::map<int, long long>>& Faults() {
    static auto* faults = new std::map<std::string, std::map<int, long long>>;
    return *faults;
}

std::string Key(const std::string& port) {
    std::string key = port;
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return key;
}

bool Known(int fault) { return fault >= PLATFORM_FAULT_LINE_ERRORS && fault <= PLATFORM_FAULT_READS_PEND; }

long long Default(int fault) { return fault == PLATFORM_FAULT_CTS ? -1 : 0; }

void NoteSet(int fault, long long value) {
    if (value != Default(fault)) faultsSet.store(true, std::memory_order_release);
}

long long Get(const std::string& key, int fault) {
    auto port = Faults().find(key);
    if (port == Faults().end()) return Default(fault);
    auto found = port->second.find(fault);
    return found == port->second.end() ? Default(fault) : found->second;
}

}  // namespace

long long SerialFault(const std::string& port, int fault) {
    if (!faultsSet.load(std::memory_order_acquire)) return Default(fault);
    std::lock_guard<std::mutex> hold(faultLock);
    return Get(Key(port), fault);
}

void SetSerialFault(const std::string& port, int fault, long long value) {
    std::lock_guard<std::mutex> hold(faultLock);
    Faults()[Key(port)][fault] = value;
    NoteSet(fault, value);
}

long long TakeSerialFault(const std::string& port, int fault, long long value) {
    // With none set, the fault is at its default, and setting the default changes nothing.
    if (!faultsSet.load(std::memory_order_acquire) && value == Default(fault)) return value;
    std::lock_guard<std::mutex> hold(faultLock);
    const std::string key = Key(port);
    const long long old = Get(key, fault);
    Faults()[key][fault] = value;
    NoteSet(fault, value);
    return old;
}

}  // namespace platform

int PlatformSetSerialFault(const char* portName, int fault, long long value) {
    if (!portName || !platform::Known(fault)) return -1;
    platform::SetSerialFault(portName, fault, value);
    return 0;
}

long long PlatformGetSerialFault(const char* portName, int fault) {
    if (!portName || !platform::Known(fault)) return 0;
    return platform::SerialFault(portName, fault);
}

void PlatformClearSerialFaults(void) {
    std::lock_guard<std::mutex> hold(platform::faultLock);
    platform::Faults().clear();
    platform::faultsSet.store(false, std::memory_order_release);
}
