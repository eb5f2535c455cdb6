// The ZTK2 menu under an in-process tarq host on pseudo-terminals: the menus tarq builds from the
// library's resources, the port submenus and their check marks, each item of the main menu, and
// the texts and enabling set before the menus are shown.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/host_calls.h"
#include "host_fixture.h"
#include "ports/port_list.h"
#include "pty_fixture.h"
#include "terminal/menus.h"
#include "terminal/transfers.h"

namespace ztk::testing {
namespace {

// Drives the serial-port menus under an in-process host and checks both the menu state and the
// port records behind it. Start registers the pseudo-terminals before the host runs, because the
// port submenus are filled at start-up. Choose and Prepare send the menu-enable message that
// refreshes texts, checks and enabling, while tests that send the menu-item message directly reach
// an item's action even when the item is disabled. Outcomes are read from shared state: the port
// list, the selected ports, the recorded message boxes and the settings-changed mark.
const std::string kInUse = "The port appears to be in use by another program.";

// The pointers in ptys keep the order of the names given to Start, so Hold(1) takes the device of
// the second name.
class MenusTest : public HostTest {
protected:
    // The devices go into the map before the host starts; a name added later stays out of the
    // submenus until a reset rescans, as the reset test shows with COM5.
    void Start(std::vector<const char*> names, tarq::HostOptions options = {}) {
        for (const char* name : names) ptys.push_back(&map.AddPty(name));
        ASSERT_TRUE(StartHost(options));
    }

