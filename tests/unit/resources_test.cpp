// The library's resources as the host reads them through the platform's resource calls: the
// string lists, the operation list, the menus with their records and help, the dialog template,
// and which module's resources a handle reaches.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/helpers.h"
#include "host/module_loader.h"
#include "host_fixture.h"
#include "win32.h"

namespace ztk::testing {
namespace {

// Checks the stored resources byte for byte against tables written out here, so a change to a
// text, an id or an order in the resources must be made here too. Resource copies one resource
// into a string, Reader walks those bytes from front to back, and ReadMenu builds on Reader to
// turn a menu into a list that can be compared whole. The string lists are also read through
// GetZEPIndString, which the tests call only after StartHost has succeeded. Entry n of a list is
// element n - 1 of its table, so the order of the texts counts as much as their wording.
const char* const kErrorTexts[] = {
    "ZTK2 unable to open window",
    "Invalid baud rate",
    "Data bits must be 7 or 8",
    "Stop bits must be 1 or 2",
    "Parity is 0 for none, 1 for odd, 2 for even",
    "Handshake is 0 for none, 1 for CTS, 2 for XON/XOFF",
    "Echo is 0 for off, 1 for on",
    "Port is 0 for modem, 1 for printer",
    "Buffer size must be at least 32 bytes",
    "The port is busy",
    "The port could not be initialized",
    "There is not enough memory for the input buffer",
    "No port is selected",
    "Another ZTK2 operation is in progress",
    "The numeric format must end with a valid numeric conversion character.",
    "Not used.",
    "Not used.",
    "This version of ZTK2 requires Tarq version 8.00 or later",
    "Can\xD5t do ZTKBinaryWaveRead2 or ZTKBinaryWaveWrite2 on a text wave. Use ZTKWaveRead2 or ZTKWaveWrite2.",
    "The channel number must be 0 (for the input port) or 1 (for the output port).",
    "The status code must be between 0 and 6.",
    "Break detected.",
    "No parallel device is selected.",
    "A framing error occurred (check baud rate, parity, stop bits).",
    "An I/O error occurred.",
    "Mode error.",
    "Parallel device is out of paper.",
    "Overrun error - too many characters received or sent to fit in buffer.",
    "Parallel port timeout.",
    "Input overrun error - too many characters received to fit in input buffer.",
    "A parity error occurred (check baud rate, parity, stop bits).",
    "Input overrun error - too many characters sent to fit in output buffer.",
    "An communications error of unknown nature occurred.",
    "Unknown port name.",
    "No port is selected for command line operations. Commands will not work until you select a port.",
    "No port is selected for terminal operations. Terminal operations will not work until you select a port.",
    "Expected the name of an installed port (such as Printer, Modem, COM1, COM2).",
    "Expected the name of an installed port (such as Printer, Modem, COM1, COM2) or 'None'.",
    "The specified port is not available on this machine.",
    "Expect 0 (CR), 1 (LF), or 2 (CRLF) for terminalEOL.",
    "The port can't be opened. This machine may not have the specified port or may not be configured to use the "
    "port.",
    "The port appears to be in use by another program.",
    "This baud rate is not supported on Windows.",
    "A UNIX-related error occurred. See the history for diagnostics.",
    "A system-related error occurred. See the history for diagnostics.",
    "Bad binary data type. Codes are the same as those used for the WaveType function.",
    "Serial reads are limited to 4 billion bytes at a time.",
    "Serial writes are limited to 4 billion bytes at a time.",
    "Buffer size must be from 32 to 100,000,000 bytes",
    "The item length /N must be a whole number from 0 to 9.2e18.",
    "The string length /S must be from 0 to 2147483647 bytes.",
    "RTS is run by the CTS handshake (out=1): turn it off (ZTK2 out=0) to set RTS.",
    "DTR is run by the DTR handshake (in=1): turn it off (ZTK2 in=0) to set DTR.",
    "The port has no modem lines: DTR, RTS and break cannot be set, nor DSR, DCD and RI read.",
    "A line pulse or break lasts from 1 to 60000 milliseconds.",
    "A line is set with 0 (off) or 1 (on).",
    "This system drops DTR and RTS when a port closes: they cannot be kept up (hupcl=0).",
    "The port's device cannot send a break.",
};

// List 1102, in entry order: entry 4 is "Send File...", the element at index 3.
const char* const kMenuTexts[] = {
    "Send ZTK2 Text", "Send Selected Text", "Stop Sending Text",   "Send File...",
    "Stop Sending File", "Receive File...", "Stop Receiving File", "Error opening file",
};

// The bytes of a resource of the given module (null: this program), or nullopt.
std::optional<std::string> Resource(HMODULE module, LPCSTR type, int id) {
    // FindResourceA takes the name before the type, the reverse of this helper's own parameters.
    // The number travels as a pointer value made by MAKEINTRESOURCEA, not as text.
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    // A missing resource stays distinct from an empty one, so ASSERT_TRUE on the result asks
    // whether the resource exists, not whether it holds bytes.
    if (!found) return std::nullopt;
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
    // The length comes from SizeofResource because the data holds zero bytes; building the string
    // from the pointer alone would stop at the first of them.
    return std::string(data, SizeofResource(module, found));
}

// Reads little-endian fields of a resource in order.
class Reader {
public:
    // Takes its own copy of the bytes, so the reader does not depend on the caller's string
    // staying alive.
    explicit Reader(std::string bytes) : bytes_(std::move(bytes)) {}
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
    std::uint32_t Long() { return Word() | static_cast<std::uint32_t>(Word()) << 16; }
    std::string Text() {
        // The terminating zero is consumed but not stored, which leaves the position on the next
        // field. If the terminator is missing, Byte throws at the end of the data and the test
        // fails instead of running on.
        std::string text;
        while (char c = static_cast<char>(Byte())) text += c;
        return text;
    }
    // A zero-terminated UTF-16 text of ASCII characters.
    std::string WideText() {
        // Ends at a zero 16-bit unit, not at a zero byte: the upper half of an ASCII character is
        // itself zero. A unit of 0x80 or above becomes '?', so it still takes one place in the
        // text.
        std::string text;
        while (std::uint16_t unit = Word()) text += unit < 0x80 ? static_cast<char>(unit) : '?';
        return text;
    }
    // Rounds the position up to a multiple of four, counted from the start of the resource: 110
    // becomes 112, and 112 stays. The result can lie beyond the last byte, which is why AtEnd and
    // Byte compare with >=.
    void AlignTo4() { at_ = (at_ + 3) & ~std::size_t{3}; }
    bool AtEnd() const { return at_ >= bytes_.size(); }

private:
    unsigned Byte() {
        // Every read goes through this check, so a truncated resource or a wrong field layout ends
        // the test with an exception.
        if (at_ >= bytes_.size()) throw std::out_of_range("read past the resource");
        return static_cast<unsigned char>(bytes_[at_++]);
    }
    std::string bytes_;
    std::size_t at_ = 0;
};

// Gives the tests that need a host their fixture. Tests that do without it use plain TEST under
// the suite name Resources; the two names must differ, since googletest rejects TEST and TEST_F in
// one suite.
class ResourcesTest : public HostTest {};

TEST_F(ResourcesTest, ErrorTextsByteForByteAndThroughTheLibrary) {
    const auto list = Resource(nullptr, "STR#", 1100);
    ASSERT_TRUE(list);
    // The list opens with its count as a 16-bit word, 0x3a = 58. The explicit length 2 keeps the
    // zero byte, which a plain literal would lose. A new text means changing this count, the loop
    // bound 58 and the first missing entry 59 below.
    std::string expected("\x3a\x00", 2);
    // The zero is appended as a character because each stored text keeps its terminator, the last
    // one included.
    for (const char* text : kErrorTexts) expected += std::string(text) + '\0';
    EXPECT_EQ(*list, expected);

    // The resource comparison above needs no host; the lookups from here on come after it has
    // started.
    ASSERT_TRUE(StartHost());
    for (int entry = 1; entry <= 58; ++entry) {
        char text[256];
        GetZEPIndString(text, 1100, entry);
        EXPECT_STREQ(text, kErrorTexts[entry - 1]) << "entry " << entry;
    }
    char text[256];
    GetZEPIndString(text, 1100, 19);
    // The apostrophe is stored as the single byte 0xD5, not as UTF-8. The cast is needed because
    // where char is signed the byte would read as -43 and not equal 0xD5.
    EXPECT_EQ(static_cast<unsigned char>(text[3]), 0xD5);
    EXPECT_EQ(std::string(text, 5), "Can\xD5t");
    // Entries count from 1, so 0 and 59 lie just outside either end of the list, and -1 tests a
    // negative number.
    for (int missing : {0, 59, -1}) {
        // Filling the buffer first proves that the call itself writes the empty string, rather
        // than leaving an earlier result in place.
        std::memset(text, 'x', sizeof text);
        GetZEPIndString(text, 1100, missing);
        EXPECT_STREQ(text, "") << "entry " << missing;
    }
    GetZEPIndString(text, 1101, 1);  // no such list
    EXPECT_STREQ(text, "");
}

TEST_F(ResourcesTest, MenuTexts) {
    ASSERT_TRUE(StartHost());
    for (int entry = 1; entry <= 8; ++entry) {
        char text[256];
        GetZEPIndString(text, 1102, entry);
        EXPECT_STREQ(text, kMenuTexts[entry - 1]) << "entry " << entry;
    }
}

TEST(Resources, OperationListIs311BytesInItsOwnOrder) {
    // The order is part of the check, since the names are joined as they stand here and compared
    // as one block.
    const char* const names[] = {"ZTK2",           "ZTKRead2",           "ZTKWrite2",          "ZTKReadWave2",
                                 "ZTKWriteWave2",  "ZTKReadBinary2",     "ZTKWriteBinary2",    "ZTKReadBinaryWave2",
                                 "ZTKWriteBinaryWave2", "ZTKReadHex2",   "ZTKWriteHex2",       "ZTKReadHexWave2",
                                 "ZTKWriteHexWave2", "ZTKGetStatus2",    "ZTKOpenPort2",       "ZTKClosePort2",
                                 "ZTKTerminalPort2", "ZTKOperationsPort2", "ZTKGetPortList2"};
    std::string expected;
    // Each name is followed by its terminator and the word 0x0070. The length 3 is given because
    // the literal begins with a zero and would otherwise count as empty.
    for (const char* name : names) expected += std::string(name) + std::string("\0\x70\x00", 3);
    // One more zero, an empty name, closes the list. The size adds up as 253 characters of names,
    // 19 times 3 bytes after them, and this one: 253 + 57 + 1 = 311.
    expected += '\0';
    const auto list = Resource(nullptr, "ZEPC", 1100);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 311u);
    EXPECT_EQ(*list, expected);
}

struct MenuItemSeen {
    std::uint16_t flags;
    std::uint16_t id;
    std::string text;
    // Lets whole vectors of items be compared, so a missing, extra or reordered item fails just as
    // a wrong text does.
    bool operator==(const MenuItemSeen&) const = default;
};

// A menu template with one pop-up (the menu's title) holding plain items.
std::vector<MenuItemSeen> ReadMenu(const std::string& bytes, std::string* title) {
    Reader reader(bytes);
    EXPECT_EQ(reader.Long(), 0u);  // version and header size
    // A pop-up entry carries no id, so its title follows the flags directly, while the plain items
    // below have an id in between. An item that was itself a pop-up would be misread by this loop.
    EXPECT_EQ(reader.Word(), 0x90);  // MF_POPUP | MF_END
    *title = reader.WideText();
    std::vector<MenuItemSeen> items;
    // Runs to the end of the bytes and does not stop at the end flag. That flag stays in the
    // item's flags, where the expected lists require it on the last item.
    while (!reader.AtEnd()) {
        MenuItemSeen item;
        item.flags = reader.Word();
        item.id = reader.Word();
        item.text = reader.WideText();
        items.push_back(item);
    }
    return items;
}

TEST(Resources, MenusAsStored) {
    constexpr std::uint16_t kGrayed = 0x01, kChecked = 0x08, kEnd = 0x80;
    std::string title;
    const auto menu = Resource(nullptr, RT_MENU, 100);
    ASSERT_TRUE(menu);
    // Each item's id is its position counted from 1, separators included, though these store id 0
    // and no text. Inserting an item therefore shifts the ids after it, and with them the item
    // numbers in the attachment record and the help.
    const std::vector<MenuItemSeen> expected = {
        {0, 1, "Open ZTK2 Window"},   {0, 0, ""},
        {0, 3, "ZTK2 Settings..."},   {0, 0, ""},
        {0, 5, "Terminal Port"},      {kGrayed, 6, "Save File..."},
        {kGrayed, 7, "Insert File..."}, {kGrayed, 8, "Send File..."},
        {kGrayed, 9, "Receive File..."}, {kGrayed, 10, "Send Selected Text"},
        {0, 0, ""},                   {0, 12, "Operations Port"},
        {0, 0, ""},                   {0, 14, "Reset Serial Ports..."},
        {0, 0, ""},                   {kEnd, 16, "ZTK2 Help"},
    };
    // ReadMenu also fills title, so this call has to come before the comparison of the title.
    EXPECT_EQ(ReadMenu(*menu, &title), expected);
    EXPECT_EQ(title, "ZTK2");

    // These are the submenus that the attachment record hangs on items 5 and 12 of menu 100; each
    // title repeats the text of its item there.
    for (auto [number, name] : {std::pair{101, "Terminal Port"}, std::pair{102, "Operations Port"}}) {
        const auto submenu = Resource(nullptr, RT_MENU, number);
        ASSERT_TRUE(submenu) << number;
        const std::vector<MenuItemSeen> stored = {
            {0, 1, "(ZTK2 is not yet loaded"}, {0, 0, ""}, {kChecked | kEnd, 3, "Off Line"}};
        EXPECT_EQ(ReadMenu(*submenu, &title), stored) << number;
        EXPECT_EQ(title, name);
    }
}

TEST(Resources, MenuRecordsAndHelp) {
    // Installation: count, then host menu 8 gets menu 100, flags 0.
    EXPECT_EQ(Resource(nullptr, "ZEPM", 1100), std::string("\1\0\x08\0\x64\0\0\0", 8));
    // Attachment: count, then (submenu, menu, item): 101 on item 5 and 102 on item 12 of 100.
    EXPECT_EQ(Resource(nullptr, "ZEPS", 1100), std::string("\2\0\x65\0\x64\0\x05\0\x66\0\x64\0\x0c\0", 14));

    const auto help = Resource(nullptr, "ZEPH", 100);
    ASSERT_TRUE(help);
    Reader reader(*help);
    const std::string window = "Not available because the ZTK2 window is not active or the terminal port is on line.";
    const std::string transfer =
        "Not available because ZTK2 is not running or no terminal port is selected or another operation is in "
        "progress.";
    // The index is the item's number in menu 100, and 0 stands for the menu title. Separators 2, 4
    // and 11 keep empty entries so that the numbers stay in step. The list ends at item 12, so
    // items 14 and 16 have no help here.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"", ""},  // the title's, checked below
        {"Starts ZTK2 if it is not running. Then opens ZTK2 window. ZTK2 does serial port I/O and dumb terminal "
         "emulation.",
         ""},
        {"", ""},
        {"Displays a dialog in which you can select which port to use and set up the communications parameters for "
         "the port.",
         ""},
        {"", ""},
        {"Determines the port used for dumb-terminal operations.", ""},
        {"Saves the text in the ZTK2 window in a file that you select.", window},
        {"Inserts data from a plain text file into the ZTK2 window.", window},
        {"Sends the contents of a plain text file that you select to the terminal port.", transfer},
        {"Puts characters received by the terminal port in a file that you select. Select again to stop.", transfer},
        {"Sends the selected text in the ZTK2 window to the terminal port. If no selection, sends all text.", transfer},
        {"", ""},
        {"Determines the port used for command line operations like ZTKRead2, ZTKWrite2.", ""},
    };
    // Must stop the test on a mismatch: the loop trusts this count, and a wrong one would lead it
    // past the data or leave records unread.
    ASSERT_EQ(reader.Word(), expected.size());
    for (std::size_t item = 0; item < expected.size(); ++item) {
        EXPECT_EQ(reader.Word(), item);
        // The two declarators are evaluated left to right, so the first text read is the help and
        // the second is the one for a disabled item.
        const std::string text = reader.Text(), disabled = reader.Text();
        if (item == 0) {
            // For the title only the presence of a help text is required; its wording is left
            // open.
            EXPECT_FALSE(text.empty());
            EXPECT_EQ(disabled, "");
        } else {
            EXPECT_EQ(text, expected[item].first) << "item " << item;
            EXPECT_EQ(disabled, expected[item].second) << "item " << item;
        }
    }
    // Catches extra bytes after the last record, which the comparisons in the loop would not
    // notice.
    EXPECT_TRUE(reader.AtEnd());
}

