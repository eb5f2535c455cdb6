// The process environment as the Windows calls give it: GetEnvironmentVariableA and
// SetEnvironmentVariableA over getenv and setenv.
#include <cstring>

#include "os.h"
#include "win_errors.h"

namespace {

DWORD NotAnswered(DWORD error) {
    SetLastError(error);
    return 0;
}

}  // namespace

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    if (!name) return NotAnswered(ERROR_INVALID_PARAMETER);
    const char* value = std::getenv(name);
    if (!value) return NotAnswered(ERROR_ENVVAR_NOT_FOUND);
    const std::size_t length = std::strlen(value);
    // Too small a buffer is left alone, and the answer is the size it needs, terminator included.
    if (!buffer || length >= size) return static_cast<DWORD>(length + 1);
    std::memcpy(buffer, value, length + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(length);
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
    if (!name || !*name || std::strchr(name, '=')) return platform::Fail(ERROR_INVALID_PARAMETER);
    // No value removes the variable; removing one that is not there is no failure.
    const int result = value ? setenv(name, value, 1) : unsetenv(name);
    return result == 0 ? TRUE : platform::Fail(ERROR_NOT_ENOUGH_MEMORY);
}
