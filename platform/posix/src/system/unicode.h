// UTF-8 and UTF-16 as the Windows conversion calls see them, for the platform's own use too:
// wide paths become the UTF-8 paths POSIX takes.
#pragma once

#include <string>

#include "win32.h"

namespace platform {

// A zero-terminated UTF-16 path as UTF-8: false for a null path or an unpaired surrogate, which
// no UTF-8 path can name.
bool WidePathToUtf8(const WCHAR* path, std::string* utf8);

}  // namespace platform
