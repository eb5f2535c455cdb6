// The saved settings record (its bytes, loading it, when it is written and read), the settings
// dialog on pseudo-terminals, and the menu item that opens it, under an in-process tarq host. The
// dialog is played through the platform's desktop; template 1100 comes from the resources linked
// into this test program, which is the module GetZEPModule names here.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/extension.h"
#include "desktop.h"
#include "dialog/controls.h"
#include "dialog/dialog_place.h"
#include "dialog/settings_dialog.h"
#include "entry/entry.h"
#include "entry/settings_record.h"
#include "host/kit.h"
#include "host/memory.h"
#include "host_fixture.h"
#include "ports/port_list.h"
#include "ports/port_settings.h"
#include "pty_fixture.h"
#include "serial_faults.h"
#include "terminal/menus.h"

namespace ztk::testing {
namespace {

using namespace settings_layout;

constexpr int kHostCodeBase = 100000;  // tarq's code for a Windows error: base + the error
// Fixed so that the dialog's place can be predicted: the dialog opens 20 below this top of 50.
constexpr RECT kHostRect = {100, 50, 900, 650};

// A record written field by field, independently of the library's builder.
class RecordBytes {
public:
    // All bytes start at zero and only the version and the port count are filled in. A byte the
    // library writes anywhere else therefore shows up in a comparison of whole records.
    explicit RecordBytes(int blocks) : bytes(static_cast<std::size_t>(kHeaderSize + kBlockSize * blocks), 0) {
        Put16(kVersionAt, kVersion);
        Put16(kPortCountAt, blocks);
    }
    static std::int64_t Block(int i) { return kHeaderSize + kBlockSize * i; }

    // Low byte first, in two's complement: -2 is stored as FE FF. at() throws if the place lies
    // beyond the record.
    RecordBytes& Put16(std::int64_t at, int value) {
        bytes.at(at) = static_cast<unsigned char>(value & 0xFF);
        bytes.at(at + 1) = static_cast<unsigned char>((value >> 8) & 0xFF);
        return *this;
    }
    // Converted to unsigned before shifting, so negative values give their plain bit pattern.
    // 0x01020304 is stored as 04 03 02 01.
    RecordBytes& Put32(std::int64_t at, std::int32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.at(at + i) = static_cast<unsigned char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
        return *this;
    }
    // Copies no terminator: the zeros already in the record end the name. The text must fit its
    // field, as only its first byte is checked against the size.
    RecordBytes& Text(std::int64_t at, const std::string& text) {
        std::memcpy(&bytes.at(at), text.data(), text.size());
        return *this;
    }
    // A port block with a name and the default settings but for what the test changes after.
    RecordBytes& Port(int i, const std::string& name) {
        // The name goes in three times because the block has three places for it. The defaults are
        // rate index 5 (9600), two stop bits, eight data bits, echo on and a 4096-byte buffer.
        // Fields not named here stay 0.
        const std::int64_t block = Block(i);
        Text(block + kNameAt, name).Text(block + kName2At, name).Text(block + kName3At, name);
        Put16(block + kBaudIndexAt, 5).Put16(block + kTwoStopBitsAt, 1).Put16(block + kEightDataBitsAt, 1);
        Put16(block + kEchoAt, 1).Put32(block + kBufferSizeAt, 4096);
        return *this;
    }
    // A handle of exactly these bytes, so that reading past them is caught.
    Handle ToHandle() const { return tarq::NewHandleWithBytes(bytes.data(), static_cast<std::int64_t>(bytes.size())); }

    std::vector<unsigned char> bytes;
};

// A Handle is a pointer to a pointer, so one dereference gives the data. The bytes are copied and
// stay usable after the handle is disposed of.
std::vector<unsigned char> BytesOf(Handle handle) {
    const auto* start = reinterpret_cast<const unsigned char*>(*handle);
    return {start, start + GetHandleSize(handle)};
}

// What the user saw of one control when the dialog asked for an action.
struct ControlSeen {
    bool visible;
    int check;
    std::string text;
    std::vector<std::string> entries;
};
using DialogSeen = std::map<int, ControlSeen>;

// One step of a scripted user. OK and Cancel need no item or text, so those stay empty.
struct UserAction {
    DesktopDialogActionKind kind;
    int item = 0;
    std::string text;
};
UserAction Click(int item) { return {DESKTOP_DIALOG_CLICK, item, {}}; }
UserAction Choose(int item, std::string text) { return {DESKTOP_DIALOG_CHOOSE, item, std::move(text)}; }
UserAction Arrow(int item, std::string text) { return {DESKTOP_DIALOG_ARROW, item, std::move(text)}; }
UserAction Type(int item, std::string text) { return {DESKTOP_DIALOG_TYPE, item, std::move(text)}; }
const UserAction kOk{DESKTOP_DIALOG_OK, 0, {}};
const UserAction kCancel{DESKTOP_DIALOG_CANCEL, 0, {}};

// Fixture for the record and the dialog. A test queues actions, the desktop calls OnDialog each
// time the dialog wants input, and that records what is on screen before it hands over the next
// action. The n-th entry of `seen`, counted from 0, therefore shows the dialog after n actions,
// and the effect of the last action is not in it.
class SettingsTest : public HostTest {
protected:
    void SetUp() override {
        // These are globals of the library that outlive a test, so what an earlier dialog left
        // must not leak into this one.
        dialogPosition = {};
        settingControlText = 0;
        DesktopSetDialogHandler(&SettingsTest::OnDialog, this);
        DesktopSetWindowRect(HostWindow(), &kHostRect);
    }
    void TearDown() override {
        // The handler holds a pointer to this fixture, so it is taken out while the fixture still
        // exists.
        DesktopSetDialogHandler(nullptr, nullptr);
        DesktopSetWindowRect(HostWindow(), nullptr);
        HostTest::TearDown();
        dialogPosition = {};
    }

