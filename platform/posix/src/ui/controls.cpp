// What each control class does with the messages it gets, the dialog's default handling, and the
// item-number calls built on them (GetDlgItem, SendDlgItemMessageA, Get/SetDlgItemTextA).
#include <algorithm>
#include <cstring>

#include "windows_and_controls.h"

namespace platform {
namespace {

// The combo type is a two-bit number, not a set of flags, so the whole field has to be masked out
// and compared.
constexpr DWORD kComboTypeMask = 0x3;

// Compares at most `length` characters, folding ASCII letters only, with `a` read as if padded by
// NULs. The length picks the kind of match: "COM10" against "com1" is equal over 4 characters, a
// prefix match, but greater over 5, where '0' meets the terminator of `b`.
int FoldCompare(const std::string& a, const char* b, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
        const int x = fold(static_cast<unsigned char>(i < a.size() ? a[i] : '\0'));
        const int y = fold(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
        // Both strings ended together; going on would read `b` past its terminator.
        if (x == 0) return 0;
    }
    return 0;
}

// `maxCount` includes the terminator, the answer does not: "COM10" with a count of 4 stores "COM"
// and answers 3. A null buffer or a count of 0 stores nothing, which also keeps `maxCount - 1`
// from wrapping.
LRESULT GetText(const std::string& text, WPARAM maxCount, LPARAM buffer) {
    auto* out = reinterpret_cast<char*>(buffer);
    if (!out || maxCount == 0) return 0;
    const std::size_t length = std::min<std::size_t>(text.size(), maxCount - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return static_cast<LRESULT>(length);
}

const char* TextArgument(LPARAM lParam) {
    const char* text = reinterpret_cast<const char*>(lParam);
    return text ? text : "";
}

// Push buttons and group boxes fall to the default: they ignore BM_SETCHECK and report
// BST_UNCHECKED.
bool HasCheckState(const Window& button) {
    switch (button.ButtonType()) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_RADIOBUTTON:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_AUTORADIOBUTTON:
            return true;
        default:
            return false;
    }
}

int HighestCheckState(const Window& button) {
    const DWORD type = button.ButtonType();
    return type == BS_3STATE || type == BS_AUTO3STATE ? BST_INDETERMINATE : BST_CHECKED;
}

// The automatic radio buttons of a group, the group running from a control with WS_GROUP up to
// the next one.
void UncheckRadioGroup(Window* chosen) {
    // The walk back stops at the nearest WS_GROUP control, or at the dialog's first control if
    // there is none. With WS_GROUP on controls 0 and 3 and control 2 chosen, it starts at 0,
    // clears 0 and 1, and stops at 3.
    auto& controls = chosen->parent->controls;
    auto at = std::find_if(controls.begin(), controls.end(), [&](auto& c) { return c.get() == chosen; });
    auto first = at;
    while (first != controls.begin() && !((*first)->style & WS_GROUP)) --first;
    for (auto it = first; it != controls.end(); ++it) {
        // The first control normally carries WS_GROUP itself, so it must not end the loop.
        if (it != first && ((*it)->style & WS_GROUP)) break;
        if (it->get() != chosen && (*it)->kind == WindowKind::kButton && (*it)->ButtonType() == BS_AUTORADIOBUTTON)
            (*it)->check = BST_UNCHECKED;
    }
}

LRESULT ButtonMessage(Window* button, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case BM_GETCHECK:
            return HasCheckState(*button) ? button->check : BST_UNCHECKED;
        case BM_SETCHECK:
            // Values above the button's highest state are capped: 2 on a two-state check box is
            // stored as BST_CHECKED. Unlike BM_CLICK, this sends no notification and leaves the
            // other radio buttons of the group alone.
            if (HasCheckState(*button)) button->check = static_cast<int>(std::min<WPARAM>(wParam, HighestCheckState(*button)));
            return 0;
        case BM_CLICK:
            ClickButton(button);
            return 0;
        default:
            return 0;
    }
}

// The text is stored before the notifications go out, so a procedure that reads the field while
// handling them gets the new text. A handler that sets the same field again re-enters this
// function.
LRESULT EditMessage(Window* edit, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_SETTEXT) return 0;
    edit->text = TextArgument(lParam);
    Notify(edit, EN_UPDATE);
    Notify(edit, EN_CHANGE);
    return TRUE;
}

bool ComboIsList(const Window& combo) { return (combo.style & kComboTypeMask) == CBS_DROPDOWNLIST; }

