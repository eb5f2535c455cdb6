// The desktop API on Windows, where the library's message boxes and dialogs are real windows:
// tarq plays the user on them as it does on POSIX, so scripted runs never wait for a person and
// print the same text. Hooks on the main thread see each dialog as it initializes (a message box
// is a dialog whose procedure is user32's) and go when it is destroyed; a thread timer, which the dialog's
// modal loop dispatches, then asks the host for the user's next action and carries it out with
// the messages that input would send.
//
// A person at the screen may answer too. While the console is asked (the handler reads a line),
// the windows' input is dispatched (DispatchScreenInput) and a hook notes every command a control
// sends the window being asked about that tarq did not send itself: the console's read then ends,
// and what was done first, on the screen or at the console, is what counts.
//
// What Windows does not show: the value a dialog ends with (DialogBoxParamA returns it to the
// library alone), so CLOSED reports it unknown; the keys tarq "holds" are real key presses.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "client_window.h"
#include "desktop.h"

namespace {

constexpr UINT kTickMilliseconds = 10;
constexpr int kMessageBoxTextId = 0xFFFF;  // the static that holds a message box's text

struct Tracked {
    HWND window;
    bool messageBox;
    bool answered = false;     // a message box: its button is on its way
    bool walkedAway = false;   // a dialog: Escape was pressed for a user who is not there
    bool busy = false;         // an action on it has not returned yet
    bool asking = false;       // its question is out to the console
    std::optional<tarq::ScreenAction> onScreen;  // what a person did to it meanwhile
    std::string refusal;       // why the last action was not carried out
};

struct Desktop {
    DesktopMessageBoxHandler boxHandler = nullptr;
    void* boxContext = nullptr;
    DesktopDialogHandler dialogHandler = nullptr;
    void* dialogContext = nullptr;
    HHOOK windowProcHook = nullptr;
    HHOOK cbtHook = nullptr;
    UINT_PTR timer = 0;
    int performing = 0;  // tarq's own actions under way: their commands are not a person's
    HWND client = nullptr;
    RECT clientRect = {0, 0, 1280, 800};
    // Innermost last. A list, since an action on one may open another while it is referred to.
    std::list<Tracked> tracked;
};

Desktop desktop;

std::string WindowText(HWND window) {
    std::string text(static_cast<std::size_t>(std::max(0, GetWindowTextLengthA(window))) + 1, '\0');
    text.resize(static_cast<std::size_t>(std::max(0, GetWindowTextA(window, text.data(), static_cast<int>(text.size())))));
    return text;
}

std::string ClassName(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

bool IsDialogWindow(HWND window) { return ClassName(window) == "#32770"; }

// A message box is the dialog whose procedure is user32's own. (Asked in the W form, which gives
// the procedure's address rather than a conversion thunk.)
bool IsMessageBox(HWND dialog) {
    const LONG_PTR procedure = GetWindowLongPtrW(dialog, DWLP_DLGPROC);
    HMODULE module = nullptr;
    return procedure &&
           GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(procedure), &module) &&
           module == GetModuleHandleA("user32.dll");
}

Tracked* Find(HWND window) {
    for (Tracked& tracked : desktop.tracked)
        if (tracked.window == window) return &tracked;
    return nullptr;
}

// Message boxes ---------------------------------------------------------------------------------

// The style MessageBoxA was given, as far as the tarq's alerts use it: buttons and default button.
UINT BoxStyle(HWND box) {
    const bool yes = GetDlgItem(box, IDYES), cancel = GetDlgItem(box, IDCANCEL);
    UINT type = MB_OK;
    std::vector<int> buttons = {IDOK};
    if (yes && cancel) type = MB_YESNOCANCEL, buttons = {IDYES, IDNO, IDCANCEL};
    else if (yes) type = MB_YESNO, buttons = {IDYES, IDNO};
    else if (cancel) type = MB_OKCANCEL, buttons = {IDOK, IDCANCEL};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        HWND button = GetDlgItem(box, buttons[i]);
        if (button && (GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return type | static_cast<UINT>(i << 8);
    }
    return type;
}

int DefaultButtonOfBox(UINT style) {
    static const int kButtons[][3] = {{IDOK, IDOK, IDOK}, {IDOK, IDCANCEL, IDCANCEL}, {}, {IDYES, IDNO, IDCANCEL},
                                      {IDYES, IDNO, IDNO}};
    const UINT type = std::min<UINT>(style & MB_TYPEMASK, 4);
    const int button = kButtons[type][std::min<UINT>((style >> 8) & 3, 2)];
    return button ? button : IDOK;
}

void AnswerBox(Tracked& tracked) {
    HWND box = tracked.window;
    char text[4096] = {};
    GetDlgItemTextA(box, kMessageBoxTextId, text, sizeof text);
    const std::string caption = WindowText(box);
    const UINT style = BoxStyle(box);
    int button = DefaultButtonOfBox(style);
    if (desktop.boxHandler) {
        tracked.asking = true;
        button = desktop.boxHandler(desktop.boxContext, GetWindow(box, GW_OWNER), text, caption.c_str(), style);
        Tracked* still = Find(box);
        if (!still) return;
        still->asking = false;
        if (still->onScreen) {
            // Clicked on the screen: the box is ending already.
            still->answered = true;
            return;
        }
    } else {
        std::fprintf(stderr, "message box \"%s\": %s\n", caption.c_str(), text);
    }
    if (!GetDlgItem(box, button)) button = DefaultButtonOfBox(style);
    tracked.answered = true;
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
}

// Dialogs ----------------------------------------------------------------------------------------

struct Snapshot {
    std::vector<std::string> texts;
    std::vector<std::string> classes;
    std::vector<std::vector<std::string>> entryTexts;
    std::vector<std::vector<const char*>> entries;
    std::vector<DesktopDialogControl> controls;
    std::string caption;
    DesktopDialogView view{};
};

std::vector<HWND> Controls(HWND dialog) {
    std::vector<HWND> controls;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) controls.push_back(child);
    return controls;
}

void Fill(Snapshot& snapshot, HWND dialog, DesktopDialogEvent event) {
    const std::vector<HWND> controls = Controls(dialog);
    const std::size_t count = controls.size();
    snapshot.texts.reserve(count);
    snapshot.classes.reserve(count);
    snapshot.entryTexts.reserve(count);
    snapshot.entries.reserve(count);
    HWND focus = GetFocus();
    for (HWND control : controls) {
        const std::string& className = snapshot.classes.emplace_back(ClassName(control));
        const std::string& text = snapshot.texts.emplace_back(WindowText(control));
        auto& entryTexts = snapshot.entryTexts.emplace_back();
        auto& entries = snapshot.entries.emplace_back();
        const bool combo = className == "ComboBox";
        if (combo) {
            const int entryCount = static_cast<int>(SendMessageA(control, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < entryCount; ++i) {
                const LRESULT length = SendMessageA(control, CB_GETLBTEXTLEN, i, 0);
                std::vector<char> buffer(static_cast<std::size_t>(std::max<LRESULT>(0, length)) + 1);
                SendMessageA(control, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer.data()));
                entryTexts.emplace_back(buffer.data());
            }
            for (const std::string& entry : entryTexts) entries.push_back(entry.c_str());
        }
        const LONG style = GetWindowLongA(control, GWL_STYLE);
        RECT rect;
        GetWindowRect(control, &rect);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        snapshot.controls.push_back({GetDlgCtrlID(control), className.c_str(), static_cast<DWORD>(style), rect,
                                     text.c_str(), (style & WS_VISIBLE) != 0, (style & WS_DISABLED) == 0,
                                     control == focus,
                                     className == "Button" ? static_cast<int>(SendMessageA(control, BM_GETCHECK, 0, 0))
                                                           : BST_UNCHECKED,
                                     combo ? static_cast<int>(SendMessageA(control, CB_GETCURSEL, 0, 0)) : -1,
                                     static_cast<int>(entries.size()), entries.data()});
    }
    snapshot.caption = WindowText(dialog);
    snapshot.view.event = event;
    snapshot.view.dialog = dialog;
    snapshot.view.caption = snapshot.caption.c_str();
    GetWindowRect(dialog, &snapshot.view.rect);
    snapshot.view.controlCount = static_cast<int>(count);
    snapshot.view.controls = snapshot.controls.data();
}

void Notify(HWND control, WORD code) {
    SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

void MoveFocus(HWND dialog, HWND control) { SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE); }

// As the user's input would: an open list's entry clicked, or arrow keys on a closed box.
void ChooseInList(HWND dialog, HWND combo, int index) {
    MoveFocus(dialog, combo);
    Notify(combo, CBN_DROPDOWN);
    if (SendMessageA(combo, CB_GETCURSEL, 0, 0) != index) {
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        Notify(combo, CBN_SELCHANGE);
    }
    Notify(combo, CBN_SELENDOK);
    Notify(combo, CBN_CLOSEUP);
}

void StepWithArrows(HWND dialog, HWND combo, int index) {
    MoveFocus(dialog, combo);
    const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (;;) {
        if (!IsWindow(combo)) return;
        const int selection = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
        if (selection == index) return;
        const int next = selection < 0 ? 0 : selection + (selection < index ? 1 : -1);
        if (next < 0 || next >= count) return;
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(next), 0);
        Notify(combo, CBN_SELCHANGE);
    }
}