    static HWND HostWindow() { return static_cast<HWND>(GetTarqClientHWND()); }

    // Enters a pty under each name, then starts the library with what the preferences hold.
    void StartWith(std::initializer_list<const char*> names, std::optional<std::string> preferences = {}) {
        for (const char* name : names) pty[name] = &map.AddPty(name);
        Restart(std::move(preferences));
    }
    // A new host, and the library started afresh under it.
    void Restart(std::optional<std::string> preferences) {
        // The preferences are put in between making the host and starting the library, because the
        // library reads them as it starts. nullopt stands for a user who never saved any.
        MakeHost().Preferences() = std::move(preferences);
        Host().Start(&ZEPMain);
        ASSERT_TRUE(Host().Running());
    }

    tarq::TextWindow& Terminal() { return *Host().WindowByReference(extension.terminalWindow); }
    // The host keeps the state's visible bit apart from its other bits.
    void SetTerminalState(int state) {
        // Splits the value between the window's two fields, and TerminalState joins them again, so
        // tests can treat the state as one number.
        Terminal().state = state & ~tarq::kWindowVisibleState;
        Terminal().visible = (state & tarq::kWindowVisibleState) != 0;
    }
    int TerminalState() { return Terminal().state | (Terminal().visible ? tarq::kWindowVisibleState : 0); }
    // The name must be that of a registered port, as the result is dereferenced unchecked. Being
    // looked up on each call, it also works after a reset or restart.
    PortRecord& Port(const char* name) { return *GetPortByName(name); }
    PortRecord* Open(const char* name) {
        PortRecord* port = nullptr;
        EXPECT_EQ(OpenPortByName(name, &port), 0);
        return port;
    }

    // Runs the dialog with the user's actions; an action list that runs out cancels it.
    int RunDialog(std::vector<UserAction> userActions, int flag = 0, int* newFlag = nullptr) {
        // The queue is replaced on each run, but `seen`, `dialogRects` and `refusals` keep
        // growing. A test that runs the dialog twice has to clear them or index past the first
        // run.
        actions.assign(userActions.begin(), userActions.end());
        int kept = -99;
        const int result = RunSettingsDialog(flag, newFlag ? newFlag : &kept);
        // Actions left over mean the dialog closed earlier than the script expected.
        EXPECT_TRUE(actions.empty()) << actions.size() << " actions were not taken";
        return result;
    }

    int CallsOf(std::int32_t code) {
        int count = 0;
        // Each comparison adds 1 or 0. The log runs from the start of the host or from the last
        // ClearCallLog.
        for (const auto& call : Host().CallLog()) count += call.code == code;
        return count;
    }

    std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const auto& box : boxes) texts.push_back(box.caption + ": " + box.text);
        return texts;
    }

    DeviceMap map;
    std::map<std::string, PtyPair*> pty;
    std::deque<UserAction> actions;
    std::vector<DialogSeen> seen;  // the dialog at each question, in order
    std::vector<RECT> dialogRects;
    std::vector<std::string> refusals;
    int dialogsOpened = 0;

private:
    // The desktop takes a plain function, so the fixture comes in as the context. Returning 1
    // means an action was filled in, and 0 means there is none.
    static int OnDialog(void* context, const DesktopDialogView* view, DesktopDialogAction* action) {
        auto* self = static_cast<SettingsTest*>(context);
        if (view->event == DESKTOP_DIALOG_OPENING) ++self->dialogsOpened;
        // Only a request for input is recorded, so `seen` gets one entry for each question and
        // none for the dialog's other events.
        if (view->event != DESKTOP_DIALOG_ASK) return 0;
        if (view->refusal) self->refusals.push_back(view->refusal);
        DialogSeen shown;
        for (int i = 0; i < view->controlCount; ++i) {
            const DesktopDialogControl& c = view->controls[i];
            // Text and entries are copied into strings, so tests can compare them after the dialog
            // has closed.
            shown[c.id] = {c.visible != 0, c.check, c.text, {c.entries, c.entries + c.entryCount}};
        }
        self->seen.push_back(std::move(shown));
        self->dialogRects.push_back(view->rect);
        if (self->actions.empty()) return 0;
        // The action handed back points into this string after the function has returned. Popping
        // the queue destroys the queued element, so the text has to be kept in the fixture first.
        self->current_ = self->actions.front();
        self->actions.pop_front();
        *action = {self->current_.kind, self->current_.item, self->current_.text.c_str()};
        return 1;
    }
    UserAction current_{DESKTOP_DIALOG_CANCEL, 0, {}};
};

// --- The record's bytes -----------------------------------------------------------------------

