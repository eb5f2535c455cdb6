// Execute functions of the operations whose behaviour is not built yet: they accept the command
// and do nothing. Each moves to its own file when it is built.
#include "operations/operations.h"

namespace ztk {

int ExecuteZTK2(void*) { return 0; }

}  // namespace ztk
