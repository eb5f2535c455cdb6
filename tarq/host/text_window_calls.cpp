// The text-window calls act on the window their first item names; an unknown handle or a null
// address is answered with an error rather than touched. Edits the library asks for go through
// the window's own editing, so each can be undone; files come and go through the host's file
// dialogs, with the window's CR paragraphs written as lines.
#include "text_window_calls.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "data/error_codes.h"
#include "host.h"

namespace tarq {

namespace {

constexpr std::int64_t kRefused = 1;
constexpr std::int64_t kNotProvided = 5000;
constexpr std::int64_t kFileReadFailed = 603;
constexpr std::int64_t kFileWriteFailed = 604;
constexpr std::int64_t kFileOpenFailed = 606;
constexpr int kPathBufferSize = 2016;
constexpr std::uint32_t kTextFileType = 0x54455854;  // TEXT, the first character in the high byte

template <typename T>
T* Address(std::int64_t item) {
    return reinterpret_cast<T*>(static_cast<std::intptr_t>(item));
}

const char* Text(std::int64_t item) { return item ? Address<const char>(item) : ""; }

TextWindow* Window(Host& host, std::int64_t item) { return host.WindowByHandle(Address<void>(item)); }
TextWindow* WindowOfReference(Host& host, std::int64_t item) { return host.WindowByReference(Address<void>(item)); }

// Runs an edit on the window the first item names: 0, or 1 for an unknown window.
template <typename Change>
std::int64_t Edit(Host& host, const std::int64_t* items, Change edit) {
    TextWindow* window = Window(host, items[0]);
    if (!window) return kRefused;
    edit(*window);
    return 0;
}

std::int64_t SetStatusArea(Host& host, const std::int64_t* items) {
    return Edit(host, items, [&](TextWindow& window) {
        window.statusText = Text(items[1]);
        if (items[3] >= 0) window.statusWidth = static_cast<int>(items[3]);
    });
}

// What the extension inserts is what a terminal takes in line after line: past the scrollback
// limit, the oldest lines go.
std::int64_t InsertText(Host& host, const std::int64_t* items) {
    if (items[2] < 0 || (items[2] > 0 && !items[1])) return kNullAddress;
    return Edit(host, items, [&](TextWindow& window) {
        window.Insert(Address<const char>(items[1]), static_cast<std::size_t>(items[2]));
        window.KeepScrollback();
    });
}

// The library's received bytes as they came, which the window's text holds with line ends converted.
std::int64_t ReceivedBytes(Host& host, const std::int64_t* items) {
    if (items[2] < 0 || (items[2] > 0 && !items[1])) return kNullAddress;
    return Edit(host, items, [&](TextWindow& window) {
        window.Arrive(false, std::string_view(Address<const char>(items[1]), static_cast<std::size_t>(items[2])));
    });
}

std::int64_t DeleteSelection(Host& host, const std::int64_t* items) {
    return Edit(host, items, [](TextWindow& window) { window.DeleteSelection(); });
}
std::int64_t ClearSelection(Host& host, const std::int64_t* items) { return DeleteSelection(host, items); }
std::int64_t SelectAll(Host& host, const std::int64_t* items) {
    return Edit(host, items, [](TextWindow& window) { window.SelectAll(); });
}
std::int64_t Undo(Host& host, const std::int64_t* items) {
    return Edit(host, items, [](TextWindow& window) { window.Undo(); });
}
std::int64_t Cut(Host& host, const std::int64_t* items) {
    return Edit(host, items, [&](TextWindow& window) { window.Cut(&host.Clipboard()); });
}
std::int64_t Copy(Host& host, const std::int64_t* items) {
    return Edit(host, items, [&](TextWindow& window) { window.Copy(&host.Clipboard()); });
}
std::int64_t Paste(Host& host, const std::int64_t* items) {
    return Edit(host, items, [&](TextWindow& window) { window.Paste(host.Clipboard()); });
}
std::int64_t IndentLeft(Host& host, const std::int64_t* items) {
    return Edit(host, items, [](TextWindow& window) { window.IndentLeft(); });
}
std::int64_t IndentRight(Host& host, const std::int64_t* items) {
    return Edit(host, items, [](TextWindow& window) { window.IndentRight(); });
}

std::int64_t GetSelection(Host& host, const std::int64_t* items) {
    if (!items[1] || !items[2]) return kNullAddress;
    return Edit(host, items, [&](TextWindow& window) {
        *Address<zep::TextLocation>(items[1]) = window.LocationOf(window.selectionStart);
        *Address<zep::TextLocation>(items[2]) = window.LocationOf(window.selectionEnd);
    });
}

std::int64_t SetSelection(Host& host, const std::int64_t* items) {
    if (!items[1] || !items[2]) return kNullAddress;
    return Edit(host, items, [&](TextWindow& window) {
        window.Select(window.OffsetOf(*Address<zep::TextLocation>(items[1])),
                      window.OffsetOf(*Address<zep::TextLocation>(items[2])));
    });
}

// A new handle holding the bytes, into the handle variable at `item`.
std::int64_t HandOver(const std::string& bytes, std::int64_t item) {
    Handle* out = Address<Handle>(item);
    if (!out) return kNullAddress;
    *out = NewHandleWithBytes(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return *out ? 0 : kOutOfMemory;
}

std::int64_t FetchSelectedText(Host& host, const std::int64_t* items) {
    TextWindow* window = Window(host, items[0]);
    if (!window) return kRefused;
    return HandOver(window->SelectedText(), items[1]);
}

// Null locations stand for the start and the end of the text.
std::int64_t FetchText(Host& host, const std::int64_t* items) {
    TextWindow* window = Window(host, items[0]);
    if (!window) return kRefused;
    const std::size_t start = items[1] ? window->OffsetOf(*Address<zep::TextLocation>(items[1])) : 0;
    const std::size_t end = items[2] ? window->OffsetOf(*Address<zep::TextLocation>(items[2])) : window->text.size();
    return HandOver(start < end ? window->text.substr(start, end - start) : std::string(), items[3]);
}

std::int64_t Key(Host& host, const std::int64_t* items) {
    const auto* event = Address<const unsigned char>(items[1]);
    if (!event) return kNullAddress;
    return Edit(host, items, [&](TextWindow& window) {
        std::int16_t special;
        std::memcpy(&special, event + zep::kKeyEventSpecialOffset, sizeof special);
        const char* typed = reinterpret_cast<const char*>(event + zep::kKeyEventTextOffset);
        window.Key(special, typed);
        window.Arrive(true, special == kSpecialReturn || special == kSpecialEnter ? std::string_view("\r")
                            : special == 0 || special == kSpecialTab || special == kSpecialEscape ? std::string_view(typed)
                                                                                                : std::string_view());
    });
}

// Said in the history; the result is the one for a call this host does not provide at all.
std::int64_t NotAvailable(Host& host, const char* what) {
    host.PrintHistory(std::string(what) + " is not available in tarq.\r");
    return kNotProvided;
}
std::int64_t Print(Host& host, const std::int64_t*) { return NotAvailable(host, "Printing"); }
std::int64_t PageSetup(Host& host, const std::int64_t*) { return NotAvailable(host, "Page setup"); }
std::int64_t Find(Host& host, const std::int64_t*) { return NotAvailable(host, "Find"); }
std::int64_t Replace(Host& host, const std::int64_t*) { return NotAvailable(host, "Replace"); }

// The file dialog's filter list for four-character file types: TEXT as text files, anything
// else (such as ????) as all files.
std::string FilterOfTypes(const std::uint32_t* types, std::int64_t count) {
    std::string filter;
    bool text = false;
    bool all = false;
    for (std::int64_t i = 0; types && i < count; ++i)
        (types[i] == kTextFileType ? text : all) = true;
    if (text) filter += "Text Files (*.txt):*.txt;";
    if (all || !text) filter += "All Files (*.*):.*;";
    return filter;
}

// Asks for a path; false when the user cancelled.
bool AskForFile(Host& host, bool save, const char* prompt, const std::string& filter, char path[kPathBufferSize]) {
    int filterIndex = 1;
    return host.UserDialogs().RunFileDialog(save, prompt, filter, &filterIndex, path) == 0;
}

// Items: handle, prompt, address of the file types, their number. A cancelled dialog is no error.
std::int64_t InsertFile(Host& host, const std::int64_t* items) {
    TextWindow* window = Window(host, items[0]);
    if (!window) return kRefused;
    char path[kPathBufferSize] = {};
    if (!AskForFile(host, false, Text(items[1]), FilterOfTypes(Address<const std::uint32_t>(items[2]), items[3]), path))
        return 0;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return kFileOpenFailed;
    std::string bytes;
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return kFileReadFailed;
    const std::string text = TextFromFile(bytes);
    window->Insert(text.data(), text.size());
    return 0;
}

// Items: handle, prompt, file type, flag. The whole text is written.
std::int64_t WriteFile(Host& host, const std::int64_t* items) {
    TextWindow* window = Window(host, items[0]);
    if (!window) return kRefused;
    const std::uint32_t type = static_cast<std::uint32_t>(items[2]);
    char path[kPathBufferSize] = {};
    if (!AskForFile(host, true, Text(items[1]), FilterOfTypes(&type, 1), path)) return 0;
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return kFileOpenFailed;
    const std::string bytes = TextToFile(window->text);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed ? 0 : kFileWriteFailed;
}

std::int64_t GetWindowPlace(Host& host, const std::int64_t* items) {
    TextWindow* window = WindowOfReference(host, items[0]);
    if (!window) return kRefused;
    if (!items[1] || !items[2]) return kNullAddress;
    *Address<zep::HostRect>(items[1]) = window->rect;
    *Address<std::int32_t>(items[2]) = (window->state & ~kWindowVisibleState) | (window->visible ? kWindowVisibleState : 0);
    return 0;
}

std::int64_t SetWindowPlace(Host& host, const std::int64_t* items) {
    TextWindow* window = WindowOfReference(host, items[0]);
    if (!window) return kRefused;
    if (!items[1]) return kNullAddress;
    window->rect = *Address<zep::HostRect>(items[1]);
    const int state = static_cast<int>(items[2]);
    window->state = state & ~kWindowVisibleState;
    window->visible = (state & kWindowVisibleState) != 0;
    if (!window->visible) window->active = false;
    return 0;
}

std::int64_t IsWindowActive(Host& host, const std::int64_t* items) {
    TextWindow* window = WindowOfReference(host, items[0]);
    return window && window->active ? 1 : 0;
}

std::int64_t ShowWindow(Host& host, const std::int64_t* items) {
    TextWindow* window = WindowOfReference(host, items[0]);
    if (!window) return kRefused;
    for (TextWindow* other : host.Windows()) other->active = false;
    window->visible = window->active = true;
    return 0;
}

std::int64_t Nothing(Host&, const std::int64_t*) { return 0; }

}  // namespace

TextWindowCall FindTextWindowCall(std::int32_t code) {
    struct Row {
        std::int32_t code;
        TextWindowCall handler;
    };
    static const Row kRows[] = {
        {zep::kCallTUSetStatusArea, &SetStatusArea},
        {zep::kCallTUInsert, &InsertText},
        {zep::kCallTUReceivedBytes, &ReceivedBytes},
        {zep::kCallTUDelete, &DeleteSelection},
        {zep::kCallTUClear, &ClearSelection},
        {zep::kCallTUSelectAll, &SelectAll},
        {zep::kCallTUUndo, &Undo},
        {zep::kCallTUCut, &Cut},
        {zep::kCallTUCopy, &Copy},
        {zep::kCallTUPaste, &Paste},
        {zep::kCallTUIndentLeft, &IndentLeft},
        {zep::kCallTUIndentRight, &IndentRight},
        {zep::kCallTUGetSelLocs, &GetSelection},
        {zep::kCallTUSetSelLocs, &SetSelection},
        {zep::kCallTUFetchSelectedText, &FetchSelectedText},
        {zep::kCallTUFetchText2, &FetchText},
        {zep::kCallTUKey, &Key},
        {zep::kCallTUSFInsertFile, &InsertFile},
        {zep::kCallTUSFWriteFile, &WriteFile},
        {zep::kCallTUPrint, &Print},
        {zep::kCallTUPageSetupDialog, &PageSetup},
        {zep::kCallTUFind, &Find},
        {zep::kCallTUReplace, &Replace},
        {zep::kCallGetTarqWindowPositionAndState, &GetWindowPlace},
        {zep::kCallSetTarqWindowPositionAndState, &SetWindowPlace},
        {zep::kCallIsTarqWindowActive, &IsWindowActive},
        {zep::kCallShowAndActivateTarqWindow, &ShowWindow},
        // Window chores with nothing to show in a console.
        {zep::kCallTUDisplaySelection, &Nothing},
        {zep::kCallTUGrow, &Nothing},
        {zep::kCallTUUpdate, &Nothing},
        {zep::kCallTUClick, &Nothing},
        {zep::kCallTUActivate, &Nothing},
        {zep::kCallTUIdle, &Nothing},
        {zep::kCallTUNull, &Nothing},
        {zep::kCallTUFixEditMenu, &Nothing},
        {zep::kCallTUFixFileMenu, &Nothing},
        {zep::kCallTUMoveToPreferredPosition, &Nothing},
        {zep::kCallTUMoveToFullSizePosition, &Nothing},
        {zep::kCallTURetrieveWindow, &Nothing},
    };
    for (const Row& row : kRows)
        if (row.code == code) return row.handler;
    return nullptr;
}

}  // namespace tarq
