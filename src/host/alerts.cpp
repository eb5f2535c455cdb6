// Alerts are system message boxes owned by the host's client window; file dialogs are host calls.
#include "host/alerts.h"

#include "host/kit.h"
#include "win32.h"

namespace ztk {

namespace {

constexpr UINT kOk = 0, kOkCancel = 1, kYesNoCancel = 3, kYesNo = 4;

// The host's client window owns the box, so that window stays disabled and the caller blocks until
// the user answers. MessageBoxA answers 0 when it fails.
int Box(const char* title, const char* message, UINT style) {
    return MessageBoxA(static_cast<HWND>(GetTarqClientHWND()), message, title, style);
}

// The path is emptied before the call, so it reads as an empty string unless the host writes one.
// The two initial buffers are local and start empty, so nothing but filterIndex, which the host
// gets by address, carries over from one dialog to the next.
int FileDialog(std::int32_t code, const char* prompt, const char* filter, int* filterIndex, char* path) {
    char initialDirectory[kPathBufferSize] = {};
    char initialName[256] = {};
    path[0] = '\0';
    return static_cast<int>(Call(code, 0, prompt, filter, filterIndex, initialDirectory, initialName, nullptr, path));
}

}  // namespace

int ZEPOKAlert(const char* title, const char* message) {
    if (!IsMainThread("ZEPOKAlert")) return 0;
    return Box(title, message, kOk);
}

int ZEPOKCancelAlert(const char* title, const char* message) {
    if (!IsMainThread("ZEPOKCancelAlert")) return -1;
    return Box(title, message, kOkCancel) == IDOK ? 1 : -1;
}

// A box that fails gives 0, which is not IDYES and so counts as No.
int ZEPYesNoAlert(const char* title, const char* message) {
    if (!IsMainThread("ZEPYesNoAlert")) return 2;
    return Box(title, message, kYesNo) == IDYES ? 1 : 2;
}

int ZEPYesNoCancelAlert(const char* title, const char* message) {
    if (!IsMainThread("ZEPYesNoCancelAlert")) return -1;
    switch (Box(title, message, kYesNoCancel)) {
        case IDYES: return 1;
        case IDNO: return 2;
        // IDCANCEL and the 0 of a failed box both end here.
        default: return -1;
    }
}

int HostOpenFileDialog(const char* prompt, const char* filter, int* filterIndex, char* path) {
    return FileDialog(zep::kCallOpenFileDialog, prompt, filter, filterIndex, path);
}

int HostSaveFileDialog(const char* prompt, const char* filter, int* filterIndex, char* path) {
    return FileDialog(zep::kCallSaveFileDialog, prompt, filter, filterIndex, path);
}

}  // namespace ztk