// The field's text selected and the new text typed over it, key by key; nothing typed is Delete.
void TypeOver(HWND dialog, HWND edit, const std::string& text) {
    MoveFocus(dialog, edit);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    if (text.empty()) {
        SendMessageA(edit, WM_CLEAR, 0, 0);
        return;
    }
    for (char key : text) {
        if (!IsWindow(edit)) return;
        const char typed[2] = {key, '\0'};
        SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(typed));
    }
}

int DefaultButton(HWND dialog) {
    for (HWND control : Controls(dialog))
        if (ClassName(control) == "Button" && (GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return GetDlgCtrlID(control);
    return IDOK;
}

void PressKey(HWND dialog, int item) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(item, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, item)));
}

// Carries the action out; the reason when it cannot be.
std::string Perform(HWND dialog, const DesktopDialogAction& action) {
    switch (action.kind) {
        case DESKTOP_DIALOG_OK: PressKey(dialog, DefaultButton(dialog)); return {};
        case DESKTOP_DIALOG_CANCEL: PressKey(dialog, IDCANCEL); return {};
        case DESKTOP_DIALOG_CLOSE: SendMessageA(dialog, WM_CLOSE, 0, 0); return {};
        case DESKTOP_DIALOG_CLICK:
        case DESKTOP_DIALOG_CHOOSE:
        case DESKTOP_DIALOG_ARROW:
        case DESKTOP_DIALOG_TYPE: break;
        default: return "unknown action " + std::to_string(action.kind);
    }
    const std::string name = "item " + std::to_string(action.item);
    HWND control = GetDlgItem(dialog, action.item);
    if (!control) return "no " + name;
    const LONG style = GetWindowLongA(control, GWL_STYLE);
    if (!(style & WS_VISIBLE)) return name + " is hidden";
    if (style & WS_DISABLED) return name + " is disabled";
    const std::string className = ClassName(control);
    const std::string text = action.text ? action.text : "";
    if (action.kind == DESKTOP_DIALOG_CLICK) {
        if (className != "Button" || (style & BS_TYPEMASK) == BS_GROUPBOX) return name + " is not a button";
        MoveFocus(dialog, control);
        SendMessageA(control, BM_CLICK, 0, 0);
        return {};
    }
    if (action.kind == DESKTOP_DIALOG_TYPE) {
        if (className != "Edit") return name + " is not an edit field";
        if (style & ES_READONLY) return name + " is read-only";
        TypeOver(dialog, control, text);
        return {};
    }
    if (className != "ComboBox") return name + " is not a combo box";
    const int index = static_cast<int>(SendMessageA(control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                    reinterpret_cast<LPARAM>(text.c_str())));
    if (index < 0) return name + " has no entry \"" + text + "\"";
    if (action.kind == DESKTOP_DIALOG_CHOOSE) ChooseInList(dialog, control, index);
    else StepWithArrows(dialog, control, index);
    return {};
}