TEST_F(SettingsTest, TheRecordHoldsEveryFieldAtItsPlaceAndZerosElsewhere) {
    StartWith({"COM1", "COM2"});
    PortRecord& com2 = Port("COM2");
    // COM2 gets a value other than the default in each stored field, while COM1 keeps the
    // defaults. A field written to the wrong block or the wrong place therefore shows.
    com2.baudIndex = 9;
    com2.parity = 2;
    com2.twoStopBits = 0;
    com2.eightDataBits = 0;
    com2.echo = 0;
    com2.inputHandshake = 1;
    com2.outputHandshake = 2;
    com2.terminalEOL = 2;
    com2.dialogSelected = 1;
    // Four different bytes, so a wrong byte order can't go unnoticed.
    com2.bufferSize = 0x01020304;
    com2.rtsOff = 1;  // not stored
    SetOperationsPort(&com2);
    SetTerminalPort(&Port("COM1"));
    extension.saveWithExperiment = -2;
    Terminal().rect = {11, -12, 300, 0x1234};
    // 0x10003 loses its top bit in a 16-bit field, so the record holds 3.
    SetTerminalState(0x10003);  // only the low 16 bits are kept
    dialogPosition = {-5, 40, 504, 335};

    Handle record = nullptr;
    ASSERT_EQ(BuildSettingsRecord(&record), 0);
    RecordBytes expected(2);
    expected.Put16(kFlagAt, -2).Text(kOperationsNameAt, "COM2").Text(kTerminalNameAt, "COM1");
    expected.Put16(kWindowStateAt, 3).Put16(kWindowPositionAt, 11).Put16(kWindowPositionAt + 2, -12);
    expected.Put16(kWindowPositionAt + 4, 300).Put16(kWindowPositionAt + 6, 0x1234);
    expected.Put16(kDialogPositionAt, -5).Put16(kDialogPositionAt + 2, 40).Put16(kDialogPositionAt + 4, 504);
    expected.Put16(kDialogPositionAt + 6, 335);
    expected.Port(0, "COM1").Port(1, "COM2");
    const std::int64_t block = RecordBytes::Block(1);
    expected.Put16(block + kBaudIndexAt, 9).Put16(block + kParityAt, 2).Put16(block + kTwoStopBitsAt, 0);
    expected.Put16(block + kEightDataBitsAt, 0).Put16(block + kEchoAt, 0).Put16(block + kInputHandshakeAt, 1);
    expected.Put16(block + kOutputHandshakeAt, 2).Put16(block + kTerminalEOLAt, 2).Put16(block + kDialogSelectedAt, 1);
    expected.Put32(block + kBufferSizeAt, 0x01020304);

    const std::vector<unsigned char> built = BytesOf(record);
    ASSERT_EQ(built.size(), 2306u);
    EXPECT_EQ(built[592], 2);
    EXPECT_EQ(built[593], 0);
    // ASSERT stops at the first wrong byte, so a shifted field gives one message with its place
    // and not a long run of them.
    for (std::size_t i = 0; i < built.size(); ++i) ASSERT_EQ(built[i], expected.bytes[i]) << "byte " << i;
    DisposeHandle(record);
}

TEST_F(SettingsTest, ARecordLoadedBackRestoresWhatItWasBuiltFrom) {
    StartWith({"COM1", "COM2", "COM3"});
    PortRecord& com3 = Port("COM3");
    com3.baudIndex = 14;
    com3.parity = 1;
    com3.bufferSize = 777;
    com3.dialogSelected = 1;
    SetOperationsPort(&com3);
    SetTerminalPort(&Port("COM2"));
    extension.saveWithExperiment = 1;
    Terminal().rect = {20, 30, 400, 500};
    SetTerminalState(5);
    dialogPosition = {1, 2, 3, 4};
    Handle record = nullptr;
    ASSERT_EQ(BuildSettingsRecord(&record), 0);
    const std::vector<unsigned char> first = BytesOf(record);

    // Everything is put back before the load, so what is found afterwards can only have come from
    // the record. The ports are then looked up by name again, not through `com3`.
    ASSERT_EQ(ResetSerialPorts(), 0);
    extension.saveWithExperiment = 0;
    Terminal().rect = {};
    SetTerminalState(0);
    dialogPosition = {};
    EXPECT_EQ(LoadSettingsRecord(record, 1), kSettingsLoaded);
    EXPECT_EQ(GetOperationsPort(), &Port("COM3"));
    EXPECT_EQ(GetTerminalPort(), &Port("COM2"));
    EXPECT_EQ(Port("COM2").isOpen, 1) << "a stored terminal port is opened at once";
    EXPECT_EQ(Port("COM3").baudIndex, 14);
    EXPECT_EQ(Port("COM3").bufferSize, 777);
    EXPECT_EQ(Port("COM1").dialogSelected, 0);
    EXPECT_EQ(extension.saveWithExperiment, 1);
    EXPECT_EQ(TerminalState(), 5);

    // Building once more and comparing all bytes covers the fields not checked singly, such as the
    // dialog's place. COM2 is open now and wasn't at the first build, so the equality also shows
    // that the record doesn't store whether a port is open.
    Handle again = nullptr;
    ASSERT_EQ(BuildSettingsRecord(&again), 0);
    EXPECT_EQ(BytesOf(again), first);
    DisposeHandle(record);
    DisposeHandle(again);
}

// --- Loading ---------------------------------------------------------------------------------

TEST_F(SettingsTest, LoadingMapsOldNamesRepairsBaudIndexesAndSkipsWhatIsNotRegistered) {
    StartWith({"COM1", "COM2", "COM3"});
    // One block for each path: "Printer" goes to COM2 and "modem" to COM1, COM9 is not registered
    // and is skipped, and COM3 has a rate index of 20 that becomes 5 and a buffer of 10 that is
    // raised to 32.
    RecordBytes record(4);
    record.Port(0, "Printer").Put16(RecordBytes::Block(0) + kBaudIndexAt, 99);
    record.Port(1, "modem").Put16(RecordBytes::Block(1) + kBaudIndexAt, 14).Put16(RecordBytes::Block(1) + kParityAt, 7);
    record.Port(2, "COM9").Put16(RecordBytes::Block(2) + kBaudIndexAt, 1);
    record.Port(3, "COM3")
        .Put16(RecordBytes::Block(3) + kBaudIndexAt, 20)
        .Put32(RecordBytes::Block(3) + kBufferSizeAt, 10);
    // COM7 is not registered. Both selections were on COM1 before the load and must end up empty,
    // not stay where they were.
    record.Text(kOperationsNameAt, "COM7").Text(kTerminalNameAt, "COM7");
    // Set to 2 first, so the 5 found later must come from the repaired index and not from the
    // default.
    Port("COM2").baudIndex = 2;
    SetTerminalPort(&Port("COM1"));
    SetOperationsPort(&Port("COM1"));

    Handle handle = record.ToHandle();
    EXPECT_EQ(LoadSettingsRecord(handle, 1), kSettingsLoaded);
    EXPECT_EQ(Port("COM2").baudIndex, 5) << "Printer is COM2, and index 99 is 9600";
    EXPECT_EQ(Port("COM1").baudIndex, 14);
    EXPECT_EQ(Port("COM1").parity, 7) << "stored without range checks";
    EXPECT_EQ(Port("COM3").baudIndex, 5);
    EXPECT_EQ(Port("COM3").bufferSize, 32);
    EXPECT_EQ(GetTerminalPort(), nullptr);
    EXPECT_EQ(GetOperationsPort(), nullptr);
    DisposeHandle(handle);
}

