// How errors and questions reach the user: the error reports, the alert routines and the host's
// file dialogs in the library, and tarq's side of them (alerts and file dialogs as text, the
// host's messages for its codes).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "console/error_text.h"
#include "core/errors.h"
#include "host/alerts.h"
#include "host_fixture.h"
#include "ports/baud_table.h"
#include "scratch_folder.h"

namespace ztk::testing {
namespace {

// Checks how errors, alerts and file dialogs come out at both ends: the library's routines running
// under an in-process host, and the host's own dialog object used alone. A report from the library
// ends either in a message box, caught by the fixture's handler, or in a call in the host's log,
// so the ErrorsTest cases look at both places. The DialogsTest cases start no host: they feed a
// bare Dialogs object queued answers or a scripted asker and compare the text it prints. Captured
// boxes, history, call log and output build up during a test, so loops clear what they compare
// before each case.
constexpr const char* kFilter = "Text Files (*.txt):*.txt;All Files (*.*):.*;";

// Walks the whole log and lets later matches overwrite earlier ones, so the newest call with this
// code wins; null means that the host never got one. The pointer leads into the host's log: use it
// before ClearCallLog or the next host call.
const tarq::HostCallRecord* LastCall(tarq::Host& host, std::int32_t code) {
    const tarq::HostCallRecord* found = nullptr;
    for (const auto& call : host.CallLog())
        if (call.code == code) found = &call;
    return found;
}

class ErrorsTest : public HostTest {
protected:
    // The output hook goes on after StartHost, because that call replaces the host and a hook set
    // earlier would go with the old one. The hook writes to dialogText through this; the fixture's
    // TearDown destroys the host while the member still exists.
    void SetUp() override {
        ASSERT_TRUE(StartHost());
        Host().UserDialogs().SetOutput([this](const std::string& line) { dialogText += line + "\n"; });
    }
    std::string dialogText;  // what the host's file dialogs showed
};

TEST_F(ErrorsTest, OwnCodesShowTheirTextTitledZtk2Error) {
    ReportError(10048);
    ReportError(10019);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "ZTK2 Error");
    EXPECT_EQ(boxes[0].text, "Serial writes are limited to 4 billion bytes at a time.");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
    // The cast matters where char is signed: the byte 0xD5 would then read as -43 and never equal
    // 213. The check pins that a byte outside ASCII reaches the message box unconverted.
    EXPECT_EQ(static_cast<unsigned char>(boxes[1].text[3]), 0xD5);
    EXPECT_FALSE(LastCall(Host(), zep::kCallTarqError));
}

TEST_F(ErrorsTest, OwnCodesWithoutAnEntryShowAnEmptyAlert) {
    // The first and last code of the library's own range and one without a text inside it. The
    // next test sends 9999 and 12000, the neighbours on either side, to the host instead.
    for (int code : {10000, 10059, 11999}) ReportError(code);
    ASSERT_EQ(boxes.size(), 3u);
    for (const auto& box : boxes) EXPECT_EQ(box.text, "");
    EXPECT_FALSE(LastCall(Host(), zep::kCallTarqError));
}

TEST_F(ErrorsTest, OtherCodesGoToTheHostsErrorRoutine) {
    for (int code : {134, -1, 9999, 12000, 1}) {
        // Without this a code that never reached the host could be matched against the call left
        // by the code before it.
        Host().ClearCallLog();
        history.clear();
        ReportError(code);
        const auto* call = LastCall(Host(), zep::kCallTarqError);
        ASSERT_TRUE(call) << code;
        // Items are integers wide enough to carry a pointer, and library and host share one
        // process, so item 0 can be read back as the address of the title. Item 1 is the code
        // itself.
        EXPECT_STREQ(reinterpret_cast<const char*>(call->items[0]), "ZTK2 Error");
        EXPECT_EQ(call->items[1], code);
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // "starts with" test. What follows the number differs from code to code and is left open.
        EXPECT_EQ(history.rfind("ZTK2 Error: error " + std::to_string(code), 0), 0u) << history;
    }
    EXPECT_TRUE(boxes.empty());
    Host().ClearCallLog();
    history.clear();
    ReportError(134);
    EXPECT_EQ(history, "ZTK2 Error: error 134: Timed out while reading.\r");
}

TEST_F(ErrorsTest, ReportsBehindAPrefix) {
    struct Case {
        int code;
        // A reference, not a copy: each case points at one of the library's prefix objects, which
        // must outlive the table.
        const ErrorPrefix& prefix;
        const char* expected;
    };
    // Codes outside 10000 to 11999 appear as a bare number, even 134, for which the host has a
    // text. Codes inside it bring their own text. The prefix decides the wording before the text
    // and where the port name stands in it.
    const Case cases[] = {
        {134, kOpeningPrefix, "While opening COM3 port, the following error occurred: Error number 134"},
        {-1, kClosingPrefix, "While closing COM3 port, the following error occurred: Error number -1"},
        {12000, kChangingSettingsPrefix,
         "While changing settings for COM3 port, the following error occurred: Error number 12000"},
        {10042, kSubmenuOpeningPrefix,
         "While trying to open the COM3 port: The port appears to be in use by another program."},
        {10041, kOpeningPrefix,
         "While opening COM3 port, the following error occurred: The port can't be opened. This machine may not "
         "have the specified port or may not be configured to use the port."},
        {10016, kSubmenuOpeningPrefix, "While trying to open the COM3 port: Not used."},
    };
    for (const Case& c : cases) {
        boxes.clear();
        ReportErrorWithPrefix(c.code, c.prefix, "COM3");
        ASSERT_EQ(boxes.size(), 1u) << c.code;
        EXPECT_EQ(boxes[0].caption, "ZTK2 Error");
        EXPECT_EQ(boxes[0].text, c.expected);
    }
    EXPECT_FALSE(LastCall(Host(), zep::kCallTarqError));  // the host is not asked for a text here
}

TEST_F(ErrorsTest, LongPortNamesAreCutNotOverrun) {
    const std::string name(300, 'N');
    ReportErrorWithPrefix(134, kOpeningPrefix, name.c_str());
    ASSERT_EQ(boxes.size(), 1u);
    // The sentence is cut at 127 characters before the error is added. "While opening " takes 14
    // of them, so 113 of the 300 N's stay, the words after the name are lost, and the error number
    // still shows in full.
    const std::string sentence = ("While opening " + name).substr(0, 127);
    EXPECT_EQ(boxes[0].text, sentence + "Error number 134");

    boxes.clear();
    ReportErrorWithPrefix(10042, kSubmenuOpeningPrefix, name.c_str());
    ASSERT_EQ(boxes.size(), 1u);
    // With this prefix the cut falls on the whole message at 255 characters: 25 of lead-in and 230
    // N's. The name alone fills the room, so nothing of the text for 10042 is left.
    EXPECT_EQ(boxes[0].text, ("While trying to open the " + name).substr(0, 255));
}

TEST_F(ErrorsTest, AlertWithAGivenOrAFetchedText) {
    // A null text makes the routine fetch entry 8 of the given list; a text that is passed in is
    // shown as it stands, with its \r unchanged.
    AlertError(nullptr, kMenuList, 8);
    AlertError("Given text\rsecond line");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Error opening file");
    EXPECT_EQ(boxes[1].text, "Given text\rsecond line");
    for (const auto& box : boxes) EXPECT_EQ(box.caption, "ZTK2 Error");
}

TEST_F(ErrorsTest, AlertResultsAndStyles) {
    struct Case {
        // The four routines share one signature, title first and text second, so a plain function
        // pointer can run them all through the same checks.
        int (*routine)(const char*, const char*);
        UINT style;
        int answer;
        int result;
    };
    // Apart from the OK alert, the routines don't return the button's Windows number: OK and Yes
    // become 1, No becomes 2 and Cancel becomes -1. Beware of mixing the two scales, since
    // IDCANCEL is itself 2 and IDNO is 7.
    const Case cases[] = {
        {&ZEPOKAlert, MB_OK, IDOK, IDOK},
        {&ZEPOKCancelAlert, MB_OKCANCEL, IDOK, 1},
        {&ZEPOKCancelAlert, MB_OKCANCEL, IDCANCEL, -1},  // also the close box
        {&ZEPYesNoAlert, MB_YESNO, IDYES, 1},
        {&ZEPYesNoAlert, MB_YESNO, IDNO, 2},
        {&ZEPYesNoCancelAlert, MB_YESNOCANCEL, IDYES, 1},
        {&ZEPYesNoCancelAlert, MB_YESNOCANCEL, IDNO, 2},
        {&ZEPYesNoCancelAlert, MB_YESNOCANCEL, IDCANCEL, -1},
    };
    for (const Case& c : cases) {
        boxes.clear();
        // Assigning a fresh queue gives each case exactly one answer. The handler pops it, and an
        // empty queue would answer IDOK.
        boxAnswers = {c.answer};
        EXPECT_EQ(c.routine("Title", "Text"), c.result);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].type, c.style);
        EXPECT_EQ(boxes[0].caption, "Title");
        EXPECT_EQ(boxes[0].text, "Text");
    }
}

