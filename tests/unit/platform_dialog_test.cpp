// The platform's dialog manager: templates in both layouts, the windows built from them, the
// control messages, and the notifications the desktop's user actions cause.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "dialog_fixture.h"

namespace ztk::testing {
namespace {

// Builds dialog templates in memory, runs them through the platform's dialog manager and checks
// the windows, messages and results a dialog procedure would see. Most tests hand the Sample
// dialog to the fixture's Run, with a callback that works on the dialog while it initialises and
// may end it there. Otherwise the queued user actions are played, and a dialog still open after
// them is cancelled. Commands, refusals and desktop views collect in the fixture, so a test that
// compares several runs clears them in between.
constexpr ItemClass kNamedStatic{0, "STATIC"}, kNamedCombo{0, "COMBOBOX"}, kNamedEdit{0, "edit"};

// A miniature of a settings dialog, with a hidden label, a disabled button and a radio group.
DialogTemplateBuilder Sample(bool extended = false) {
    // Some items name their class by atom and others by string, so one template covers both forms.
    // Tests refer to items by number: 4 is the combo box, 24 the edit field, 7 and 13 check boxes,
    // 40 and 41 the radio group, 9 hidden and 50 disabled.
    DialogTemplateBuilder dialog(0x80C800C4, "Sample", 50, 25, 332, 188, extended);
    dialog.Item(1, kButtonAtom, 0x50010001, 232, 171, 41, 13, "OK")
        .Item(2, kButtonAtom, 0x50010000, 279, 171, 39, 13, "Cancel")
        .Item(3, kNamedStatic, 0x50020002, 19, 8, 17, 9, "Port:")
        .Item(4, kNamedCombo, 0x50210203, 39, 6, 80, 172)
        .Item(7, kButtonAtom, 0x50010002, 39, 23, 58, 11, "Open this port")
        .Item(9, kStaticAtom, 0x40020000, 128, 24, 129, 10, "(hidden)")
        .Item(13, kButtonAtom, 0x50010003, 39, 36, 58, 11, "Auto")
        .Item(24, kNamedEdit, 0x50810080, 246, 105, 42, 12)
        .Item(40, kButtonAtom, 0x50030009, 39, 60, 30, 11, "A")
        .Item(41, kButtonAtom, 0x50010009, 39, 72, 30, 11, "B")
        .Item(50, kButtonAtom, 0x58010000, 39, 84, 30, 11, "Off");
    return dialog;
}

// Leaves COM1 chosen at index 0 with COM3 two steps below, which the notification counts depend
// on. Selecting by message sends no CBN_SELCHANGE, so this set-up adds nothing to the recorded
// commands.
void FillPorts(HWND dialog) {
    for (const char* port : {"COM1", "COM2", "COM3"})
        SendDlgItemMessageA(dialog, 4, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(port));
    SendDlgItemMessageA(dialog, 4, CB_SETCURSEL, 0, 0);
}

std::string Text(HWND window) {
    char text[256];
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string ClassOf(HWND window) {
    // The placeholder stays in the result if the call fails, so a failure reads as "?" and not as
    // random bytes.
    char name[32] = "?";
    GetClassNameA(window, name, sizeof name);
    return name;
}

class PlatformDialogTest : public DialogFixture {};

TEST_F(PlatformDialogTest, BuildsTheDialogAndEveryItemFromBothTemplateLayouts) {
    struct Expected {
        int item;
        const char* className;
        LONG style;
        const char* text;
    };
    // The template spells the classes "STATIC", "COMBOBOX" and "edit", but a window reports the
    // registered spelling, such as "Static". An item without a title must give an empty text.
    const Expected items[] = {
        {1, "Button", 0x50010001, "OK"},  {3, "Static", 0x50020002, "Port:"}, {4, "ComboBox", 0x50210203, ""},
        {9, "Static", 0x40020000, "(hidden)"}, {24, "Edit", 0x50810080, ""},
    };
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "DLGTEMPLATEEX" : "DLGTEMPLATE");
        // An ASSERT inside the callback leaves only the callback, and a callback might not run at
        // all. The count of five, checked after the run, proves that every expected item was
        // reached.
        int checked = 0;
        const INT_PTR result = Run(Sample(extended), [&](HWND dialog) {
            EXPECT_EQ(Text(dialog), "Sample");
            EXPECT_EQ(ClassOf(dialog), "#32770");
            for (const Expected& e : items) {
                HWND control = GetDlgItem(dialog, e.item);
                ASSERT_NE(control, nullptr) << e.item;
                EXPECT_EQ(ClassOf(control), e.className);
                EXPECT_EQ(GetWindowLongA(control, GWL_STYLE), e.style);
                EXPECT_EQ(GetWindowLongA(control, GWL_ID), e.item);
                EXPECT_EQ(GetDlgCtrlID(control), e.item);
                EXPECT_EQ(Text(control), e.text);
                ++checked;
            }
            // Placed at 50, 25 dialog units over the owner's top left corner; 8-point base units
            // are 6 by 13 pixels, the frame 3 pixels with a 23-pixel caption.
            RECT rect;
            ASSERT_TRUE(GetWindowRect(dialog, &rect));
            // Horizontal units are quarters of the base width: 50 * 6 / 4 = 75, added to the
            // owner's left edge at 100.
            EXPECT_EQ(rect.left, 100 + 75);
            // Vertical units are eighths of the base height: 25 * 13 / 8 = 40.6, rounded to 41.
            EXPECT_EQ(rect.top, 50 + 41);
            // 332 units give 498 pixels of client width, plus a 3-pixel frame on each side.
            EXPECT_EQ(rect.right - rect.left, 498 + 6);
            // 188 units give 305.5, rounded up to 306. Above that come frame and caption, 3 + 23 =
            // 26, and below it the lower frame.
            EXPECT_EQ(rect.bottom - rect.top, 306 + 26 + 3);
            RECT ok;
            ASSERT_TRUE(GetWindowRect(GetDlgItem(dialog, 1), &ok));
            // Controls are placed from the client area's corner, so the frame is added first: 232
            // * 6 / 4 = 348.
            EXPECT_EQ(ok.left, rect.left + 3 + 348);
            // 171 * 13 / 8 = 277.9, rounded to 278, below the 26 pixels of frame and caption.
            EXPECT_EQ(ok.top, rect.top + 26 + 278);
            // 41 units are 61.5 pixels, and the half rounds up.
            EXPECT_EQ(ok.right - ok.left, 62);
            EXPECT_EQ(ok.bottom - ok.top, 21);
            EXPECT_FALSE(IsWindowVisible(dialog));  // shown once initialised
            // 41 is no button's result here, so getting it back from Run shows that the value
            // passes through EndDialog unchanged.
            EndDialog(dialog, 41);
        });
        EXPECT_EQ(result, 41);
        EXPECT_EQ(checked, 5);
    }
}

TEST_F(PlatformDialogTest, UserActionsSendTheNotificationsWindowsSends) {
    struct Case {
        const char* name;
        UserAction action;
        std::vector<Command> commands;  // after the action, an unanswered dialog is cancelled
        // Holds the list's dropped state at each selection change: 1 when the entry is picked from
        // the open list, 0 when arrow keys change it with the list closed.
        std::vector<int> droppedAtSelectionChange;
        INT_PTR result;
    };
    // The last command in every case that does not end the dialog itself, since Escape and the
    // close box also arrive as a click on item 2.
    const Command cancel{2, BN_CLICKED};
    // Choosing the entry that is already chosen opens and closes the list without CBN_SELCHANGE.
    // Arrow keys pass through each entry, so COM1 to COM3 gives two changes. Typing sends an
    // update and a change for each character, and typing nothing still sends one pair.
    const Case cases[] = {
        {"click", {DESKTOP_DIALOG_CLICK, 7}, {{7, BN_CLICKED}, cancel}, {}, IDCANCEL},
        {"choose in the list",
         {DESKTOP_DIALOG_CHOOSE, 4, "COM3"},
         {{4, CBN_SETFOCUS}, {4, CBN_DROPDOWN}, {4, CBN_SELCHANGE}, {4, CBN_SELENDOK}, {4, CBN_CLOSEUP}, cancel},
         {1},
         IDCANCEL},
        {"choose the chosen entry",
         {DESKTOP_DIALOG_CHOOSE, 4, "com1"},
         {{4, CBN_SETFOCUS}, {4, CBN_DROPDOWN}, {4, CBN_SELENDOK}, {4, CBN_CLOSEUP}, cancel},
         {},
         IDCANCEL},
        {"arrow keys", {DESKTOP_DIALOG_ARROW, 4, "COM3"}, {{4, CBN_SETFOCUS}, {4, CBN_SELCHANGE}, {4, CBN_SELCHANGE}, cancel}, {0, 0}, IDCANCEL},
        {"type",
         {DESKTOP_DIALOG_TYPE, 24, "10"},
         {{24, EN_SETFOCUS}, {24, EN_UPDATE}, {24, EN_CHANGE}, {24, EN_UPDATE}, {24, EN_CHANGE}, cancel},
         {},
         IDCANCEL},
        {"type nothing", {DESKTOP_DIALOG_TYPE, 24, ""}, {{24, EN_SETFOCUS}, {24, EN_UPDATE}, {24, EN_CHANGE}, cancel}, {}, IDCANCEL},
        {"enter", {DESKTOP_DIALOG_OK}, {{1, BN_CLICKED}}, {}, IDOK},
        {"escape", {DESKTOP_DIALOG_CANCEL}, {cancel}, {}, IDCANCEL},
        {"close box", {DESKTOP_DIALOG_CLOSE}, {cancel}, {}, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        commands.clear();
        actions = {c.action};
        std::vector<int> dropped;
        // The dropped state has to be asked for inside the notification, because the list is
        // closed again by the time Run returns.
        onCommand = [&](HWND dialog, int item, int code) {
            if (code == CBN_SELCHANGE && item == 4)
                dropped.push_back(static_cast<int>(SendDlgItemMessageA(dialog, 4, CB_GETDROPPEDSTATE, 0, 0)));
        };
        // Each case gets a new dialog filled again, so COM1 is the starting choice whatever the
        // case before it did.
        EXPECT_EQ(Run(Sample(), &FillPorts), c.result);
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(dropped, c.droppedAtSelectionChange);
        EXPECT_TRUE(refusals.empty());
    }
}

TEST_F(PlatformDialogTest, OnlyAutomaticButtonsChangeTheirOwnState) {
    std::vector<std::string> states;  // at each click: the checks of 7, 13, 40 and 41
    onCommand = [&](HWND dialog, int item, int code) {
        // Skips the click on Cancel that ends the dialog after the last action.
        if (code != BN_CLICKED || item == IDCANCEL) return;
        std::string state;
        for (int button : {7, 13, 40, 41})
            state += std::to_string(SendDlgItemMessageA(dialog, button, BM_GETCHECK, 0, 0));
        states.push_back(std::to_string(item) + ":" + state);
    };
    for (int item : {7, 13, 13, 40, 41}) actions.push_back({DESKTOP_DIALOG_CLICK, item});
    Run(Sample());
    // The digits are the checks of 7, 13, 40 and 41. Item 7 stays clear because its procedure
    // would have to set it; 13 toggles on and off; 41 takes the mark from 40. The new state is
    // already visible when BN_CLICKED arrives.
    EXPECT_EQ(states, (std::vector<std::string>{"7:0000", "13:0100", "13:0000", "40:0010", "41:0001"}));
}

TEST_F(PlatformDialogTest, TypedTextAndProgramTextBothReportAChange) {
    std::vector<std::string> texts;
    onCommand = [&](HWND dialog, int item, int code) {
        char text[64];
        GetDlgItemTextA(dialog, item, text, sizeof text);
        if (code == EN_CHANGE) texts.push_back(text);
    };
    actions = {{DESKTOP_DIALOG_TYPE, 24, "10"}};
    Run(Sample(), [](HWND dialog) { EXPECT_TRUE(SetDlgItemTextA(dialog, 24, "4096")); });
    // Setting the text from the program reports one change with the whole text. Typing then
    // replaces it, so the first key gives "1" and not "40961".
    EXPECT_EQ(texts, (std::vector<std::string>{"4096", "1", "10"}));
}

TEST_F(PlatformDialogTest, ActionsTheDialogCannotTakeAreRefusedWithoutANotification) {
    // Each action fails for a different reason, and the refusals must come back in the same order.
    actions = {{DESKTOP_DIALOG_CLICK, 99},       {DESKTOP_DIALOG_CLICK, 9},        {DESKTOP_DIALOG_CLICK, 50},
               {DESKTOP_DIALOG_CLICK, 3},        {DESKTOP_DIALOG_CHOOSE, 4, "COM9"}, {DESKTOP_DIALOG_TYPE, 7, "x"},
               {DESKTOP_DIALOG_ARROW, 24, "a"}};
    EXPECT_EQ(Run(Sample(), &FillPorts), IDCANCEL);
    EXPECT_EQ(refusals, (std::vector<std::string>{"no item 99", "item 9 is hidden", "item 50 is disabled",
                                                  "item 3 is not a button", "item 4 has no entry \"COM9\"",
                                                  "item 7 is not an edit field", "item 24 is not a combo box"}));
    // Refused actions send nothing at all, not even a focus notification; the only command is the
    // cancel at the end.
    EXPECT_EQ(commands, (std::vector<Command>{{IDCANCEL, BN_CLICKED}}));
}

TEST_F(PlatformDialogTest, ADialogNobodyAnswersEndsCancelledEvenIfItsProcedureIgnoresCancel) {
    // The fixture's procedure now leaves the dialog open on Cancel, so the dialog manager has to
    // end it, or Run would never return.
    endOnOkOrCancel = false;
    EXPECT_EQ(Run(Sample()), IDCANCEL);
    EXPECT_EQ(commands, (std::vector<Command>{{IDCANCEL, BN_CLICKED}}));
    // Without a desktop handler there is nobody to ask, and the dialog must end in the same way.
    DesktopSetDialogHandler(nullptr, nullptr);
    commands.clear();
    EXPECT_EQ(Run(Sample()), IDCANCEL);
    EXPECT_EQ(commands, (std::vector<Command>{{IDCANCEL, BN_CLICKED}}));
}

TEST_F(PlatformDialogTest, TheDesktopSeesOpeningBeforeInitialisationAndTheResultAtClosing) {
    onView = [](const DesktopDialogView& view) {
        // Pressing Alt in the opening event and finding it down in the initialisation callback
        // proves the order of the two.
        if (view.event == DESKTOP_DIALOG_OPENING) DesktopSetKeyDown(VK_MENU, 1);
    };
    bool altSeen = false;
    HWND kept = nullptr;
    EXPECT_EQ(Run(Sample(), [&](HWND dialog) {
                  // The top bit of the key state says that the key is down now; the other bits are
                  // left out of the test.
                  altSeen = (GetAsyncKeyState(VK_MENU) & 0x8000) != 0;
                  // Kept past the end of the dialog to show that closing destroys the controls and
                  // makes their handles invalid.
                  kept = GetDlgItem(dialog, 1);
                  EndDialog(dialog, 77);
              }),
              77);
    EXPECT_TRUE(altSeen);
    ASSERT_EQ(views.size(), 2u);  // never asked: ended while initialising
    EXPECT_EQ(views[0].event, DESKTOP_DIALOG_OPENING);
    EXPECT_EQ(views[1].event, DESKTOP_DIALOG_CLOSED);
    EXPECT_EQ(views[1].result, 77);
    EXPECT_FALSE(IsWindow(kept));
}

TEST_F(PlatformDialogTest, TheViewShowsEachControlAsItIs) {
    actions = {{DESKTOP_DIALOG_ARROW, 4, "COM2"}, {DESKTOP_DIALOG_CLICK, 13}};
    std::vector<std::string> seen;
    onView = [&](const DesktopDialogView& view) {
        // The desktop is asked before each action and once more when none is left, so two actions
        // give three lines.
        if (view.event != DESKTOP_DIALOG_ASK) return;
        std::string line = view.caption;
        for (int i = 0; i < view.controlCount; ++i) {
            const DesktopDialogControl& c = view.controls[i];
            // Writes the combo box as text/selection/count, then its third entry, then a star if
            // it has the focus. Reading entries[2] needs the three entries from FillPorts.
            if (c.id == 4) line += " 4:" + std::string(c.text) + "/" + std::to_string(c.selection) + "/" +
                                   std::to_string(c.entryCount) + c.entries[2] + (c.focused ? "*" : "");
            if (c.id == 9) line += " 9:" + std::to_string(c.visible);
            if (c.id == 13) line += " 13:" + std::to_string(c.check);
            if (c.id == 50) line += " 50:" + std::to_string(c.enabled);
        }
        seen.push_back(line);
    };
    Run(Sample(), &FillPorts);
    // The arrow key moves the choice to index 1 and gives the combo box the focus. The click on 13
    // then takes the focus away and sets the check, while the hidden and disabled items keep their
    // state.
    EXPECT_EQ(seen, (std::vector<std::string>{"Sample 4:COM1/0/3COM3 9:0 13:0 50:0", "Sample 4:COM2/1/3COM3* 9:0 13:0 50:0",
                                              "Sample 4:COM2/1/3COM3 9:0 13:1 50:0"}));
}

TEST_F(PlatformDialogTest, ComboBoxesAndButtonsAnswerTheirMessagesAsWindowsDoes) {
    Run(Sample(), [](HWND dialog) {
        // Passes the text pointer as the LPARAM; messages that take no text send null.
        const auto send = [&](int item, UINT message, WPARAM wParam = 0, const char* text = nullptr) {
            return SendDlgItemMessageA(dialog, item, message, wParam, reinterpret_cast<LPARAM>(text));
        };
        EXPECT_EQ(send(4, CB_ADDSTRING, 0, "b"), 0);
        // Entries keep the order in which they were added, so "a" lands at index 1 behind "b".
        EXPECT_EQ(send(4, CB_ADDSTRING, 0, "a"), 1);
        EXPECT_EQ(send(4, CB_INSERTSTRING, 0, "c"), 0);
        // With three entries the highest position for inserting is 3, so 4 is refused; -1 on the
        // next line means the end.
        EXPECT_EQ(send(4, CB_INSERTSTRING, 4, "x"), CB_ERR);
        EXPECT_EQ(send(4, CB_INSERTSTRING, static_cast<WPARAM>(-1), "d"), 3);  // c b a d
        EXPECT_EQ(send(4, CB_GETCOUNT), 4);
        // The search ignores case, and a start of -1 begins at the first entry.
        EXPECT_EQ(send(4, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "B"), 1);
        EXPECT_EQ(send(4, CB_FINDSTRINGEXACT, 1, "b"), 1);  // searched after 1, wrapping round
        EXPECT_EQ(send(4, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "zz"), CB_ERR);
        EXPECT_EQ(send(4, CB_GETCURSEL), CB_ERR);
        EXPECT_EQ(send(4, CB_SETCURSEL, 2), 2);
        EXPECT_EQ(Text(GetDlgItem(dialog, 4)), "a");
        // Deleting returns how many entries remain: b, a and d.
        EXPECT_EQ(send(4, CB_DELETESTRING, 0), 3);
        EXPECT_EQ(send(4, CB_GETCURSEL), 1);  // the chosen entry moved up
        EXPECT_EQ(send(4, CB_DELETESTRING, 1), 2);
        EXPECT_EQ(send(4, CB_GETCURSEL), CB_ERR);  // the chosen entry went
        send(4, CB_SETCURSEL, 0);
        // Only b and d are left, so index 7 is out of range.
        EXPECT_EQ(send(4, CB_SETCURSEL, 7), CB_ERR);
        EXPECT_EQ(send(4, CB_GETCURSEL), CB_ERR);  // out of range clears the choice
        char text[8] = "zzzzzzz";
        EXPECT_EQ(send(4, CB_GETLBTEXTLEN, 1), 1);
        // The returned length does not include the terminator.
        EXPECT_EQ(send(4, CB_GETLBTEXT, 1, text), 1);
        EXPECT_STREQ(text, "d");
        EXPECT_EQ(send(4, CB_GETLBTEXT, 2, text), CB_ERR);
        EXPECT_EQ(send(4, CB_GETDROPPEDSTATE), 0);
        EXPECT_EQ(send(4, CB_RESETCONTENT), CB_OKAY);
        EXPECT_EQ(send(4, CB_GETCOUNT), 0);

        send(7, BM_SETCHECK, BST_INDETERMINATE);  // a two-state box takes it as checked
        EXPECT_EQ(send(7, BM_GETCHECK), BST_CHECKED);
        send(1, BM_SETCHECK, BST_CHECKED);  // a push button has no check
        EXPECT_EQ(send(1, BM_GETCHECK), BST_UNCHECKED);
        EndDialog(dialog, 0);
    });
}

TEST_F(PlatformDialogTest, WindowCallsOnControlsAndOnHandlesThatNameNothing) {
    Run(Sample(), [](HWND dialog) {
        HWND hidden = GetDlgItem(dialog, 9);
        // ShowWindow returns whether the window was visible before the call, so showing the hidden
        // label gives false and hiding it afterwards gives true.
        EXPECT_FALSE(ShowWindow(hidden, SW_SHOW));
        // The style bit is read because IsWindowVisible also depends on the parent, and the dialog
        // itself is not shown yet during initialisation.
        EXPECT_TRUE(GetWindowLongA(hidden, GWL_STYLE) & WS_VISIBLE);
        EXPECT_TRUE(ShowWindow(hidden, SW_HIDE));
        EXPECT_FALSE(GetWindowLongA(hidden, GWL_STYLE) & WS_VISIBLE);

        EXPECT_EQ(GetWindowLongA(hidden, 4), 0);
        // Zero could also be a stored value, so the last error is what marks the index as invalid.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
        EXPECT_EQ(GetDlgItem(dialog, 99), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
        int unrelated;
        // The address of a local variable stands for a handle that names no window; it must be
        // looked up and refused, not followed.
        EXPECT_EQ(GetDlgItem(reinterpret_cast<HWND>(&unrelated), 1), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
        EXPECT_EQ(SendDlgItemMessageA(dialog, 99, CB_GETCOUNT, 0, 0), 0);
        char text[8] = "zzzzzzz";
        EXPECT_EQ(GetDlgItemTextA(dialog, 99, text, sizeof text), 0u);
        // A missing item still empties the caller's buffer, so the old characters cannot be taken
        // for its text.
        EXPECT_STREQ(text, "");
        EXPECT_FALSE(SetDlgItemTextA(dialog, 99, "x"));

        // GetDlgItemTextA keeps to the buffer it is given.
        SetDlgItemTextA(dialog, 24, "123456789");
        // The 8-byte buffer takes seven of the nine characters and the terminator, and the return
        // value counts the copied characters only.
        EXPECT_EQ(GetDlgItemTextA(dialog, 24, text, sizeof text), 7u);
        EXPECT_STREQ(text, "1234567");

        WINDOWPLACEMENT placement{};
        EXPECT_FALSE(GetWindowPlacement(dialog, &placement));  // the length must be set
        placement.length = sizeof placement;
        ASSERT_TRUE(GetWindowPlacement(dialog, &placement));
        EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
        placement.rcNormalPosition = {10, 20, 210, 120};
        ASSERT_TRUE(SetWindowPlacement(dialog, &placement));
        RECT rect;
        GetWindowRect(dialog, &rect);
        EXPECT_TRUE(EqualRect(&rect, &placement.rcNormalPosition));
        EXPECT_TRUE(IsWindowVisible(dialog));  // as SetWindowPlacement's show command says

        // SetFocus returns the previous focus window, and there is none this early.
        EXPECT_EQ(SetFocus(GetDlgItem(dialog, 24)), nullptr);  // the first tab stop gets it after this
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 24));
        EndDialog(dialog, 0);
    });
    // One successful SetDlgItemTextA gives the update and the change, and SetFocus gives the last
    // entry. The call on item 99 leaves no trace, and there is no cancel because the callback
    // ended the dialog.
    EXPECT_EQ(commands, (std::vector<Command>{{24, EN_UPDATE}, {24, EN_CHANGE}, {24, EN_SETFOCUS}}));
}

TEST_F(PlatformDialogTest, RectangleHelpersAndTheHostWindow) {
    struct Case {
        RECT a, b;
        BOOL overlap;
        RECT both;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, TRUE, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, TRUE, {2, 3, 4, 5}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}},  // edges touch: nothing in common
        {{0, 0, 10, 10}, {8, 8, 2, 2}, FALSE, {0, 0, 0, 0}},     // an inverted rectangle is empty
    };
    for (const Case& c : cases) {
        // Starts with a nonzero rectangle to show that the result is set to zeros when nothing
        // overlaps.
        RECT both = {9, 9, 9, 9};
        EXPECT_EQ(IntersectRect(&both, &c.a, &c.b), c.overlap);
        EXPECT_TRUE(EqualRect(&both, &c.both));
    }
    // The two differ in the bottom edge only, so a comparison that left out one side would fail
    // here.
    const RECT r = {1, 2, 3, 4}, other = {1, 2, 3, 5};
    EXPECT_FALSE(EqualRect(&r, &other));

