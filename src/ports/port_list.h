// The port list: one record per registered serial port, and the two port selections.
#pragma once

namespace ztk {

// Scans the registered ports into the list: 0, or 1 when there is no memory for a record.
int BuildPortList();
void DisposePortList();
void CloseAllPorts();

}  // namespace ztk
