// Modal dialogs: DialogBoxParamA loads a dialog template from a module's resources, builds the
// dialog and its controls, sends WM_INITDIALOG and runs the modal loop, in which the desktop's
// handler plays the user until the dialog procedure calls EndDialog.
#include <cmath>
#include <cstdio>
#include <limits>

#include "desktop.h"
#include "dialog_actions.h"
#include "dialog_templates.h"
#include "windows_and_controls.h"

namespace platform {
namespace {

DesktopDialogHandler dialogHandler = nullptr;
void* dialogContext = nullptr;

constexpr const char* kDialogClass = "#32770";

// Dialog units to pixels. A dialog's base units follow its font size; the values are those of
// the classic 8-point dialog font (6 by 13 pixels) and of the system font without one.
struct BaseUnits {
    int x;
    int y;
};

BaseUnits BaseUnitsOf(const DialogTemplate& t) {
    if (t.pointSize <= 0) return {8, 16};
    return {(6 * t.pointSize + 4) / 8, (13 * t.pointSize + 4) / 8};
}

LONG Scale(int value, int base, int divisor) {
    return static_cast<LONG>(std::lround(static_cast<double>(value) * base / divisor));
}

std::unique_ptr<Window> BuildDialog(const DialogTemplate& t, Window* owner) {
    const BaseUnits units = BaseUnitsOf(t);
    auto dialog = std::make_unique<Window>();
    dialog->kind = WindowKind::kDialog;
    dialog->className = kDialogClass;
    dialog->style = t.style & ~static_cast<DWORD>(WS_VISIBLE);  // shown once initialised
    dialog->exStyle = t.exStyle;
    dialog->text = t.caption;

    const Frame frame = FrameOf(t.style);
    const LONG width = Scale(t.cx, units.x, 4) + 2 * frame.side;
    const LONG height = Scale(t.cy, units.y, 8) + frame.top + frame.side;
    POINT origin = {0, 0};
    if (owner && !(t.style & DS_ABSALIGN)) origin = {owner->rect.left, owner->rect.top};
    LONG left = origin.x + Scale(t.x, units.x, 4);
    LONG top = origin.y + Scale(t.y, units.y, 8);
    if ((t.style & DS_CENTER) && owner) {
        left = (owner->rect.left + owner->rect.right - width) / 2;
        top = (owner->rect.top + owner->rect.bottom - height) / 2;
    }
    dialog->rect = {left, top, left + width, top + height};

    for (const DialogItemTemplate& item : t.items) {
        auto control = std::make_unique<Window>();
        if (!ControlKindOf(item.className, &control->kind)) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        control->className = item.className;
        control->style = item.style | WS_CHILD;
        control->exStyle = item.exStyle;
        control->id = item.id;
        const LONG x = Scale(item.x, units.x, 4), y = Scale(item.y, units.y, 8);
        control->rect = {x, y, x + Scale(item.cx, units.x, 4), y + Scale(item.cy, units.y, 8)};
        if (control->kind != WindowKind::kComboBox) control->text = item.text;
        control->parent = dialog.get();
        dialog->controls.push_back(std::move(control));
    }
    return dialog;
}

Window* FirstTabStop(Window* dialog) {
    for (auto& control : dialog->controls)
        if ((control->style & WS_TABSTOP) && control->Visible() && control->Enabled()) return control.get();
    return nullptr;
}

void Tell(Window* dialog, DesktopDialogEvent event) {
    if (!dialogHandler) return;
    DialogSnapshot snapshot(dialog, event);
    DesktopDialogAction ignored{};
    dialogHandler(dialogContext, &snapshot.view, &ignored);
}

// The user's next action, or false when there is none (no handler, or the user walked away).
bool Ask(Window* dialog, const std::string& refusal, DesktopDialogAction* action, std::string* text) {
    if (!dialogHandler) {
        std::fprintf(stderr, "[dialog \"%s\"] nobody to answer it: cancelled\n", dialog->text.c_str());
        return false;
    }
    DialogSnapshot snapshot(dialog, DESKTOP_DIALOG_ASK);
    snapshot.view.refusal = refusal.empty() ? nullptr : refusal.c_str();
    *action = {};
    if (!dialogHandler(dialogContext, &snapshot.view, action)) return false;
    // The handler's text may not outlive a nested dialog the action opens.
    *text = action->text ? action->text : "";
    action->text = text->c_str();
    return true;
}

// Nobody can sit in front of a modal dialog forever: without a user it is cancelled as with
// Escape, and a procedure that ignores Escape sees it ended with IDCANCEL all the same.
void WalkAway(Window* dialog) {
    PerformAction(dialog, {DESKTOP_DIALOG_CANCEL, IDCANCEL, nullptr});
    if (dialog->ended) return;
    dialog->ended = true;
    dialog->result = IDCANCEL;
}

INT_PTR RunModal(const DialogTemplate& t, HWND owner, DLGPROC procedure, LPARAM initParam) {
    Window* ownerWindow = nullptr;
    if (owner && !(ownerWindow = WindowOf(owner))) return 0;
    std::unique_ptr<Window> dialog = BuildDialog(t, ownerWindow);
    if (!dialog) return -1;
    dialog->procedure = procedure;
    RegisterDialog(dialog.get());
    Tell(dialog.get(), DESKTOP_DIALOG_OPENING);

    Window* first = FirstTabStop(dialog.get());
    const INT_PTR focusFirst = Send(dialog.get(), WM_INITDIALOG, reinterpret_cast<WPARAM>(first ? first->Handle() : nullptr), initParam);
    if (focusFirst && first && !dialog->ended) MoveFocus(dialog.get(), first);
    dialog->style |= WS_VISIBLE;

    std::string refusal;
    while (!dialog->ended) {
        DesktopDialogAction action;
        std::string text;
        if (!Ask(dialog.get(), refusal, &action, &text)) {
            WalkAway(dialog.get());
            break;
        }
        refusal = PerformAction(dialog.get(), action);
    }

    const INT_PTR result = dialog->result;
    Tell(dialog.get(), DESKTOP_DIALOG_CLOSED);
    Send(dialog.get(), WM_DESTROY, 0, 0);
    DestroyDialog(dialog.get());
    return result;
}

}  // namespace
}  // namespace platform

void DesktopSetDialogHandler(DesktopDialogHandler handler, void* context) {
    platform::dialogHandler = handler;
    platform::dialogContext = context;
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC procedure,
                                LPARAM initParam) {
    // As on Windows, a template handed over in memory is trusted to be whole.
    platform::DialogTemplate parsed;
    if (!platform::ParseDialogTemplate(dialogTemplate, std::numeric_limits<std::size_t>::max(), &parsed)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    return platform::RunModal(parsed, owner, procedure, initParam);
}

INT_PTR DialogBoxParamA(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC procedure, LPARAM initParam) {
    HRSRC found = FindResourceA(static_cast<HMODULE>(module), templateName, RT_DIALOG);
    if (!found) return -1;
    const void* data = LockResource(LoadResource(static_cast<HMODULE>(module), found));
    platform::DialogTemplate parsed;
    if (!platform::ParseDialogTemplate(data, SizeofResource(static_cast<HMODULE>(module), found), &parsed)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return -1;
    }
    return platform::RunModal(parsed, owner, procedure, initParam);
}

BOOL EndDialog(HWND handle, INT_PTR result) {
    platform::Window* dialog = platform::WindowOf(handle);
    if (!dialog || dialog->kind != platform::WindowKind::kDialog) return FALSE;
    dialog->ended = true;
    dialog->result = result;
    return TRUE;
}
