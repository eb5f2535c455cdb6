// FormatMessageA for system errors: the platform's own table of texts, worded as Windows words
// them, for every Win32 code this platform reports, so that a host shows the same sentence on
// POSIX as on Windows.
#include <cstring>

#include "win32.h"

namespace {

// Pairs a Win32 code with its sentence. The text is stored without a line ending, because
// FormatMessageA appends CR LF itself and counts those two characters in the length it returns.
struct ErrorText {
    DWORD code;
    const char* text;
};

// Searched from the top and the first match wins, so order does not matter, but a second entry for
// the same code would never be reached. A code without an entry makes FormatMessageA fail with
// ERROR_MR_MID_NOT_FOUND.
const ErrorText kErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_OPERATION_ABORTED, "The I/O operation has been aborted because of either a thread exit or an application request."},
    {ERROR_IO_INCOMPLETE, "Overlapped I/O event is not in a signaled state."},
    {ERROR_IO_PENDING, "Overlapped I/O operation is in progress."},
    {ERROR_INVALID_FLAGS, "Invalid flags."},
    {ERROR_NO_UNICODE_TRANSLATION, "No mapping for the Unicode character exists in the target multi-byte code page."},
    {ERROR_NOT_FOUND, "Element not found."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_CANNOT_FIND_WND_CLASS, "Cannot find window class."},
    {ERROR_INVALID_INDEX, "Invalid index."},
    {ERROR_CONTROL_ID_NOT_FOUND, "Control ID not found."},
    {ERROR_RESOURCE_DATA_NOT_FOUND, "The specified image file did not contain a resource section."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, "The specified resource type cannot be found in the image file."},
    {ERROR_RESOURCE_NAME_NOT_FOUND, "The specified resource name cannot be found in the image file."},
    {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system."},
};

}  // namespace

// Returns the characters written without the terminating NUL, or 0 with the reason in the last
// error. A failed call leaves the buffer untouched, and a successful one leaves the last error as
// it was. The unnamed parameters have no effect.
DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, void*) {
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (const ErrorText& entry : kErrorTexts) {
        if (entry.code != messageId) continue;
        // Windows ends each system message with CR LF.
        const std::size_t length = std::strlen(entry.text) + 2;
        // The extra one is for the NUL. "Access is denied." has 17 characters, so length is 19 and
        // the buffer must hold at least 20; a size of 0 always ends here.
        if (length + 1 > size) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(buffer, entry.text, length - 2);
        // Three bytes take in the literal's own NUL, which ends the string: for the 17-character
        // text they land at offsets 17 to 19.
        std::memcpy(buffer + length - 2, "\r\n", 3);
        return static_cast<DWORD>(length);
    }
    // Reached only when no entry matched; ERROR_SUCCESS has an entry, so message 0 is found like
    // the others.
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
}