TEST_F(ErrorsTest, OffTheMainThreadNoAlertAndTheirOwnResults) {
    int results[4] = {};
    // The thread is joined at once, so the results are complete and can be read without a lock.
    std::thread([&] {
        results[0] = ZEPOKAlert("T", "x");
        results[1] = ZEPOKCancelAlert("T", "x");
        results[2] = ZEPYesNoAlert("T", "x");
        results[3] = ZEPYesNoCancelAlert("T", "x");
        ReportError(10048);
    }).join();
    // Off the main thread nobody can be asked, so the callers get the answers that go ahead with
    // nothing: -1 for the two alerts with Cancel and 2, meaning No, for Yes/No. The OK alert gives
    // 0, which differs from the IDOK of an alert that was shown.
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], -1);
    EXPECT_EQ(results[2], 2);
    EXPECT_EQ(results[3], -1);
    // The list need not be empty: the main-thread check may put up its own warning, depending on
    // the tick count, which this test does not hold. So only the captions of the alerts and of the
    // report are ruled out.
    for (const auto& box : boxes) EXPECT_NE(box.caption, "T");
    for (const auto& box : boxes) EXPECT_NE(box.caption, "ZTK2 Error");
}

TEST_F(ErrorsTest, FileDialogsPassTheirEightItemsAndTheFilterIndexRoundTrips) {
    int openIndex = 1, saveIndex = 1;
    char path[kPathBufferSize];
    Host().UserDialogs().QueueFileAnswer({.path = "/tmp/in.txt", .filterIndex = 2});
    // Zero means that a file was chosen. The host's answer comes back through the two pointers,
    // the path into the buffer and the filter number into openIndex, which goes from 1 to 2.
    EXPECT_EQ(HostOpenFileDialog("Choose file to send", kFilter, &openIndex, path), 0);
    EXPECT_STREQ(path, "/tmp/in.txt");
    EXPECT_EQ(openIndex, 2);
    const auto* call = LastCall(Host(), zep::kCallOpenFileDialog);
    ASSERT_TRUE(call);
    ASSERT_EQ(call->items.size(), 8u);
    EXPECT_EQ(call->items[0], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(call->items[1]), "Choose file to send");
    EXPECT_STREQ(reinterpret_cast<const char*>(call->items[2]), kFilter);
    // Items 3 and 7 must be the caller's own addresses. With a pointer to a copy the choice would
    // be written somewhere the caller never looks.
    EXPECT_EQ(call->items[3], reinterpret_cast<std::intptr_t>(&openIndex));
    // Items 4 and 5 are only required to be nonzero; what they hold is not pinned here.
    EXPECT_NE(call->items[4], 0);
    EXPECT_NE(call->items[5], 0);
    EXPECT_EQ(call->items[6], 0);
    EXPECT_EQ(call->items[7], reinterpret_cast<std::intptr_t>(path));

    // The save dialog shows its own index and keeps the one it was given when the answer names none.
    Host().UserDialogs().QueueFileAnswer({.path = "/tmp/out.txt"});
    EXPECT_EQ(HostSaveFileDialog("Name of file to create", kFilter, &saveIndex, path), 0);
    EXPECT_STREQ(path, "/tmp/out.txt");
    EXPECT_EQ(saveIndex, 1);
    EXPECT_TRUE(LastCall(Host(), zep::kCallSaveFileDialog));
    EXPECT_NE(dialogText.find("== Save file: Name of file to create =="), std::string::npos);

    // Cancelled, or nothing queued and nobody to ask: nonzero, no path, index as it was.
    Host().UserDialogs().QueueFileAnswer({.cancel = true, .path = ""});
    EXPECT_NE(HostOpenFileDialog("Choose file to send", kFilter, &openIndex, path), 0);
    // The buffer still held "/tmp/out.txt" from the save dialog, so an empty string shows that a
    // cancelled dialog clears the path and does not leave the old one to be used by mistake.
    EXPECT_STREQ(path, "");
    EXPECT_EQ(openIndex, 2);
    // The queue is empty and no asker is set, which counts as a cancel and not as an error of its
    // own.
    EXPECT_NE(HostSaveFileDialog("Name of file to create", kFilter, &saveIndex, path), 0);
    EXPECT_STREQ(path, "");
}

