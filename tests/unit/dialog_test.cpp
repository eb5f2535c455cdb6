// The dialog control helpers on a dialog of the platform's dialog manager, and tarq's dialog desk:
// the dialog as text and the answers a script queues or the keyboard gives.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "console/console.h"
#include "console/dialog_box_answers.h"
#include "dialog/combo_boxes.h"
#include "dialog/controls.h"
#include "dialog/dialog_place.h"
#include "dialog_fixture.h"
#include "host/dialog_desk.h"
#include "host/host.h"

namespace ztk::testing {
namespace {

// The item numbers are used throughout the tests below: 4 is the working combo box, 7 a check box,
// 9 a label that starts hidden because its style lacks WS_VISIBLE, and 24 the edit field. Item 99
// is left out on purpose as the missing control, so don't add one with that number.
DialogTemplateBuilder Sample() {
    DialogTemplateBuilder dialog(0x80C800C4, "Sample", 50, 25, 332, 188);
    dialog.Item(1, kButtonAtom, 0x50010001, 232, 171, 41, 13, "OK")
        .Item(2, kButtonAtom, 0x50010000, 279, 171, 39, 13, "Cancel")
        .Item(4, {0, "COMBOBOX"}, 0x50210203, 39, 6, 80, 172)
        .Item(5, kComboAtom, 0x50210200, 39, 30, 80, 172)  // no combo-box kind bits
        .Item(7, kButtonAtom, 0x50010002, 39, 23, 58, 11, "Open this port")
        .Item(8, kButtonAtom, 0x50010005, 39, 36, 58, 11, "Three states")
        .Item(9, kStaticAtom, 0x40020000, 128, 24, 129, 10, "(Port will be opened when you click OK.)")
        .Item(24, {0, "EDIT"}, 0x50810080, 246, 105, 42, 12)
        .Item(40, kButtonAtom, 0x50030009, 39, 60, 30, 11, "A");
    return dialog;
}

std::vector<std::string> Entries(HWND dialog, int item) {
    std::vector<std::string> entries;
    const LRESULT count = SendDlgItemMessageA(dialog, item, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // The string is sized from the entry's length without its terminator; the zero that
        // CB_GETLBTEXT adds lands on the string's own terminator.
        std::string entry(static_cast<std::size_t>(SendDlgItemMessageA(dialog, item, CB_GETLBTEXTLEN, i, 0)), '\0');
        SendDlgItemMessageA(dialog, item, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry.data()));
        entries.push_back(entry);
    }
    return entries;
}

// Both globals the helpers work with are reset before and after each test, so neither a flag left
// raised nor a saved place reaches the next one.
class DialogHelpersTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        settingControlText = 0;
        dialogPosition = {};
    }
    void TearDown() override {
        settingControlText = 0;
        dialogPosition = {};
        DialogFixture::TearDown();
    }

    // Runs `body` on the open sample dialog, then closes it.
    void WithDialog(const std::function<void(HWND)>& body) {
        // The body runs while the dialog opens, before any scripted action, and each call gets a
        // new dialog with empty controls.
        Run(Sample(), [&](HWND dialog) {
            body(dialog);
            // Reached even when an ASSERT in the body fails, because that returns from the body's
            // own lambda and not from this one.
            EndDialog(dialog, 0);
        });
    }
};

