// The host's answers to host calls, one handler per call code.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "console/error_text.h"
#include "data/data_calls.h"
#include "data/error_codes.h"
#include "host.h"
#include "text_window_calls.h"

namespace tarq {

namespace {

// Turns a numeric call code and an array of 64-bit items into work on the host's state.
// Host::Answer logs the call, pads the items with zeros and asks Find for a handler, which looks
// in a table here and then among the text window calls. Handlers share one signature and read each
// item as a number or as an address, according to the call. Their return value becomes the call's
// result: often 0 for success or an error code, but some calls return the value asked for.
// Operations, windows, menus and preferences live in the Host, so later calls see what earlier
// ones changed.
constexpr std::int64_t kRefused = 1;
constexpr std::int64_t kNotAnswered = 5000;  // a call this host does not provide
constexpr std::size_t kMenuTextSize = 256;    // the least a menu text buffer holds, terminator included
constexpr char kExtensionHelpTopic[] = "ZTK2 - Serial Port Support";

template <typename T>
T* Address(std::int64_t item) {
    // Items carry addresses as 64-bit integers. Going through intptr_t narrows them to pointer
    // width first, and nothing checks that T fits what the address points to.
    return reinterpret_cast<T*>(static_cast<std::intptr_t>(item));
}

// A zero item reads as an empty string, so handlers can use the result without a null test. Those
// that must tell null from empty use Address instead.
const char* Text(std::int64_t item) { return item ? Address<const char>(item) : ""; }

}  // namespace

// A struct of static functions, so that Host can befriend all the handlers at once and they can
// reach its private members.
struct HostCalls {
    using Handler = std::int64_t (*)(Host&, const std::int64_t*);

    static std::int64_t HostVersion(Host& host, const std::int64_t* items) {
        // Refusing leaves the caller's variable unwritten, so that the version can only come from
        // the file version set in Host's constructor.
        if (host.options_.versionFromFile) return kRefused;
        *Address<std::int32_t>(items[0]) = host.options_.hostVersion * 10;
        return 0;
    }

    static std::int64_t Probe(Host& host, const std::int64_t*) {
        // Success tells the library that call records are accepted; a refusal corresponds to the
        // I/O-record form chosen in the options.
        return host.options_.callForm == CallForm::kRecord ? 0 : kRefused;
    }

    static std::int64_t MemoryFunctions(Host& host, const std::int64_t* items) {
        // Both the name and a version of at least kMemoryFunctionsVersion are needed before the
        // table at items[3] is written.
        if (std::strcmp(Text(items[0]), zep::kMemoryFunctionsName) != 0 || items[2] < zep::kMemoryFunctionsVersion)
            return kRefused;
        FillMemoryTable(Address<zep::MemoryFunctionTable>(items[3]), host.options_.memoryTable);
        return 0;
    }

    static std::int64_t RegisterOperation(Host& host, const std::int64_t* items) {
        // The option counts from 1 over operations already accepted: with 3, two stored operations
        // make 2 + 1 equal 3, and this registration is refused. With 0 the test never holds.
        if (static_cast<int>(host.operations_.size()) + 1 == host.options_.refuseRegistration) return kRefused;
        // A template this host cannot compile, or one whose block differs from the library's, would
        // have the parser write a block the operation reads differently: refuse it now.
        TemplateLayout layout;
        std::string problem;
        if (CompileTemplate(Text(items[0]), &layout, &problem) != 0) {
            std::fprintf(stderr, "tarq: cannot register \"%s\": %s\n", Text(items[0]), problem.c_str());
            return kTemplateRefused;
        }
        // The size of the block computed from the template must equal the one the library passed
        // in items[3], or the parser and the operation would disagree about the block.
        if (layout.size != items[3]) {
            std::fprintf(stderr, "tarq: cannot register %s: its template lays out %d bytes, the library gave %lld\n",
                         layout.operationName.c_str(), layout.size, static_cast<long long>(items[3]));
            return kTemplateRefused;
        }
        // The strings are copied, so the library's buffers need not outlive the call. The layout
        // is moved last, after both checks have used it. items[4] is the address of the function
        // that executes the operation.
        host.operations_.push_back({Text(items[0]), Text(items[1]), Text(items[2]), static_cast<int>(items[3]),
                                    Address<int(void*)>(items[4]), static_cast<int>(items[5]), std::move(layout)});
        return 0;
    }

