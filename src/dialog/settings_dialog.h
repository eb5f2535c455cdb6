// The settings dialog: a modal dialog in which the user picks a registered port, marks it to be
// opened or closed, makes it the terminal or operations port, edits its line settings and sets
// the save-with-experiment flag. It edits working copies of the port records; the real ports
// change only when the user clicks OK.
#pragma once

#include "win32.h"

namespace ztk {

constexpr int kSettingsDialogId = 1100;  // the dialog template in the library's resources

// Runs the dialog over the host's main client window. Answers 0 after OK, -1 after Cancel or when
// the dialog cannot be shown, and 1, without a dialog, when there is no memory for the working
// copies. *newFlag is the save-with-experiment flag to keep: the user's choice after OK, else
// `saveWithExperiment`. Which port was shown last is kept in the port records whatever the end.
int RunSettingsDialog(int saveWithExperiment, int* newFlag);

// The dialog procedure, with the dialog's state as the WM_INITDIALOG parameter.
INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace ztk