TEST_F(SettingsTest, RecordsThatCannotBeReadWholeChangeNothing) {
    StartWith({"COM1"});
    // The complete record changes a rate, the save flag, the terminal port and the window, so each
    // of the checks in the loop would notice a partial load.
    RecordBytes whole(1);
    whole.Port(0, "COM1").Put16(RecordBytes::Block(0) + kBaudIndexAt, 3).Put16(kFlagAt, 1);
    whole.Text(kTerminalNameAt, "COM1").Put16(kWindowStateAt, 1);

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        int result;
    };
    // Each edit works on its own copy, so the rows don't affect each other and `whole` stays good
    // for the last check.
    auto edited = [&](auto edit) {
        RecordBytes copy = whole;
        edit(copy);
        return copy.bytes;
    };
    auto cut = [&](std::size_t size) {
        return std::vector<unsigned char>(whole.bytes.begin(), whole.bytes.begin() + size);
    };
    // The version 0x400 has a zero low byte and a 4 above it: it counts as empty, so the first
    // byte alone decides that. The cut rows end just before the header is complete, just after it,
    // and one byte short of the block. The count rows keep the right size but claim 2 or -1 ports.
    const Case cases[] = {
        {"version 3", edited([](RecordBytes& r) { r.Put16(kVersionAt, 3); }), kSettingsWrongVersion},
        {"version 5", edited([](RecordBytes& r) { r.Put16(kVersionAt, 5); }), kSettingsWrongVersion},
        {"first byte zero", edited([](RecordBytes& r) { r.Put16(kVersionAt, 0x400); }), kSettingsEmptyRecord},
        {"no bytes", {}, kSettingsEmptyRecord},
        {"one byte", {4}, kSettingsWrongVersion},
        {"header cut short", cut(kHeaderSize - 1), kSettingsWrongVersion},
        {"header without its block", cut(kHeaderSize), kSettingsWrongVersion},
        {"block one byte short", cut(whole.bytes.size() - 1), kSettingsWrongVersion},
        {"count beyond the blocks", edited([](RecordBytes& r) { r.Put16(kPortCountAt, 2); }), kSettingsWrongVersion},
        {"count negative", edited([](RecordBytes& r) { r.Put16(kPortCountAt, -1); }), kSettingsWrongVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Port("COM1").baudIndex = 7;
        SetTerminalPort(nullptr);
        extension.saveWithExperiment = 0;
        // Cleared for each case, so the count of window calls belongs to this load only.
        Host().ClearCallLog();
        Handle handle = tarq::NewHandleWithBytes(c.bytes.data(), static_cast<std::int64_t>(c.bytes.size()));
        EXPECT_EQ(LoadSettingsRecord(handle, 1), c.result);
        EXPECT_EQ(Port("COM1").baudIndex, 7);
        EXPECT_EQ(GetTerminalPort(), nullptr);
        EXPECT_EQ(extension.saveWithExperiment, 0);
        EXPECT_EQ(CallsOf(zep::kCallSetTarqWindowPositionAndState), 0);
        DisposeHandle(handle);
    }
    EXPECT_EQ(LoadSettingsRecord(nullptr, 1), kSettingsNoRecord);

    // The same record whole loads.
    Handle handle = whole.ToHandle();
    // Shows that the edits caused the refusals above and not something wrong in the record they
    // started from.
    EXPECT_EQ(LoadSettingsRecord(handle, 1), kSettingsLoaded);
    EXPECT_EQ(Port("COM1").baudIndex, 3);
    DisposeHandle(handle);
}

TEST_F(SettingsTest, OnlyALoadFromThePreferencesClearsBitZeroOfTheWindowState) {
    StartWith({"COM1"});
    RecordBytes record(0);
    record.Put16(kWindowStateAt, 3).Put16(kWindowPositionAt, 10).Put16(kWindowPositionAt + 2, 20);
    record.Put16(kWindowPositionAt + 4, 110).Put16(kWindowPositionAt + 6, 220);
    for (int fromExperiment : {1, 0}) {
        Handle handle = record.ToHandle();
        EXPECT_EQ(LoadSettingsRecord(handle, fromExperiment), kSettingsLoaded);
        // A stored state of 3 stays 3 from an experiment and becomes 2 from the preferences. The
        // place is restored either way.
        EXPECT_EQ(TerminalState(), fromExperiment ? 3 : 2);
        // The four stored numbers are in the order top, left, bottom, right.
        EXPECT_EQ(Terminal().rect.top, 10);
        EXPECT_EQ(Terminal().rect.left, 20);
        EXPECT_EQ(Terminal().rect.bottom, 110);
        EXPECT_EQ(Terminal().rect.right, 220);
        DisposeHandle(handle);
    }
}

TEST_F(SettingsTest, ADialogPlaceWithoutSizeKeepsTheRememberedOne) {
    StartWith({"COM1"});
    dialogPosition = {5, 6, 7, 8};
    // One zero, in width or height, rejects the stored place as a whole: left stays 5 and width
    // stays 7. Only 60 by 70 replaces both.
    const std::tuple<int, int, bool> cases[] = {{0, 50, true}, {50, 0, true}, {60, 70, false}};
    for (const auto& [width, height, kept] : cases) {
        RecordBytes record(0);
        record.Put16(kDialogPositionAt, 1).Put16(kDialogPositionAt + 2, 2);
        record.Put16(kDialogPositionAt + 4, width).Put16(kDialogPositionAt + 6, height);
        Handle handle = record.ToHandle();
        LoadSettingsRecord(handle, 1);
        EXPECT_EQ(dialogPosition.left, kept ? 5 : 1);
        EXPECT_EQ(dialogPosition.width, kept ? 7 : 60);
        DisposeHandle(handle);
    }
}

