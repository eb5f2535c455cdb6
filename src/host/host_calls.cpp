// Each host routine: its name for the main-thread check, its off-thread answer, its call code
// and its items.
#include "host_calls.h"

#include "kit.h"

namespace ztk {

namespace {
// Fills the off-thread answer that CallChecked needs for routines returning void, which discard
// it.
constexpr std::int64_t kNothing = 0;

// Host results arrive as 64 bits and this keeps the low 32, which suits codes and counts. An
// address must not pass through here; ZEPResourceMenuIDToMenuRef converts its result without it.
int AsInt(std::int64_t result) { return static_cast<int>(result); }
}  // namespace

void TarqError(const char* title, int code) { CallChecked("TarqError", kNothing, zep::kCallTarqError, title, code); }
// Goes through Call, not CallChecked, so a call from another thread is not turned away here.
void PrintNotice(const char* text) { Call(zep::kCallPrintNotice, text); }
int WatchCursor() { return AsInt(CallChecked("WatchCursor", 0, zep::kCallWatchCursor, 2)); }

// The handle is cleared before the thread check, so a caller turned away with kNotThreadSafe holds
// null and not a stale handle.
int GetZEPPrefsHandle(Handle* handle) {
    *handle = nullptr;
    return AsInt(CallChecked("GetZEPPrefsHandle", kNotThreadSafe, zep::kCallGetZEPPrefsHandle, handle));
}

int SaveZEPPrefsHandle(Handle handle) {
    return AsInt(CallChecked("SaveZEPPrefsHandle", kNotThreadSafe, zep::kCallSaveZEPPrefsHandle, handle));
}

int ZEPDisplayHelpTopic(const char* title, const char* topic, int flags) {
    return AsInt(CallChecked("ZEPDisplayHelpTopic", kNotThreadSafe, zep::kCallDisplayHelpTopic, title, topic, flags));
}

// The items must keep the order of the parameters, since the host gets them by position. The
// execute function travels as a plain address, which ToItem passes on unchanged.
int RegisterOperation(const char* cmdTemplate, const char* numericOutputs, const char* stringOutputs,
                      int blockSize, zep::ExecuteFunction execute, int options) {
    return AsInt(CallChecked("RegisterOperation", kNotThreadSafe, zep::kCallRegisterOperation, cmdTemplate,
                             numericOutputs, stringOutputs, blockSize, reinterpret_cast<void*>(execute), options));
}

// ToItem refuses floating-point values at compile time, so the number goes by the address of this
// parameter. That address is valid just until the routine returns.
int StoreOutputNumber(const char* name, double value) { return AsInt(Call(zep::kCallStoreOutputNumber, name, &value)); }

int StoreOutputString(const char* name, const char* text) {
    return AsInt(Call(zep::kCallStoreOutputString, name, text));
}

// The number type comes back through the pointer. It is not preset here, so look at the result
// before using it.
int GetNamedVariableType(const char* name, int* numberType) {
    return AsInt(Call(zep::kCallGetNamedVariableType, name, numberType));
}

// Both parts go by address, as in StoreOutputNumber, and the imaginary part is passed whatever the
// variable's type.
int StoreNumberInVariable(const char* name, double real, double imaginary) {
    return AsInt(Call(zep::kCallStoreNumberInVariable, name, &real, &imaginary));
}

// The length travels as its own 64-bit item, so it is not shortened on the way.
int StoreTextInVariable(const char* name, const char* text, std::int64_t length) {
    return AsInt(Call(zep::kCallStoreTextInVariable, name, text, length));
}

// Makes the thread check itself because CallChecked can only supply a return value, while here two
// outputs need one as well. Off the main thread the rectangle and state are zeroed; on it they are
// left for the host to fill.
int GetTarqWindowPositionAndState(WindowRef window, zep::HostRect* rect, int* state) {
    if (!IsMainThread("GetTarqWindowPositionAndState")) {
        *rect = zep::HostRect{};
        *state = 0;
        return kNotThreadSafe;
    }
    return AsInt(Call(zep::kCallGetTarqWindowPositionAndState, window, rect, state));
}

// Off the main thread this answers 0, which a caller cannot tell from a 0 given by the host.
int SetTarqWindowPositionAndState(WindowRef window, const zep::HostRect* rect, int state) {
    return AsInt(CallChecked("SetTarqWindowPositionAndState", 0, zep::kCallSetTarqWindowPositionAndState, window,
                             rect, state));
}

// Off the main thread the answer is 0, the same as for a window that is not active.
int IsTarqWindowActive(WindowRef window) {
    return AsInt(CallChecked("IsTarqWindowActive", 0, zep::kCallIsTarqWindowActive, window));
}

void ShowAndActivateTarqWindow(WindowRef window) {
    CallChecked("ShowAndActivateTarqWindow", kNothing, zep::kCallShowAndActivateTarqWindow, window);
}

// Both outputs are cleared before the thread check, so after a refused call the caller holds null
// for the text handle and the window. Start passes the fields of the extension state directly, so
// they are reset too.
int TUNew2(const char* title, const zep::HostRect* rect, Handle* textHandle, WindowRef* window) {
    *textHandle = nullptr;
    *window = nullptr;
    return AsInt(CallChecked("TUNew2", kNotThreadSafe, zep::kCallTUNew2, title, rect, textHandle, window));
}

int TUSetStatusArea(Handle textHandle, const char* text, int flags, int width) {
    return AsInt(CallChecked("TUSetStatusArea", kNotThreadSafe, zep::kCallTUSetStatusArea, textHandle, text, flags, width));
}

// The handle is passed by value, so the caller's copy stays set after disposal.
// DisposeTerminalWindow therefore nulls its own fields afterwards; another caller must do the
// same.
void TUDispose(Handle h) { CallChecked("TUDispose", kNothing, zep::kCallTUDispose, h); }
void TUDisplaySelection(Handle h) { CallChecked("TUDisplaySelection", kNothing, zep::kCallTUDisplaySelection, h); }
void TUGrow(Handle h, int size) { CallChecked("TUGrow", kNothing, zep::kCallTUGrow, h, size); }
void TUUpdate(Handle h) { CallChecked("TUUpdate", kNothing, zep::kCallTUUpdate, h); }
void TUFind(Handle h, int findMessage) { CallChecked("TUFind", kNothing, zep::kCallTUFind, h, findMessage); }
void TUReplace(Handle h) { CallChecked("TUReplace", kNothing, zep::kCallTUReplace, h); }
void TUIndentLeft(Handle h) { CallChecked("TUIndentLeft", kNothing, zep::kCallTUIndentLeft, h); }
void TUIndentRight(Handle h) { CallChecked("TUIndentRight", kNothing, zep::kCallTUIndentRight, h); }
// The message item is a full 64-bit value that ToItem leaves unchanged. Narrowing the parameter to
// int would cut an address carried in it; the same holds for TUActivate and TUNull.
void TUClick(Handle h, std::int64_t item) { CallChecked("TUClick", kNothing, zep::kCallTUClick, h, item); }
void TUActivate(Handle h, std::int64_t item) { CallChecked("TUActivate", kNothing, zep::kCallTUActivate, h, item); }
int TUIdle(Handle h) { return AsInt(CallChecked("TUIdle", 0, zep::kCallTUIdle, h)); }
void TUNull(Handle h, std::int64_t item) { CallChecked("TUNull", kNothing, zep::kCallTUNull, h, item); }
void TUCopy(Handle h) { CallChecked("TUCopy", kNothing, zep::kCallTUCopy, h); }
void TUCut(Handle h) { CallChecked("TUCut", kNothing, zep::kCallTUCut, h); }
void TUPaste(Handle h) { CallChecked("TUPaste", kNothing, zep::kCallTUPaste, h); }
void TUClear(Handle h) { CallChecked("TUClear", kNothing, zep::kCallTUClear, h); }
// The key event is handed on by address and not examined here, so its layout is a matter between
// the caller and the host.
void TUKey(Handle h, const void* keyEvent) { CallChecked("TUKey", kNothing, zep::kCallTUKey, h, keyEvent); }

// The off-thread answer is 0, not kNotThreadSafe, so a 0 alone does not prove that the text went
// in.
int TUInsert(Handle h, const char* text, std::int64_t length) {
    return AsInt(CallChecked("TUInsert", 0, zep::kCallTUInsert, h, text, length));
}

int TUReceivedBytes(Handle h, const char* bytes, std::int64_t count) {
    return AsInt(CallChecked("TUReceivedBytes", 0, zep::kCallTUReceivedBytes, h, bytes, count));
}

int TUDelete(Handle h) { return AsInt(CallChecked("TUDelete", 0, zep::kCallTUDelete, h)); }
int TUFixEditMenu(Handle h) { return AsInt(CallChecked("TUFixEditMenu", 0, zep::kCallTUFixEditMenu, h)); }
int TUFixFileMenu(Handle h) { return AsInt(CallChecked("TUFixFileMenu", 0, zep::kCallTUFixFileMenu, h)); }
void TUUndo(Handle h) { CallChecked("TUUndo", kNothing, zep::kCallTUUndo, h); }
void TUPrint(Handle h) { CallChecked("TUPrint", kNothing, zep::kCallTUPrint, h); }

// The host gets the address of the type codes, so typeCount must match the number of elements in
// the array.
int TUSFInsertFile(Handle h, const char* prompt, const std::uint32_t* fileTypes, int typeCount) {
    return AsInt(CallChecked("TUSFInsertFile", kNotThreadSafe, zep::kCallTUSFInsertFile, h, prompt, fileTypes, typeCount));
}

// The file type goes by value, and ToItem sign-extends it from 32 bits. FourCharCode("TEXT") is
// 0x54455854 and arrives as the same positive number; a first character of 0x80 or more would make
// the item negative.
int TUSFWriteFile(Handle h, const char* prompt, std::uint32_t fileType, int flag) {
    return AsInt(CallChecked("TUSFWriteFile", kNotThreadSafe, zep::kCallTUSFWriteFile, h, prompt, fileType, flag));
}

void TUPageSetupDialog(Handle h) { CallChecked("TUPageSetupDialog", kNothing, zep::kCallTUPageSetupDialog, h); }
int TUSelectAll(Handle h) { return AsInt(CallChecked("TUSelectAll", 0, zep::kCallTUSelectAll, h)); }

// Neither location is preset, so off the main thread both keep their old contents and the result,
// kNotThreadSafe, is the one sign of it.
int TUGetSelLocs(Handle h, zep::TextLocation* start, zep::TextLocation* end) {
    return AsInt(CallChecked("TUGetSelLocs", kNotThreadSafe, zep::kCallTUGetSelLocs, h, start, end));
}

int TUSetSelLocs(Handle h, const zep::TextLocation* start, const zep::TextLocation* end, int flags) {
    return AsInt(CallChecked("TUSetSelLocs", kNotThreadSafe, zep::kCallTUSetSelLocs, h, start, end, flags));
}

// Unlike TUNew2, this does not clear the output handle first. After a refused call it still holds
// what the caller put there, so test the result before using it.
int TUFetchSelectedText(Handle h, Handle* text, int reserved1, int reserved2) {
    return AsInt(CallChecked("TUFetchSelectedText", kNotThreadSafe, zep::kCallTUFetchSelectedText, h, text, reserved1,
                             reserved2));
}

// As with TUFetchSelectedText, the output handle is untouched when the call is refused.
int TUFetchText2(Handle h, const zep::TextLocation* start, const zep::TextLocation* end, Handle* text, int reserved1,
                 int reserved2) {
    return AsInt(CallChecked("TUFetchText2", kNotThreadSafe, zep::kCallTUFetchText2, h, start, end, text, reserved1,
                             reserved2));
}

void TUMoveToPreferredPosition(Handle h) {
    CallChecked("TUMoveToPreferredPosition", kNothing, zep::kCallTUMoveToPreferredPosition, h);
}
void TUMoveToFullSizePosition(Handle h) {
    CallChecked("TUMoveToFullSizePosition", kNothing, zep::kCallTUMoveToFullSizePosition, h);
}
void TURetrieveWindow(Handle h) { CallChecked("TURetrieveWindow", kNothing, zep::kCallTURetrieveWindow, h); }

// The 64-bit result is turned into a pointer without AsInt, which would lose the upper half of an
// address. The off-thread 0 becomes a null menu reference, so callers should be ready for null.
MenuRef ZEPResourceMenuIDToMenuRef(int resourceMenuId) {
    return reinterpret_cast<MenuRef>(static_cast<std::intptr_t>(
        CallChecked("ZEPResourceMenuIDToMenuRef", 0, zep::kCallResourceMenuIDToMenuRef, resourceMenuId)));
}

int ActualToResourceMenuID(int menuId) {
    return AsInt(CallChecked("ActualToResourceMenuID", 0, zep::kCallActualToResourceMenuID, menuId));
}

// The off-thread answer is 0, so a caller should not take it for a converted item number without
// checking.
int ResourceToActualItem(int resourceMenuId, int resourceItem) {
    return AsInt(CallChecked("ResourceToActualItem", 0, zep::kCallResourceToActualItem, resourceMenuId, resourceItem));
}

int SetTarqMenuItem(int menuMessage, int enable, const char* text, int further) {
    return AsInt(CallChecked("SetTarqMenuItem", 0, zep::kCallSetTarqMenuItem, menuMessage, enable, text, further));
}

// Off the main thread the count is 0, as for an empty menu, so a loop over the items does nothing.
int ZEPCountMenuItems(MenuRef menu) { return AsInt(CallChecked("ZEPCountMenuItems", 0, zep::kCallCountMenuItems, menu)); }

// Emptying the buffer before the thread check leaves a terminated string even when the call is
// refused, so the buffer must never be null.
int ZEPGetMenuItemText(MenuRef menu, int item, char* buffer) {
    buffer[0] = '\0';
    return AsInt(CallChecked("ZEPGetMenuItemText", kNotThreadSafe, zep::kCallGetMenuItemText, menu, item, buffer));
}

int ZEPSetMenuItemText(MenuRef menu, int item, const char* text) {
    return AsInt(CallChecked("ZEPSetMenuItemText", kNotThreadSafe, zep::kCallSetMenuItemText, menu, item, text));
}

int ZEPAppendMenuItem(MenuRef menu, const char* text) {
    return AsInt(CallChecked("ZEPAppendMenuItem", kNotThreadSafe, zep::kCallAppendMenuItem, menu, text));
}

// The bounds go to the host as given; no order or range check is made here.
int ZEPDeleteMenuItemRange(MenuRef menu, int first, int last) {
    return AsInt(CallChecked("ZEPDeleteMenuItemRange", kNotThreadSafe, zep::kCallDeleteMenuItemRange, menu, first, last));
}

int ZEPEnableMenuItem(MenuRef menu, int item) {
    return AsInt(CallChecked("ZEPEnableMenuItem", kNotThreadSafe, zep::kCallEnableMenuItem, menu, item));
}

int ZEPDisableMenuItem(MenuRef menu, int item) {
    return AsInt(CallChecked("ZEPDisableMenuItem", kNotThreadSafe, zep::kCallDisableMenuItem, menu, item));
}

int ZEPCheckMenuItem(MenuRef menu, int item, int checked) {
    return AsInt(CallChecked("ZEPCheckMenuItem", kNotThreadSafe, zep::kCallCheckMenuItem, menu, item, checked));
}

}  // namespace ztk
