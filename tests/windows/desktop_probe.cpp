// A probe extension for the Wine run: when tarq sends it the cleanup message it shows a real
// message box and a real dialog, the way ZTK2 does, and prints what the user answered, so that
// a test can see tarq's Windows desktop play the user from queued answers (or walk away).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "win32.h"
#include "ztk2_abi.h"

namespace {

// Control ids, kept apart from IDOK (1) and IDCANCEL (2), since Procedure tells the buttons by id
// alone.
constexpr int kName = 10, kEcho = 11, kPort = 12, kLabel = 13;

// Kept by ZEPMain because Entry takes no arguments.
zep::IORecordHandle ioRecord;

// A dialog template in memory: the header, then each item, every part DWORD-aligned.
class Template {
public:
    Template(const char* caption, short cx, short cy) {
        Add<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
        Add<DWORD>(0);
        // An index rather than a pointer, because later Adds may reallocate the vector; Item
        // raises the count through it.
        countAt_ = words_.size();
        Add<WORD>(0);
        Add<short>(10), Add<short>(10), Add<short>(cx), Add<short>(cy);
        // The two zero words mean no menu and the default dialog class.
        Add<WORD>(0), Add<WORD>(0), Text(caption);
    }
    void Item(WORD atom, int id, DWORD style, const char* text, short x, short y, short cx, short cy) {
        // Items must start on a DWORD boundary, and an odd count of words is half a DWORD short.
        // In Show, the header takes 26 words and the "Name:" item 18, so the edit item starts at
        // 44 unpadded; its 13 words end at 57, so the check box gets one word of padding.
        if (words_.size() % 2) Add<WORD>(0);
        Add<DWORD>(style | WS_CHILD | WS_VISIBLE);
        Add<DWORD>(0);
        Add<short>(x), Add<short>(y), Add<short>(cx), Add<short>(cy);
        Add<WORD>(static_cast<WORD>(id));
        // 0xFFFF says that a predefined class atom follows instead of a class name.
        Add<WORD>(0xFFFF), Add<WORD>(atom), Text(text);
        Add<WORD>(0);
        ++words_[countAt_];
    }
    // The pointer is into words_, so it holds only until the next Item and while the Template
    // lives.
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    template <typename T>
    void Add(T value) {
        WORD parts[sizeof(T) / 2];
        std::memcpy(parts, &value, sizeof value);
        words_.insert(words_.end(), parts, parts + sizeof(T) / 2);
    }
    // Widens each byte to one UTF-16 unit, which is right for ASCII; the unsigned cast keeps high
    // bytes from sign-extending.
    void Text(const char* text) {
        for (; *text; ++text) Add<WORD>(static_cast<unsigned char>(*text));
        Add<WORD>(0);
    }
    std::vector<WORD> words_;
    std::size_t countAt_ = 0;
};

// Filled only on OK; Show clears it first, so a cancelled dialog prints nothing after its result.
std::string answer;
bool altHeld;  // Alt was down as the dialog initialized

INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        for (const char* port : {"COM1", "COM2", "COM3"}) SendDlgItemMessageA(dialog, kPort, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(port));
        SendDlgItemMessageA(dialog, kPort, CB_SETCURSEL, 0, 0);
        SetDlgItemTextA(dialog, kName, "old");
        altHeld = (GetAsyncKeyState(VK_MENU) & 0x8000) != 0;
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDOK) {
        char name[64] = {}, port[64] = {};
        GetDlgItemTextA(dialog, kName, name, sizeof name);
        GetDlgItemTextA(dialog, kPort, port, sizeof port);
        const auto echo = SendDlgItemMessageA(dialog, kEcho, BM_GETCHECK, 0, 0);
        // With the initial values left alone this gives "name=old echo=0 port=COM1".
        answer = std::string("name=") + name + " echo=" + std::to_string(echo) + " port=" + port;
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

void Show() {
    HWND owner = static_cast<HWND>(GetTarqClientHWND());
    const int button = MessageBoxA(owner, "Save the changes?", "Probe", MB_YESNOCANCEL | MB_DEFBUTTON2);
    std::printf("probe: alert answered %d\n", button);
    // Flushed before the modal dialog blocks, so that the alert's answer is visible even if the
    // dialog never ends.
    std::fflush(stdout);

    Template dialog("Probe Settings", 200, 90);
    dialog.Item(0x0082, kLabel, SS_LEFT, "Name:", 5, 5, 40, 10);
    dialog.Item(0x0081, kName, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, "", 50, 5, 100, 12);
    dialog.Item(0x0080, kEcho, BS_AUTOCHECKBOX | WS_TABSTOP, "Echo", 50, 20, 60, 12);
    // A combo box's height includes its dropped list, hence 60 rather than 12.
    dialog.Item(0x0085, kPort, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, "", 50, 35, 60, 60);
    dialog.Item(0x0080, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 50, 70, 40, 14);
    dialog.Item(0x0080, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, "Cancel", 100, 70, 40, 14);
    answer.clear();
    // Returns only once Procedure calls EndDialog, so answer is settled by the next line.
    const INT_PTR result = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), dialog.Get(), owner, &Procedure, 0);
    std::printf("probe: dialog ended with %d %s\n", static_cast<int>(result), answer.c_str());
    if (altHeld) std::printf("probe: Alt was down as the dialog opened\n");
    if (GetAsyncKeyState(VK_MENU) & 0x8000) std::printf("probe: Alt is still down\n");
    std::fflush(stdout);
}

void Entry() {
    zep::IORecord& record = **ioRecord;
    if (record.message == zep::kMessageCleanup) Show();
    (**ioRecord).result = 0;
}

}  // namespace

extern "C" ZTK_EXPORT int ZEPMain(zep::IORecordHandle record) {
    ioRecord = record;
    (**record).entry = reinterpret_cast<std::uintptr_t>(&Entry);
    (**record).type = zep::kExtensionType;
    (**record).result = 0;
    return 0;
}
