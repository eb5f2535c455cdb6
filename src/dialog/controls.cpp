// Dialog control helpers over the system's dialog and control messages.
#include "dialog/controls.h"

#include <climits>
#include <cstdio>

#include "host/helpers.h"

namespace ztk {

// Shows, reads and changes dialog controls, and judges whether a notification comes from the user.
// WriteControlText raises this flag around the system call, and IsUserAction reads it to dismiss
// the edit notification that arrives before that call returns. The integer routines build on the
// text ones, so number writes are covered too. The flag is one global shared by all dialogs.
int settingControlText = 0;

namespace {

constexpr int kClassNameSize = 32;
constexpr int kEditChanged = 0x300;
constexpr int kComboSelectionChanged = 1;
constexpr int kComboClosedUp = 8;
// The kind in the low style bits is 1 for simple, 2 for drop-down and 3 for drop-down list.
constexpr long kComboKindBits = 0x3;

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a number the way "%d" does (white space, a sign, digits; whatever follows is left), but
// a number beyond the 32-bit range becomes its nearest end instead of wrapping around.
bool ScanDecimal(const char* text, int* number) {
    while (IsSpace(*text)) ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    // A digit must follow the sign directly: "- 5" is refused, and the number stays unwritten.
    if (!IsDigit(*text)) return false;
    long long value = 0;
    // 2147483648, one past INT_MAX, is also the magnitude of INT_MIN, so that value still scans
    // exactly when negative.
    constexpr long long kBeyond = static_cast<long long>(INT_MAX) + 1;
    // Once the value passes kBeyond, further digits are skipped over without being added. It can
    // thus reach at most 21474836489, far inside a long long, and is still large enough to be
    // clamped.
    for (; IsDigit(*text); ++text)
        if (value <= kBeyond) value = value * 10 + (*text - '0');
    if (negative) value = -value;
    *number = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
    return true;
}

bool IsClass(const char* name, const char* wanted) { return CompareNoCase(name, wanted) == 0; }

}  // namespace

void HideControl(HWND dialog, int item) {
    if (HWND control = GetDlgItem(dialog, item)) ShowWindow(control, SW_HIDE);
}

void ShowControl(HWND dialog, int item) {
    if (HWND control = GetDlgItem(dialog, item)) ShowWindow(control, SW_SHOW);
}

int PutCheck(HWND dialog, int item, int state) {
    if (!GetDlgItem(dialog, item)) return 0;
    SendDlgItemMessageA(dialog, item, BM_SETCHECK, static_cast<WPARAM>(state), 0);
    return state;
}

int IsCheckOn(HWND dialog, int item) {
    return SendDlgItemMessageA(dialog, item, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

int FlipCheck(HWND dialog, int item) {
    if (!GetDlgItem(dialog, item)) return 0;
    return PutCheck(dialog, item, IsCheckOn(dialog, item) ? 0 : 1);
}

int ReadControlText(HWND dialog, int item, char* text) {
    text[0] = '\0';
    if (!GetDlgItem(dialog, item)) return 0;
    return static_cast<int>(GetDlgItemTextA(dialog, item, text, kControlTextSize));
}

int WriteControlText(HWND dialog, int item, const char* text) {
    // The old value is put back, not 0, so a write made from inside another one's notification
    // leaves the flag raised for the outer write.
    const int saved = settingControlText;
    settingControlText = 1;
    const int result = SetDlgItemTextA(dialog, item, text);
    settingControlText = saved;
    return result;
}

int ReadControlInt(HWND dialog, int item, int* number) {
    *number = 0;
    char text[kControlTextSize];
    ReadControlText(dialog, item, text);
    // A missing control reads as empty text, so it answers 1 with the number 0.
    return ScanDecimal(text, number) ? 0 : 1;
}

void WriteControlInt(HWND dialog, int item, int number) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", number);
    WriteControlText(dialog, item, text);
}

int IsComboControl(HWND dialog, int item) {
    HWND control = GetDlgItem(dialog, item);
    char name[kClassNameSize];
    if (!control || GetClassNameA(control, name, kClassNameSize) == 0) return 0;
    return IsClass(name, "COMBOBOX") && (GetWindowLongA(control, GWL_STYLE) & kComboKindBits) != 0 ? 1 : 0;
}

int IsUserAction(HWND dialog, int item, int notification) {
    HWND control = GetDlgItem(dialog, item);
    char name[kClassNameSize];
    if (!control || GetClassNameA(control, name, kClassNameSize) == 0) return 0;
    // Notification 0 is the click, BN_CLICKED; a button's other notifications are not actions.
    if (IsClass(name, "BUTTON") || IsClass(name, "RADIOBUTTON") || IsClass(name, "CHECKBOX"))
        return notification == 0 ? 1 : 0;
    if (IsClass(name, "EDIT")) return notification == kEditChanged && settingControlText == 0 ? 1 : 0;
    if (IsClass(name, "COMBOBOX")) {
        if (notification == kComboClosedUp) return 1;
        // While the list is open, moving through it changes the selection again and again; those
        // changes are passed over, and the closing reports once.
        return notification == kComboSelectionChanged && SendMessageA(control, CB_GETDROPPEDSTATE, 0, 0) == 0 ? 1 : 0;
    }
    return 0;
}

}  // namespace ztk