// One dialog item as decoded from the template. The fields have no initial values, so all of them
// must be read before the comparison.
struct ControlSeen {
    int id;
    int windowClass;
    std::uint32_t style;
    int x, y, width, height;
    std::string text;
    bool operator==(const ControlSeen&) const = default;
};

TEST(Resources, SettingsDialogTemplate) {
    constexpr int B = 0x80, E = 0x81, S = 0x82, C = 0x85;  // BUTTON, EDIT, STATIC, COMBOBOX
    // In template order, with positions and sizes in dialog units. The pairs 5 and 6, 7 and 8, 9
    // and 10 share a top left corner and carry opposite texts, so the overlap is expected.
    const std::vector<ControlSeen> expected = {
        {1, B, 0x50010001, 232, 171, 41, 13, "OK"},
        {2, B, 0x50010000, 279, 171, 39, 13, "Cancel"},
        {3, S, 0x50020002, 19, 8, 17, 9, "Port:"},
        {4, C, 0x50210203, 39, 6, 80, 172, ""},
        {5, S, 0x50020000, 128, 8, 84, 9, "This port is currently open"},
        {6, S, 0x50020000, 128, 8, 88, 9, "This port is currently closed"},
        {7, B, 0x50010002, 39, 23, 58, 11, "Open this port"},
        {8, B, 0x50010002, 39, 23, 78, 11, "Close this port"},
        {9, S, 0x50020000, 128, 24, 129, 10, "(Port will be opened when you click OK.)"},
        {10, S, 0x50020000, 128, 24, 130, 10, "(Port will be closed when you click OK.)"},
        {11, B, 0x50010002, 39, 36, 124, 11, "Use this port for terminal operations"},
        {12, B, 0x50010002, 39, 48, 143, 11, "Use this port for command line operations"},
        {13, S, 0x50020002, 39, 69, 37, 8, "Baud Rate:"},
        {14, C, 0x50210203, 79, 68, 58, 150, ""},
        {15, S, 0x50020002, 180, 69, 63, 8, "Input Handshaking:"},
        {16, C, 0x50210203, 246, 68, 58, 90, ""},
        {17, S, 0x50020002, 34, 87, 42, 8, "Data Length:"},
        {18, C, 0x50210203, 79, 86, 58, 93, ""},
        {19, S, 0x50020002, 175, 87, 68, 8, "Output Handshaking:"},
        {20, C, 0x50210203, 246, 86, 58, 75, ""},
        {21, S, 0x50020002, 45, 105, 31, 8, "Stop Bits:"},
        {22, C, 0x50210203, 79, 104, 58, 77, ""},
        {23, S, 0x50020002, 188, 106, 55, 8, "Input Buffer Size:"},
        {24, E, 0x50810080, 246, 105, 42, 12, ""},
        {25, S, 0x50020002, 56, 122, 20, 8, "Parity:"},
        {26, C, 0x50210203, 79, 121, 58, 60, ""},
        {27, S, 0x50020002, 38, 147, 39, 8, "Local Echo:"},
        {28, C, 0x50210203, 80, 146, 58, 43, ""},
        {29, S, 0x50020002, 152, 147, 47, 8, "Terminal EOL:"},
        {30, C, 0x50210203, 202, 146, 58, 43, ""},
        {31, B, 0x50010002, 16, 172, 101, 13, "Save setup with experiment"},
    };
    const auto bytes = Resource(nullptr, RT_DIALOG, 1100);
    ASSERT_TRUE(bytes);
    Reader reader(*bytes);
    // The 0x40 bit in this style is DS_SETFONT; because of it a point size and a typeface name
    // follow the title.
    EXPECT_EQ(reader.Long(), 0x80C800C4u);  // style
    EXPECT_EQ(reader.Long(), 0u);           // extended style
    EXPECT_EQ(reader.Word(), expected.size());
    EXPECT_EQ(reader.Word(), 50);
    EXPECT_EQ(reader.Word(), 25);
    EXPECT_EQ(reader.Word(), 332);
    EXPECT_EQ(reader.Word(), 188);
    EXPECT_EQ(reader.Word(), 0);  // no menu
    EXPECT_EQ(reader.Word(), 0);  // the standard dialog class
    EXPECT_EQ(reader.WideText(), "ZTK2 Settings");
    EXPECT_EQ(reader.Word(), 8);
    EXPECT_EQ(reader.WideText(), "MS Sans Serif");
    for (const ControlSeen& control : expected) {
        // Items start on a four-byte boundary. The header takes 80 bytes, so item 1 starts at 80;
        // its 30 bytes end at 110, and item 2 starts at 112. Without this step the second item
        // would already be read two bytes too early.
        reader.AlignTo4();
        ControlSeen seen;
        seen.style = reader.Long();
        EXPECT_EQ(reader.Long(), 0u);
        // The commas separate full assignments that run left to right, so the four words land in
        // the stored order.
        seen.x = reader.Word(), seen.y = reader.Word(), seen.width = reader.Word(), seen.height = reader.Word();
        seen.id = reader.Word();
        // This marker says that a number follows; a class given by name would have its text here
        // instead.
        EXPECT_EQ(reader.Word(), 0xFFFF);  // the class by ordinal
        seen.windowClass = reader.Word();
        seen.text = reader.WideText();
        EXPECT_EQ(reader.Word(), 0);  // no creation data
        EXPECT_EQ(seen, control) << "item " << control.id;
    }
    // Alignment is done before an item and not after it, so the data must end with the last item's
    // creation word, without padding.
    EXPECT_TRUE(reader.AtEnd());
}

