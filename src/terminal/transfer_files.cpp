// The transfers' file access, over the C runtime's streams opened by wide path (a UTF-8 path
// reaches Windows intact only through the W calls).
#include "terminal/transfer_files.h"

#include <cstring>

#include "data/paths.h"
#include "win32.h"
#include "ztk2_abi.h"

namespace ztk {

namespace {

unsigned long lastSystemError = 0;

// Notes the system's error and answers it as a host code (TQGetLastError) or as `code`.
int Refused(int code = 0) {
    lastSystemError = GetLastError();
    return code ? code : TQGetLastError();
}

int OpenFile(const char* path, const WCHAR* mode, std::FILE** file) {
    *file = nullptr;
    if (std::strlen(path) > static_cast<std::size_t>(kLongestPath)) return kPathTooLong;
    WCHAR wide[kWidePathSize / 2];
    if (const int error = WidenUtf8Text(path, kWidePathSize, wide)) return error;
    SetLastError(0);
    *file = _wfopen(wide, mode);
    return *file ? 0 : Refused(kFileNotOpened);
}

}  // namespace

int OpenFileForReading(const char* path, std::FILE** file) {
    static const WCHAR kMode[] = {'r', 'b', 0};
    return OpenFile(path, kMode, file);
}

int OpenFileForWriting(const char* path, std::FILE** file) {
    static const WCHAR kMode[] = {'w', 'b', 0};
    if (const int error = OpenFile(path, kMode, file)) return error;
    // Every write goes to the system at once: a host that is killed loses nothing it wrote, and
    // a full disk fails the write that meets it, with the count that got through, instead of a
    // later flush that cannot say which bytes were lost.
    std::setvbuf(*file, nullptr, _IONBF, 0);
    return 0;
}

int GetFileLength(std::FILE* file, std::int64_t* length) {
    *length = 0;
    const long long position = _ftelli64(file);
    if (position < 0 || _fseeki64(file, 0, SEEK_END) != 0) return kFileLengthUnknown;
    const long long end = _ftelli64(file);
    if (_fseeki64(file, position, SEEK_SET) != 0 || end < 0) return kFileLengthUnknown;
    *length = end;
    return 0;
}

int ReadFileBytes(std::FILE* file, void* buffer, std::uint64_t n) {
    if (n == 0) return 0;
    const std::size_t count = std::fread(buffer, 1, static_cast<std::size_t>(n), file);
    if (count == n) return 0;
    if (std::ferror(file)) return kFileReadFailed;
    return std::feof(file) ? kFileEndedEarly : kFileReadFailed;
}

int WriteFileBytes(std::FILE* file, const void* buffer, std::uint64_t n, std::uint64_t* written) {
    *written = 0;
    if (n == 0) return 0;
    *written = std::fwrite(buffer, 1, static_cast<std::size_t>(n), file);
    return *written < n ? kFileWriteFailed : 0;
}

int CloseFile(std::FILE* file) { return std::fclose(file) == 0 ? 0 : kFileNotClosed; }

int CreateFileReplacing(const char* path) {
    WCHAR wide[kWidePathSize / 2];
    if (PlainFileExists(path) == 1) {
        if (const int error = WidenUtf8Text(path, kWidePathSize, wide)) return error;
        if (!DeleteFileW(wide)) return Refused();
    }
    if (const int error = WidenUtf8Text(path, kWidePathSize, wide)) return error;
    const HANDLE created =
        CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) return Refused();
    CloseHandle(created);
    return 0;
}

unsigned long LastFileSystemError() { return lastSystemError; }

}  // namespace ztk
