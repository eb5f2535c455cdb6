// Combo-box helpers over the system's CB_ messages.
#include "dialog/combo_boxes.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dialog/controls.h"

namespace ztk {

namespace {

// Fills, reads and trims combo boxes by sending CB_ messages to a dialog item. A list is cut at
// its semicolons into a fixed local buffer and added one entry at a time; LoadCombo follows that
// with the choice. Choices count from 1 and the messages from 0, so each routine that sets or
// reports a choice shifts by one. Nothing is kept here between calls: the control holds the
// entries and the selection.
constexpr int kPieceSize = 256;

LRESULT Send(HWND dialog, int item, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendDlgItemMessageA(dialog, item, message, wParam, lParam);
}

}  // namespace

void AddComboItems(HWND dialog, int item, const char* list, int length, int startIndex) {
    if (!GetDlgItem(dialog, item)) return;
    while (length > 0) {
        // The search is bounded by the length, so the list needs no terminator here.
        const void* separator = std::memchr(list, ';', static_cast<std::size_t>(length));
        const int pieceLength = separator ? static_cast<int>(static_cast<const char*>(separator) - list) : length;
        char piece[kPieceSize];
        const int kept = std::min(pieceLength, kPieceSize - 1);
        std::memcpy(piece, list, static_cast<std::size_t>(kept));
        piece[kept] = '\0';
        // The index moves on with each insertion, which keeps the list's order: "a;b" from 2 lands
        // at 2 and 3. Inserting also ignores a box's sort style, which CB_ADDSTRING follows.
        if (startIndex < kAppendComboItems)
            Send(dialog, item, CB_INSERTSTRING, static_cast<WPARAM>(startIndex++), reinterpret_cast<LPARAM>(piece));
        else
            Send(dialog, item, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(piece));
        if (!separator) break;
        // Skips the piece and its separator. "a;" leaves length 0 and ends the loop, while "a;;b"
        // adds an empty entry in the middle.
        list += pieceLength + 1;
        length -= pieceLength + 1;
    }
}

int LoadCombo(HWND dialog, int item, const char* list, int choice) {
    AddComboItems(dialog, item, list, static_cast<int>(std::strlen(list)), kAppendComboItems);
    ChooseComboItem(dialog, item, choice);
    return 0;
}

int ChooseComboItem(HWND dialog, int item, int choice) {
    // Choice 0 becomes index -1, which clears the selection; the system answers CB_ERR for that
    // too.
    return static_cast<int>(Send(dialog, item, CB_SETCURSEL, static_cast<WPARAM>(choice - 1)));
}

int ChooseComboText(HWND dialog, int item, const char* text) {
    if (!GetDlgItem(dialog, item)) return 0;
    // The search starts after the given index, so -1 covers the list from its first entry.
    const LRESULT index = Send(dialog, item, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    if (index < 0) return 0;
    Send(dialog, item, CB_SETCURSEL, static_cast<WPARAM>(index));
    return static_cast<int>(index) + 1;
}

void ReadComboChoice(HWND dialog, int item, int* choice, char* text) {
    if (!GetDlgItem(dialog, item)) return;
    const LRESULT index = Send(dialog, item, CB_GETCURSEL);
    *choice = index < 0 ? 1 : static_cast<int>(index) + 1;
    if (!text) return;
    text[0] = '\0';
    if (index < 0) return;
    // The buffer holds kControlTextSize bytes; an entry added by other means may be longer, and
    // is then read whole elsewhere and cut.
    const LRESULT length = Send(dialog, item, CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
    if (length < 0) return;
    // The length leaves out the terminator: 255 still fits the 256 bytes, 256 does not.
    if (length < kControlTextSize) {
        Send(dialog, item, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
        return;
    }
    // One byte more than the length, since CB_GETLBTEXT writes a terminator as well.
    std::string whole(static_cast<std::size_t>(length) + 1, '\0');
    Send(dialog, item, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(whole.data()));
    std::memcpy(text, whole.data(), kControlTextSize - 1);
    text[kControlTextSize - 1] = '\0';
}

void TrimCombo(HWND dialog, int item, int keep) {
    if (!GetDlgItem(dialog, item)) return;
    const LRESULT count = Send(dialog, item, CB_GETCOUNT);
    if (count < 0) return;
    // Going down keeps the remaining indices valid, as a deletion shifts the entries after it.
    // With 5 entries and keep 2, indices 4, 3 and 2 go; a negative keep empties the box.
    for (LRESULT index = count - 1; index >= std::max(keep, 0); --index)
        Send(dialog, item, CB_DELETESTRING, static_cast<WPARAM>(index));
}

}  // namespace ztk
