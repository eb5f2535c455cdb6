// A test fixture that starts the library in-process under a tarq host, with the host's clock
// and message boxes under the test's control.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/extension.h"
#include "desktop.h"
#include "entry/entry.h"
#include "host/host.h"
#include "host/kit.h"
#include "host/clock.h"
#include "ports/port_list.h"
#include "terminal/transfers.h"

namespace ztk::testing {

struct MessageBoxSeen {
    std::string caption;
    std::string text;
    UINT type;
};

class HostTest : public ::testing::Test {
protected:
    // Forgets everything the library kept, as unloading it would.
    static void ResetLibrary() {
        // The test buffer lives until unloading, which is now.
        if (ztk::ports.testBuffer) ::DisposeHandle(ztk::ports.testBuffer);
        ztk::kit = {};
        ztk::extension = {};
        ztk::ports = {};
        ztk::transfers = {};
    }

    // Creates the host without starting the library.
    tarq::Host& MakeHost(tarq::HostOptions options = {}) {
        host_.reset();
        ResetLibrary();
        host_ = std::make_unique<tarq::Host>(options);
        host_->SetHistorySink([this](const std::string& text) { history += text; });
        DesktopSetMessageBoxHandler(&HostTest::OnMessageBox, this);
        return *host_;
    }

    // Creates the host and starts the library under it; true when the library agreed to run.
    bool StartHost(tarq::HostOptions options = {}) {
        MakeHost(options).Start(&ZEPMain);
        return host_->Running();
    }

    tarq::Host& Host() { return *host_; }
    zep::IORecord& Record() { return **host_->IORecord(); }

    void TearDown() override {
        host_.reset();
        ResetLibrary();
        tarq::HoldTickCount(std::nullopt);
        tarq::StartTickCountAt(std::nullopt);
        DesktopSetMessageBoxHandler(nullptr, nullptr);
        DesktopSetKeyDown(VK_CANCEL, 0);
        DesktopSetKeyDown(VK_MENU, 0);
        GetAsyncKeyState(VK_CANCEL);
        GetAsyncKeyState(VK_MENU);
    }

    std::string history;                 // what the library printed in the host's history
    std::vector<MessageBoxSeen> boxes;   // every message box shown, in order
    std::deque<int> boxAnswers;          // answers for the next boxes; IDOK when empty

private:
    static int OnMessageBox(void* context, HWND, const char* text, const char* caption, UINT type) {
        auto* self = static_cast<HostTest*>(context);
        self->boxes.push_back({caption, text, type});
        if (self->boxAnswers.empty()) return IDOK;
        const int answer = self->boxAnswers.front();
        self->boxAnswers.pop_front();
        return answer;
    }

    std::unique_ptr<tarq::Host> host_;
};

}  // namespace ztk::testing
