// User actions on dialog controls. Each follows the order of notifications Windows sends for the
// same mouse or keyboard input, so that a dialog procedure can tell the user's doing from its own.
#include "dialog_actions.h"

#include <cstring>

namespace platform {
namespace {

std::string Quoted(const char* text) { return std::string("\"") + (text ? text : "") + "\""; }

// The entry of that text; failing an exact match, the first that differs only in letter case.
int EntryIndex(Window* combo, const char* text) {
    for (std::size_t i = 0; i < combo->entries.size(); ++i)
        if (combo->entries[i] == text) return static_cast<int>(i);
    return static_cast<int>(SendMessageA(combo->Handle(), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(text)));
}

// An open list: the entry clicked becomes the selection while the list is down, then it closes.
void ChooseInList(Window* combo, int index) {
    MoveFocus(combo->parent, combo);
    combo->dropped = true;
    Notify(combo, CBN_DROPDOWN);
    if (combo->selection != index) {
        SendMessageA(combo->Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        Notify(combo, CBN_SELCHANGE);
    }
    Notify(combo, CBN_SELENDOK);
    combo->dropped = false;
    Notify(combo, CBN_CLOSEUP);
}

// A closed box: each arrow key moves the selection by one entry and is reported at once.
void StepWithArrows(Window* combo, int index) {
    Window* dialog = combo->parent;
    MoveFocus(dialog, combo);
    while (combo->selection != index && !dialog->ended) {
        const int step = combo->selection < index ? 1 : -1;
        const int next = combo->selection < 0 ? 0 : combo->selection + step;
        if (next < 0 || next >= static_cast<int>(combo->entries.size())) break;
        SendMessageA(combo->Handle(), CB_SETCURSEL, static_cast<WPARAM>(next), 0);
        Notify(combo, CBN_SELCHANGE);
    }
}

// The field's text selected, then the new text typed over it key by key: every key changes the
// text and is reported; typing nothing is the Delete key on the selection.
void TypeOver(Window* edit, const std::string& text) {
    Window* dialog = edit->parent;
    MoveFocus(dialog, edit);
    std::size_t typed = text.empty() ? 0 : 1;
    do {
        edit->text = text.substr(0, typed);
        Notify(edit, EN_UPDATE);
        Notify(edit, EN_CHANGE);
    } while (typed++ < text.size() && !dialog->ended);
}

void PressKey(Window* dialog, int item) {
    Window* control = ControlOf(dialog, item);
    Send(dialog, WM_COMMAND, MAKEWPARAM(item, BN_CLICKED), reinterpret_cast<LPARAM>(control ? control->Handle() : nullptr));
}

// Enter stands for the default push button, or IDOK when there is none.
int DefaultButton(Window* dialog) {
    for (auto& control : dialog->controls)
        if (control->kind == WindowKind::kButton && control->ButtonType() == BS_DEFPUSHBUTTON) return control->id;
    return IDOK;
}

}  // namespace

std::string PerformAction(Window* dialog, const DesktopDialogAction& action) {
    switch (action.kind) {
        case DESKTOP_DIALOG_OK:
            PressKey(dialog, DefaultButton(dialog));
            return {};
        case DESKTOP_DIALOG_CANCEL:
            PressKey(dialog, IDCANCEL);
            return {};
        case DESKTOP_DIALOG_CLOSE:
            Send(dialog, WM_CLOSE, 0, 0);
            return {};
        case DESKTOP_DIALOG_CLICK:
        case DESKTOP_DIALOG_CHOOSE:
        case DESKTOP_DIALOG_ARROW:
        case DESKTOP_DIALOG_TYPE:
            break;
        default:
            return "unknown action " + std::to_string(action.kind);
    }
    const std::string name = "item " + std::to_string(action.item);
    Window* control = ControlOf(dialog, action.item);
    if (!control) return "no " + name;
    if (!control->Visible()) return name + " is hidden";
    if (!control->Enabled()) return name + " is disabled";
    if (action.kind == DESKTOP_DIALOG_CLICK) {
        if (control->kind != WindowKind::kButton || control->ButtonType() == BS_GROUPBOX)
            return name + " is not a button";
        MoveFocus(dialog, control);
        ClickButton(control);
        return {};
    }
    if (action.kind == DESKTOP_DIALOG_TYPE) {
        if (control->kind != WindowKind::kEdit) return name + " is not an edit field";
        if (control->style & ES_READONLY) return name + " is read-only";
        TypeOver(control, action.text ? action.text : "");
        return {};
    }
    if (control->kind != WindowKind::kComboBox) return name + " is not a combo box";
    const int index = EntryIndex(control, action.text ? action.text : "");
    if (index < 0) return name + " has no entry " + Quoted(action.text);
    if (action.kind == DESKTOP_DIALOG_CHOOSE)
        ChooseInList(control, index);
    else
        StepWithArrows(control, index);
    return {};
}

DialogSnapshot::DialogSnapshot(Window* dialog, DesktopDialogEvent event) {
    const std::size_t count = dialog->controls.size();
    texts_.reserve(count);
    entries_.reserve(count);
    controls_.reserve(count);
    for (auto& control : dialog->controls) {
        std::string& text = texts_.emplace_back(static_cast<std::size_t>(Send(control.get(), WM_GETTEXTLENGTH, 0, 0)), '\0');
        Send(control.get(), WM_GETTEXT, text.size() + 1, reinterpret_cast<LPARAM>(text.data()));
        auto& list = entries_.emplace_back();
        for (const std::string& entry : control->entries) list.push_back(entry.c_str());
        const bool button = control->kind == WindowKind::kButton;
        controls_.push_back({control->id, control->className.c_str(), control->style, control->rect,
                             texts_.back().c_str(), control->Visible(), control->Enabled(),
                             dialog->focus == control.get(), button ? control->check : BST_UNCHECKED,
                             control->kind == WindowKind::kComboBox ? control->selection : -1,
                             static_cast<int>(list.size()), list.data()});
    }
    view.event = event;
    view.dialog = dialog->Handle();
    view.caption = dialog->text.c_str();
    view.rect = dialog->rect;
    view.controlCount = static_cast<int>(count);
    view.controls = controls_.data();
    view.result = dialog->result;
}

}  // namespace platform
