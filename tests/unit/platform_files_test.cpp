// The platform's UTF-8 to UTF-16 conversion and its plain-file calls by wide path, against what
// Windows answers: units and replacements, error codes, attributes, and the wide-path streams.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "win32.h"

namespace {

namespace fs = std::filesystem;

std::vector<WCHAR> Wide(const std::string& utf8) {
    std::vector<WCHAR> units(utf8.size() + 1);
    const int count = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, units.data(), static_cast<int>(units.size()));
    units.resize(static_cast<std::size_t>(count));
    return units;
}

TEST(PlatformTextTest, Utf8BecomesUtf16WithIllFormedPartsReplaced) {
    struct Case {
        std::string utf8;  // converted with its terminator
        std::vector<WCHAR> units;
    };
    const Case cases[] = {
        {"", {0}},
        {"aZ", {'a', 'Z', 0}},
        {"\xC3\xA9\xE2\x82\xAC", {0xE9, 0x20AC, 0}},             // é €
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00, 0}},               // one emoji: a surrogate pair
        {"\xC0\x80", {0xFFFD, 0xFFFD, 0}},                       // overlong NUL: two bad bytes
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0}},           // an encoded surrogate
        {"\xE2\x82x", {0xFFFD, 'x', 0}},                         // a cut sequence is one subpart
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0}},  // above U+10FFFF
        {"\xFF" "a", {0xFFFD, 'a', 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Wide(c.utf8), c.units);
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, c.utf8.c_str(), -1, nullptr, 0), static_cast<int>(c.units.size()))
            << "a zero-sized buffer asks for the length";
    }
}