    static std::int64_t PrintNotice(Host& host, const std::int64_t* items) {
        host.PrintHistory(Text(items[0]));
        return 0;
    }

    // The host's own message for the code, in the history.
    static std::int64_t TarqError(Host& host, const std::int64_t* items) {
        // History text uses "\r" as its line end; PrintHistory converts it when no sink is set.
        host.PrintHistory(std::string(Text(items[0])) + ": " + ErrorLine(host, static_cast<int>(items[1])) + "\r");
        return 0;
    }

    // Items: flags, prompt, filter, address of the filter index, initial folder and file name
    // buffers, null, and the buffer (2016 bytes) that receives the chosen path.
    static std::int64_t FileDialog(Host& host, const std::int64_t* items, bool save) {
        char* path = Address<char>(items[7]);
        if (!path) return kRefused;
        // Emptied before the dialog runs, so the caller does not find old text there if no path is
        // chosen.
        path[0] = '\0';
        return host.dialogs_.RunFileDialog(save, Text(items[1]), Text(items[2]), Address<int>(items[3]), path);
    }
    static std::int64_t OpenFileDialog(Host& host, const std::int64_t* items) { return FileDialog(host, items, false); }
    static std::int64_t SaveFileDialog(Host& host, const std::int64_t* items) { return FileDialog(host, items, true); }

    // Accepts a call that needs no action here, so the library sees success and not kNotAnswered.
    static std::int64_t Nothing(Host&, const std::int64_t*) { return 0; }

    // tarq's path form is the system's own, so a path stays as it is. Only an empty one, which
    // names no file, is refused; a C string cannot hold the other impossible byte, NUL.
    static std::int64_t PathToSystemForm(Host&, const std::int64_t* items) {
        const char* path = Address<const char>(items[0]);
        // Null and empty get different codes, which is why the address is tested here and not
        // replaced by Text.
        if (!path) return kNullAddress;
        return path[0] == '\0' ? kNotAPath : 0;
    }

    static std::int64_t SavePreferences(Host& host, const std::int64_t* items) {
        Handle handle = Address<char*>(items[0]);
        if (!handle) return kRefused;
        // The length comes from the handle, not from a terminator, so preferences may hold zero
        // bytes. The copy replaces the previous block and does not depend on the library's handle
        // afterwards.
        host.preferences_ = std::string(*handle, static_cast<std::size_t>(GetHandleSize(handle)));
        return 0;
    }

    static std::int64_t GetPreferences(Host& host, const std::int64_t* items) {
        // Without saved preferences the caller gets a null handle and still a result of 0, so it
        // must test the handle. Otherwise a new handle is made from the stored bytes, and the
        // stored block stays as it is.
        Handle* out = Address<Handle>(items[0]);
        *out = host.preferences_ ? NewHandleWithBytes(host.preferences_->data(),
                                                      static_cast<std::int64_t>(host.preferences_->size()))
                                 : nullptr;
        return 0;
    }

    // tarq's one help topic: what ZTK2 is and the templates of the operations it registered.
    static std::int64_t HelpTopic(Host& host, const std::int64_t* items) {
        if (std::strcmp(Text(items[1]), kExtensionHelpTopic) != 0) return kNoHelpTopic;
        std::string text = std::string("Help: ") + kExtensionHelpTopic + "\r" +
                           "ZTK2 does serial port I/O from the command line and dumb terminal emulation in the ZTK2 "
                           "window. Its menu is ZTK2 (see the menu command). Operations:\r";
        // The list is built from the registered operations at the time of the call, in
        // registration order.
        for (const RegisteredOperation& operation : host.operations_) text += "  " + operation.cmdTemplate + "\r";
        host.PrintHistory(text);
        return 0;
    }

