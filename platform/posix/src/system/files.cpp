// Plain files by UTF-16 path: CreateFileW, DeleteFileW, GetFileAttributesW, and the C runtime's
// _wfopen, _fseeki64 and _ftelli64. POSIX has no share modes, so the share mode is taken and
// not enforced; everything else answers as Windows does, with its error codes, for folders and
// device nodes too. _wfopen opens a file to append to (a log) with care: see OpenForAppending.
#include <cerrno>
#include <string>

#include "handles.h"
#include "os.h"
#include "unicode.h"
#include "win_errors.h"

namespace platform {

namespace {

// A file opened by CreateFileW; closing the handle closes the descriptor.
struct FileObject : HandleObject {
    int fd = -1;
    bool Close() override {
        os::calls.close(fd);
        fd = -1;
        return true;
    }
};

HANDLE FailOpen(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// Windows tells a missing file from a missing folder on its way.
DWORD MissingError(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return ERROR_FILE_NOT_FOUND;
    struct stat folder {};
    const std::string parent = path.substr(0, slash);
    return os::calls.stat(parent.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                                    : ERROR_PATH_NOT_FOUND;
}

DWORD FileErrorFromErrno(int error, const std::string& path) {
    switch (error) {
        case ENOENT: return MissingError(path);
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EEXIST: return ERROR_FILE_EXISTS;
        case EISDIR: return ERROR_ACCESS_DENIED;  // a folder is not opened, nor deleted, as a file
        case EROFS: return ERROR_WRITE_PROTECT;
        case ETXTBSY:
        case EBUSY: return ERROR_SHARING_VIOLATION;
        case ENOSPC: return ERROR_DISK_FULL;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
        default: return ErrorFromErrno(error);
    }
}

// A log is appended to the file its name was given for: a link planted in its place (in a shared
// folder, say) could otherwise point the writes at any file its owner may write, and a FIFO
// without a reader would hold the opener up forever. What it creates is its owner's alone, since
// what is logged (a serial line's traffic) may be private.
std::FILE* OpenForAppending(const std::string& path, const std::string& mode) {
    const bool reads = mode.find('+') != std::string::npos;
    const int flags = (reads ? O_RDWR : O_WRONLY) | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    const int fd = os::calls.open(path.c_str(), flags, 0600);
    if (fd < 0) return nullptr;
    struct stat status {};
    if (os::calls.fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        os::calls.close(fd);
        errno = EINVAL;
        return nullptr;
    }
    std::FILE* file = fdopen(fd, mode.c_str());
    if (!file) {
        const int error = errno;
        os::calls.close(fd);
        errno = error;
    }
    return file;
}

}  // namespace
}  // namespace platform

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD, LPSECURITY_ATTRIBUTES, DWORD creationDisposition,
                   DWORD, HANDLE) {
    std::string path;
    if (!fileName) return platform::FailOpen(ERROR_INVALID_PARAMETER);
    if (!platform::WidePathToUtf8(fileName, &path)) return platform::FailOpen(ERROR_INVALID_NAME);
    if (path.empty()) return platform::FailOpen(ERROR_PATH_NOT_FOUND);

    const bool reads = desiredAccess & GENERIC_READ;
    const bool writes = desiredAccess & GENERIC_WRITE;
    int flags = O_CLOEXEC | O_NOCTTY | (reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY);
    switch (creationDisposition) {
        case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
        case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
        case OPEN_EXISTING: break;
        case OPEN_ALWAYS: flags |= O_CREAT; break;
        case TRUNCATE_EXISTING:
            if (!writes) return platform::FailOpen(ERROR_INVALID_PARAMETER);
            flags |= O_TRUNC;
            break;
        default: return platform::FailOpen(ERROR_INVALID_PARAMETER);
    }
    struct stat status {};
    const bool existed = os::calls.stat(path.c_str(), &status) == 0;
    // A folder opens only with backup semantics on Windows, which nothing here asks for.
    if (existed && S_ISDIR(status.st_mode))
        return platform::FailOpen(creationDisposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);

    const int fd = os::calls.open(path.c_str(), flags, 0666);
    if (fd < 0) return platform::FailOpen(platform::FileErrorFromErrno(errno, path));
    auto file = std::make_unique<platform::FileObject>();
    file->fd = fd;
    // Opening one that was there already succeeds but says so, for the two that may create.
    const bool mayCreate = creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS;
    SetLastError(mayCreate && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return platform::AddHandle(std::move(file));
}

BOOL DeleteFileW(LPCWSTR fileName) {
    std::string path;
    if (!fileName) return platform::Fail(ERROR_INVALID_PARAMETER);
    if (!platform::WidePathToUtf8(fileName, &path)) return platform::Fail(ERROR_INVALID_NAME);
    if (path.empty()) return platform::Fail(ERROR_PATH_NOT_FOUND);
    // Windows deletes files only; unlink would as well take a FIFO or a device node (/dev/null,
    // for a program run as root) from under everything that uses it, or a link to one.
    struct stat status {};
    if (os::calls.stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
        return platform::Fail(ERROR_ACCESS_DENIED);
    if (os::calls.unlink(path.c_str()) != 0) return platform::Fail(platform::FileErrorFromErrno(errno, path));
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
    std::string path;
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (!platform::WidePathToUtf8(fileName, &path)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat status {};
    if (path.empty() || os::calls.stat(path.c_str(), &status) != 0) {
        SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : platform::FileErrorFromErrno(errno, path));
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISDIR(status.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    // NORMAL stands alone: it means that no other attribute is set.
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

std::FILE* _wfopen(const WCHAR* fileName, const WCHAR* mode) {
    std::string path;
    std::string narrowMode;
    if (!platform::WidePathToUtf8(fileName, &path) || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    for (const WCHAR* at = mode; *at; ++at) {
        if (*at >= 0x80) {
            errno = EINVAL;
            return nullptr;
        }
        narrowMode.push_back(static_cast<char>(*at));
    }
    if (!narrowMode.empty() && narrowMode[0] == 'a') return platform::OpenForAppending(path, narrowMode);
    // As the Windows C runtime does, a folder is not opened as a file (fopen would give a stream
    // whose reads fail and whose length is 2^63 - 1).
    struct stat status {};
    if (os::calls.stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        errno = EACCES;
        return nullptr;
    }
    std::FILE* file = os::calls.fopen(path.c_str(), narrowMode.c_str());
    if (!file) {
        // As the Windows C runtime leaves it: the system's error beside errno.
        const int reason = errno;
        SetLastError(platform::FileErrorFromErrno(reason, path));
        errno = reason;
    }
    return file;
}

int _fseeki64(std::FILE* stream, long long offset, int origin) {
    return os::calls.fseeko(stream, static_cast<off_t>(offset), origin);
}

long long _ftelli64(std::FILE* stream) { return static_cast<long long>(os::calls.ftello(stream)); }