    // The lookup result is dereferenced unchecked, so the number must belong to an installed menu.
    tarq::Menu& MenuOf(int resourceId) { return *Host().Menus().ByResource(resourceId); }
    // Items are numbered from 1 as in the host's calls, hence the subtraction; a number outside
    // the menu throws from at().
    tarq::MenuItem& ItemOf(int resourceId, int item) { return MenuOf(resourceId).items.at(item - 1); }
    std::vector<std::string> Texts(int resourceId) {
        std::vector<std::string> texts;
        for (const auto& item : MenuOf(resourceId).items) texts.push_back(item.text);
        return texts;
    }
    // Returns every checked text, so comparing with a one-element list also proves that no other
    // item is checked.
    std::vector<std::string> Checked(int resourceId) {
        std::vector<std::string> texts;
        for (const auto& item : MenuOf(resourceId).items)
            if (item.checked) texts.push_back(item.text);
        return texts;
    }
    // Chosen as the menu bar would: the menus are prepared first, disabled items refused.
    void Choose(int resourceId, const std::string& text) {
        // The refresh has to come before the lookup, because item texts change with the state:
        // "Send File..." becomes "Stop Sending File" during a transfer.
        Host().SendMessage(zep::kMessageMenuEnable);
        // Zero means no item has this text. Case does not matter: "com2" finds COM2.
        const int item = tarq::FindMenuItem(MenuOf(resourceId), text);
        ASSERT_NE(item, 0) << text;
        std::string problem;
        ASSERT_TRUE(Host().ChooseMenuItem(resourceId, item, &problem)) << problem;
    }
    void Prepare() { Host().SendMessage(zep::kMessageMenuEnable); }
    std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const auto& box : boxes) texts.push_back(box.caption + ": " + box.text);
        return texts;
    }
    // Adds up isOpen, which works as a count because an open port holds 1 and a closed one 0.
    int OpenCount() {
        int open = 0;
        for (PortRecord* port = ports.list; port; port = port->next) open += port->isOpen;
        return open;
    }
    // Another program takes the device.
    int Hold(int index) {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal, and
        // O_NONBLOCK keeps the open from waiting for a carrier.
        const int fd = open(ptys.at(index)->Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        // An flock lock belongs to the open file description, so this second open conflicts with
        // the library's own even inside one process. The caller must close the returned descriptor
        // to release it.
        EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        return fd;
    }

    DeviceMap map;
    std::vector<PtyPair*> ptys;
};

// --- The menus tarq builds, and the port submenus ---------------------------------------------

TEST_F(MenusTest, TheMenuIsBuiltFromTheResourcesAndThePortSubmenusAreFilledAtStartUp) {
    Start({"COM1", "COM2"});
    // The whole tree is compared, so numbering, order and nesting count too. This is the state
    // before any refresh: item 10 still has its resource text, which the first Prepare without a
    // selection turns into "Send ZTK2 Text".
    EXPECT_EQ(Host().Menus().Tree(), (std::vector<std::string>{
                                         "ZTK2",
                                         "  1 Open ZTK2 Window",
                                         "  2 -",
                                         "  3 ZTK2 Settings...",
                                         "  4 -",
                                         "  5 Terminal Port",
                                         "      1 COM1",
                                         "      2 COM2",
                                         "      3 -",
                                         "      4 Off Line",
                                         "  6 Save File... [disabled]",
                                         "  7 Insert File... [disabled]",
                                         "  8 Send File... [disabled]",
                                         "  9 Receive File... [disabled]",
                                         "  10 Send Selected Text [disabled]",
                                         "  11 -",
                                         "  12 Operations Port",
                                         "      1 COM1",
                                         "      2 COM2",
                                         "      3 -",
                                         "      4 Off Line",
                                         "  13 -",
                                         "  14 Reset Serial Ports...",
                                         "  15 -",
                                         "  16 ZTK2 Help",
                                     }));
    EXPECT_EQ(Host().Menus().Installed().front()->hostMenu, 8);
    EXPECT_EQ(MenuOf(kTerminalPortMenuId).title, "Terminal Port");
    EXPECT_EQ(MenuOf(kOperationsPortMenuId).title, "Operations Port");
    Prepare();
    // With no port selected, the check belongs to Off Line rather than to no item.
    EXPECT_EQ(Checked(kTerminalPortMenuId), std::vector<std::string>{"Off Line"});
    EXPECT_EQ(Checked(kOperationsPortMenuId), std::vector<std::string>{"Off Line"});
}

TEST_F(MenusTest, ChoosingAPortSelectsOpensAndChecksItInItsOwnSubmenuOnly) {
    Start({"COM1", "COM2"});
    struct Case {
        int submenu;
        PortRecord* (*selection)();
    };
    // The getter travels with its submenu number, so one body proves the same behaviour for both
    // roles.
    for (const Case& c : {Case{kTerminalPortMenuId, &GetTerminalPort}, Case{kOperationsPortMenuId, &GetOperationsPort}}) {
        SCOPED_TRACE(c.submenu);
        // Starting with every port closed makes the isOpen check below a result of this choice
        // alone.
        CloseAllPorts();
        extension.settingsChanged = 0;
        Choose(c.submenu, "com2");
        EXPECT_EQ(c.selection(), GetPortByName("COM2"));
        EXPECT_EQ(GetPortByName("COM2")->isOpen, 1);
        // Read without a Prepare in between: the choice itself must move the check mark.
        EXPECT_EQ(Checked(c.submenu), std::vector<std::string>{"COM2"});
        EXPECT_EQ(extension.settingsChanged, 1);
        const int other = c.submenu == kTerminalPortMenuId ? kOperationsPortMenuId : kTerminalPortMenuId;
        // A refresh works the checks out again and must reach the same answer as the choice did.
        Prepare();
        EXPECT_EQ(Checked(c.submenu), std::vector<std::string>{"COM2"});
        // The other submenu still has exactly one check, so choosing here neither cleared it nor
        // added a second one.
        EXPECT_EQ(Checked(other).size(), 1u);

        // Off Line selects none and opens nothing (nor closes what is open).
        CloseAllPorts();
        Choose(c.submenu, "Off Line");
        EXPECT_EQ(c.selection(), nullptr);
        // COM2 was open until the close just above, so zero shows that Off Line did not open it
        // again.
        EXPECT_EQ(OpenCount(), 0);
        EXPECT_EQ(Checked(c.submenu), std::vector<std::string>{"Off Line"});
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MenusTest, APortAnotherProgramHoldsIsAlertedAndTheSelectionGoesBackToOffLine) {
    Start({"COM1", "COM2"});
    // Index 1 is COM2, which is now locked before the library tries to open it.
    const int holder = Hold(1);
    Choose(kTerminalPortMenuId, "COM2");
    // This alert names the port that failed, while a transfer item that meets the same lock
    // reports the bare reason.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"ZTK2 Error: While trying to open the COM2 port: " + kInUse});
    EXPECT_EQ(GetTerminalPort(), nullptr);
    EXPECT_EQ(GetPortByName("COM2")->isOpen, 0);
    // The refresh confirms that the check follows the cleared selection and does not stay on the
    // item that was chosen.
    Prepare();
    EXPECT_EQ(Checked(kTerminalPortMenuId), std::vector<std::string>{"Off Line"});
    close(holder);
}

TEST_F(MenusTest, TheHostsActualMenuNumbersAreTranslatedBackToResourceNumbers) {
    tarq::HostOptions options;
    options.menuNumberOffset = 900;
    Start({"COM1"}, options);
    // 1001 is the resource number 101 plus the offset of 900.
    EXPECT_EQ(MenuOf(kTerminalPortMenuId).actualId, 1001);
    Choose(kTerminalPortMenuId, "COM1");
    EXPECT_EQ(GetTerminalPort(), GetPortByName("COM1"));
    // A number the host never gave names no menu.
    Host().SendMessage(zep::kMessageMenuItem, {kOperationsPortMenuId, 1});
    // Item 1 is COM1, so accepting the raw resource number would have selected that port here.
    EXPECT_EQ(GetOperationsPort(), nullptr);
}

// --- Texts and enabling before the menus are shown ---------------------------------------------

TEST_F(MenusTest, TheTransferItemsFollowTheTerminalPortsTransfer) {
    Start({"COM1"});
    struct Case {
        bool terminal;
        int transfer;
        const char* texts[3];  // items 8, 9, 10
        bool enabled[3];
    };
    // A running transfer leaves only its own item enabled, with a text that stops it. While a file
    // is being sent, item 8 reads "Stop Sending File" and items 9 and 10 are disabled. Without a
    // terminal port all three are disabled.
    const Case cases[] = {
        {false, kNoTransfer, {"Send File...", "Receive File...", "Send ZTK2 Text"}, {false, false, false}},
        {true, kNoTransfer, {"Send File...", "Receive File...", "Send ZTK2 Text"}, {true, true, true}},
        {true, kSendingFile, {"Stop Sending File", "Receive File...", "Send ZTK2 Text"}, {true, false, false}},
        {true, kReceivingFile, {"Send File...", "Stop Receiving File", "Send ZTK2 Text"}, {false, true, false}},
        {true, kSendingText, {"Send File...", "Receive File...", "Stop Sending Text"}, {false, false, true}},
    };
    PortRecord* com1 = GetPortByName("COM1");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.terminal << " " << c.transfer);
        SetTerminalPort(c.terminal ? com1 : nullptr);
        // Only the field is set and no transfer runs, so the menu must take its state from the
        // port record.
        com1->transfer = static_cast<std::int16_t>(c.transfer);
        Prepare();
        // Counting up from kSendFileItem relies on the send, receive and send-text items having
        // consecutive numbers, 8 to 10.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ItemOf(kMainMenuId, kSendFileItem + i).text, c.texts[i]);
            EXPECT_EQ(ItemOf(kMainMenuId, kSendFileItem + i).enabled, c.enabled[i]);
        }
    }
    // Takes back the pretended transfer so that nothing later treats it as a running one.
    com1->transfer = kNoTransfer;
    EXPECT_EQ(com1->isOpen, 0) << "enabling does not open the terminal port";
}

