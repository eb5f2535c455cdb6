// Dialog controls named by dialog and item number: showing, check boxes, texts and numbers, and
// telling the user's actions from the notifications the program's own changes cause. A control
// that does not exist is left alone, and answers 0 where an answer is due.
#pragma once

#include "win32.h"

namespace ztk {

// 1 only while the program itself sets a control's text, so that the edit notification this
// causes is not taken for the user's typing.
extern int settingControlText;

constexpr int kControlTextSize = 256;  // texts read from controls, with the terminator

void HideControl(HWND dialog, int item);
void ShowControl(HWND dialog, int item);

// Sets the check state; answers it.
int PutCheck(HWND dialog, int item, int state);
// 1 when the box is exactly checked (not indeterminate), else 0.
int IsCheckOn(HWND dialog, int item);
// Sets the opposite of IsCheckOn; answers the new state, 1 or 0.
int FlipCheck(HWND dialog, int item);

// The control's text into `text` (kControlTextSize bytes); answers its length.
int ReadControlText(HWND dialog, int item, char* text);
// Sets the control's text as the program, not the user; answers the system's result.
int WriteControlText(HWND dialog, int item, const char* text);
// The decimal number at the start of the control's text, as "%d" reads it: 0, or 1 when there is
// none (the number is then 0).
int ReadControlInt(HWND dialog, int item, int* number);
void WriteControlInt(HWND dialog, int item, int number);

// 1 for a combo box of the simple, drop-down or drop-down-list kind.
int IsComboControl(HWND dialog, int item);

// 1 when a control's command notification is an action of the user the dialog must act on: a
// click on a button, typing in an edit field, a choice in a combo box made in the open list
// (when the list closes) or with the arrow keys on the closed box.
int IsUserAction(HWND dialog, int item, int notification);

}  // namespace ztk
