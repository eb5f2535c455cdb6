// The one instance of the extension's state.
#include "core/extension.h"

namespace ztk {

ExtensionState extension{};

}  // namespace ztk
