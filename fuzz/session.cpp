// The host the host-bound fuzz targets share: one tarq host for the whole run, because starting
// the library for every input would leave little time for the inputs themselves.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/extension.h"
#include "desktop.h"
#include "entry/entry.h"
#include "host/host.h"
#include "host/kit.h"
#include "ports/port_list.h"
#include "pty_fixture.h"
#include "targets.h"

namespace ztk::fuzz {

namespace {

struct Session {
    // Two ports on pseudo-terminals, so that loaded settings reach open devices, and one whose
    // device is gone.
    Session() {
        map.AddPty("COM1");
        map.AddPty("COM2");
        map.Link("COM3", "/nonexistent/ztk2-fuzz-device");
        host = std::make_unique<tarq::Host>(tarq::HostOptions{.keepCallLog = false});
        host->SetHistorySink([](const std::string&) {});
        // Alerts (settings a device refuses, say) are answered at once and not shown.
        DesktopSetMessageBoxHandler([](void*, HWND, const char*, const char*, UINT) { return IDOK; }, nullptr);
        host->Start(&ZEPMain);
        if (!host->Running()) {
            std::fprintf(stderr, "the library refused to start under the fuzzing host\n");
            std::abort();
        }
    }
    ~Session() {
        host.reset();
        DesktopSetMessageBoxHandler(nullptr, nullptr);
        if (ports.testBuffer) ::DisposeHandle(ports.testBuffer);
        kit = {};
        extension = {};
        ports = {};
    }

    testing::DeviceMap map;
    std::unique_ptr<tarq::Host> host;
};

std::unique_ptr<Session> session;

}  // namespace

void StartFuzzSession() {
    if (!session) session = std::make_unique<Session>();
}

void EndFuzzSession() { session.reset(); }

tarq::Host& FuzzHost() {
    StartFuzzSession();
    return *session->host;
}

void FuzzCheckFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, condition);
    std::abort();
}

}  // namespace ztk::fuzz