TEST(PlatformTextTest, RefusalsCarryTheCodesWindowsGives) {
    WCHAR units[8] = {0x1234, 0x1234};
    struct Case {
        const char* what;
        UINT codePage;
        DWORD flags;
        const char* text;
        int length;
        int room;
        DWORD error;
    };
    const Case cases[] = {
        {"ill-formed with MB_ERR_INVALID_CHARS", CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC0\x80", -1, 8,
         ERROR_NO_UNICODE_TRANSLATION},
        {"too small", CP_UTF8, 0, "abc", -1, 3, ERROR_INSUFFICIENT_BUFFER},
        {"other flags", CP_UTF8, 1, "abc", -1, 8, ERROR_INVALID_FLAGS},
        {"other code page", 1252, 0, "abc", -1, 8, ERROR_INVALID_PARAMETER},
        {"no text", CP_UTF8, 0, nullptr, -1, 8, ERROR_INVALID_PARAMETER},
        {"length 0", CP_UTF8, 0, "abc", 0, 8, ERROR_INVALID_PARAMETER},
        {"length -2", CP_UTF8, 0, "abc", -2, 8, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(c.codePage, c.flags, c.text, c.length, units, c.room), 0);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A counted text is taken as it is, NUL included, with no terminator added.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\0b", 3, units, 8), 3);
    EXPECT_EQ(units[1], 0);
    EXPECT_EQ(units[2], 'b');
}

TEST(PlatformFilesTest, CreateDeleteAndAttributesByWidePath) {
    ScratchFolder folder;
    const std::string file = folder / "D\xC3\xA9j\xC3\xA0 vu.txt";  // a name beyond ASCII reaches the disk intact
    const std::vector<WCHAR> wide = Wide(file);

    HANDLE created = CreateFileW(wide.data(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(created));
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(GetFileAttributesW(wide.data()), FILE_ATTRIBUTE_NORMAL);

    EXPECT_EQ(CreateFileW(wide.data(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    created = CreateFileW(wide.data(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS) << "success, and it was there";
    CloseHandle(created);

    chmod(file.c_str(), 0444);
    EXPECT_EQ(GetFileAttributesW(wide.data()), FILE_ATTRIBUTE_READONLY);
    chmod(file.c_str(), 0644);
    EXPECT_EQ(GetFileAttributesW(Wide(folder / "").data()), FILE_ATTRIBUTE_DIRECTORY);

    EXPECT_TRUE(DeleteFileW(wide.data()));
    EXPECT_FALSE(fs::exists(file));
    struct Missing {
        std::string path;
        DWORD error;
    };
    for (const Missing& m : {Missing{file, ERROR_FILE_NOT_FOUND}, Missing{folder / "no/such.txt", ERROR_PATH_NOT_FOUND},
                             Missing{"", ERROR_PATH_NOT_FOUND}}) {
        SCOPED_TRACE(m.path);
        EXPECT_FALSE(DeleteFileW(Wide(m.path).data()));
        EXPECT_EQ(GetLastError(), m.error);
        EXPECT_EQ(GetFileAttributesW(Wide(m.path).data()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), m.error);
        EXPECT_EQ(CreateFileW(Wide(m.path).data(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), m.error);
    }
    // A folder is neither opened nor deleted as a file.
    EXPECT_EQ(CreateFileW(Wide(folder / "").data(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileW(Wide(folder / "").data()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // An unpaired surrogate can name no POSIX file.
    const WCHAR lone[] = {'a', 0xD800, 0};
    EXPECT_EQ(GetFileAttributesW(lone), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

// What is no file stays where it is: deleting a FIFO or a device node (a capture once replaced
// /dev/null by a file), or opening a folder as a stream (whose length then read 2^63 - 1).
TEST(PlatformFilesTest, FifosDevicesAndFoldersAreNotFiles) {
    ScratchFolder folder;
    std::vector<std::string> others = {folder / "fifo"};
    ASSERT_EQ(mkfifo(others[0].c_str(), 0600), 0);
    // A null device of the test's own, where it may make one (as root).
    if (mknod((folder / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) others.push_back(folder / "null");
    const std::string link = folder / "link to fifo";
    ASSERT_EQ(symlink(others[0].c_str(), link.c_str()), 0);
    others.push_back(link);
    for (const std::string& path : others) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(DeleteFileW(Wide(path).data()));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_TRUE(fs::exists(fs::symlink_status(path)));
    }
    const std::string plain = folder / "plain.txt";
    std::ofstream(plain) << "x";
    const std::string toPlain = folder / "link to plain";
    ASSERT_EQ(symlink(plain.c_str(), toPlain.c_str()), 0);
    EXPECT_TRUE(DeleteFileW(Wide(toPlain).data())) << "a link to a file goes, the file stays";
    EXPECT_TRUE(fs::exists(plain));

    const WCHAR readMode[] = {'r', 'b', 0};
    errno = 0;
    EXPECT_EQ(_wfopen(Wide(folder / "").data(), readMode), nullptr);
    EXPECT_EQ(errno, EACCES);
}

TEST(PlatformFilesTest, WidePathStreamsSeekAndTellIn64Bits) {
    ScratchFolder folder;
    const std::string path = folder / "\xE2\x82\xAC big.bin";
    const WCHAR writeMode[] = {'w', 'b', 0};
    const WCHAR readMode[] = {'r', 'b', 0};
    std::FILE* stream = _wfopen(Wide(path).data(), writeMode);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(std::fwrite("\r\n\0x", 1, 4, stream), 4u);
    std::fclose(stream);
    // Beyond 4 GiB without writing it: a sparse file.
    constexpr long long kBig = 5'000'000'000LL;
    fs::resize_file(path, static_cast<std::uintmax_t>(kBig));

    stream = _wfopen(Wide(path).data(), readMode);
    ASSERT_NE(stream, nullptr);
    char head[4];
    ASSERT_EQ(std::fread(head, 1, 4, stream), 4u);
    EXPECT_EQ(std::string(head, 4), std::string("\r\n\0x", 4)) << "binary: no line ends touched";
    EXPECT_EQ(_ftelli64(stream), 4);
    EXPECT_EQ(_fseeki64(stream, 0, SEEK_END), 0);
    EXPECT_EQ(_ftelli64(stream), kBig);
    std::fclose(stream);

    EXPECT_EQ(_wfopen(Wide(folder / "missing").data(), readMode), nullptr);
    const WCHAR wideMode[] = {'r', 0x00E9, 0};
    EXPECT_EQ(_wfopen(Wide(path).data(), wideMode), nullptr);
}

}  // namespace