TEST_F(SettingsTest, OpenPortsTakeLoadedSettingsAndEachRefusalIsAlerted) {
    StartWith({"COM1", "COM2", "COM3"});
    for (const char* name : {"COM1", "COM2", "COM3"}) Open(name);
    // The faults are on the first and third ports with a working one between them. The load has to
    // go on after a failure, alert each one separately and still report success.
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_SET_COMM_STATE, ERROR_GEN_FAILURE);
    PlatformSetSerialFault("COM3", PLATFORM_FAULT_SET_COMM_STATE, ERROR_GEN_FAILURE);
    RecordBytes record(3);
    for (int i = 0; i < 3; ++i)
        record.Port(i, "COM" + std::to_string(i + 1)).Put16(RecordBytes::Block(i) + kBaudIndexAt, 6);

    Handle handle = record.ToHandle();
    EXPECT_EQ(LoadSettingsRecord(handle, 1), kSettingsLoaded);
    const std::string failure =
        ", the following error occurred: Error number " + std::to_string(kHostCodeBase + ERROR_GEN_FAILURE);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              "ZTK2 Error: While changing settings for COM1 port" + failure,
                              "ZTK2 Error: While changing settings for COM3 port" + failure,
                          }));
    EXPECT_EQ(DeviceTermios(pty["COM2"]->Path()).c_ospeed, 19200u);
    DisposeHandle(handle);
}

// --- When the record is read and written ----------------------------------------------------------

TEST_F(SettingsTest, StartUpLoadsThePreferencesAndCleanupWritesThemOnlyWhenChanged) {
    RecordBytes stored(1);
    stored.Port(0, "COM1").Put16(RecordBytes::Block(0) + kBaudIndexAt, 7).Text(kTerminalNameAt, "COM1");
    stored.Put16(kWindowStateAt, 1);
    // Built from a pair of iterators because the record is full of zero bytes, and a C string
    // would end at the first.
    StartWith({"COM1"}, std::string(stored.bytes.begin(), stored.bytes.end()));
    EXPECT_EQ(Port("COM1").baudIndex, 7);
    EXPECT_EQ(GetTerminalPort(), &Port("COM1"));
    EXPECT_EQ(Port("COM1").isOpen, 1);
    // The stored state was 1, and loading from the preferences clears that bit, so the window does
    // not appear at start-up.
    EXPECT_EQ(TerminalState(), 0);
    EXPECT_EQ(extension.settingsChanged, 0);
    Host().Shutdown();
    // Loading, and opening the stored terminal port, don't count as changes, so the preferences
    // are not written again.
    EXPECT_EQ(CallsOf(zep::kCallSaveZEPPrefsHandle), 0);
}

TEST_F(SettingsTest, WithoutUsablePreferencesAFreshRecordIsWrittenAtCleanup) {
    map.AddPty("COM1");
    RecordBytes oldVersion(0);
    oldVersion.Put16(kVersionAt, 3);
    const std::optional<std::string> preferences[] = {std::nullopt,
                                                      std::string(oldVersion.bytes.begin(), oldVersion.bytes.end())};
    for (const std::optional<std::string>& stored : preferences) {
        SCOPED_TRACE(stored ? "version 3" : "nothing stored");
        Restart(stored);
        EXPECT_EQ(extension.settingsChanged, 1);
        Host().Shutdown();
        ASSERT_TRUE(Host().Preferences());
        // One block for COM1, the only registered port, and below it the first byte, which holds
        // the version. The old or missing record has been replaced by a complete one.
        EXPECT_EQ(Host().Preferences()->size(), static_cast<std::size_t>(kHeaderSize + kBlockSize));
        EXPECT_EQ((*Host().Preferences())[0], 4);
    }
}

TEST_F(SettingsTest, ExperimentsGetTheRecordOnlyWhenTheFlagIsSet) {
    StartWith({"COM1", "COM2"});
    ASSERT_EQ(extension.settingsChanged, 1);
    // With the flag clear the host gets 0, no handle, and the change stays marked so that cleanup
    // still writes the preferences.
    EXPECT_EQ(Host().SendMessage(zep::kMessageSaveSettings), 0);
    EXPECT_EQ(extension.settingsChanged, 1);

    extension.saveWithExperiment = 1;
    const auto newHandle = kit.memory.newHandle;
    // A lambda without captures converts to the plain function pointer the kit holds. The real
    // function is put back right after the message, before the save that has to succeed.
    kit.memory.newHandle = [](std::int64_t) -> Handle { return nullptr; };
    EXPECT_EQ(Host().SendMessage(zep::kMessageSaveSettings), 0);
    kit.memory.newHandle = newHandle;
    EXPECT_EQ(extension.settingsChanged, 1) << "nothing was stored, so the preferences must still be written";

    // The message returns the handle as an integer. The test plays the host here, so it owns the
    // handle and disposes of it.
    auto record = reinterpret_cast<Handle>(static_cast<std::intptr_t>(Host().SendMessage(zep::kMessageSaveSettings)));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(GetHandleSize(record), 2306);
    EXPECT_EQ(extension.settingsChanged, 0);
    DisposeHandle(record);
}