    RECT host;
    ASSERT_TRUE(GetWindowRect(HostWindow(), &host));
    EXPECT_TRUE(EqualRect(&host, &kHostRect));
    // Without a rectangle the host window stops being a window. This must stay after the checks
    // that need it, as the run below uses it as owner.
    DesktopSetWindowRect(HostWindow(), nullptr);
    EXPECT_FALSE(GetWindowRect(HostWindow(), &host));
    // An owner that is no window: Windows answers 0 without a dialog.
    EXPECT_EQ(Run(Sample()), 0);
}

TEST_F(PlatformDialogTest, OpensADialogFromAModulesResources) {
    void* module = dlopen(DIALOG_TEST_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    // The procedure is a plain function pointer and cannot capture, so its result goes through a
    // static variable, cleared first in case the test is repeated in one process.
    static std::string seen;
    seen.clear();
    const DLGPROC procedure = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        // FALSE leaves every other message to the dialog manager's default handling.
        if (message != WM_INITDIALOG) return FALSE;
        seen = Text(dialog) + "/" + Text(GetDlgItem(dialog, IDOK));
        EndDialog(dialog, 55);
        return TRUE;
    };
    EXPECT_EQ(DialogBoxParamA(module, MAKEINTRESOURCEA(7), HostWindow(), procedure, 0), 55);
    EXPECT_EQ(seen, "Tiny/OK");
    EXPECT_EQ(DialogBoxParamA(module, MAKEINTRESOURCEA(8), HostWindow(), procedure, 0), -1);  // cut short
    // Resource 9 does not exist in the module, and the last error must be read before another call
    // can replace it.
    EXPECT_EQ(DialogBoxParamA(module, MAKEINTRESOURCEA(9), HostWindow(), procedure, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // Unloaded last, because the templates and their texts come from the module's resources.
    dlclose(module);
}

}  // namespace
}  // namespace ztk::testing
