// Loading and starting the extension, the host callback in both call forms, and host messages.
#include "host.h"

#include <algorithm>
#include <cstdio>

#include "desktop.h"
#include "io_activity.h"
#include "module_loader.h"
#include "resources.h"

namespace tarq {

namespace {

// Runs one extension from load to cleanup and carries traffic both ways. Calls from the extension
// enter through the callback below, which finds the host in this shared pointer, unpacks either
// call form and passes code and items to Answer. Messages to the extension leave through
// SendMessage, which fills the shared I/O record and calls the entry address held there. The
// constructor prepares the record before Start can hand it to ZEPMain. Idle and Shutdown do
// nothing until Start has set running_.
Host* current = nullptr;

// The callback the library calls for every host call. In the I/O-record form it passes the
// record's handle, otherwise the address of a call record.
std::intptr_t HostCallback(void* argument) {
    Host* host = Host::Current();
    if (!host) return 0;
    // The form is told by address alone: an argument equal to the host's own handle means the I/O
    // record, and any other is read as a call record.
    if (argument == host->IORecord()) {
        zep::IORecord& record = **host->IORecord();
        const int count = std::clamp<int>(record.itemCount, 0, zep::kMaxItems);
        std::int64_t items[zep::kMaxItems];
        // The items are copied out before answering, because a message sent while the call is
        // being answered would overwrite the same record.
        std::copy(record.items, record.items + count, items);
        const std::int64_t result = host->Answer(record.message, items, count, CallForm::kIORecord);
        (**host->IORecord()).result = result;
        return 0;
    }
    auto* call = static_cast<zep::CallRecord*>(argument);
    // Checked before the items address is used. It also bounds the count, since Answer copies the
    // items into an array of kMaxItems. A rejected call leaves its result field untouched.
    if (call->marker != zep::kCallRecordMarker || call->itemCount < 0 || call->itemCount > zep::kMaxItems) {
        std::fprintf(stderr, "tarq: malformed host call\n");
        return 0;
    }
    const auto* items = reinterpret_cast<const std::int64_t*>(static_cast<std::uintptr_t>(call->items));
    call->result = host->Answer(call->code, items, call->itemCount, CallForm::kRecord);
    return 0;
}

// The platform's message boxes are the host's alerts.
int OnMessageBox(void* context, HWND, const char* text, const char* caption, UINT style) {
    return static_cast<Host*>(context)->UserDialogs().ShowAlert(caption, text, style);
}

}  // namespace

Host::Host(HostOptions options) : options_(options) {
    current = this;
    SetProgramFileVersion(options_.fileVersion);
    ioRecord_ = reinterpret_cast<zep::IORecordHandle>(::NewHandle(sizeof(zep::IORecord)));
    zep::IORecord& record = **ioRecord_;
    // Zeroing makes entry 0, which SendMessage takes to mean that there is no entry callback yet.
    std::fill_n(reinterpret_cast<unsigned char*>(&record), sizeof record, 0);
    record.callback = reinterpret_cast<std::uintptr_t>(&HostCallback);
    DesktopSetMessageBoxHandler(&OnMessageBox, this);
}

Host::~Host() {
    Shutdown();
    // Must follow Shutdown, whose cleanup message still runs library code. The record handed to
    // the library is freed only after the unload.
    UnloadModule(library_);
    DisposeHandle(reinterpret_cast<Handle>(ioRecord_));
    // If another host has been constructed since, the pointer and the message box handler are that
    // host's and must stay.
    if (current == this) {
        current = nullptr;
        DesktopSetMessageBoxHandler(nullptr, nullptr);
    }
}

Host* Host::Current() { return current; }

bool Host::LoadLibrary(const std::string& path, std::string* problem) {
    library_ = LoadModule(path, problem);
    if (!library_) return false;
    auto zepMain = reinterpret_cast<zep::ZEPMainFunction>(FindSymbol(library_, "ZEPMain"));
    // library_ stays set when this fails, so the destructor still unloads the module.
    if (!zepMain) {
        if (problem) *problem = path + " has no ZEPMain";
        return false;
    }
    Start(zepMain, library_);
    return true;
}

void Host::Start(zep::ZEPMainFunction zepMain, void* module) {
    module_ = module;
    // The menus exist before the library starts, which fills its port submenus.
    std::string problem;
    // A failed installation is reported but does not stop the start.
    if (!menus_.Install(module, options_.menuNumberOffset, &problem))
        std::fprintf(stderr, "tarq: the library's menus are not installed: %s\n", problem.c_str());
    (**ioRecord_).result = 0;
    // The library can already make host calls during this call, through the callback stored in the
    // record. The result was cleared just before, so startResult_ cannot be a leftover.
    running_ = zepMain(ioRecord_) == 0;
    startResult_ = (**ioRecord_).result;
}

std::int64_t Host::SendMessage(std::int16_t message, std::vector<std::int64_t> items) {
    zep::IORecord& record = **ioRecord_;
    const auto entry = reinterpret_cast<zep::EntryCallback>(static_cast<std::uintptr_t>(record.entry));
    if (!entry || shutDown_) return 0;
    record.message = message;
    // Items beyond kMaxItems are dropped, which keeps the copy inside the record's array.
    record.itemCount = static_cast<std::int16_t>(std::min<std::size_t>(items.size(), zep::kMaxItems));
    std::copy_n(items.begin(), record.itemCount, record.items);
    // Afterwards the result is read through the handle again, not through the reference taken
    // before the call.
    entry();
    if (options_.trace) std::fprintf(stderr, "tarq: message %d -> %lld\n", message, static_cast<long long>((**ioRecord_).result));
    return (**ioRecord_).result;
}

bool Host::ChooseMenuItem(int resourceMenuId, int item, std::string* problem) {
    // Sent before the lookup so that the extension can update its menus first; the checks below
    // then see the current items.
    SendMessage(zep::kMessageMenuEnable);
    const Menu* menu = menus_.ByResource(resourceMenuId);
    if (!menu || item < 1 || item > static_cast<int>(menu->items.size())) {
        *problem = "no such menu item";
        return false;
    }
    const MenuItem& chosen = menu->items[static_cast<std::size_t>(item - 1)];
    if (chosen.IsSeparator()) {
        *problem = "a separator cannot be chosen";
        return false;
    }
    if (chosen.submenu) {
        *problem = "\"" + chosen.text + "\" opens a submenu: choose one of its items";
        return false;
    }
    if (!chosen.enabled) {
        *problem = "\"" + chosen.text + "\" is disabled";
        return false;
    }
    SendMessage(zep::kMessageMenuItem, {menu->actualId, item});
    return true;
}

void Host::Idle() {
    if (!running_ || shutDown_) return;
    // Compared with a second reading after the message; a difference marks this idle message as
    // busy for IdleInterval.
    const std::uint64_t before = IoBytesMoved();
    SendMessage(zep::kMessageIdle);
    if (IoBytesMoved() != before) lastBusyIdle_ = std::chrono::steady_clock::now();
}

std::chrono::milliseconds Host::IdleInterval() const {
    constexpr std::chrono::milliseconds kTick{16};
    constexpr std::chrono::milliseconds kBusy{1};
    // A write of one chunk may still be under way at the next few idle messages (2.8 ms for
    // 256 bytes at 921600 baud), so a transfer counts as running until it has been still for a
    // while.
    constexpr std::chrono::milliseconds kStillFor{250};
    if (windows_.empty() || !running_ || shutDown_) return kTick;
    // Bytes last moved 100 ms ago give a 1 ms wait; 300 ms ago give 16 ms.
    return std::chrono::steady_clock::now() - lastBusyIdle_ < kStillFor ? kBusy : kTick;
}

void Host::Shutdown() {
    if (!running_ || shutDown_) return;
    SendMessage(zep::kMessageCleanup);
    // Set after the message, because SendMessage delivers nothing once this flag is true.
    shutDown_ = true;
}

TextWindow* Host::WindowByHandle(const void* handle) {
    for (auto& window : windows_)
        if (&window->handleTag == handle) return window.get();
    return nullptr;
}

TextWindow* Host::WindowByReference(const void* reference) {
    for (auto& window : windows_)
        if (&window->windowTag == reference) return window.get();
    return nullptr;
}

std::vector<TextWindow*> Host::Windows() {
    std::vector<TextWindow*> all;
    for (auto& window : windows_) all.push_back(window.get());
    return all;
}

void Host::PrintHistory(const std::string& text) {
    // A sink receives the text with its "\r" intact; only the standard output path converts line
    // ends.
    if (historySink_) {
        historySink_(text);
        return;
    }
    std::string lines = text;
    std::replace(lines.begin(), lines.end(), '\r', '\n');
    std::fputs(lines.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace tarq