    static std::int64_t NewTextWindow(Host& host, const std::int64_t* items) {
        // The configured code is returned before anything is created, so the caller's two output
        // addresses are not written.
        if (host.options_.refuseTextWindow) return host.options_.refuseTextWindow;
        // The library receives the addresses of two members of this object as its handle and
        // reference. They stay valid when windows_ grows, because the vector holds unique_ptrs and
        // the window itself does not move. Storing windows by value would break them.
        auto window = std::make_unique<TextWindow>();
        window->title = Text(items[0]);
        window->scrollbackLines = host.options_.scrollbackLines;
        window->scrollbackBytes = host.options_.scrollbackBytes;
        // A zero address keeps the rectangle a new TextWindow starts with.
        if (items[1]) window->rect = *Address<zep::HostRect>(items[1]);
        *Address<void*>(items[2]) = &window->handleTag;
        *Address<void*>(items[3]) = &window->windowTag;
        host.windows_.push_back(std::move(window));
        return 0;
    }

    static std::int64_t DisposeTextWindow(Host& host, const std::int64_t* items) {
        // Erasing the entry destroys the window, so its handle and reference are dead from here
        // on. A handle that matches no window changes nothing, and the result is still 0.
        std::erase_if(host.windows_, [&](const auto& w) { return &w->handleTag == Address<void>(items[0]); });
        return 0;
    }