TEST_F(ErrorsTest, FileDialogsSkipTheMainThreadCheck) {
    // The start value -2 is neither the 0 of a chosen file nor the -1 of a refusal, so the check
    // below also shows that the thread stored a result.
    int index = 1, result = -2;
    char path[kPathBufferSize];
    Host().UserDialogs().QueueFileAnswer({.path = "/tmp/x"});
    std::thread([&] { result = HostOpenFileDialog("p", kFilter, &index, path); }).join();
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(path, "/tmp/x");
    EXPECT_TRUE(boxes.empty());
}

// tarq's side: alerts and file dialogs shown as text and answered.
class DialogsTest : public ::testing::Test {
protected:
    DialogsTest() {
        dialogs.SetOutput([this](const std::string& line) { shown += line + "\n"; });
    }
    tarq::Dialogs dialogs;
    std::string shown;
};

TEST_F(DialogsTest, AlertsShowTitleLinesAndButtonsAndTakeQueuedAnswers) {
    dialogs.QueueAlertAnswer(IDCANCEL);
    EXPECT_EQ(dialogs.ShowAlert("Reset Serial Ports", "Resetting ports...\r\rReset all serial ports?", MB_OKCANCEL),
              IDCANCEL);
    // Each \r in the text starts a new output line, so the double \r gives an empty one. The
    // answer line names the button without a remark, because the answer came from the queue.
    EXPECT_EQ(shown,
              "== Reset Serial Ports ==\nResetting ports...\n\nReset all serial ports?\n[ OK ]  [ Cancel ]\n"
              "answer: Cancel\n");
}