TEST_F(MenusTest, SendTextNamesTheSelectionWhenThereIsOne) {
    Start({"COM1"});
    tarq::TextWindow& window = *Host().WindowByReference(extension.terminalWindow);
    window.Insert("hello", 5);
    Prepare();
    // Text in the window is not enough; the wording changes only when some of it is selected. No
    // terminal port is set in this test, so the text is updated even while the item is disabled.
    EXPECT_EQ(ItemOf(kMainMenuId, kSendTextItem).text, "Send ZTK2 Text");
    window.Select(1, 3);
    Prepare();
    EXPECT_EQ(ItemOf(kMainMenuId, kSendTextItem).text, "Send Selected Text");
}

TEST_F(MenusTest, SaveAndInsertNeedTheActiveWindowAndNoTerminalPort) {
    Start({"COM1"});
    Prepare();
    // The terminal window is not active yet, and that alone keeps Save disabled although no
    // terminal port is selected.
    EXPECT_FALSE(ItemOf(kMainMenuId, kSaveFileItem).enabled);
    EXPECT_TRUE(Host().Menus().HostCommands().empty());
    Choose(kMainMenuId, "Open ZTK2 Window");
    ASSERT_TRUE(Host().WindowByReference(extension.terminalWindow)->active);
    Prepare();
    EXPECT_TRUE(ItemOf(kMainMenuId, kSaveFileItem).enabled);
    EXPECT_TRUE(ItemOf(kMainMenuId, kInsertFileItem).enabled);
    // The complete map is compared, so an extra or missing host command fails as well. It was
    // empty before the window became active.
    EXPECT_EQ(Host().Menus().HostCommands(), (std::map<int, bool>{{1154, true}, {1155, true}, {1156, true}}));
    // The window stays active and the port stays unopened; selecting it is enough to disable both
    // items.
    SetTerminalPort(GetPortByName("COM1"));
    Prepare();
    EXPECT_FALSE(ItemOf(kMainMenuId, kSaveFileItem).enabled);
    EXPECT_FALSE(ItemOf(kMainMenuId, kInsertFileItem).enabled);
}

