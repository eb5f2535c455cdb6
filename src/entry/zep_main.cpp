// ZEPMain, the library's one exported symbol: start-up in twelve steps.
#include "core/extension.h"
#include "entry/entry.h"
#include "entry/settings_record.h"
#include "host/kit.h"
#include "operations/registration.h"
#include "ports/port_list.h"
#include "ports/port_trace.h"
#include "terminal/menus.h"
#include "terminal/terminal_window.h"
#include "win32.h"

namespace ztk {

namespace {

constexpr std::int32_t kOldestHost = 800;
constexpr int kHostTooOld = 10018;
constexpr int kRefused = 1;
constexpr int kNoMemory = 1;
constexpr int kInitialStatusWidth = 300;

int Start(zep::IORecordHandle ioRecord) {
    // A host that never unloads the library may start it again after a cleanup, which left the
    // state saying every message is to be ignored.
    extension = ExtensionState{};
    ZEPInit(ioRecord);
    SetZEPEntry(&EntryCallback);
    SetZEPType(zep::kExtensionType);
    if (kit.hostVersion < kOldestHost) {
        SetZEPResult(kHostTooOld);
        return kRefused;
    }
    if (int error = RegisterAllOperations()) {
        SetZEPResult(error);
        return kRefused;
    }
    const zep::HostRect rect{160, 5, 260, 500};
    if (int error = TUNew2("ZTK2", &rect, &extension.terminalText, &extension.terminalWindow)) {
        SetZEPResult(error);
        return kRefused;
    }
    TUSetStatusArea(extension.terminalText, "", 0, kInitialStatusWidth);
    StartTraceFromEnvironment();
    if (BuildPortList() != 0) {
        DisposeTerminalWindow();
        StopTrace();
        SetZEPResult(kNoMemory);
        return kRefused;
    }
    if (LoadSettingsFromPreferences() != 0) extension.settingsChanged = 1;
    FillPortSubmenus();
    RefreshStatusArea();
    SetZEPResult(0);
    return 0;
}

}  // namespace

void DisposeTerminalWindow() {
    extension.shuttingDown = 1;
    TUDispose(extension.terminalText);
    extension.terminalText = nullptr;
    extension.terminalWindow = nullptr;
}

}  // namespace ztk

extern "C" ZTK_EXPORT int ZEPMain(zep::IORecordHandle ioRecord) { return ztk::Start(ioRecord); }