TEST_F(DialogsTest, WithoutAnAnswerTheDefaultButtonAndALineSaysSo) {
    struct Case {
        UINT style;
        int expected;
        const char* buttons;
    };
    // The default bits choose a button by its position, not by its meaning: 0x100 takes the
    // second, which is Cancel beside OK, and 0x200 the third, which is Cancel after Yes and No.
    const Case cases[] = {
        {MB_OK, IDOK, "[ OK ]"},
        {MB_OKCANCEL, IDOK, "[ OK ]  [ Cancel ]"},
        {MB_OKCANCEL | 0x100, IDCANCEL, "[ OK ]  [ Cancel ]"},  // second button the default
        {MB_YESNO, IDYES, "[ Yes ]  [ No ]"},
        {MB_YESNOCANCEL | 0x200, IDCANCEL, "[ Yes ]  [ No ]  [ Cancel ]"},
    };
    for (const Case& c : cases) {
        shown.clear();
        EXPECT_EQ(dialogs.ShowAlert("T", "m", c.style), c.expected);
        EXPECT_EQ(shown, std::string("== T ==\nm\n") + c.buttons + "\nanswer: " + tarq::Dialogs::NameOfButton(c.expected) +
                             " (the default; no answer was queued)\n");
    }
}

TEST_F(DialogsTest, AQueuedAnswerThatIsNoButtonGivesTheDefault) {
    dialogs.QueueAlertAnswer(IDYES);
    dialogs.QueueAlertAnswer(IDOK);
    // The default and the next queued answer are both IDOK, so the result alone can't tell them
    // apart. The count of 1 below does: the unusable Yes was dropped and the queued OK was left
    // for the next alert.
    EXPECT_EQ(dialogs.ShowAlert("T", "m", MB_OKCANCEL), IDOK);
    EXPECT_NE(shown.find("the queued answer Yes is not a button of this alert"), std::string::npos);
    EXPECT_EQ(dialogs.QueuedAlertAnswers(), 1u);  // consumed, so later answers stay in step
}