    // Menus. References are the addresses of the model's menus; items count from 1.
    static MenuItem* Item(Host& host, std::int64_t reference, std::int64_t number) {
        // Shared lookup for the item calls. It gives null for an unknown menu, for 0 or a negative
        // number and for one past the end; item 3 is items[2]. The pointer is into the menu's
        // vector, so it must not be kept across an append or a deletion.
        Menu* menu = host.menus_.ByReference(Address<void>(reference));
        if (!menu || number < 1 || number > static_cast<std::int64_t>(menu->items.size())) return nullptr;
        return &menu->items[static_cast<std::size_t>(number - 1)];
    }
    static std::int64_t MenuReference(Host& host, const std::int64_t* items) {
        // An unknown menu gives a null pointer and so a result of 0, which the caller must test
        // before using it as a reference.
        return reinterpret_cast<std::intptr_t>(host.menus_.ByResource(static_cast<int>(items[0])));
    }
    static std::int64_t ActualToResourceMenuID(Host& host, const std::int64_t* items) {
        // The reverse of the offset in menuNumberOffset: the number the menu got at installation
        // is mapped back to its resource number, or to 0 if no menu has it.
        const Menu* menu = host.menus_.ByActual(static_cast<int>(items[0]));
        return menu ? menu->resourceId : 0;
    }
    // Items keep their resource numbering in tarq's menus.
    static std::int64_t ResourceToActualItem(Host&, const std::int64_t* items) { return items[1]; }
    static std::int64_t SetHostMenuCommand(Host& host, const std::int64_t* items) {
        // The command's number is the key; any nonzero value turns it on, and a later call for the
        // same number replaces the setting.
        host.menus_.HostCommands()[static_cast<int>(items[0])] = items[1] != 0;
        return 0;
    }
    static std::int64_t CountMenuItems(Host& host, const std::int64_t* items) {
        const Menu* menu = host.menus_.ByReference(Address<void>(items[0]));
        // An unknown reference counts as 0 items, so the caller cannot tell it from an empty menu.
        return menu ? static_cast<std::int64_t>(menu->items.size()) : 0;
    }
    static std::int64_t GetMenuItemText(Host& host, const std::int64_t* items) {
        char* buffer = Address<char>(items[2]);
        if (!buffer) return kNullAddress;
        // Cleared before the lookup, so a missing item leaves an empty string along with the error
        // code.
        buffer[0] = '\0';
        const MenuItem* item = Item(host, items[0], items[1]);
        if (!item) return kNoSuchMenuItem;
        // One place is kept for the terminator: a text of 300 characters is cut to 255, and the
        // zero goes to buffer[255]. The caller's buffer must therefore hold kMenuTextSize bytes.
        const std::size_t length = std::min<std::size_t>(item->text.size(), kMenuTextSize - 1);
        std::memcpy(buffer, item->text.data(), length);
        buffer[length] = '\0';
        return 0;
    }
    static std::int64_t SetMenuItemText(Host& host, const std::int64_t* items) {
        MenuItem* item = Item(host, items[0], items[1]);
        if (!item) return kNoSuchMenuItem;
        item->text = Text(items[2]);
        return 0;
    }
    static std::int64_t AppendMenuItem(Host& host, const std::int64_t* items) {
        Menu* menu = host.menus_.ByReference(Address<void>(items[0]));
        if (!menu) return kNoSuchMenuItem;
        MenuItem item;
        item.text = Text(items[1]);
        // An item without text is stored as "-", so the menu gets no blank entry.
        if (item.text.empty()) item.text = "-";
        // May reallocate the vector, which invalidates MenuItem pointers taken from it earlier.
        // The menu's own reference is not affected.
        menu->items.push_back(std::move(item));
        return 0;
    }
    static std::int64_t DeleteMenuItemRange(Host& host, const std::int64_t* items) {
        Menu* menu = host.menus_.ByReference(Address<void>(items[0]));
        if (!menu) return kNoSuchMenuItem;
        const std::int64_t count = static_cast<std::int64_t>(menu->items.size());
        // The range is inclusive and trimmed to the items that exist. With 5 items, a request for
        // 2 to 1000 becomes 2 to 5 and erases indexes 1 to 4, leaving the first item.
        const std::int64_t first = std::max<std::int64_t>(items[1], 1);
        const std::int64_t last = std::min<std::int64_t>(items[2], count);
        // A range that is empty after trimming, for example in a menu without items, deletes
        // nothing and still succeeds. The end iterator is exclusive, so last is used without
        // subtracting 1.
        if (first <= last) menu->items.erase(menu->items.begin() + (first - 1), menu->items.begin() + last);
        return 0;
    }
    static std::int64_t SetMenuItemEnabled(Host& host, const std::int64_t* items, bool enabled) {
        MenuItem* item = Item(host, items[0], items[1]);
        if (!item) return kNoSuchMenuItem;
        // ChooseMenuItem reads this flag after its menu-enable message, so a change made while
        // handling that message decides whether the choice goes through.
        item->enabled = enabled;
        return 0;
    }
    static std::int64_t EnableMenuItem(Host& host, const std::int64_t* items) { return SetMenuItemEnabled(host, items, true); }
    static std::int64_t DisableMenuItem(Host& host, const std::int64_t* items) { return SetMenuItemEnabled(host, items, false); }
    static std::int64_t CheckMenuItem(Host& host, const std::int64_t* items) {
        MenuItem* item = Item(host, items[0], items[1]);
        if (!item) return kNoSuchMenuItem;
        item->checked = items[2] != 0;
        return 0;
    }

