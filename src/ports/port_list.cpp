// The port list. The registry scan and the port records come with the port layer; until then
// the list is empty.
#include "ports/port_list.h"

namespace ztk {

int BuildPortList() { return 0; }
void DisposePortList() {}
void CloseAllPorts() {}

}  // namespace ztk