void DriveDialog(Tracked& tracked) {
    HWND dialog = tracked.window;
    if (tracked.walkedAway) {
        // The procedure ignored Escape: the dialog ends as cancelled rather than wait for nobody.
        EndDialog(dialog, IDCANCEL);
        return;
    }
    if (!desktop.dialogHandler) {
        std::fprintf(stderr, "dialog \"%s\" cancelled: nobody answers dialogs\n", WindowText(dialog).c_str());
        tracked.walkedAway = true;
        PressKey(dialog, IDCANCEL);
        return;
    }
    Snapshot snapshot;
    Fill(snapshot, dialog, DESKTOP_DIALOG_ASK);
    snapshot.view.refusal = tracked.refusal.empty() ? nullptr : tracked.refusal.c_str();
    DesktopDialogAction action{};
    tracked.asking = true;
    tracked.onScreen.reset();
    const int answer = desktop.dialogHandler(desktop.dialogContext, &snapshot.view, &action);
    Tracked* still = Find(dialog);
    if (!still) return;
    still->asking = false;
    still->refusal.clear();
    if (answer == DESKTOP_DIALOG_DONE_ON_SCREEN || still->onScreen) {
        still->onScreen.reset();
        return;
    }
    if (!answer) {
        still->walkedAway = true;
        ++desktop.performing;
        PressKey(dialog, IDCANCEL);
        --desktop.performing;
        return;
    }
    const std::string text = action.text ? action.text : "";  // the handler may reuse its buffer
    action.text = text.c_str();
    ++desktop.performing;
    const std::string refusal = Perform(dialog, action);
    --desktop.performing;
    if (Tracked* after = Find(dialog)) after->refusal = refusal;
}