// The search begins after `start`, wraps round and looks at `start` last: with 3 entries and a
// start of 1 the order is 2, 0, 1. A start of -1, or one out of range, gives 0, 1, 2.
LRESULT ComboFind(const Window& combo, WPARAM start, LPARAM lParam, bool exact) {
    const char* wanted = reinterpret_cast<const char*>(lParam);
    const int count = static_cast<int>(combo.entries.size());
    if (!wanted || count == 0) return CB_ERR;
    int from = static_cast<int>(start);
    if (from < -1 || from >= count) from = -1;
    // Counting the terminator makes the comparison cover the whole string; without it a prefix is
    // enough.
    const std::size_t length = exact ? std::strlen(wanted) + 1 : std::strlen(wanted);
    for (int step = 1; step <= count; ++step) {
        const int index = (from + step) % count;
        if (FoldCompare(combo.entries[static_cast<std::size_t>(index)], wanted, length) == 0) return index;
    }
    return CB_ERR;
}

// An editable combo keeps its own text, so the chosen entry is copied into it; a drop-down list
// derives its text from the selection when asked. Clearing with -1 leaves the editable text as it
// was. No notification is sent from here: code acting for the user sends CBN_SELCHANGE itself.
void ComboSelect(Window* combo, int index) {
    combo->selection = index;
    if (!ComboIsList(*combo) && index >= 0) combo->text = combo->entries[static_cast<std::size_t>(index)];
}

// Insertions and deletions shift `selection` so that it stays on the same entry, and -1 means none
// is selected. `count` is taken before any change to the list.
LRESULT ComboMessage(Window* combo, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& entries = combo->entries;
    const int count = static_cast<int>(entries.size());
    const int index = static_cast<int>(wParam);
    const bool validIndex = index >= 0 && index < count;
    switch (message) {
        case WM_SETTEXT:
            if (ComboIsList(*combo)) return CB_ERR;
            combo->text = TextArgument(lParam);
            return TRUE;
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: {
            const bool chosen = combo->selection >= 0 && combo->selection < count;
            // The conditional yields a temporary string, and binding it to this reference keeps it
            // alive to the end of the block.
            const std::string& text = ComboIsList(*combo) ? (chosen ? entries[combo->selection] : std::string())
                                                          : combo->text;
            if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
            return GetText(text, wParam, lParam);
        }
        // With CBS_SORT the new entry goes before the first greater one, thus after its equals.
        // Adding "COM2" to "COM1", "COM3" answers 1, and a selection at 1 moves to 2.
        case CB_ADDSTRING: {
            if (!lParam) return CB_ERR;
            const char* text = TextArgument(lParam);
            auto at = entries.end();
            if (combo->style & CBS_SORT)
                at = std::find_if(entries.begin(), entries.end(),
                                  [&](const std::string& e) { return FoldCompare(e, text, std::strlen(text) + 1) > 0; });
            // The position has to be computed before the insert, which can invalidate `at`.
            const int added = static_cast<int>(at - entries.begin());
            entries.insert(at, text);
            if (combo->selection >= added) ++combo->selection;
            return added;
        }
        // The position given is used even with CBS_SORT; -1 appends, and an index equal to the
        // count is accepted as the end.
        case CB_INSERTSTRING: {
            if (!lParam || index > count || index < -1) return CB_ERR;
            const int at = index == -1 ? count : index;
            entries.insert(entries.begin() + at, TextArgument(lParam));
            if (combo->selection >= at) ++combo->selection;
            return at;
        }
        case CB_DELETESTRING:
            if (!validIndex) return CB_ERR;
            entries.erase(entries.begin() + index);
            // Deleting the selected entry leaves nothing selected; deleting one before it moves
            // the selection down by one.
            if (combo->selection == index) combo->selection = -1;
            else if (combo->selection > index) --combo->selection;
            return count - 1;
        case CB_RESETCONTENT:
            entries.clear();
            combo->selection = -1;
            return CB_OKAY;
        case CB_GETCOUNT:
            return count;
        case CB_GETCURSEL:
            return combo->selection >= 0 ? combo->selection : CB_ERR;
        case CB_SETCURSEL:
            // Out of range, and -1, clear the selection.
            ComboSelect(combo, validIndex ? index : -1);
            // Clearing on purpose with -1 answers CB_ERR too, so that answer alone does not mean a
            // failure.
            return validIndex ? index : CB_ERR;
        case CB_GETLBTEXT:
            if (!validIndex || !lParam) return CB_ERR;
            // The message carries no buffer size: the caller must provide the length
            // CB_GETLBTEXTLEN reports plus one byte for the terminator.
            std::memcpy(reinterpret_cast<char*>(lParam), entries[index].c_str(), entries[index].size() + 1);
            return static_cast<LRESULT>(entries[index].size());
        case CB_GETLBTEXTLEN:
            return validIndex ? static_cast<LRESULT>(entries[index].size()) : CB_ERR;
        case CB_FINDSTRING:
        case CB_FINDSTRINGEXACT:
            return ComboFind(*combo, wParam, lParam, message == CB_FINDSTRINGEXACT);
        case CB_GETDROPPEDSTATE:
            return combo->dropped ? TRUE : FALSE;
        default:
            return 0;
    }
}