TEST_F(SettingsTest, AnExperimentsRecordIsLoadedOnlyWhenItsFlagIsSet) {
    StartWith({"COM1"});
    auto send = [&](Handle record) {
        // Set before each message, so a 0 afterwards means this load cleared it. With no record
        // nothing was loaded, and it stays 1.
        extension.settingsChanged = 1;
        return Host().SendMessage(zep::kMessageLoadSettings,
                                  {static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(record))});
    };
    extension.saveWithExperiment = 1;
    EXPECT_EQ(send(nullptr), 0);
    EXPECT_EQ(extension.saveWithExperiment, 1);
    EXPECT_EQ(extension.settingsChanged, 1);

    RecordBytes record(1);
    record.Port(0, "COM1").Put16(RecordBytes::Block(0) + kBaudIndexAt, 8);
    Handle off = record.ToHandle();
    EXPECT_EQ(send(off), 0);
    // The record's own flag is 0. The flag is taken over, but COM1 keeps rate index 5 although the
    // block says 8.
    EXPECT_EQ(extension.saveWithExperiment, 0);
    EXPECT_EQ(Port("COM1").baudIndex, 5);
    EXPECT_EQ(extension.settingsChanged, 0);

    record.Put16(kFlagAt, 1);
    Handle on = record.ToHandle();
    EXPECT_EQ(send(on), 0);
    EXPECT_EQ(extension.saveWithExperiment, 1);
    EXPECT_EQ(Port("COM1").baudIndex, 8);
    EXPECT_EQ(extension.settingsChanged, 0);
    EXPECT_EQ(GetHandleSize(on), static_cast<std::int64_t>(record.bytes.size())) << "the handle stays the host's";
    DisposeHandle(off);
    DisposeHandle(on);
}

// --- The dialog ------------------------------------------------------------------------------

TEST_F(SettingsTest, TheDialogShowsThePortLastShownWithItsSettings) {
    StartWith({"COM1", "COM2"});
    PortRecord& com2 = Port("COM2");
    com2.dialogSelected = 1;
    com2.baudIndex = 9;
    com2.parity = 1;
    com2.twoStopBits = 0;
    com2.eightDataBits = 0;
    com2.echo = 0;
    com2.inputHandshake = 2;
    com2.outputHandshake = 1;
    com2.terminalEOL = 2;
    com2.bufferSize = 1000;
    SetTerminalPort(&com2);

    EXPECT_EQ(RunDialog({kCancel}, 1), -1);
    ASSERT_EQ(seen.size(), 1u);
    DialogSeen& dialog = seen[0];
    // Control numbers with the text each should show for COM2: index 9 is 115200, parity 1 is Odd,
    // input handshake 2 is XON-XOFF, output handshake 1 is CTS-DTR and terminalEOL 2 is CRLF.
    const std::map<int, std::string> texts = {{4, "COM2"},     {14, "115200"}, {16, "XON-XOFF"}, {18, "7"},
                                              {20, "CTS-DTR"}, {22, "1"},      {24, "1000"},     {26, "Odd"},
                                              {28, "Off"},     {30, "CRLF"}};
    for (const auto& [item, text] : texts) EXPECT_EQ(dialog[item].text, text) << "item " << item;
    EXPECT_EQ(dialog[4].entries, (std::vector<std::string>{"COM1", "COM2"}));
    EXPECT_EQ(dialog[14].entries,
              (std::vector<std::string>{"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600",
                                        "115200", "128000", "230400", "256000", "460800", "921600"}));
    EXPECT_EQ(dialog[16].entries, (std::vector<std::string>{"None", "CTS-DTR", "XON-XOFF"}));
    EXPECT_EQ(dialog[30].entries, (std::vector<std::string>{"CR", "LF", "CRLF"}));
    // 11 is ticked because COM2 is the terminal port, 12 is clear because no operations port is
    // set, and 31 shows the save flag of 1 passed to the dialog.
    EXPECT_EQ(dialog[11].check, BST_CHECKED);
    EXPECT_EQ(dialog[12].check, BST_UNCHECKED);
    EXPECT_EQ(dialog[31].check, BST_CHECKED);
    for (int item : {6, 7}) EXPECT_TRUE(dialog[item].visible) << item;
    for (int item : {5, 8, 9, 10}) EXPECT_FALSE(dialog[item].visible) << item;
}

TEST_F(SettingsTest, EditsLiveInTheWorkingCopiesUntilOk) {
    StartWith({"COM1", "COM2", "COM3"});
    Open("COM2");
    EXPECT_EQ(RunDialog({Choose(4, "COM2"), Choose(14, "19200"), Choose(26, "Even"), Choose(4, "COM1"),
                         Arrow(4, "COM3"), Arrow(4, "COM2"), kOk}),
              0);
    ASSERT_EQ(seen.size(), 7u);
    // Entry 3 is after the three edits of COM2, entry 4 is COM1 with its defaults, and entry 6 is
    // COM2 shown again just before OK.
    EXPECT_EQ(seen[3][14].text, "19200");
    EXPECT_EQ(seen[4][14].text, "9600");
    EXPECT_EQ(seen[4][26].text, "None");
    EXPECT_EQ(seen[6][4].text, "COM2");
    EXPECT_EQ(seen[6][14].text, "19200") << "COM2's edit was kept while other ports were shown";
    EXPECT_EQ(seen[6][26].text, "Even");
    EXPECT_EQ(Port("COM2").baudIndex, 6);
    EXPECT_EQ(Port("COM2").parity, 2);
    EXPECT_EQ(Port("COM1").baudIndex, 5);
    const KernelTermios2 line = DeviceTermios(pty["COM2"]->Path());
    EXPECT_EQ(line.c_ospeed, 19200u);
    // The dialog didn't touch the stop bits, yet the default of two reaches the line, since OK
    // configures an open port with its whole record.
    EXPECT_TRUE(line.c_cflag & CSTOPB);
    EXPECT_EQ(Port("COM2").dialogSelected, 1);
    // A sum of 0 means neither port is marked, so just one port will be shown first next time.
    EXPECT_EQ(Port("COM1").dialogSelected + Port("COM3").dialogSelected, 0);
}

