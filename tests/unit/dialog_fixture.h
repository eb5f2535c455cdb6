// A fixture for dialog tests: a dialog procedure that records every command notification, and a
// desktop that plays the user from a list of actions, over a host window at a known place.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "desktop.h"
#include "dialog_template_builder.h"
#include "ztk2_abi.h"

namespace ztk::testing {

struct Command {
    int item;
    int code;
    bool operator==(const Command&) const = default;
};

struct UserAction {
    UserAction(DesktopDialogActionKind kind, int item = 0, std::string text = {})
        : kind(kind), item(item), text(std::move(text)) {}
    DesktopDialogActionKind kind;
    int item;
    std::string text;
};

class DialogFixture : public ::testing::Test {
protected:
    static constexpr RECT kHostRect = {100, 50, 900, 650};

    void SetUp() override {
        DesktopSetDialogHandler(&DialogFixture::OnDialog, this);
        DesktopSetWindowRect(HostWindow(), &kHostRect);
    }
    void TearDown() override {
        DesktopSetDialogHandler(nullptr, nullptr);
        DesktopSetWindowRect(HostWindow(), nullptr);
        DesktopSetKeyDown(VK_MENU, 0);
        GetAsyncKeyState(VK_MENU);
    }

    static HWND HostWindow() { return static_cast<HWND>(GetTarqClientHWND()); }

    // Runs the dialog over the host window. `onInit` runs in WM_INITDIALOG; the procedure ends
    // the dialog on a click of IDOK or IDCANCEL.
    INT_PTR Run(const DialogTemplateBuilder& dialog, std::function<void(HWND)> onInit = {}) {
        onInit_ = std::move(onInit);
        return DialogBoxIndirectParamA(nullptr, dialog.Template(), HostWindow(), &DialogFixture::Procedure,
                                       reinterpret_cast<LPARAM>(this));
    }

    std::deque<UserAction> actions;            // what the user does, in order
    std::vector<Command> commands;             // every WM_COMMAND the procedure got
    std::vector<std::string> refusals;         // why actions were refused, as the desktop was told
    std::vector<DesktopDialogView> views;      // every view shown (pointers inside are stale)
    std::function<void(HWND, int, int)> onCommand;  // runs after a command is recorded
    std::function<void(const DesktopDialogView&)> onView;
    bool endOnOkOrCancel = true;

private:
    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        static DialogFixture* self = nullptr;
        if (message == WM_INITDIALOG) {
            self = reinterpret_cast<DialogFixture*>(lParam);
            if (self->onInit_) self->onInit_(dialog);
            return TRUE;
        }
        if (message != WM_COMMAND || !self) return FALSE;
        const int item = LOWORD(wParam), code = HIWORD(wParam);
        self->commands.push_back({item, code});
        if (self->onCommand) self->onCommand(dialog, item, code);
        if (self->endOnOkOrCancel && code == BN_CLICKED && (item == IDOK || item == IDCANCEL)) EndDialog(dialog, item);
        return TRUE;
    }

    static int OnDialog(void* context, const DesktopDialogView* view, DesktopDialogAction* action) {
        auto* self = static_cast<DialogFixture*>(context);
        self->views.push_back(*view);
        if (self->onView) self->onView(*view);
        if (view->event != DESKTOP_DIALOG_ASK) return 0;
        if (view->refusal) self->refusals.push_back(view->refusal);
        if (self->actions.empty()) return 0;
        self->current_ = self->actions.front();
        self->actions.pop_front();
        *action = {self->current_.kind, self->current_.item, self->current_.text.c_str()};
        return 1;
    }

    std::function<void(HWND)> onInit_;
    UserAction current_{DESKTOP_DIALOG_CANCEL};
};

}  // namespace ztk::testing