// What the dialog does with a message its procedure left alone.
LRESULT DefaultDialogMessage(Window* dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Closing becomes the Cancel command, sent back through the dialog procedure, which
        // decides whether the dialog ends. It goes out with a null control handle when the dialog
        // has no IDCANCEL item.
        case WM_CLOSE: {
            Window* cancel = ControlOf(dialog, IDCANCEL);
            Send(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(cancel ? cancel->Handle() : nullptr));
            return 0;
        }
        case WM_SETTEXT:
            dialog->text = TextArgument(lParam);
            return TRUE;
        case WM_GETTEXT:
            return GetText(dialog->text, wParam, lParam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(dialog->text.size());
        default:
            return 0;
    }
}

}  // namespace

// The comparison is case-sensitive and relies on the spelling SystemClassName gives. For any other
// class, "ListBox" included, the answer is false and `*kind` is left unset.
bool ControlKindOf(const std::string& className, WindowKind* kind) {
    if (className == "Button") *kind = WindowKind::kButton;
    else if (className == "Edit") *kind = WindowKind::kEdit;
    else if (className == "Static") *kind = WindowKind::kStatic;
    else if (className == "ComboBox") *kind = WindowKind::kComboBox;
    else return false;
    return true;
}

// Dispatches by kind. A dialog's procedure sees the message first, and the default handling runs
// only if it answers zero. Controls have no procedure here; edits and buttons share the plain text
// reads with static controls.
LRESULT Send(Window* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window->kind == WindowKind::kDialog) {
        const INT_PTR handled = window->procedure ? window->procedure(window->Handle(), message, wParam, lParam) : FALSE;
        // FALSE from WM_INITDIALOG is an answer about the focus, not "unhandled", so it is passed
        // on as it is.
        if (message == WM_INITDIALOG || handled) return handled;
        return DefaultDialogMessage(window, message, wParam, lParam);
    }
    // Combo boxes branch off before the shared text handling because their text may come from the
    // selected entry.
    if (window->kind == WindowKind::kComboBox) return ComboMessage(window, message, wParam, lParam);
    switch (message) {
        case WM_SETTEXT:
            if (window->kind == WindowKind::kEdit) return EditMessage(window, message, wParam, lParam);
            window->text = TextArgument(lParam);
            return TRUE;
        case WM_GETTEXT:
            return GetText(window->text, wParam, lParam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(window->text.size());
        default:
            return window->kind == WindowKind::kButton ? ButtonMessage(window, message, wParam, lParam) : 0;
    }
}

// Runs the parent's procedure before returning. The item number goes in the low word and the code
// in the high one: EN_CHANGE (0x0300) from item 5 arrives as 0x03000005. Without a parent nothing
// is sent.
void Notify(Window* control, WORD code) {
    if (!control->parent) return;
    Send(control->parent, WM_COMMAND, MAKEWPARAM(control->id, code), reinterpret_cast<LPARAM>(control->Handle()));
}

// The automatic types change state before BN_CLICKED goes out, so the procedure reads the new
// state. Other types only notify and leave any change to the procedure.
void ClickButton(Window* button) {
    switch (button->ButtonType()) {
        case BS_AUTOCHECKBOX:
            button->check = button->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
            break;
        case BS_AUTO3STATE:
            // Cycles through unchecked, checked and indeterminate: 0, 1, 2, then 0 again.
            button->check = (button->check + 1) % (BST_INDETERMINATE + 1);
            break;
        case BS_AUTORADIOBUTTON:
            button->check = BST_CHECKED;
            if (button->parent) UncheckRadioGroup(button);
            break;
        default:
            break;
    }
    Notify(button, BN_CLICKED);
}

}  // namespace platform

using platform::Window;

LRESULT SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = platform::WindowOf(handle);
    if (!window || window->kind == platform::WindowKind::kHost) return 0;
    return platform::Send(window, message, wParam, lParam);
}

HWND GetDlgItem(HWND dialog, int item) {
    Window* window = platform::WindowOf(dialog);
    if (!window) return nullptr;
    Window* control = platform::ControlOf(window, item);
    if (!control) {
        SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
        return nullptr;
    }
    return control->Handle();
}

// A missing item answers 0, which a control may also answer; GetDlgItem's last error tells of the
// missing item.
LRESULT SendDlgItemMessageA(HWND dialog, int item, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, item);
    return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

UINT GetDlgItemTextA(HWND dialog, int item, LPSTR text, int maxCount) {
    // Emptied first, so that a missing item leaves the caller an empty string instead of old
    // contents.
    if (text && maxCount > 0) text[0] = '\0';
    HWND control = GetDlgItem(dialog, item);
    // A negative count must stop here: as a WPARAM it would become a huge buffer size.
    if (!control || maxCount <= 0) return 0;
    return static_cast<UINT>(SendMessageA(control, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
}

BOOL SetDlgItemTextA(HWND dialog, int item, LPCSTR text) {
    HWND control = GetDlgItem(dialog, item);
    return control && SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}