TEST_F(SettingsTest, CancelChangesNothingButRemembersThePortShownLast) {
    StartWith({"COM1", "COM2"});
    Open("COM1");
    SetTerminalPort(&Port("COM1"));
    int newFlag = -1;
    // Touches each kind of control: terminal port, closing COM1, rate, stop bits, opening COM2,
    // operations port, save flag and buffer size. The checks below look for a trace of each.
    EXPECT_EQ(RunDialog({Click(11), Click(8), Choose(4, "COM2"), Choose(14, "300"), Choose(22, "1"), Click(7),
                         Click(12), Click(31), Type(24, "64"), kCancel},
                        0, &newFlag),
              -1);
    // The caller gets back the flag it passed in, although control 31 was clicked.
    EXPECT_EQ(newFlag, 0);
    EXPECT_EQ(GetTerminalPort(), &Port("COM1"));
    EXPECT_EQ(GetOperationsPort(), nullptr);
    EXPECT_EQ(Port("COM1").isOpen, 1);
    EXPECT_EQ(Port("COM2").isOpen, 0);
    EXPECT_EQ(Port("COM2").baudIndex, 5);
    EXPECT_EQ(Port("COM2").twoStopBits, 1);
    EXPECT_EQ(Port("COM2").bufferSize, 4096);
    EXPECT_EQ(DeviceTermios(pty["COM1"]->Path()).c_ospeed, 9600u);
    EXPECT_EQ(Port("COM2").dialogSelected, 1);
    EXPECT_EQ(Port("COM1").dialogSelected, 0);

    // Emptied so that entry 0 belongs to the second run. COM2 comes up first but shows 9600, so
    // the port was remembered and the cancelled 300 was not.
    seen.clear();
    EXPECT_EQ(RunDialog({kCancel}), -1);
    EXPECT_EQ(seen[0][4].text, "COM2");
    EXPECT_EQ(seen[0][14].text, "9600");
}

TEST_F(SettingsTest, PortsMarkedToOpenOrCloseAreOpenedOrClosedOnOk) {
    StartWith({"COM1", "COM2"});
    Open("COM2");
    // Control 7 is clicked three times: marked, unmarked, marked again. COM1 therefore ends up
    // marked, and the entry after the second click shows the note gone.
    EXPECT_EQ(RunDialog({Click(7), Click(7), Click(7), Choose(4, "COM2"), Click(8), kOk}), 0);
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_FALSE(seen[0][9].visible);
    EXPECT_TRUE(seen[1][9].visible);
    EXPECT_EQ(seen[1][9].text, "(Port will be opened when you click OK.)");
    EXPECT_EQ(seen[1][7].check, BST_CHECKED);
    EXPECT_FALSE(seen[2][9].visible) << "unmarked again";
    // An open port offers only closing.
    EXPECT_FALSE(seen[4][7].visible);
    EXPECT_TRUE(seen[4][8].visible);
    EXPECT_TRUE(seen[4][5].visible);
    EXPECT_FALSE(seen[4][6].visible);
    EXPECT_FALSE(seen[4][10].visible);
    EXPECT_TRUE(seen[5][10].visible);
    EXPECT_EQ(seen[5][10].text, "(Port will be closed when you click OK.)");
    EXPECT_EQ(Port("COM1").isOpen, 1);
    EXPECT_EQ(Port("COM2").isOpen, 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsTest, PortChoicesAndTheSaveFlagAreTakenOnOk) {
    StartWith({"COM1", "COM2"});
    SetTerminalPort(&Port("COM1"));
    int newFlag = -1;
    // Clicking 11 takes the terminal port away from COM1 without giving it to another port, so
    // none is left. Clicking 12 while COM2 is shown makes that the operations port.
    EXPECT_EQ(RunDialog({Click(11), Click(31), Choose(4, "COM2"), Click(12), kOk}, 0, &newFlag), 0);
    EXPECT_EQ(seen[3][31].check, BST_CHECKED) << "the flag is not the port's";
    EXPECT_EQ(seen[3][11].check, BST_UNCHECKED);
    EXPECT_EQ(newFlag, 1);
    EXPECT_EQ(GetTerminalPort(), nullptr);
    EXPECT_EQ(GetOperationsPort(), &Port("COM2"));
}

TEST_F(SettingsTest, TheBufferSizeIsClampedAndTextThatDoesNotScanIsIgnored) {
    StartWith({"COM1"});
    const std::pair<const char*, int> cases[] = {
        {"10", 32}, {"200000000", 100000000}, {"2000", 2000}, {"abc", 4096}, {"", 4096}};
    for (const auto& [typed, stored] : cases) {
        SCOPED_TRACE(typed);
        // Put back each time, so text that doesn't scan must leave exactly this 4096.
        Port("COM1").bufferSize = 4096;
        EXPECT_EQ(RunDialog({Type(24, typed), kOk}), 0);
        EXPECT_EQ(Port("COM1").bufferSize, stored);
        // The last entry is from just before OK, so "10" is still in the field. The value is
        // raised to 32 only in what gets stored.
        EXPECT_EQ(seen.back()[24].text, typed) << "the field keeps what was typed";
    }
}

TEST_F(SettingsTest, EachPortAndStepThatFailsGetsItsOwnAlertAndTheRestIsApplied) {
    StartWith({"COM1", "COM2", "COM3", "COM4"});
    std::vector<int> holders;
    for (const char* name : {"COM1", "COM2"}) {
        // An exclusive lock through a second descriptor makes the device look taken by another
        // program. The descriptors stay open until the alerts have been checked, because closing
        // them releases the locks.
        holders.push_back(open(pty[name]->Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
        ASSERT_EQ(flock(holders.back(), LOCK_EX | LOCK_NB), 0);
    }
    Open("COM4");
    PlatformSetSerialFault("COM4", PLATFORM_FAULT_SET_COMM_STATE, ERROR_GEN_FAILURE);
    // Three ports are marked for opening and COM4, already open, gets a new rate. COM1 and COM2
    // fail to open, COM3 opens with index 7 (38400) and COM4 refuses its settings. One failure
    // must not stop the ports after it.
    EXPECT_EQ(RunDialog({Click(7), Choose(4, "COM2"), Click(7), Choose(4, "COM3"), Click(7), Choose(14, "38400"),
                         Choose(4, "COM4"), Choose(14, "57600"), kOk}),
              0);
    const std::string inUse = ", the following error occurred: The port appears to be in use by another program.";
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              "ZTK2 Error: While opening COM1 port" + inUse,
                              "ZTK2 Error: While opening COM2 port" + inUse,
                              "ZTK2 Error: While changing settings for COM4 port, the following error occurred: "
                              "Error number " +
                                  std::to_string(kHostCodeBase + ERROR_GEN_FAILURE),
                          }));
    EXPECT_EQ(Port("COM3").isOpen, 1);
    EXPECT_EQ(DeviceTermios(pty["COM3"]->Path()).c_ospeed, 38400u);
    EXPECT_EQ(Port("COM4").baudIndex, 8) << "the record takes the setting even when the line refuses it";
    for (int fd : holders) close(fd);
}

