// The port list: one record per registered serial port, in registry order; the scan result it
// was built from; the two port selections; the old port names and channel numbers.
#pragma once

#include <cstdint>

#include "ports/port_record.h"
#include "ztk2_abi.h"

namespace ztk {

constexpr int kScanTextLength = 1023;  // the kept scan result, in characters

struct PortState {
    PortRecord* list;
    PortRecord* terminalPort;
    PortRecord* operationsPort;
    char scanText[kScanTextLength + 1];  // COM1;COM3; as the last list build scanned it
    int scanCount;                       // registry values that scan read
    int testMode;
    Handle testBuffer;  // made at the first test-mode write, kept until unloading
};

// One instance per load.
extern PortState ports;

// A record of that name with the default settings (9600 baud, 8 data bits, 2 stop bits, no parity,
// echo on, no handshake, CR line ends, RTS on, 4096-byte buffer), closed, zero elsewhere.
void InitPortRecord(PortRecord* port, const char* name);

// The list. Building scans the registry and switches test mode off: 0, or 1 when there is no
// memory for a record (the list and the scan result are then empty).
int BuildPortList();
void DisposePortList();
// A new scan: a port it finds that the list lacks gets a record with the default settings, at the
// end; the records already listed stay as they are, with their settings, state and selections,
// also those whose device is gone. The scan becomes the kept result; the port submenus are
// refilled. 0, or 1 when there is no memory for a record.
int AddAppearedPorts();
// Appends a record: 0, or nonzero (after a notice) when its name is already listed; the caller
// still owns a record that was not added.
int AddZTKPort(PortRecord* port);
// Unlinks and releases a record of the list.
void DisposeZTKPort(PortRecord* port);
PortRecord* GetPortByIndex(int index);
PortRecord* GetPortByName(const char* name);

// The registry scan. `buffer` holds `length` + 1 bytes; each name is followed by ";" while it
// fits in `length` characters; `count` is the number of values read, fitting or not.
void ScanPortNames(char* buffer, int length, int* count);
int RegisteredPortCount();
// The last scan's text into `buffer` (`length` + 1 bytes): 0, or 2006 (buffer empty) when longer.
int GetPortNamesText(char* buffer, int length);
// The `index`-th name of the last scan into `name` (kPortNameSize bytes): false when missing.
bool GetScannedPortName(int index, char* name);
void ClearScanResult();

// Modem -> COM1, Printer -> COM2, in place: 1 when it replaced, else 0.
int MapOldPortName(char* name);
// Channel 0 is COM1, 1 and 2 are COM2 (the printer): 0, 10008 for another number, 10039 when
// the port is not listed.
int GetPortByChannel(int channel, PortRecord** port);
// The record's isOpen; a notice and 0 without a record.
int ZTKPortIsOpen(const PortRecord* port);

// The selections; setting refreshes the status area only when the choice changes.
PortRecord* GetTerminalPort();
void SetTerminalPort(PortRecord* port);
PortRecord* GetOperationsPort();
void SetOperationsPort(PortRecord* port);

// The terminal port, opened if need be: 0 with *port set, or the error (alerted when `alert`).
int MakeTerminalPortReady(int alert, PortRecord** port);

// Every port's I/O cancelled, its error flags cleared, and the port closed.
void CloseAllPorts();
// Selections none, every port closed, the list built anew with default settings, the port
// submenus refilled: the build's result.
int ResetSerialPorts();

}  // namespace ztk