// --- The items' actions ---------------------------------------------------------------------

TEST_F(MenusTest, SaveInsertAndHelpCallTheHostWithTheirTexts) {
    Start({});
    std::vector<std::string> dialogLines;
    Host().UserDialogs().SetOutput([&](const std::string& line) { dialogLines.push_back(line); });
    // Drops the calls made during start-up, so the log holds only what the three messages below
    // cause.
    Host().ClearCallLog();
    // Sent directly because Save and Insert are disabled without an active window, and Choose
    // would refuse them.
    Host().SendMessage(zep::kMessageMenuItem, {kMainMenuId, kSaveFileItem});
    Host().SendMessage(zep::kMessageMenuItem, {kMainMenuId, kInsertFileItem});
    Host().SendMessage(zep::kMessageMenuItem, {kMainMenuId, kHelpItem});
    std::vector<std::string> seen;
    // The log keeps raw argument words, so each branch must know which index holds a text, a plain
    // value or an address. Texts are read after the calls have returned and must therefore still
    // exist.
    for (const auto& call : Host().CallLog()) {
        const auto text = [&](int i) { return std::string(reinterpret_cast<const char*>(call.items.at(i))); };
        if (call.code == zep::kCallTUSFWriteFile) {
            seen.push_back(text(1));
            // The write call passes its file type by value.
            EXPECT_EQ(call.items.at(2), FourCharCode("TEXT"));
        } else if (call.code == zep::kCallTUSFInsertFile) {
            seen.push_back(text(1));
            // The insert call passes the address of its file type, so the word is followed before
            // comparing.
            EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(call.items.at(2)), FourCharCode("????"));
        } else if (call.code == zep::kCallDisplayHelpTopic) {
            seen.push_back(text(0) + "|" + text(1));
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Save ZTK text as:", "File to insert in ZTK window:",
                                              "|ZTK2 - Serial Port Support"}));
    // The help item also writes to the history: first a heading with the topic, then text that
    // lists the operations.
    EXPECT_NE(history.find("Help: ZTK2 - Serial Port Support\r"), std::string::npos);
    EXPECT_NE(history.find("  ZTKWriteHexWave2 "), std::string::npos) << history;
}

TEST_F(MenusTest, TransferItemsWithoutAReadyTerminalPortOnlyAlert) {
    Start({"COM1"});
    // All three items are disabled without a terminal port, so the messages go out directly and
    // each action has to make its own check.
    for (const int item : {kSendFileItem, kReceiveFileItem, kSendTextItem})
        Host().SendMessage(zep::kMessageMenuItem, {kMainMenuId, item});
    const std::string none =
        "ZTK2 Error: No port is selected for terminal operations. Terminal operations will not work until you select "
        "a port.";
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{none, none, none}));

    boxes.clear();
    SetTerminalPort(GetPortByName("COM1"));
    const int holder = Hold(0);
    Host().SendMessage(zep::kMessageMenuItem, {kMainMenuId, kSendFileItem});
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"ZTK2 Error: " + kInUse});
    // A failed open must leave the record idle, or the next refresh would offer "Stop Sending
    // File" for a transfer that never began.
    EXPECT_EQ(GetPortByName("COM1")->transfer, kNoTransfer);
    close(holder);
}