TEST_F(SettingsTest, WithoutMemoryForTheWorkingCopiesNoDialogOpens) {
    StartWith({"COM1", "COM2"});
    const auto newPtr = kit.memory.newPtr;
    // Static because a lambda that captures nothing can still use it, and only such a lambda
    // converts to the kit's function pointer.
    static int allowed;
    allowed = 1;  // the first copy, not the second
    // The first call sees 1 and gets memory. The second sees 0 and gets null, so the dialog runs
    // out of memory with one working copy already made.
    kit.memory.newPtr = [](std::int64_t size) -> Ptr { return allowed-- > 0 ? ::NewPtr(size) : nullptr; };
    int newFlag = -1;
    // The failure returns 1, apart from the -1 of a cancel, and the caller's flag comes back as it
    // was passed.
    EXPECT_EQ(RunSettingsDialog(1, &newFlag), 1);
    kit.memory.newPtr = newPtr;
    EXPECT_EQ(newFlag, 1);
    EXPECT_EQ(dialogsOpened, 0);
}

TEST_F(SettingsTest, TheDialogsPlaceIsRememberedAndTravelsInTheRecord) {
    StartWith({"COM1"});
    RunDialog({kCancel});
    const RECT first = dialogRects[0];
    // 50 + 20 puts the dialog's top at 70. Its place is remembered as left, top, width and height,
    // not as four edges.
    EXPECT_EQ(first.top, kHostRect.top + 20);
    EXPECT_EQ(dialogPosition.left, first.left);
    EXPECT_EQ(dialogPosition.top, first.top);
    EXPECT_EQ(dialogPosition.width, first.right - first.left);
    EXPECT_EQ(dialogPosition.height, first.bottom - first.top);

    RecordBytes record(0);
    // Only left and top are moved. The size stays the real one, since a record with a zero width
    // or height would be ignored.
    record.Put16(kDialogPositionAt, 150).Put16(kDialogPositionAt + 2, 90);
    record.Put16(kDialogPositionAt + 4, dialogPosition.width).Put16(kDialogPositionAt + 6, dialogPosition.height);
    Handle handle = record.ToHandle();
    LoadSettingsRecord(handle, 1);
    DisposeHandle(handle);
    RunDialog({kOk});
    EXPECT_EQ(dialogRects[1].left, 150);
    EXPECT_EQ(dialogRects[1].top, 90);
}

// --- The menu item -----------------------------------------------------------------------------

TEST_F(SettingsTest, TheSettingsItemRunsTheDialogAndKeepsWhatOkChose) {
    // A valid record without port blocks, so the library starts with nothing marked as changed and
    // the 1 after OK can be put down to the dialog.
    RecordBytes stored(0);
    StartWith({"COM1"}, std::string(stored.bytes.begin(), stored.bytes.end()));
    ASSERT_EQ(extension.settingsChanged, 0);
    // Queued directly and not through RunDialog, because here the menu message opens the dialog.
    actions = {Click(31), kCancel};
    EXPECT_EQ(Host().SendMessage(zep::kMessageMenuItem, {kMainMenuId, kSettingsItem}), 0);
    EXPECT_EQ(dialogsOpened, 1);
    EXPECT_EQ(extension.settingsChanged, 0);
    EXPECT_EQ(extension.saveWithExperiment, 0);

    actions = {Click(31), kOk};
    EXPECT_EQ(Host().SendMessage(zep::kMessageMenuItem, {kMainMenuId, kSettingsItem}), 0);
    EXPECT_EQ(extension.settingsChanged, 1);
    EXPECT_EQ(extension.saveWithExperiment, 1);

    // Other items and menus open nothing (yet).
    const std::pair<int, int> others[] = {{kMainMenuId, 1}, {kTerminalPortMenuId, kSettingsItem}};
    for (const auto& [menu, item] : others) Host().SendMessage(zep::kMessageMenuItem, {menu, item});
    EXPECT_EQ(dialogsOpened, 2);
}

TEST_F(SettingsTest, WithNoRegisteredPortTheSettingsItemOnlyAlerts) {
    // No pairs are entered, so the port list is empty. The item must show the alert and return
    // without opening a dialog that would have no port to show.
    StartWith({});
    Host().SendMessage(zep::kMessageMenuItem, {kMainMenuId, kSettingsItem});
    EXPECT_EQ(dialogsOpened, 0);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              "No Serial Ports Are Registered: No serial ports are registered with ZTK2. \r\rConnect a "
                              "serial port adapter. Then choose Reset Serial Ports from the ZTK2 submenu."}));
}

}  // namespace
}  // namespace ztk::testing