// Driving ----------------------------------------------------------------------------------------

void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
    // Only the innermost window takes input; the others wait behind it, as under a real user.
    if (desktop.tracked.empty()) return;
    Tracked& innermost = desktop.tracked.back();
    if (innermost.busy || !IsWindow(innermost.window)) return;
    if (innermost.messageBox && innermost.answered) return;
    if (!IsWindowVisible(innermost.window) && !innermost.messageBox) return;
    const HWND window = innermost.window;
    innermost.busy = true;
    if (innermost.messageBox) AnswerBox(innermost);
    else DriveDialog(innermost);
    if (Tracked* still = Find(window)) still->busy = false;
}

void Track(HWND dialog) {
    const bool box = IsMessageBox(dialog);
    Tracked tracked{};
    tracked.window = dialog;
    tracked.messageBox = box;
    desktop.tracked.push_back(tracked);
    if (!desktop.timer) desktop.timer = SetTimer(nullptr, 0, kTickMilliseconds, &OnTick);
    if (!box && desktop.dialogHandler) {
        DesktopDialogView view{};
        view.event = DESKTOP_DIALOG_OPENING;
        view.dialog = dialog;
        DesktopDialogAction ignored{};
        desktop.dialogHandler(desktop.dialogContext, &view, &ignored);
    }
}

void Untrack(HWND dialog) {
    auto found = std::find_if(desktop.tracked.begin(), desktop.tracked.end(),
                              [dialog](const Tracked& tracked) { return tracked.window == dialog; });
    if (found == desktop.tracked.end()) return;
    const bool box = found->messageBox;
    desktop.tracked.erase(found);
    if (desktop.tracked.empty() && desktop.timer) {
        KillTimer(nullptr, desktop.timer);
        desktop.timer = 0;
    }
    if (!box && desktop.dialogHandler) {
        Snapshot snapshot;
        Fill(snapshot, dialog, DESKTOP_DIALOG_CLOSED);
        snapshot.view.resultUnknown = 1;
        DesktopDialogAction ignored{};
        desktop.dialogHandler(desktop.dialogContext, &snapshot.view, &ignored);
    }
}

// A command a control sends its window as a person changes it: a button clicked (Enter and
// Escape too), a closed combo box's entry chosen, an edit field's text typed.
std::optional<tarq::ScreenAction> PersonsAction(HWND window, WPARAM wParam, LPARAM lParam) {
    const int item = LOWORD(wParam);
    const WORD notification = HIWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    if (!control) control = GetDlgItem(window, item);
    const std::string className = control ? ClassName(control) : std::string();
    if (className == "ComboBox") {
        const bool chosen = notification == CBN_SELENDOK ||
                            (notification == CBN_SELCHANGE && !SendMessageA(control, CB_GETDROPPEDSTATE, 0, 0));
        if (!chosen) return std::nullopt;
        const LRESULT index = SendMessageA(control, CB_GETCURSEL, 0, 0);
        std::string text;
        if (index >= 0) {
            text.resize(static_cast<std::size_t>(std::max<LRESULT>(0, SendMessageA(control, CB_GETLBTEXTLEN, index, 0))) + 1);
            SendMessageA(control, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
            text.resize(std::strlen(text.c_str()));
        }
        return tarq::ScreenAction{DESKTOP_DIALOG_CHOOSE, item, text};
    }
    if (className == "Edit") {
        if (notification != EN_CHANGE) return std::nullopt;
        return tarq::ScreenAction{DESKTOP_DIALOG_TYPE, item, WindowText(control)};
    }
    if (notification != BN_CLICKED) return std::nullopt;
    return tarq::ScreenAction{DESKTOP_DIALOG_CLICK, item, {}};
}

// WM_INITDIALOG reaches the hook before the dialog's procedure: its controls exist, and holding a
// key for it is still in time.
LRESULT CALLBACK OnWindowProc(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == WM_INITDIALOG && IsDialogWindow(message->hwnd) && !Find(message->hwnd))
        Track(message->hwnd);
    if (code == HC_ACTION && message->message == WM_COMMAND && !desktop.performing) {
        Tracked* tracked = Find(message->hwnd);
        if (tracked && tracked->asking && !tracked->onScreen)
            tracked->onScreen = PersonsAction(message->hwnd, message->wParam, message->lParam);
    }
    return CallNextHookEx(desktop.windowProcHook, code, wParam, lParam);
}

LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_DESTROYWND) Untrack(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(desktop.cbtHook, code, wParam, lParam);
}

// The hooks belong to the thread that shows alerts and dialogs: the one that sets the handlers.
void Hook() {
    if (desktop.cbtHook) return;
    desktop.windowProcHook = SetWindowsHookExA(WH_CALLWNDPROC, &OnWindowProc, nullptr, GetCurrentThreadId());
    desktop.cbtHook = SetWindowsHookExA(WH_CBT, &OnCbt, nullptr, GetCurrentThreadId());
}

void SendKey(int virtualKey, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(virtualKey);
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
}

}  // namespace

namespace tarq {

// A hidden top-level window: the owner of every alert and dialog, placed where the host says.
void* ClientWindow() {
    if (desktop.client) return desktop.client;
    Hook();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "TarqClientWindow";
    RegisterClassA(&windowClass);
    const RECT& r = desktop.clientRect;
    desktop.client = CreateWindowExA(0, windowClass.lpszClassName, "Tarq", WS_OVERLAPPEDWINDOW, r.left, r.top,
                                     r.right - r.left, r.bottom - r.top, nullptr, nullptr, windowClass.hInstance, nullptr);
    return desktop.client;
}

// The innermost window asked about takes the keyboard as its modal loop would give it (Tab,
// Enter, Escape through IsDialogMessage); everything else is dispatched as it comes.
void DispatchScreenInput() {
    HWND asked = nullptr;
    for (auto it = desktop.tracked.rbegin(); it != desktop.tracked.rend() && !asked; ++it)
        if (it->asking) asked = it->window;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (asked && IsWindow(asked) && IsDialogMessageA(asked, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

std::optional<ScreenAction> ScreenActionSinceAsked() {
    for (auto it = desktop.tracked.rbegin(); it != desktop.tracked.rend(); ++it)
        if (it->asking) return it->onScreen;
    return std::nullopt;
}

std::vector<std::string> ScreenPlaces() {
    HWND asked = nullptr;
    for (auto it = desktop.tracked.rbegin(); it != desktop.tracked.rend() && !asked; ++it)
        if (it->asking) asked = it->window;
    if (!asked) return {};
    POINT origin{};
    ClientToScreen(asked, &origin);
    std::vector<std::string> lines = {"client area at " + std::to_string(origin.x) + "," + std::to_string(origin.y) +
                                      " on the screen"};
    for (HWND control : Controls(asked)) {
        if (!IsWindowVisible(control)) continue;
        RECT rect;
        GetWindowRect(control, &rect);
        MapWindowPoints(nullptr, asked, reinterpret_cast<POINT*>(&rect), 2);
        char line[96];
        std::snprintf(line, sizeof line, " %4d  at %ld,%ld size %ldx%ld", GetDlgCtrlID(control), rect.left, rect.top,
                      rect.right - rect.left, rect.bottom - rect.top);
        lines.push_back(line);
    }
    return lines;
}

}  // namespace tarq

extern "C" {

void DesktopSetMessageBoxHandler(DesktopMessageBoxHandler handler, void* context) {
    Hook();
    desktop.boxHandler = handler;
    desktop.boxContext = context;
}

void DesktopSetDialogHandler(DesktopDialogHandler handler, void* context) {
    Hook();
    desktop.dialogHandler = handler;
    desktop.dialogContext = context;
}

void DesktopSetKeyDown(int virtualKey, int down) { SendKey(virtualKey, down != 0); }

void DesktopTapKey(int virtualKey) {
    SendKey(virtualKey, true);
    SendKey(virtualKey, false);
}

void DesktopSetWindowRect(HWND window, const RECT* rect) {
    if (!rect || window != tarq::ClientWindow()) return;
    desktop.clientRect = *rect;
    MoveWindow(desktop.client, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, FALSE);
}

}  // extern "C"
