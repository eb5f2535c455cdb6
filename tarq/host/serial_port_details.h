// What tarq's `ports` command tells about each serial port: the device behind the name and what
// the system knows of it (on POSIX from sysfs: driver, USB identity, a stable path to map it by;
// on Windows the name in the system's device list), and the serial devices no map entry names.
#pragma once

#include <string>
#include <vector>

namespace tarq {

struct SerialPortDetails {
    std::string name;       // the port name the library sees; empty for a device no entry names
    std::string device;     // what the name opens, or the unnamed device's path
    bool missing = false;   // nothing is there (a map entry whose device has gone)
    // What is there instead of a serial device, when the system says ("a regular file", "a mem
    // device" for /dev/null); empty for a terminal, or when nothing can be told.
    std::string notSerial;
    std::string driver;     // e.g. ftdi_sio, cdc_acm
    std::string vendorId;   // USB IDs as four hex digits, e.g. 0403 and 6001
    std::string productId;
    std::string manufacturer;
    std::string product;
    std::string serialNumber;
    std::string stablePath;    // a /dev/serial/by-id link that names the device whatever its number
    std::string friendlyName;  // Windows: "USB Serial Port (COM5)"
};

// The ports of the port list in its order, then the serial devices the list leaves out.
// `systemRoot` is where sys/ and dev/ are looked for ("" for the machine's own); tests give a
// made-up tree.
std::vector<SerialPortDetails> DescribeSerialPorts(const std::string& systemRoot);

}  // namespace tarq
