// Combo boxes by dialog and item number. Choices are numbered from 1 (the first entry); the
// system's indices from 0 stay inside these routines. A missing combo box is left alone.
#pragma once

#include "win32.h"

namespace ztk {

constexpr int kAppendComboItems = 10000;  // a start index at or above this appends

// Splits `length` bytes of `list` at ";" and adds each piece (cut to 255 bytes): inserted from
// `startIndex` on, or appended when it is kAppendComboItems or more. A final ";" adds nothing.
void AddComboItems(HWND dialog, int item, const char* list, int length, int startIndex);
// Appends the entries of a ";"-separated list and chooses `choice`; answers 0.
int LoadCombo(HWND dialog, int item, const char* list, int choice);
// Chooses entry `choice`; answers the system's result.
int ChooseComboItem(HWND dialog, int item, int choice);
// Chooses the entry with this text (letter case aside); answers its choice, or 0 when no entry
// has it (the choice then stays).
int ChooseComboText(HWND dialog, int item, const char* text);
// The current choice (1 when nothing is chosen) and, with a 256-byte `text`, its text (empty
// when nothing is chosen).
void ReadComboChoice(HWND dialog, int item, int* choice, char* text);
// Deletes entries from the last down to index `keep`, so that the first `keep` remain.
void TrimCombo(HWND dialog, int item, int keep);

}  // namespace ztk
