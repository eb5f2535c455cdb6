// Start-up and the entry callback's dispatch of host messages.
#include <gtest/gtest.h>

#include <cstring>

#include "host_fixture.h"

namespace ztk::testing {
namespace {

// Put into the record's result before a message is sent, so a message the library leaves
// unanswered can be told from one it answers with 0.
constexpr std::int64_t kUntouched = 0x5EED;

class EntryTest : public HostTest {
protected:
    // Sets the result to the marker on each call, so an answer can't be left over from the message
    // before.
    std::int64_t Send(std::int16_t message, std::vector<std::int64_t> items = {}) {
        Record().result = kUntouched;
        return Host().SendMessage(message, std::move(items));
    }
    tarq::TextWindow& Window() { return *Host().Windows().at(0); }
    // Window messages carry the window's pointer as their first item, in the form of an integer.
    std::int64_t WindowItem() { return reinterpret_cast<std::intptr_t>(extension.terminalWindow); }
};

TEST_F(EntryTest, StartUpRegistersEverythingAndCreatesTheWindow) {
    ASSERT_TRUE(StartHost());
    EXPECT_EQ(Host().StartResult(), 0);
    const std::int32_t type = Record().type;  // packed: copy before gtest binds a reference
    EXPECT_EQ(type, 3);
    // The nineteen, then the one added beside them.
    ASSERT_EQ(Host().Operations().size(), 20u);
    // rfind with position 0 looks at the start of the text alone, so this asks for a prefix.
    EXPECT_EQ(Host().Operations()[19].cmdTemplate.rfind("ZTKGetModemLines2 ", 0), 0u);
    for (const auto& operation : Host().Operations()) EXPECT_EQ(operation.options, 0);
    EXPECT_EQ(Host().Operations()[15].numericOutputs, "V_ZTK");
    ASSERT_EQ(Host().Windows().size(), 1u);
    EXPECT_EQ(Window().title, "ZTK2");
    EXPECT_EQ(Window().rect.top, 160);
    EXPECT_EQ(Window().rect.left, 5);
    EXPECT_EQ(Window().rect.bottom, 260);
    EXPECT_EQ(Window().rect.right, 500);
    EXPECT_EQ(Window().statusWidth, 300);
    EXPECT_FALSE(Window().visible) << "start-up does not show the window";
}

TEST_F(EntryTest, ARefusedRegistrationStopsTheRest) {
    // Refusing the seventh leaves six registered, and the window, which comes after the
    // registrations, is not made.
    ASSERT_FALSE(StartHost({.refuseRegistration = 7}));
    EXPECT_EQ(Host().StartResult(), 1);
    EXPECT_EQ(Host().Operations().size(), 6u);
    EXPECT_TRUE(Host().Windows().empty());
}

TEST_F(EntryTest, AWindowThatCannotBeMadeRefusesStartUp) {
    ASSERT_FALSE(StartHost({.refuseTextWindow = 94}));
    // The host's own error number is handed on as the start result, where a refused registration
    // gives 1.
    EXPECT_EQ(Host().StartResult(), 94);
}

TEST_F(EntryTest, WindowAndEditMessagesWithoutAWindowAnswer1506) {
    ASSERT_TRUE(StartHost());
    // Start-up leaves this at 1 when no settings are stored, so it is cleared to show that the
    // messages below don't raise it.
    extension.settingsChanged = 0;
    // Both ends and the middle of the message range; the zero in the first item stands for no
    // window.
    for (std::int16_t message : {1000, 1002, 1150, 1299, 1500, 1552, 1599}) {
        EXPECT_EQ(Send(message, {0, 0}), 1506) << message;
    }
    EXPECT_EQ(extension.settingsChanged, 0);
    EXPECT_EQ(extension.windowModified, 0);
}

TEST_F(EntryTest, WindowMessages) {
    ASSERT_TRUE(StartHost());
    extension.settingsChanged = 0;
    EXPECT_EQ(Send(zep::kMessageGrow, {WindowItem()}), 0);
    EXPECT_EQ(extension.settingsChanged, 1);
    // Cleared again so that the move has to raise it by itself.
    extension.settingsChanged = 0;
    EXPECT_EQ(Send(zep::kMessageWindowMoved, {WindowItem()}), 0);
    EXPECT_EQ(extension.settingsChanged, 1);
    EXPECT_EQ(Send(zep::kMessageCloseRequest, {WindowItem()}), 1);
    std::int16_t minimum[2] = {};
    // The answer comes back through the pointer in the second item; the result just says that it
    // worked.
    EXPECT_EQ(Send(zep::kMessageMinimumSize, {WindowItem(), reinterpret_cast<std::intptr_t>(minimum)}), 0);
    EXPECT_EQ(minimum[0], 100);
    EXPECT_EQ(minimum[1], 100);
    // With a window an otherwise unused number in the range answers 0, not 1506.
    EXPECT_EQ(Send(1234, {WindowItem()}), 0);
}

TEST_F(EntryTest, EditingMarksTheWindowModifiedAndClearingResetsIt) {
    ASSERT_TRUE(StartHost());
    Window().Insert("abc", 3);
    // Copying changes no text, so the flag stays down; pasting raises it, and the modified message
    // then answers 1.
    EXPECT_EQ(Send(zep::kMessageCopy, {WindowItem()}), 0);
    EXPECT_EQ(extension.windowModified, 0);
    EXPECT_EQ(Send(zep::kMessagePaste, {WindowItem()}), 0);
    EXPECT_EQ(extension.windowModified, 1);
    EXPECT_EQ(Send(zep::kMessageModified), 1);
    EXPECT_EQ(Send(zep::kMessageClear), 0);
    EXPECT_EQ(Window().text, "");
    // An emptied window has nothing left to save, so clearing takes the flag down again.
    EXPECT_EQ(extension.windowModified, 0);
}

TEST_F(EntryTest, ModifiedNeedsSaveWithExperimentForSettings) {
    ASSERT_TRUE(StartHost());
    EXPECT_EQ(extension.settingsChanged, 1) << "nothing stored in the preferences yet";
    // Changed settings alone don't make the experiment modified; saveWithExperiment has to be set
    // too, as the next two lines show.
    EXPECT_EQ(Send(zep::kMessageModified), 0);
    extension.saveWithExperiment = 1;
    EXPECT_EQ(Send(zep::kMessageModified), 1);
}

TEST_F(EntryTest, SaveSettingsWithoutTheFlagStoresNothing) {
    ASSERT_TRUE(StartHost());
    EXPECT_EQ(Send(zep::kMessageSaveSettings), 0);
    // The change stays pending, since nothing was stored.
    EXPECT_EQ(extension.settingsChanged, 1);
}

TEST_F(EntryTest, LoadSettingsTakesTheFlagFromTheRecord) {
    ASSERT_TRUE(StartHost());
    // Set by hand so that a message which wrongly clears it is noticed.
    extension.saveWithExperiment = 1;
    EXPECT_EQ(Send(zep::kMessageLoadSettings, {0}), 0);
    EXPECT_EQ(extension.saveWithExperiment, 1) << "no record: nothing happens";
    EXPECT_EQ(extension.settingsChanged, 1);

    // Full length with a flag of zero, so loading must turn saveWithExperiment from 1 to 0 and
    // also count the settings as unchanged.
    char record[594] = {4, 0, 0, 0};
    Handle handle = tarq::NewHandleWithBytes(record, sizeof record);
    EXPECT_EQ(Send(zep::kMessageLoadSettings, {reinterpret_cast<std::intptr_t>(handle)}), 0);
    EXPECT_EQ(extension.saveWithExperiment, 0);
    EXPECT_EQ(extension.settingsChanged, 0);

    // A record too short to hold the flag reads as flag 0 rather than past its end.
    Handle tiny = tarq::NewHandleWithBytes("\x04", 1);
    // Raised again, because the record before has already brought it to 0 and the check would pass
    // by itself.
    extension.saveWithExperiment = 1;
    EXPECT_EQ(Send(zep::kMessageLoadSettings, {reinterpret_cast<std::intptr_t>(tiny)}), 0);
    EXPECT_EQ(extension.saveWithExperiment, 0);
    ::DisposeHandle(handle);
    ::DisposeHandle(tiny);
}

TEST_F(EntryTest, NothingAfterCleanup) {
    ASSERT_TRUE(StartHost());
    EXPECT_EQ(Send(zep::kMessageCleanup), 0);
    EXPECT_TRUE(Host().Windows().empty());
    EXPECT_EQ(extension.terminalText, nullptr);
    // Counted after the cleanup, so the comparison at the end covers just the messages below.
    const std::size_t calls = Host().CallLog().size();
    for (std::int16_t message : {2, 9, 12, 1000, 1557}) {
        Record().result = kUntouched;
        // Calls the entry directly through the record, without SendMessage, so the message reaches
        // the library whatever the host does once it has cleaned up.
        zep::EntryCallback entry = reinterpret_cast<zep::EntryCallback>(Record().entry);
        Record().message = message;
        Record().itemCount = 0;
        entry();
        // Copied out because the record is packed and gtest takes its arguments by reference.
        const std::int64_t result = Record().result;
        EXPECT_EQ(result, kUntouched) << message;
    }
    EXPECT_EQ(Host().CallLog().size(), calls);
}

// A host that starts the library again in the same process (one that never unloads it, as the
// benchmarks' hosts do) gets a library that answers messages and cleans up again.
TEST_F(EntryTest, AStartAfterCleanupAnswersMessagesAgain) {
    ASSERT_TRUE(StartHost());
    // The first run must be cleaned up before the second host starts, as both use the same library
    // globals.
    Host().Shutdown();
    tarq::Host again{tarq::HostOptions{}};
    again.Start(&ZEPMain);
    ASSERT_TRUE(again.Running());
    ASSERT_EQ(again.Windows().size(), 1u);
    (**again.IORecord()).result = kUntouched;
    // A 0 instead of the marker shows that the restarted library handled the message.
    EXPECT_EQ(again.SendMessage(zep::kMessageModified), 0);
    again.Shutdown();
    EXPECT_TRUE(again.Windows().empty()) << "the cleanup message was heard";
    EXPECT_EQ(ports.list, nullptr);
}

TEST_F(EntryTest, InsertFileAnswersTheHostsResult) {
    ASSERT_TRUE(StartHost());
    const std::int64_t result = Send(zep::kMessageInsertFile, {WindowItem()});
    // Stops the test before the items are read, since their number and meaning depend on the call.
    ASSERT_EQ(Host().CallLog().back().code, zep::kCallTUSFInsertFile);
    const auto& items = Host().CallLog().back().items;
    // The items are pointers stored as integers, so they are cast back before the text is
    // compared.
    EXPECT_STREQ(reinterpret_cast<const char*>(items[1]), "File to insert in ZTK window:");
    EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(items[2]), 0x3F3F3F3Fu);
    EXPECT_EQ(items[3], 1);
    // The value is the host's to choose; it is enough that the library passed on some answer.
    EXPECT_NE(result, kUntouched);
}

}  // namespace
}  // namespace ztk::testing