TEST(Resources, LookUpByTypeNameOrNumberAndTellWhatIsMissing) {
    EXPECT_TRUE(FindResourceA(nullptr, MAKEINTRESOURCEA(1100), "str#"));  // type names ignore case
    EXPECT_TRUE(FindResourceA(nullptr, "#1100", "STR#"));
    // A type can be given as "#" and its decimal number; 4 is RT_MENU.
    EXPECT_TRUE(FindResourceA(nullptr, MAKEINTRESOURCEA(100), "#4"));
    // Clears the error first, so that the code read below comes from the failing lookup and not
    // from an earlier call.
    SetLastError(0);
    EXPECT_FALSE(FindResourceA(nullptr, MAKEINTRESOURCEA(1100), "NOPE"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    // Here the type exists and only the number is unknown, which is reported with a different
    // error from an unknown type.
    EXPECT_FALSE(FindResourceA(nullptr, MAKEINTRESOURCEA(1101), "STR#"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_FALSE(FindResourceA(nullptr, "named", "STR#"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

// The program carries the host's version block and, linked in, the library's resources; the
// library's own file carries only its own: a handle reaches its module's resources and no other.
TEST(Resources, EachModuleReachesItsOwnResources) {
    tarq::Host host({.fileVersion = {8, 1, 2, 3}});
    char program[4096];
    ASSERT_GT(GetModuleFileNameA(nullptr, program, sizeof program), 0u);
    DWORD handle = 1;
    const DWORD size = GetFileVersionInfoSizeA(program, &handle);
    // The block holds only the fixed part: three words (6 bytes), the key VS_VERSION_INFO with its
    // terminator in UTF-16 (32), 2 bytes of padding and a 52-byte VS_FIXEDFILEINFO make 92.
    ASSERT_EQ(size, 92u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(program, 0, size, block.data()));
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // The path "\\" asks for the fixed root part. The returned pointer leads into block, so block
    // must outlive info.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&info), &length));
    // Each half packs two parts of the version, the first in the upper 16 bits: 8 and 1 give
    // 0x00080001, 2 and 3 give 0x00020003.
    EXPECT_EQ(info->dwFileVersionMS, 0x00080001u);
    EXPECT_EQ(info->dwFileVersionLS, 0x00020003u);

    // The library is expected in the same directory as the test program.
    const std::string libraryPath = tarq::ProgramDirectory() + "/libztk2.so";
    void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library) << dlerror();
    // The program's own copies are compared byte for byte with the tables in earlier tests, so
    // equality here extends those checks to the library's file.
    EXPECT_EQ(Resource(library, "ZEPC", 1100), Resource(nullptr, "ZEPC", 1100));
    EXPECT_EQ(Resource(library, "STR#", 1100), Resource(nullptr, "STR#", 1100));
    // The program has a version block, so finding none here shows that the library's handle does
    // not fall back to the program's resources.
    EXPECT_FALSE(Resource(library, RT_VERSION, 1));
    EXPECT_EQ(GetFileVersionInfoSizeA(libraryPath.c_str(), nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    dlclose(library);
    // A file that does not exist also gives size 0; only the error code tells it from a file
    // without a version block.
    EXPECT_EQ(GetFileVersionInfoSizeA("/nonexistent/file", nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace ztk::testing
