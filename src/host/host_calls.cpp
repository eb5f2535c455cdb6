// Each host routine: its name for the main-thread check, its off-thread answer, its call code
// and its items.
#include "host_calls.h"

#include "kit.h"

namespace ztk {

namespace {
constexpr std::int64_t kNothing = 0;

int AsInt(std::int64_t result) { return static_cast<int>(result); }
}  // namespace

void TarqError(const char* title, int code) { CallChecked("TarqError", kNothing, abi::kCallTarqError, title, code); }
void PrintNotice(const char* text) { Call(abi::kCallPrintNotice, text); }
int WatchCursor() { return AsInt(CallChecked("WatchCursor", 0, abi::kCallWatchCursor, 2)); }

int GetZEPPrefsHandle(Handle* handle) {
    *handle = nullptr;
    return AsInt(CallChecked("GetZEPPrefsHandle", kNotThreadSafe, abi::kCallGetZEPPrefsHandle, handle));
}

int SaveZEPPrefsHandle(Handle handle) {
    return AsInt(CallChecked("SaveZEPPrefsHandle", kNotThreadSafe, abi::kCallSaveZEPPrefsHandle, handle));
}

int ZEPDisplayHelpTopic(const char* title, const char* topic, int flags) {
    return AsInt(CallChecked("ZEPDisplayHelpTopic", kNotThreadSafe, abi::kCallDisplayHelpTopic, title, topic, flags));
}

int RegisterOperation(const char* cmdTemplate, const char* numericOutputs, const char* stringOutputs,
                      int blockSize, abi::ExecuteFunction execute, int options) {
    return AsInt(CallChecked("RegisterOperation", kNotThreadSafe, abi::kCallRegisterOperation, cmdTemplate,
                             numericOutputs, stringOutputs, blockSize, reinterpret_cast<void*>(execute), options));
}

int StoreOutputNumber(const char* name, double value) { return AsInt(Call(abi::kCallStoreOutputNumber, name, &value)); }

int StoreOutputString(const char* name, const char* text) {
    return AsInt(Call(abi::kCallStoreOutputString, name, text));
}

int GetNamedVariableType(const char* name, int* numberType) {
    return AsInt(Call(abi::kCallGetNamedVariableType, name, numberType));
}

int StoreNumberInVariable(const char* name, double real, double imaginary) {
    return AsInt(Call(abi::kCallStoreNumberInVariable, name, &real, &imaginary));
}

int StoreTextInVariable(const char* name, const char* text, std::int64_t length) {
    return AsInt(Call(abi::kCallStoreTextInVariable, name, text, length));
}

int GetTarqWindowPositionAndState(WindowRef window, abi::HostRect* rect, int* state) {
    if (!IsMainThread("GetTarqWindowPositionAndState")) {
        *rect = abi::HostRect{};
        *state = 0;
        return kNotThreadSafe;
    }
    return AsInt(Call(abi::kCallGetTarqWindowPositionAndState, window, rect, state));
}

int SetTarqWindowPositionAndState(WindowRef window, const abi::HostRect* rect, int state) {
    return AsInt(CallChecked("SetTarqWindowPositionAndState", 0, abi::kCallSetTarqWindowPositionAndState, window,
                             rect, state));
}

int IsTarqWindowActive(WindowRef window) {
    return AsInt(CallChecked("IsTarqWindowActive", 0, abi::kCallIsTarqWindowActive, window));
}

void ShowAndActivateTarqWindow(WindowRef window) {
    CallChecked("ShowAndActivateTarqWindow", kNothing, abi::kCallShowAndActivateTarqWindow, window);
}

int TUNew2(const char* title, const abi::HostRect* rect, Handle* textHandle, WindowRef* window) {
    *textHandle = nullptr;
    *window = nullptr;
    return AsInt(CallChecked("TUNew2", kNotThreadSafe, abi::kCallTUNew2, title, rect, textHandle, window));
}

int TUSetStatusArea(Handle textHandle, const char* text, int flags, int width) {
    return AsInt(CallChecked("TUSetStatusArea", kNotThreadSafe, abi::kCallTUSetStatusArea, textHandle, text, flags, width));
}

void TUDispose(Handle h) { CallChecked("TUDispose", kNothing, abi::kCallTUDispose, h); }
void TUDisplaySelection(Handle h) { CallChecked("TUDisplaySelection", kNothing, abi::kCallTUDisplaySelection, h); }
void TUGrow(Handle h, int size) { CallChecked("TUGrow", kNothing, abi::kCallTUGrow, h, size); }
void TUUpdate(Handle h) { CallChecked("TUUpdate", kNothing, abi::kCallTUUpdate, h); }
void TUFind(Handle h, int findMessage) { CallChecked("TUFind", kNothing, abi::kCallTUFind, h, findMessage); }
void TUReplace(Handle h) { CallChecked("TUReplace", kNothing, abi::kCallTUReplace, h); }
void TUIndentLeft(Handle h) { CallChecked("TUIndentLeft", kNothing, abi::kCallTUIndentLeft, h); }
void TUIndentRight(Handle h) { CallChecked("TUIndentRight", kNothing, abi::kCallTUIndentRight, h); }
void TUClick(Handle h, std::int64_t item) { CallChecked("TUClick", kNothing, abi::kCallTUClick, h, item); }
void TUActivate(Handle h, std::int64_t item) { CallChecked("TUActivate", kNothing, abi::kCallTUActivate, h, item); }
int TUIdle(Handle h) { return AsInt(CallChecked("TUIdle", 0, abi::kCallTUIdle, h)); }
void TUNull(Handle h, std::int64_t item) { CallChecked("TUNull", kNothing, abi::kCallTUNull, h, item); }
void TUCopy(Handle h) { CallChecked("TUCopy", kNothing, abi::kCallTUCopy, h); }
void TUCut(Handle h) { CallChecked("TUCut", kNothing, abi::kCallTUCut, h); }
void TUPaste(Handle h) { CallChecked("TUPaste", kNothing, abi::kCallTUPaste, h); }
void TUClear(Handle h) { CallChecked("TUClear", kNothing, abi::kCallTUClear, h); }
void TUKey(Handle h, const void* keyEvent) { CallChecked("TUKey", kNothing, abi::kCallTUKey, h, keyEvent); }

int TUInsert(Handle h, const char* text, std::int64_t length) {
    return AsInt(CallChecked("TUInsert", 0, abi::kCallTUInsert, h, text, length));
}

int TUDelete(Handle h) { return AsInt(CallChecked("TUDelete", 0, abi::kCallTUDelete, h)); }
int TUFixEditMenu(Handle h) { return AsInt(CallChecked("TUFixEditMenu", 0, abi::kCallTUFixEditMenu, h)); }
int TUFixFileMenu(Handle h) { return AsInt(CallChecked("TUFixFileMenu", 0, abi::kCallTUFixFileMenu, h)); }
void TUUndo(Handle h) { CallChecked("TUUndo", kNothing, abi::kCallTUUndo, h); }
void TUPrint(Handle h) { CallChecked("TUPrint", kNothing, abi::kCallTUPrint, h); }

int TUSFInsertFile(Handle h, const char* prompt, const std::uint32_t* fileTypes, int typeCount) {
    return AsInt(CallChecked("TUSFInsertFile", kNotThreadSafe, abi::kCallTUSFInsertFile, h, prompt, fileTypes, typeCount));
}

int TUSFWriteFile(Handle h, const char* prompt, std::uint32_t fileType, int flag) {
    return AsInt(CallChecked("TUSFWriteFile", kNotThreadSafe, abi::kCallTUSFWriteFile, h, prompt, fileType, flag));
}

void TUPageSetupDialog(Handle h) { CallChecked("TUPageSetupDialog", kNothing, abi::kCallTUPageSetupDialog, h); }
int TUSelectAll(Handle h) { return AsInt(CallChecked("TUSelectAll", 0, abi::kCallTUSelectAll, h)); }

int TUGetSelLocs(Handle h, abi::TextLocation* start, abi::TextLocation* end) {
    return AsInt(CallChecked("TUGetSelLocs", kNotThreadSafe, abi::kCallTUGetSelLocs, h, start, end));
}

int TUSetSelLocs(Handle h, const abi::TextLocation* start, const abi::TextLocation* end, int flags) {
    return AsInt(CallChecked("TUSetSelLocs", kNotThreadSafe, abi::kCallTUSetSelLocs, h, start, end, flags));
}

int TUFetchSelectedText(Handle h, Handle* text, int reserved1, int reserved2) {
    return AsInt(CallChecked("TUFetchSelectedText", kNotThreadSafe, abi::kCallTUFetchSelectedText, h, text, reserved1,
                             reserved2));
}

int TUFetchText2(Handle h, const abi::TextLocation* start, const abi::TextLocation* end, Handle* text, int reserved1,
                 int reserved2) {
    return AsInt(CallChecked("TUFetchText2", kNotThreadSafe, abi::kCallTUFetchText2, h, start, end, text, reserved1,
                             reserved2));
}

void TUMoveToPreferredPosition(Handle h) {
    CallChecked("TUMoveToPreferredPosition", kNothing, abi::kCallTUMoveToPreferredPosition, h);
}
void TUMoveToFullSizePosition(Handle h) {
    CallChecked("TUMoveToFullSizePosition", kNothing, abi::kCallTUMoveToFullSizePosition, h);
}
void TURetrieveWindow(Handle h) { CallChecked("TURetrieveWindow", kNothing, abi::kCallTURetrieveWindow, h); }

MenuRef ZEPResourceMenuIDToMenuRef(int resourceMenuId) {
    return reinterpret_cast<MenuRef>(static_cast<std::intptr_t>(
        CallChecked("ZEPResourceMenuIDToMenuRef", 0, abi::kCallResourceMenuIDToMenuRef, resourceMenuId)));
}

int ActualToResourceMenuID(int menuId) {
    return AsInt(CallChecked("ActualToResourceMenuID", 0, abi::kCallActualToResourceMenuID, menuId));
}

int ResourceToActualItem(int resourceMenuId, int resourceItem) {
    return AsInt(CallChecked("ResourceToActualItem", 0, abi::kCallResourceToActualItem, resourceMenuId, resourceItem));
}

int SetTarqMenuItem(int menuMessage, int enable, const char* text, int further) {
    return AsInt(CallChecked("SetTarqMenuItem", 0, abi::kCallSetTarqMenuItem, menuMessage, enable, text, further));
}

int ZEPCountMenuItems(MenuRef menu) { return AsInt(CallChecked("ZEPCountMenuItems", 0, abi::kCallCountMenuItems, menu)); }

int ZEPGetMenuItemText(MenuRef menu, int item, char* buffer) {
    buffer[0] = '\0';
    return AsInt(CallChecked("ZEPGetMenuItemText", kNotThreadSafe, abi::kCallGetMenuItemText, menu, item, buffer));
}

int ZEPSetMenuItemText(MenuRef menu, int item, const char* text) {
    return AsInt(CallChecked("ZEPSetMenuItemText", kNotThreadSafe, abi::kCallSetMenuItemText, menu, item, text));
}

int ZEPAppendMenuItem(MenuRef menu, const char* text) {
    return AsInt(CallChecked("ZEPAppendMenuItem", kNotThreadSafe, abi::kCallAppendMenuItem, menu, text));
}

int ZEPDeleteMenuItemRange(MenuRef menu, int first, int last) {
    return AsInt(CallChecked("ZEPDeleteMenuItemRange", kNotThreadSafe, abi::kCallDeleteMenuItemRange, menu, first, last));
}

int ZEPEnableMenuItem(MenuRef menu, int item) {
    return AsInt(CallChecked("ZEPEnableMenuItem", kNotThreadSafe, abi::kCallEnableMenuItem, menu, item));
}

int ZEPDisableMenuItem(MenuRef menu, int item) {
    return AsInt(CallChecked("ZEPDisableMenuItem", kNotThreadSafe, abi::kCallDisableMenuItem, menu, item));
}

int ZEPCheckMenuItem(MenuRef menu, int item, int checked) {
    return AsInt(CallChecked("ZEPCheckMenuItem", kNotThreadSafe, abi::kCallCheckMenuItem, menu, item, checked));
}

}  // namespace ztk
