// The files the terminal transfers send and capture: opened by UTF-8 path as binary streams,
// measured, read and written whole, closed, and created anew in place of an existing file.
// Each routine returns 0 or a host code.
#pragma once

#include <cstdint>
#include <cstdio>

namespace ztk {

constexpr int kFileReadFailed = 603;
constexpr int kFileWriteFailed = 604;
constexpr int kFileLengthUnknown = 605;
constexpr int kFileNotOpened = 606;
constexpr int kFileNotClosed = 607;
constexpr int kFileEndedEarly = 610;

// "rb" and "wb" (writing empties the file, and is not buffered): 248 for a path above 2000
// bytes, 1583 when it cannot be converted, 606 when the system refuses. *file is null unless the
// result is 0. Where a routine fails, errno holds the system's reason, if it gave one.
int OpenFileForReading(const char* path, std::FILE** file);
int OpenFileForWriting(const char* path, std::FILE** file);
// The whole length, whatever the position; the position is kept.
int GetFileLength(std::FILE* file, std::int64_t* length);
// All n bytes or an error: 610 when the file ends first, 603 for anything else.
int ReadFileBytes(std::FILE* file, void* buffer, std::uint64_t n);
// *written tells how many went out; 604 when fewer than n.
int WriteFileBytes(std::FILE* file, const void* buffer, std::uint64_t n, std::uint64_t* written);
int CloseFile(std::FILE* file);
// A new empty file at the path, deleting a plain file already there: the system's error as a
// host code, or 1583 when the path cannot be converted.
int CreateFileReplacing(const char* path);
// The Windows error of the last open or creation above that the system refused, taken as it
// failed (0 when the system gave none): the reason a file alert names.
unsigned long LastFileSystemError();

}  // namespace ztk