TEST_F(DialogsTest, AtTheKeyboard) {
    std::vector<std::string> typed = {"maybe", "n"};
    std::vector<std::string> prompts;
    // Plays the person at the keyboard: hands out the typed lines one by one, records each prompt,
    // and returns nullopt for the end of input. It holds typed by reference, so the test can
    // refill the lines later without setting the asker again.
    dialogs.SetAsker([&](const std::string& prompt) -> std::optional<std::string> {
        prompts.push_back(prompt);
        if (typed.empty()) return std::nullopt;
        std::string line = typed.front();
        typed.erase(typed.begin());
        return line;
    });
    // "maybe" matches no button and the question is put again; "n" is enough for No. The "CANCEL"
    // below shows that upper and lower case count the same.
    EXPECT_EQ(dialogs.ShowAlert("T", "m", MB_YESNO), IDNO);
    ASSERT_EQ(prompts.size(), 2u);  // asked again after an answer that is no button
    EXPECT_EQ(prompts[0], "answer (Yes/No, Enter for Yes): ");
    typed = {"CANCEL"};
    EXPECT_EQ(dialogs.ShowAlert("T", "m", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(dialogs.ShowAlert("T", "m", MB_OKCANCEL), IDOK);  // end of input: the default

    int index = 2;
    // kMaxPath counts the characters without the terminator, hence the extra byte.
    char path[tarq::Dialogs::kMaxPath + 1];
    typed = {"/tmp/typed.txt"};
    EXPECT_EQ(dialogs.RunFileDialog(false, "Choose", kFilter, &index, path), 0);
    EXPECT_STREQ(path, "/tmp/typed.txt");
    EXPECT_EQ(index, 2);
    // Enter on an empty line cancels a file dialog, while for an alert it takes the default
    // button.
    typed = {""};
    EXPECT_EQ(dialogs.RunFileDialog(false, "Choose", kFilter, &index, path), -1);
}

// As a system save dialog: the user is asked before an existing file is named, and chooses again
// when they say no. Queued answers are a script's own choice and are not questioned.
TEST_F(DialogsTest, AtTheKeyboardASaveDialogAsksBeforeItNamesAnExistingFile) {
    ScratchFolder folder;
    const std::string existing = folder / "precious.txt";
    std::FILE* file = std::fopen(existing.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // This name is never created on disk: the dialog only hands back a path and makes no file, so
    // the name stays new for every case in the table.
    const std::string fresh = folder / "new.txt";
    std::vector<std::string> typed;
    std::vector<std::string> prompts;
    dialogs.SetAsker([&](const std::string& prompt) -> std::optional<std::string> {
        prompts.push_back(prompt);
        if (typed.empty()) return std::nullopt;
        std::string line = typed.front();
        typed.erase(typed.begin());
        return line;
    });
    // The prompts are compared word for word, so these strings must follow the dialog's own
    // wording, including the space at the end.
    const std::string replace = existing + " already exists. Replace it? (yes/no, Enter for no): ";
    const std::string ask = "path (Enter to cancel): ";
    struct Case {
        bool save;
        std::vector<std::string> typed;
        int result;
        std::string path;
        std::vector<std::string> prompts;
    };
    // The prompts show the path through the dialog. In the first case the existing name brings the
    // replace question, "no" brings the path question back, and the fresh name is taken without a
    // second replace question. Enter counts as no; "y" and "Yes" both count as yes.
    const Case cases[] = {
        {true, {existing, "no", fresh}, 0, fresh, {ask, replace, ask}},
        {true, {existing, "", existing, "Yes"}, 0, existing, {ask, replace, ask, replace}},
        {true, {existing, "y"}, 0, existing, {ask, replace}},
        {true, {existing}, -1, "", {ask, replace, ask}},  // the end of input cancels
        {true, {fresh}, 0, fresh, {ask}},
        {false, {existing}, 0, existing, {ask}},  // opening a file replaces nothing
        // Only a regular file will do: anything else is refused for what it is, and asked again.
        {true, {folder / "", fresh}, 0, fresh, {ask, ask}},
        {false, {"/dev/zero", existing}, 0, existing, {ask, ask}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.front());
        // A copy, because the asker removes lines from typed as it hands them out and the table
        // must stay as it is.
        typed = c.typed;
        prompts.clear();
        int index = 1;
        char path[tarq::Dialogs::kMaxPath + 1] = {};
        EXPECT_EQ(dialogs.RunFileDialog(c.save, "Name of file to create", kFilter, &index, path), c.result);
        // After a cancel only the result is pinned here; the contents of path are not compared.
        if (c.result == 0) {
            EXPECT_EQ(path, c.path);
        }
        EXPECT_EQ(prompts, c.prompts);
    }
    // The output was not cleared between the cases, so the refusals from the last two can still be
    // found after the loop.
    EXPECT_NE(shown.find(folder / "" + " is a folder, not a regular file: choose a file\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("/dev/zero is a device, not a regular file: choose a file\n"), std::string::npos) << shown;
    // The asker is still set, yet the queued answer is used first and the existing file is named
    // without a question.
    dialogs.QueueFileAnswer({.path = existing});
    prompts.clear();
    char path[tarq::Dialogs::kMaxPath + 1];
    int index = 1;
    EXPECT_EQ(dialogs.RunFileDialog(true, "Name of file to create", kFilter, &index, path), 0);
    EXPECT_TRUE(prompts.empty());
}

// The hint behind an alert about the chosen file looks at what is there before it opens
// anything: a FIFO that took the file's place (nobody writing it) once held tarq in open() for
// ever, and a stop signal did not end it.
TEST_F(DialogsTest, TheFileAlertsHintOpensNothingThatCouldWait) {
    ScratchFolder folder;
    const std::string chosen = folder / "chosen.txt";
    std::ofstream(chosen) << "x";
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save);
        int index = 1;
        char path[tarq::Dialogs::kMaxPath + 1];
        dialogs.QueueFileAnswer({.path = chosen});
        ASSERT_EQ(dialogs.RunFileDialog(save, "p", kFilter, &index, path), 0);
        // The file must go before mkfifo, which fails when the path already exists. The dialog has
        // already returned, so it saw a regular file and only the alert meets the FIFO.
        std::remove(chosen.c_str());
        ASSERT_EQ(mkfifo(chosen.c_str(), 0600), 0);
        ::testing::internal::CaptureStderr();
        // Opening a FIFO for reading waits until someone opens it for writing. A hint that opened
        // the path would hang here and never reach the comparison below.
        dialogs.ShowAlert("ZTK2 Error", "Error opening file", MB_OK);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "hint: " + chosen + ": it is a FIFO, not a regular file\n");
        // The FIFO has to go first: opening it for writing would wait for a reader. A regular file
        // must be back in place for the second pass, which chooses the same path.
        std::remove(chosen.c_str());
        std::ofstream(chosen) << "x";
    }
}

TEST_F(DialogsTest, FileDialogsShowTheirFiltersAndRefuseWhatCannotBeHandedBack) {
    // The filter string has two entries, so 7 names none of them. The dialog falls back to the
    // first and writes 1 back to the caller.
    int index = 7;  // not an entry: the first is shown
    char path[tarq::Dialogs::kMaxPath + 1];
    dialogs.QueueFileAnswer({.path = "/data/a.txt"});
    EXPECT_EQ(dialogs.RunFileDialog(true, "Name of file to create", kFilter, &index, path), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(shown,
              "== Save file: Name of file to create ==\n"
              "filter 1: Text Files (*.txt) [*.txt] (shown)\n"
              "filter 2: All Files (*.*) [.*]\n"
              "answer: /data/a.txt (filter 1)\n");

    // An answer that names filter 3 of 2 is refused with -1, unlike the caller's bad start index,
    // which is corrected. The index keeps its 1, as the last check shows.
    dialogs.QueueFileAnswer({.path = "/data/a.txt", .filterIndex = 3});
    EXPECT_EQ(dialogs.RunFileDialog(false, "p", kFilter, &index, path), -1);
    dialogs.QueueFileAnswer({.path = std::string(tarq::Dialogs::kMaxPath + 1, 'p')});
    EXPECT_EQ(dialogs.RunFileDialog(false, "p", kFilter, &index, path), -1);
    // The longest path that fits: kMaxPath characters and the terminator fill the buffer exactly.
    // One character more, as in the answer before, is refused and not cut, since a cut path would
    // name another file.
    dialogs.QueueFileAnswer({.path = std::string(tarq::Dialogs::kMaxPath, 'p')});
    EXPECT_EQ(dialogs.RunFileDialog(false, "p", kFilter, &index, path), 0);
    EXPECT_EQ(std::strlen(path), tarq::Dialogs::kMaxPath);
    EXPECT_EQ(index, 1);
}

// The host's messages: the library's list for its own codes, the host's table for the rest.
TEST_F(ErrorsTest, HostMessagesForEveryCodeTheLibraryPassesOn) {
    // Only the presence of a text is checked here, so a code that loses its message fails by
    // number.
    for (int code : {-1,  1,   17,  94,  95,  134, 135, 185, 190,  248,  330,  374,  412, 414, 603, 604,
                     605, 606, 607, 608, 609, 610, 911, 912, 978, 1252, 1506, 1583, 2006})
        EXPECT_FALSE(tarq::ErrorText(Host(), code).empty()) << code;
    EXPECT_EQ(tarq::ErrorLine(Host(), 10048), "error 10048: Serial writes are limited to 4 billion bytes at a time.");
    EXPECT_EQ(tarq::ErrorLine(Host(), 10059), "error 10059");
    // A Windows error with the system's own text, and without one when the system has none.
    EXPECT_EQ(tarq::ErrorLine(Host(), 100005), "error 100005: Windows error 5: Access is denied.");
    // Windows errors travel as 100000 plus their number, so 100031 is Windows error 31. Where the
    // system has no text, as for 4242, the line ends after the number.
    EXPECT_EQ(tarq::ErrorLine(Host(), 100031),
              "error 100031: Windows error 31: A device attached to the system is not functioning.");
    EXPECT_EQ(tarq::ErrorLine(Host(), 104242), "error 104242: Windows error 4242.");
    // Without the 100000 the same number is not a Windows error, and as no list has a text for it
    // only the number is shown.
    EXPECT_EQ(tarq::ErrorLine(Host(), 4242), "error 4242");
}

// The hint after "Invalid baud rate" lists the library's own table, every rate it takes, in order.
TEST(HostHints, TheBaudRateHintListsEveryRateOfTheTable) {
    std::vector<std::string> rates;
    // The table ends at the row whose index is -1, so there is no count to keep. Rows marked
    // unavailable are left out, as the hint must not offer them.
    for (const BaudRow* row = kBaudTable; row->index != -1; ++row)
        if (row->available) rates.push_back(std::to_string(row->rate));
    ASSERT_GE(rates.size(), 2u);
    std::string list;
    // Joins the rates as a sentence would: three rates a, b and c become "a, b and c", with a
    // comma before the middle ones and "and" before the last.
    for (std::size_t i = 0; i < rates.size(); ++i)
        list += (i == 0 ? "" : i + 1 == rates.size() ? " and " : ", ") + rates[i];
    // The space after the list makes the match end there: a longer number or a further rate in the
    // hint would not pass.
    EXPECT_NE(tarq::NextStep(kInvalidBaudRate).find("rates " + list + " "), std::string::npos)
        << tarq::NextStep(kInvalidBaudRate);
}

// A failed device's error, on any system, says what to do; other Windows errors get no such hint.
TEST(HostHints, AFailedDeviceSaysToPlugItBack) {
    for (int code : {100021, 100022, 100031, 100109, 101167})
        EXPECT_NE(tarq::NextStep(code).find("plug it back in; the next operation on the port opens it again"),
                  std::string::npos)
            << code;
    // The bare 31 is here because only 100031 stands for the Windows error; without the offset the
    // code must bring no hint.
    for (int code : {100001, 100002, 100005, 100050, 100995, 31}) EXPECT_EQ(tarq::NextStep(code), "") << code;
}

// Without the test's own handler, a message box reaches the host's dialogs.
TEST(HostAlerts, MessageBoxesAreTheHostsAlerts) {
    // This test does not use the fixture, whose handler would catch the box first, and it never
    // starts the library: an existing host is enough to receive message boxes.
    tarq::Host host({});
    std::string shown;
    host.UserDialogs().SetOutput([&](const std::string& line) { shown += line + "\n"; });
    host.UserDialogs().QueueAlertAnswer(IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Go on?", "Question", MB_YESNO), IDNO);
    EXPECT_EQ(shown, "== Question ==\nGo on?\n[ Yes ]  [ No ]\nanswer: No\n");
}

}  // namespace
}  // namespace ztk::testing