    // Maps a code to its handler by a linear search, so the first row with a code wins and row
    // order otherwise has no effect. A new call needs a function with the Handler signature and a
    // row here.
    static Handler Find(std::int32_t code) {
        struct Row {
            std::int32_t code;
            Handler handler;
        };
        static const Row kRows[] = {
            {zep::kCallPrintNotice, &PrintNotice},
            {zep::kCallWatchCursor, &Nothing},
            {zep::kCallTarqError, &TarqError},
            {zep::kCallOpenFileDialog, &OpenFileDialog},
            {zep::kCallSaveFileDialog, &SaveFileDialog},
            {zep::kCallGetPathToSystemForm, &PathToSystemForm},
            {zep::kCallSaveZEPPrefsHandle, &SavePreferences},
            {zep::kCallGetZEPPrefsHandle, &GetPreferences},
            {zep::kCallDisplayHelpTopic, &HelpTopic},
            {zep::kCallRegisterOperation, &RegisterOperation},
            {zep::kCallProbeCallRecords, &Probe},
            {zep::kCallHostVersion, &HostVersion},
            {zep::kCallMemoryFunctions, &MemoryFunctions},
            {zep::kCallTUNew2, &NewTextWindow},
            {zep::kCallTUDispose, &DisposeTextWindow},
            {zep::kCallResourceMenuIDToMenuRef, &MenuReference},
            {zep::kCallActualToResourceMenuID, &ActualToResourceMenuID},
            {zep::kCallResourceToActualItem, &ResourceToActualItem},
            {zep::kCallSetTarqMenuItem, &SetHostMenuCommand},
            {zep::kCallCountMenuItems, &CountMenuItems},
            {zep::kCallGetMenuItemText, &GetMenuItemText},
            {zep::kCallSetMenuItemText, &SetMenuItemText},
            {zep::kCallAppendMenuItem, &AppendMenuItem},
            {zep::kCallDeleteMenuItemRange, &DeleteMenuItemRange},
            {zep::kCallEnableMenuItem, &EnableMenuItem},
            {zep::kCallDisableMenuItem, &DisableMenuItem},
            {zep::kCallCheckMenuItem, &CheckMenuItem},
            // Waves and variables.
            {zep::kCallNotifyWaveChanged, &AnswerNotifyWaveChanged},
            {zep::kCallWaveType, &AnswerWaveType},
            {zep::kCallWavePoints, &AnswerWavePoints},
            {zep::kCallWaveData, &AnswerWaveData},
            {zep::kCallReadNumericPoint, &AnswerReadNumericPoint},
            {zep::kCallWriteNumericPoint, &AnswerWriteNumericPoint},
            {zep::kCallReadTextPoint, &AnswerReadTextPoint},
            {zep::kCallWriteTextPoint, &AnswerWriteTextPoint},
            {zep::kCallStoreOutputNumber, &AnswerStoreOutputNumber},
            {zep::kCallStoreOutputString, &AnswerStoreOutputString},
            {zep::kCallGetNamedVariableType, &AnswerGetNamedVariableType},
            {zep::kCallStoreNumberInVariable, &AnswerStoreNumberInVariable},
            {zep::kCallStoreTextInVariable, &AnswerStoreTextInVariable},
        };
        for (const Row& row : kRows)
            if (row.code == code) return row.handler;
        // Codes not in the table are left to the text window calls. A null answer from there makes
        // Host::Answer report the call as unknown.
        return FindTextWindowCall(code);
    }
};

std::int64_t Host::Answer(std::int32_t code, const std::int64_t* items, int itemCount, CallForm form) {
    // Logged before the handler runs and with only the items actually passed, so the log also
    // holds calls that are refused or not answered.
    if (options_.keepCallLog) callLog_.push_back({code, form, std::vector<std::int64_t>(items, items + itemCount)});
    if (options_.trace)
        std::fprintf(stderr, "tarq: host call %d (%s form)\n", code, form == CallForm::kRecord ? "record" : "I/O-record");
    // Handlers index items without knowing the count, so missing ones must read as 0: a call with
    // two items still has a zero in items[7]. itemCount must lie between 0 and kMaxItems, which
    // HostCallback ensures for both forms.
    std::int64_t padded[zep::kMaxItems] = {};
    std::copy(items, items + itemCount, padded);
    if (HostCalls::Handler handler = HostCalls::Find(code)) return handler(*this, padded);
    // Static, so each unknown code is reported once per process and not once per host; the caller
    // gets kNotAnswered every time.
    static std::set<std::int32_t> reported;
    if (reported.insert(code).second) std::fprintf(stderr, "tarq: host call %d is not answered by this host\n", code);
    return kNotAnswered;
}

}  // namespace tarq
