// The platform's texts for the Win32 error codes it reports, as FormatMessageA gives them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win32.h"

namespace {

// Checks the platform's FormatMessageA on exact texts, on the presence of a text for further
// codes, and on refusals. The first two tests go through SystemText, which turns a refusal into an
// empty string, so a missing text shows up as a failed comparison. The last test mostly calls
// FormatMessageA directly, because it needs the return value and the last error.
std::string SystemText(DWORD code, DWORD size = 512) {
    // The filler is not NUL, so a terminator found after the text was written by the call.
    std::string buffer(size, '\x7f');
    // IGNORE_INSERTS leaves any % sequence in a text alone; no arguments are passed to fill one.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        buffer.data(), size, nullptr);
    if (length == 0) return {};
    EXPECT_EQ(buffer[length], '\0');
    return buffer.substr(0, length);
}

TEST(PlatformErrorTextTest, TheCodesTheSerialAndFileCallsReportReadAsOnWindows) {
    struct Case {
        DWORD code;
        const char* text;
    };
    const Case cases[] = {
        {ERROR_GEN_FAILURE, "A device attached to the system is not functioning.\r\n"},
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
        {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
        {ERROR_NOT_SUPPORTED, "The request is not supported.\r\n"},
        {ERROR_OPERATION_ABORTED,
         "The I/O operation has been aborted because of either a thread exit or an application request.\r\n"},
        {ERROR_INVALID_FUNCTION, "Incorrect function.\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(SystemText(c.code), c.text) << c.code;
}

TEST(PlatformErrorTextTest, EveryCodeTheErrnoMappingGivesHasAText) {
    // Only the ending is compared, which still catches a refused code, since an empty string
    // cannot end with it.
    for (DWORD code : {ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER, ERROR_NOT_ENOUGH_MEMORY, ERROR_TOO_MANY_OPEN_FILES,
                       ERROR_PATH_NOT_FOUND, ERROR_SHARING_VIOLATION, ERROR_FILE_EXISTS, ERROR_DISK_FULL,
                       ERROR_FILENAME_EXCED_RANGE, ERROR_IO_PENDING, ERROR_IO_INCOMPLETE, ERROR_NOT_FOUND})
        EXPECT_TRUE(SystemText(code).ends_with(".\r\n")) << code;
}

TEST(PlatformErrorTextTest, UnknownCodesShortBuffersAndOtherFormsAreRefused) {
    char buffer[64];
    // Clears the thread's last error so that a code left by an earlier call cannot satisfy the
    // check below.
    SetLastError(0);
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 4242, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
    // "Access is denied.\r\n" and its terminator need 20 bytes.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, buffer, 19, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The exact fit: 19 characters and the NUL at index 19 fill all 20 bytes, one more than the
    // refused size.
    EXPECT_EQ(SystemText(ERROR_ACCESS_DENIED, 20), "Access is denied.\r\n");
    // With no flag naming a source for the text, even a known code and ample room are refused.
    EXPECT_EQ(FormatMessageA(0, nullptr, ERROR_ACCESS_DENIED, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
