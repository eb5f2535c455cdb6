// Alerts over the host's main window, and the host's file dialogs.
#pragma once

namespace ztk {

// OK only: the system's result; 0 off the main thread.
int ZEPOKAlert(const char* title, const char* message);
// 1 for OK, -1 otherwise (also off the main thread).
int ZEPOKCancelAlert(const char* title, const char* message);
// 1 for Yes, 2 otherwise (also off the main thread).
int ZEPYesNoAlert(const char* title, const char* message);
// 1 for Yes, 2 for No, -1 otherwise (also off the main thread).
int ZEPYesNoCancelAlert(const char* title, const char* message);

constexpr int kPathBufferSize = 2016;

// The host's file dialogs: 0 when the user chose a file, whose full path is then in `path`
// (kPathBufferSize bytes); anything else means give up silently. `filterIndex` is the caller's
// own, kept between calls.
int HostOpenFileDialog(const char* prompt, const char* filter, int* filterIndex, char* path);
int HostSaveFileDialog(const char* prompt, const char* filter, int* filterIndex, char* path);

}  // namespace ztk