TEST_F(DialogHelpersTest, ChecksAndVisibility) {
    WithDialog([](HWND dialog) {
        // PutCheck answers with the state it has set, and FlipCheck with the state after the flip,
        // so 1 turns to 0 and back to 1.
        EXPECT_EQ(PutCheck(dialog, 7, 1), 1);
        EXPECT_EQ(IsCheckOn(dialog, 7), 1);
        EXPECT_EQ(FlipCheck(dialog, 7), 0);
        EXPECT_EQ(IsCheckOn(dialog, 7), 0);
        EXPECT_EQ(FlipCheck(dialog, 7), 1);
        // Indeterminate is not "on", so flipping it checks the box.
        EXPECT_EQ(PutCheck(dialog, 8, BST_INDETERMINATE), BST_INDETERMINATE);
        EXPECT_EQ(IsCheckOn(dialog, 8), 0);
        EXPECT_EQ(FlipCheck(dialog, 8), 1);

        ShowControl(dialog, 9);
        // The style bit is read instead of calling IsWindowVisible, which would also depend on
        // whether the dialog itself is showing.
        EXPECT_TRUE(GetWindowLongA(GetDlgItem(dialog, 9), GWL_STYLE) & WS_VISIBLE);
        HideControl(dialog, 9);
        EXPECT_FALSE(GetWindowLongA(GetDlgItem(dialog, 9), GWL_STYLE) & WS_VISIBLE);

        // A missing control is left alone and answers 0.
        HideControl(dialog, 99);
        ShowControl(dialog, 99);
        EXPECT_EQ(PutCheck(dialog, 99, 1), 0);
        EXPECT_EQ(IsCheckOn(dialog, 99), 0);
        EXPECT_EQ(FlipCheck(dialog, 99), 0);
    });
}

TEST_F(DialogHelpersTest, ControlTextsAndNumbers) {
    WithDialog([](HWND dialog) {
        // Larger than the helpers' limit, so a text cut to kControlTextSize - 1 characters can be
        // measured without filling the array.
        char text[kControlTextSize + 8];
        EXPECT_EQ(WriteControlText(dialog, 24, "abc"), 1);
        EXPECT_EQ(ReadControlText(dialog, 24, text), 3);
        EXPECT_STREQ(text, "abc");
        // 300 characters are more than ReadControlText hands out; it cuts the text, leaves room
        // for the terminator and answers with the cut length.
        WriteControlText(dialog, 24, std::string(300, 'x').c_str());
        EXPECT_EQ(ReadControlText(dialog, 24, text), kControlTextSize - 1);
        EXPECT_EQ(std::strlen(text), static_cast<std::size_t>(kControlTextSize - 1));

        struct Case {
            const char* text;
            int result;
            int number;
        };
        // The result is 0 when a number was read and 1 when the text has no digits to read.
        // Leading blanks and a sign are accepted and reading stops at the first character that is
        // no digit, so "12ab" gives 12, while "-" alone gives result 1 and the number 0.
        const Case cases[] = {
            {"", 1, 0},           {"abc", 1, 0},         {"-", 1, 0},           {"4096", 0, 4096},
            {"12ab", 0, 12},      {" \t-7", 0, -7},      {"+32", 0, 32},        {"2147483647", 0, INT_MAX},
            // Beyond 32 bits the number stays at the nearest end instead of wrapping round.
            {"3000000000", 0, INT_MAX}, {"-99999999999999999999", 0, INT_MIN},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            WriteControlText(dialog, 24, c.text);
            // No case expects 55, so a number left unwritten shows up, also where the result is 1
            // and the number must become 0.
            int number = 55;
            EXPECT_EQ(ReadControlInt(dialog, 24, &number), c.result);
            EXPECT_EQ(number, c.number);
        }
        WriteControlInt(dialog, 24, -15);
        EXPECT_EQ(ReadControlText(dialog, 24, text), 3);
        EXPECT_STREQ(text, "-15");

        // A missing control: no text, and no number read from it.
        EXPECT_EQ(WriteControlText(dialog, 99, "x"), 0);
        EXPECT_EQ(ReadControlText(dialog, 99, text), 0);
        EXPECT_STREQ(text, "");
        int number = 55;
        // Same answer as for a text without digits: result 1, and the number is set to 0.
        EXPECT_EQ(ReadControlInt(dialog, 99, &number), 1);
        EXPECT_EQ(number, 0);
    });
}