TEST_F(MenusTest, ResetAsksFirstAndOnOkReturnsEveryPortToItsDefaults) {
    Start({"COM1"});
    PortRecord* com1 = GetPortByName("COM1");
    Choose(kTerminalPortMenuId, "COM1");
    Choose(kOperationsPortMenuId, "COM1");
    // Differs from the default of 5, so the reset has something visible to undo.
    com1->baudIndex = 9;
    extension.settingsChanged = 0;
    // The device map knows COM5 now, but the port list was made at start-up and shows it only
    // after a rescan.
    map.AddPty("COM5");  // plugged in after start-up

    // Only one answer is queued. The second reset below finds none left and proceeds as if OK had
    // been pressed.
    boxAnswers = {IDCANCEL};
    Choose(kMainMenuId, "Reset Serial Ports...");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Reset Serial Ports");
    EXPECT_EQ(boxes[0].text,
              "Resetting ports terminates any ZTK2 serial I/O, closes any ports opened by ZTK2, rescans for available "
              "serial ports, and re-initializes all ZTK2 port settings to default values.\r\rReset all serial ports?");
    // The low four bits of a message box type hold the button set; the mask removes icon and
    // default-button flags.
    EXPECT_EQ(boxes[0].type & 0xF, static_cast<UINT>(MB_OKCANCEL));
    // The same address means that cancelling kept the record itself, not merely an equal copy.
    EXPECT_EQ(GetPortByName("COM1"), com1);
    EXPECT_EQ(com1->baudIndex, 9);
    EXPECT_EQ(com1->isOpen, 1);
    EXPECT_EQ(GetTerminalPort(), com1);
    EXPECT_EQ(GetOperationsPort(), com1);
    EXPECT_EQ(Texts(kTerminalPortMenuId), (std::vector<std::string>{"COM1", "-", "Off Line"}));
    EXPECT_EQ(extension.settingsChanged, 0);

    Choose(kMainMenuId, "Reset Serial Ports...");
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(GetTerminalPort(), nullptr);
    EXPECT_EQ(GetOperationsPort(), nullptr);
    EXPECT_EQ(OpenCount(), 0);
    // The port is looked up again because a reset rescans; the earlier com1 pointer is not used
    // past this point.
    EXPECT_EQ(GetPortByName("COM1")->baudIndex, 5);
    EXPECT_EQ(Texts(kTerminalPortMenuId), (std::vector<std::string>{"COM1", "COM5", "-", "Off Line"}));
    EXPECT_EQ(Texts(kOperationsPortMenuId), (std::vector<std::string>{"COM1", "COM5", "-", "Off Line"}));
    EXPECT_EQ(extension.settingsChanged, 1) << "the stored settings are no longer the ports' own";
}

// --- tarq's menu host calls -------------------------------------------------------------------

TEST_F(MenusTest, TheMenuHostCallsRefuseWhatIsNotThere) {
    Start({"COM1"});
    MenuRef menu = ZEPResourceMenuIDToMenuRef(kTerminalPortMenuId);
    // A menu reference is the address of the host's own menu object.
    ASSERT_EQ(menu, &MenuOf(kTerminalPortMenuId));
    EXPECT_EQ(ZEPResourceMenuIDToMenuRef(103), nullptr);
    // The old content shows that a failed read empties the buffer.
    char buffer[256] = "stale";
    // The submenu has three items, COM1, the separator and Off Line, so 4 is one past the end.
    EXPECT_NE(ZEPGetMenuItemText(menu, 4, buffer), 0);
    EXPECT_STREQ(buffer, "");
    // The address of an unrelated variable must be recognised as no menu: counting gives zero and
    // appending gives an error.
    int stranger = 0;
    EXPECT_EQ(ZEPCountMenuItems(&stranger), 0);
    EXPECT_NE(ZEPAppendMenuItem(&stranger, "x"), 0);
    // Item numbers begin at 1, so 0 is refused and does not stand for the whole menu.
    EXPECT_NE(ZEPCheckMenuItem(menu, 0, 1), 0);

    const std::string longName(300, 'N');
    ASSERT_EQ(ZEPSetMenuItemText(menu, 1, longName.c_str()), 0);
    ASSERT_EQ(ZEPGetMenuItemText(menu, 1, buffer), 0);
    // The 256-byte buffer takes 255 of the 300 characters and the terminator.
    EXPECT_EQ(std::string(buffer), longName.substr(0, 255));

    // A count beyond the end is cut to what is there: from item 2 on, only the separator and Off
    // Line go.
    ASSERT_EQ(ZEPDeleteMenuItemRange(menu, 2, 10000), 0);
    EXPECT_EQ(ZEPCountMenuItems(menu), 1);
}

}  // namespace
}  // namespace ztk::testing