TEST_F(DialogHelpersTest, IsUserActionTellsTheUsersActionsFromTheProgramsOwn) {
    // One notification as the dialog procedure got it, with the answer IsUserAction gave at that
    // moment.
    struct Seen {
        int item, code, user;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    // IsUserAction has to be asked inside the notification: settingControlText is raised just
    // while a helper writes, so asking afterwards would give a different answer.
    onCommand = [&](HWND dialog, int item, int code) { seen.push_back({item, code, IsUserAction(dialog, item, code)}); };
    // These play after the opening function below has run, which is why the notifications of its
    // two writes come first in the expected list.
    actions = {{DESKTOP_DIALOG_TYPE, 24, "5"}, {DESKTOP_DIALOG_CLICK, 7}, {DESKTOP_DIALOG_CHOOSE, 4, "B"},
               {DESKTOP_DIALOG_ARROW, 4, "C"}, {DESKTOP_DIALOG_CANCEL}};
    Run(Sample(), [](HWND dialog) {
        // Leaves no trace in the list, since selecting an entry by message sends no CBN_SELCHANGE.
        LoadCombo(dialog, 4, "A;B;C;", 1);
        WriteControlInt(dialog, 24, 7);
        EXPECT_EQ(settingControlText, 0);
        // Stands for a caller that is itself in the middle of setting controls. A helper that
        // cleared the flag on its way out would make the rest of that caller's writes look like
        // the user's.
        settingControlText = 1;  // restored, not cleared
        WriteControlText(dialog, 24, "8");
        EXPECT_EQ(settingControlText, 1);
        settingControlText = 0;
        EXPECT_EQ(IsUserAction(dialog, 9, 0), 0);  // a label
        EXPECT_EQ(IsUserAction(dialog, 99, 0), 0);
        EXPECT_EQ(IsUserAction(dialog, 7, 5), 0);
    });
    // One action of the user counts once. Typing counts at EN_CHANGE and not at EN_UPDATE.
    // Choosing from the open list counts when it closes, at CBN_CLOSEUP, so its CBN_SELCHANGE
    // gives 0; an arrow key leaves the list closed, so there CBN_SELCHANGE gives 1.
    EXPECT_EQ(seen, (std::vector<Seen>{
                        {24, EN_UPDATE, 0}, {24, EN_CHANGE, 0},  // WriteControlInt
                        {24, EN_UPDATE, 0}, {24, EN_CHANGE, 0},  // WriteControlText
                        {24, EN_SETFOCUS, 0}, {24, EN_UPDATE, 0}, {24, EN_CHANGE, 1},
                        {24, EN_KILLFOCUS, 0}, {7, BN_CLICKED, 1},
                        {4, CBN_SETFOCUS, 0}, {4, CBN_DROPDOWN, 0}, {4, CBN_SELCHANGE, 0},
                        {4, CBN_SELENDOK, 0}, {4, CBN_CLOSEUP, 1},
                        {4, CBN_SELCHANGE, 1},
                        {2, BN_CLICKED, 1},
                    }));
}

TEST_F(DialogHelpersTest, IsComboControlWantsAComboBoxOfAKind) {
    WithDialog([](HWND dialog) {
        // The kind is in the low two style bits: item 4 ends in 3, a drop-down list, and item 5 in
        // 0, so 5 is refused although its window class is the same.
        EXPECT_EQ(IsComboControl(dialog, 4), 1);
        EXPECT_EQ(IsComboControl(dialog, 5), 0);
        EXPECT_EQ(IsComboControl(dialog, 24), 0);
        EXPECT_EQ(IsComboControl(dialog, 99), 0);
    });
}

TEST_F(DialogHelpersTest, AddComboItemsSplitsAtSemicolons) {
    // The combo box is filled with `before`, gets `list`, and must then hold `after`.
    struct Case {
        const char* name;
        std::string list;
        int length;  // -1: the whole text
        int start;
        std::vector<std::string> before, after;
    };
    // Longer than the 255 characters that one entry keeps.
    const std::string longPiece(300, 'p');
    // A semicolon ends a piece, so "7;8;" makes two entries and not a third empty one, while ";"
    // alone makes one empty entry and "a;;b" keeps the empty one in the middle. With start 1, x
    // goes to index 1 and y to index 2, which keeps their order in front of B. A length of 3 stops
    // "one;two;" before its first semicolon.
    const Case cases[] = {
        {"final separator", "7;8;", -1, kAppendComboItems, {}, {"7", "8"}},
        {"two in a row", "a;;b", -1, kAppendComboItems, {}, {"a", "", "b"}},
        {"no separator", "x", -1, kAppendComboItems, {"w"}, {"w", "x"}},
        {"a lone separator", ";", -1, kAppendComboItems, {}, {""}},
        {"nothing", "", -1, kAppendComboItems, {}, {}},
        {"inserted", "x;y;", -1, 1, {"A", "B"}, {"A", "x", "y", "B"}},
        {"length counts", "one;two;", 3, kAppendComboItems, {}, {"one"}},
        {"long piece", longPiece + ";q", -1, kAppendComboItems, {}, {std::string(255, 'p'), "q"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so the list holds nothing but the case's own `before`
        // entries.
        WithDialog([&](HWND dialog) {
            for (const std::string& entry : c.before)
                SendDlgItemMessageA(dialog, 4, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
            // The length is passed separately from the text, so a case can end the list before its
            // terminator.
            const int length = c.length < 0 ? static_cast<int>(c.list.size()) : c.length;
            AddComboItems(dialog, 4, c.list.c_str(), length, c.start);
            EXPECT_EQ(Entries(dialog, 4), c.after);
        });
    }
}

TEST_F(DialogHelpersTest, ChoicesAreNumberedFromOne) {
    WithDialog([](HWND dialog) {
        int choice = 0;
        // The spare bytes behind the limit let the overrun check further down look at a byte that
        // belongs to the array.
        char text[kControlTextSize + 4];
        ReadComboChoice(dialog, 4, &choice, text);
        EXPECT_EQ(choice, 1);  // nothing chosen reads as the first choice, with no text
        EXPECT_STREQ(text, "");

        EXPECT_EQ(LoadCombo(dialog, 4, "None;Odd;Even;", 1), 0);
        ReadComboChoice(dialog, 4, &choice, text);
        EXPECT_EQ(choice, 1);
        EXPECT_STREQ(text, "None");
        // Takes a number counted from one but answers with the list's own index counted from zero:
        // choice 3 gives 2.
        EXPECT_EQ(ChooseComboItem(dialog, 4, 3), 2);
        // The text is optional; with a null pointer just the number is read.
        ReadComboChoice(dialog, 4, &choice, nullptr);
        EXPECT_EQ(choice, 3);

        // Ignores case, and unlike ChooseComboItem answers with the number counted from one. That
        // leaves 0 free to mean that the text is not in the list.
        EXPECT_EQ(ChooseComboText(dialog, 4, "odd"), 2);
        EXPECT_EQ(ChooseComboText(dialog, 4, "Mark"), 0);
        ReadComboChoice(dialog, 4, &choice, text);
        EXPECT_EQ(choice, 2);  // unchanged by the text not in the list
        EXPECT_STREQ(text, "Odd");

        // Choice 0 becomes index -1, which clears the selection; the platform answers that with
        // CB_ERR although the clearing worked.
        EXPECT_EQ(ChooseComboItem(dialog, 4, 0), CB_ERR);  // no entry 0: nothing is chosen
        ReadComboChoice(dialog, 4, &choice, text);
        EXPECT_EQ(choice, 1);
        EXPECT_STREQ(text, "");

        // An entry longer than the text buffer, added by other means, is cut to fit.
        const std::string longEntry(400, 'e');
        SendDlgItemMessageA(dialog, 4, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longEntry.c_str()));
        // The list is unsorted, so the long entry went to the end, behind None, Odd and Even, and
        // is choice 4.
        ChooseComboItem(dialog, 4, 4);
        // Fills the array with a marker, so the first byte behind the limit tells whether the copy
        // ran over.
        std::memset(text, '#', sizeof text);
        ReadComboChoice(dialog, 4, &choice, text);
        EXPECT_EQ(choice, 4);
        EXPECT_EQ(std::string(text), longEntry.substr(0, kControlTextSize - 1));
        EXPECT_EQ(text[kControlTextSize], '#');

        // A missing combo box is left alone.
        choice = -5;
        std::strcpy(text, "kept");
        ReadComboChoice(dialog, 99, &choice, text);
        EXPECT_EQ(choice, -5);
        EXPECT_STREQ(text, "kept");
        EXPECT_EQ(ChooseComboText(dialog, 99, "None"), 0);
        // A missing combo box gives 0 here, not CB_ERR, and 0 is also the answer for choosing the
        // first entry. The result alone can't tell the two apart.
        EXPECT_EQ(ChooseComboItem(dialog, 99, 1), 0);
    });
}

TEST_F(DialogHelpersTest, TrimComboKeepsTheFirstEntries) {
    struct Case {
        int keep;
        std::vector<std::string> left;
    };
    // The number is how many entries stay, counted from the top. Zero and negative numbers empty
    // the list, and a number above the five entries leaves it as it is.
    const Case cases[] = {{2, {"a", "b"}}, {0, {}}, {-3, {}}, {9, {"a", "b", "c", "d", "e"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        WithDialog([&](HWND dialog) {
            LoadCombo(dialog, 4, "a;b;c;d;e;", 1);
            TrimCombo(dialog, 4, c.keep);
            EXPECT_EQ(Entries(dialog, 4), c.left);
            TrimCombo(dialog, 99, 0);
        });
    }
}

TEST_F(DialogHelpersTest, PlaceDialogOverHostCentresItTwentyPixelsBelowTheHostTop) {
    // The second host's centre is -450.5: halves are cut toward zero, as on signed integers.
    for (const RECT host : {RECT{100, 50, 900, 650}, RECT{-901, -50, 0, 600}}) {
        // The host must be moved before the dialog opens and is read again by PlaceDialogOverHost.
        // For the first rectangle the centre is (100 + 900) / 2 = 500 and the dialog's top is 50 +
        // 20 = 70.
        DesktopSetWindowRect(HostWindow(), &host);
        WithDialog([&](HWND dialog) {
            RECT before, after;
            GetWindowRect(dialog, &before);
            const LONG width = before.right - before.left, height = before.bottom - before.top;
            // With an even width just the host's centre is cut in this loop; the odd width has its
            // own check below.
            ASSERT_EQ(width % 2, 0);  // an odd width shows the second cut
            PlaceDialogOverHost(dialog);
            GetWindowRect(dialog, &after);
            EXPECT_EQ(after.top, host.top + 20);
            // Two separate divisions, each cut toward zero: (-901 + 0) / 2 is -450, not -451. A
            // shift in place of the division would round down and be one pixel off.
            EXPECT_EQ(after.left, (host.left + host.right) / 2 - width / 2);
            EXPECT_EQ(after.right - after.left, width);
            EXPECT_EQ(after.bottom - after.top, height);
        });
    }
    const RECT host = {-901, -50, 0, 600};
    DesktopSetWindowRect(HostWindow(), &host);
    WithDialog([&](HWND dialog) {
        WINDOWPLACEMENT placement{};
        // The platform refuses a placement whose length is not set.
        placement.length = sizeof placement;
        // Read first so that the show state and the other fields go back unchanged and the
        // rectangle alone is replaced.
        GetWindowPlacement(dialog, &placement);
        // A width of 301, whose half is cut to 150.
        placement.rcNormalPosition = {0, 0, 301, 100};
        SetWindowPlacement(dialog, &placement);
        PlaceDialogOverHost(dialog);
        RECT after;
        GetWindowRect(dialog, &after);
        // Gives -600. Halving once, as (-901 - 301) / 2, would give -601, so this tells the two
        // ways of computing the place apart.
        EXPECT_EQ(after.left, -450 - 150);
        EXPECT_EQ(after.right, -450 - 150 + 301);
    });
}

TEST_F(DialogHelpersTest, RestoreDialogPlaceOnlyToASavedPlaceInsideTheHostWithoutAlt) {
    // `saved` holds left, top, width and height, not a right and bottom edge.
    struct Case {
        const char* name;
        DialogPosition saved;
        int alt;  // 0 none, 1 held down, 2 pressed and released since the last look
        bool restored;
    };
    // The host covers 100,50 to 900,650. The place that fills it ends at 100 + 800 = 900 and 50 +
    // 600 = 650 and still counts as inside; the one partly outside ends at 950. The negative width
    // would end at 300, inside the host, so the edges alone don't rule it out and the size has to
    // be looked at too.
    const Case cases[] = {
        {"inside", {200, 100, 300, 200}, 0, true},
        {"filling the host exactly", {100, 50, 800, 600}, 0, true},
        {"partly outside", {850, 100, 100, 100}, 0, false},
        {"no width", {200, 100, 0, 200}, 0, false},
        {"no height", {200, 100, 300, 0}, 0, false},
        {"negative width", {400, 100, -100, 200}, 0, false},
        {"Alt held", {200, 100, 300, 200}, 1, false},
        {"Alt pressed", {200, 100, 300, 200}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.alt == 1) DesktopSetKeyDown(VK_MENU, 1);
        // The key is up again by the time the dialog opens; what remains is the low bit of
        // GetAsyncKeyState, which reports a press since the previous call.
        if (c.alt == 2) DesktopTapKey(VK_MENU);
        WithDialog([&](HWND dialog) {
            // Gives the dialog a known place first, so a refused restore can be recognised by the
            // dialog staying there.
            PlaceDialogOverHost(dialog);
            RECT placed, after;
            GetWindowRect(dialog, &placed);
            RestoreDialogPlace(dialog, &c.saved);
            GetWindowRect(dialog, &after);
            const RECT saved = {c.saved.left, c.saved.top, c.saved.left + c.saved.width, c.saved.top + c.saved.height};
            EXPECT_TRUE(EqualRect(&after, c.restored ? &saved : &placed));
        });
        // Releasing the key is not enough: the call after it uses up the pressed-since bit, which
        // would otherwise make the next case look like one with Alt.
        DesktopSetKeyDown(VK_MENU, 0);
        GetAsyncKeyState(VK_MENU);
    }
}

TEST_F(DialogHelpersTest, SaveDialogPlaceKeepsTheLow16BitsOfTheNormalPosition) {
    struct Case {
        RECT rect;
        DialogPosition saved;
    };
    // 70000 is 65536 + 4464, so 4464 is kept, and -40000 becomes -40000 + 65536 = 25536. The sizes
    // are small enough to come through whole: 70100 - 70000 = 100.
    const Case cases[] = {
        {{10, 20, 210, 120}, {10, 20, 200, 100}},
        {{70000, -40000, 70100, -39900}, {4464, 25536, 100, 100}},
    };
    for (const Case& c : cases) {
        WithDialog([&](HWND dialog) {
            WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
            GetWindowPlacement(dialog, &placement);
            placement.rcNormalPosition = c.rect;
            SetWindowPlacement(dialog, &placement);
            // Filled with ones, which no case expects, so a field that is not stored fails the
            // comparison.
            DialogPosition saved{1, 1, 1, 1};
            SaveDialogPlace(dialog, &saved);
            EXPECT_EQ(std::memcmp(&saved, &c.saved, sizeof saved), 0)
                << saved.left << " " << saved.top << " " << saved.width << " " << saved.height;
        });
    }
    // Without a dialog nothing is read, so nothing is stored.
    DialogPosition kept{1, 2, 3, 4};
    SaveDialogPlace(nullptr, &kept);
    EXPECT_EQ(kept.width, 3);
}

// tarq's dialog desk on the same dialogs.
class DialogDeskTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        desk.Reset();
        // The callback holds this fixture, so TearDown must remove it before the fixture is gone.
        desk.SetOutput([this](const std::string& line) { output.push_back(line); });
        desk.Install();
        desk.SetClientWindowRect(kHostRect);
        // The dialog acts on its own check box as a settings dialog does.
        onCommand = [](HWND dialog, int item, int code) {
            // Item 7 does not check itself when clicked, so the handler flips it. FlipCheck
            // answers with the new state, so the label appears when the box becomes checked;
            // unchecking it doesn't hide the label again.
            if (item == 7 && IsUserAction(dialog, item, code) && FlipCheck(dialog, 7)) ShowControl(dialog, 9);
        };
    }
    void TearDown() override {
        desk.Reset();
        desk.SetOutput(nullptr);
        desk.SetKeyboard(nullptr);
        DialogFixture::TearDown();
    }

    // Takes the same path as a script's command line: the words are parsed and, if understood,
    // queued on the desk. False means refused.
    bool Answer(const std::string& words) { return tarq::AnswerDialog(console, host, words); }

    // Passed to Run as the opening function, so the desk's first listing already shows these
    // values.
    static void Fill(HWND dialog) {
        LoadCombo(dialog, 4, "COM1;COM2;COM3;", 1);
        WriteControlInt(dialog, 24, 4096);
    }

    tarq::DialogDesk& desk = tarq::DialogDesk::Instance();
    tarq::Host host{tarq::HostOptions{}};
    // Holds on to `host`, so it must stay declared after it.
    tarq::Console console{host};
    std::vector<std::string> output;
};

TEST_F(DialogDeskTest, ShowsTheDialogThenWhatEachAnswerChanged) {
    // Everything is queued before the dialog opens; Run then works through the queue and returns
    // once an answer closes the dialog.
    for (const char* answer : {"arrow 4 \"COM2\"", "click 7", "type 24 10", "ok"}) ASSERT_TRUE(Answer(answer));
    EXPECT_EQ(Run(Sample(), &Fill), IDOK);
    EXPECT_EQ(output, (std::vector<std::string>{
                          "dialog \"Sample\" at 175,91 size 504x335",
                          "*   1  button  <OK>",
                          "    2  button  <Cancel>",
                          "    4  combo   COM1 v  [COM1|COM2|COM3]",
                          "    5  combo   (none) v  []",
                          "    7  check   [ ] Open this port",
                          "    8  check   [ ] Three states",
                          "    9  label   (Port will be opened when you click OK.)  (hidden)",
                          "   24  edit    \"4096\"",
                          "   40  radio   ( ) A",
                          "dialog> arrow 4 \"COM2\"",
                          "    1  button  <OK>",
                          "*   4  combo   COM2 v  [COM1|COM2|COM3]",
                          "dialog> click 7",
                          "    4  combo   COM2 v  [COM1|COM2|COM3]",
                          "*   7  check   [x] Open this port",
                          "    9  label   (Port will be opened when you click OK.)",
                          "dialog> type 24 \"10\"",
                          "    7  check   [x] Open this port",
                          "*  24  edit    \"10\"",
                          "dialog> ok",
                          "dialog \"Sample\" closed with 1",
                      }));
    EXPECT_EQ(desk.Pending(), 0u);
}

TEST_F(DialogDeskTest, ADialogWithNoAnswersLeftIsCancelledAndSaysSo) {
    // Item 9 starts hidden and can't be clicked. The refused answer is still used up, which leaves
    // the queue empty.
    ASSERT_TRUE(Answer("click 9"));
    EXPECT_EQ(Run(Sample(), &Fill), IDCANCEL);
    // Guards the indexes below, which would wrap round with fewer than four lines.
    ASSERT_GE(output.size(), 4u);
    EXPECT_EQ(output[output.size() - 4], "dialog> click 9");
    EXPECT_EQ(output[output.size() - 3], "dialog: refused: item 9 is hidden");
    EXPECT_EQ(output[output.size() - 2], "dialog: no answers left, cancelled");
    EXPECT_EQ(output.back(), "dialog \"Sample\" closed with 2");
}

TEST_F(DialogDeskTest, AltIsHeldWhileTheNextDialogOpensAndReleasedWhenItCloses) {
    ASSERT_TRUE(Answer("alt"));
    ASSERT_TRUE(Answer("cancel"));
    // The same place is restored in the "inside" case above, so here nothing but Alt can keep the
    // dialog from moving there.
    dialogPosition = {200, 100, 300, 200};
    RECT placed{}, after{};
    Run(Sample(), [&](HWND dialog) {
        PlaceDialogOverHost(dialog);
        GetWindowRect(dialog, &placed);
        RestoreDialogPlace(dialog, &dialogPosition);
        GetWindowRect(dialog, &after);
    });
    EXPECT_TRUE(EqualRect(&placed, &after));  // Alt kept the dialog over the host
    // The high bit says whether the key is down now; the low one may still report the earlier
    // press.
    EXPECT_EQ(GetAsyncKeyState(VK_MENU) & 0x8000, 0);
    // This fixture doesn't reset the saved place itself, so the test has to.
    dialogPosition = {};
}

TEST_F(DialogDeskTest, TheKeyboardAnswersWhenNothingIsQueued) {
    // The first two leave the dialog open and unchanged, so the desk must ask again after each of
    // them.
    std::deque<std::string> typed = {"bogus", "show", "click 7", "ok"};
    desk.SetKeyboard([&](const std::string& prompt) -> std::optional<std::string> {
        EXPECT_EQ(prompt, "dialog> ");
        // An empty result means the end of the input, which is not the same as an empty line.
        if (typed.empty()) return std::nullopt;
        std::string line = typed.front();
        typed.pop_front();
        return line;
    });
    EXPECT_EQ(Run(Sample(), &Fill), IDOK);
    EXPECT_NE(std::find(output.begin(), output.end(), "dialog: unknown answer bogus (type help for the answers)"),
              output.end());
    // Once when the dialog opens and once for "show". After the click the line has changed and no
    // longer matches.
    EXPECT_EQ(std::count(output.begin(), output.end(), "    7  check   [ ] Open this port"), 2);  // shown twice
    EXPECT_NE(std::find(output.begin(), output.end(), "*   7  check   [x] Open this port"), output.end());

    typed.clear();  // the end of input walks away
    EXPECT_EQ(Run(Sample(), &Fill), IDCANCEL);
}

TEST_F(DialogDeskTest, AnswerWords) {
    // `understood` is the answer written back in its full form, with the text in quotes and inner
    // quotes escaped.
    struct Case {
        const char* words;
        const char* understood;  // null: refused
    };
    const Case cases[] = {
        {"choose 4 \"COM 2\"", "choose 4 \"COM 2\""},
        {"arrow 14 9600", "arrow 14 \"9600\""},
        {"type 24", "type 24 \"\""},
        {"type 24 \"a\\\"b\"", "type 24 \"a\\\"b\""},
        {"click 31", "click 31"},
        {"  ok ", "ok"},
        {"cancel", "cancel"},
        {"close", "close"},
        {"alt", "alt"},
        {"click", nullptr},
        {"click x", nullptr},
        {"choose 4", nullptr},
        {"choose 4 \"open", nullptr},
        {"choose 4 \"a\" b", nullptr},
        {"ok now", nullptr},
        {"frob 1", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        tarq::DialogAnswer answer;
        std::string problem;
        const bool parsed = tarq::ParseDialogAnswer(c.words, &answer, &problem);
        EXPECT_EQ(parsed, c.understood != nullptr) << problem;
        // Both are tested because a string can't be compared with a null pointer; a mismatch of
        // the two has been reported above.
        if (parsed && c.understood) {
            EXPECT_EQ(tarq::DescribeDialogAnswer(answer), c.understood);
        }
        // Goes through the console as well, which queues the understood answers and records the
        // refused ones as failures.
        EXPECT_EQ(Answer(c.words), parsed);
    }
    EXPECT_TRUE(console.AnyFailed());
    // The nine understood cases, "alt" among them. No dialog is opened, so nothing has been taken
    // from the queue.
    EXPECT_EQ(desk.Pending(), 9u);
}

}  // namespace
}  // namespace ztk::testing
