// The host routines the extension calls, each one host call with a fixed code and its items in
// parameter order. Off the main thread a checked routine makes no call and answers as noted.
#pragma once

#include <cstdint>

#include "ztk2_abi.h"

namespace ztk {

using WindowRef = void*;
using MenuRef = void*;

// A four-character file-type code as the host reads it: the first character in the high byte.
constexpr std::uint32_t FourCharCode(const char (&code)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

// Errors, history, cursor, preferences and help.
void TarqError(const char* title, int code);
void PrintNotice(const char* text);  // unchecked
int WatchCursor();
int GetZEPPrefsHandle(Handle* handle);  // *handle cleared first
int SaveZEPPrefsHandle(Handle handle);
int ZEPDisplayHelpTopic(const char* title, const char* topic, int flags);

// Operations and their output variables (the variable routines are unchecked).
int RegisterOperation(const char* cmdTemplate, const char* numericOutputs, const char* stringOutputs,
                      int blockSize, zep::ExecuteFunction execute, int options);
int StoreOutputNumber(const char* name, double value);
int StoreOutputString(const char* name, const char* text);
int GetNamedVariableType(const char* name, int* numberType);
int StoreNumberInVariable(const char* name, double real, double imaginary);
int StoreTextInVariable(const char* name, const char* text, std::int64_t length);

// Host windows.
int GetTarqWindowPositionAndState(WindowRef window, zep::HostRect* rect, int* state);
int SetTarqWindowPositionAndState(WindowRef window, const zep::HostRect* rect, int state);
int IsTarqWindowActive(WindowRef window);
void ShowAndActivateTarqWindow(WindowRef window);

// Text windows.
int TUNew2(const char* title, const zep::HostRect* rect, Handle* textHandle, WindowRef* window);
int TUSetStatusArea(Handle textHandle, const char* text, int flags, int width);
void TUDispose(Handle textHandle);
void TUDisplaySelection(Handle textHandle);
void TUGrow(Handle textHandle, int size);
void TUUpdate(Handle textHandle);
void TUFind(Handle textHandle, int findMessage);
void TUReplace(Handle textHandle);
void TUIndentLeft(Handle textHandle);
void TUIndentRight(Handle textHandle);
void TUClick(Handle textHandle, std::int64_t messageItem);
void TUActivate(Handle textHandle, std::int64_t messageItem);
int TUIdle(Handle textHandle);
void TUNull(Handle textHandle, std::int64_t messageItem);
void TUCopy(Handle textHandle);
void TUCut(Handle textHandle);
void TUPaste(Handle textHandle);
void TUClear(Handle textHandle);
void TUKey(Handle textHandle, const void* keyEvent);
// Only for a host that asked with kMessageTellReceivedBytes.
int TUReceivedBytes(Handle textHandle, const char* bytes, std::int64_t count);
int TUInsert(Handle textHandle, const char* text, std::int64_t length);
int TUDelete(Handle textHandle);
int TUFixEditMenu(Handle textHandle);
int TUFixFileMenu(Handle textHandle);
void TUUndo(Handle textHandle);
void TUPrint(Handle textHandle);
int TUSFInsertFile(Handle textHandle, const char* prompt, const std::uint32_t* fileTypes, int typeCount);
int TUSFWriteFile(Handle textHandle, const char* prompt, std::uint32_t fileType, int flag);
void TUPageSetupDialog(Handle textHandle);
int TUSelectAll(Handle textHandle);
int TUGetSelLocs(Handle textHandle, zep::TextLocation* start, zep::TextLocation* end);
int TUSetSelLocs(Handle textHandle, const zep::TextLocation* start, const zep::TextLocation* end, int flags);
int TUFetchSelectedText(Handle textHandle, Handle* text, int reserved1, int reserved2);
int TUFetchText2(Handle textHandle, const zep::TextLocation* start, const zep::TextLocation* end, Handle* text,
                 int reserved1, int reserved2);
void TUMoveToPreferredPosition(Handle textHandle);
void TUMoveToFullSizePosition(Handle textHandle);
void TURetrieveWindow(Handle textHandle);

// Menus.
MenuRef ZEPResourceMenuIDToMenuRef(int resourceMenuId);
int ActualToResourceMenuID(int menuId);
int ResourceToActualItem(int resourceMenuId, int resourceItem);
int SetTarqMenuItem(int menuMessage, int enable, const char* text, int further);
int ZEPCountMenuItems(MenuRef menu);
int ZEPGetMenuItemText(MenuRef menu, int item, char* buffer);  // buffer of 256, emptied first
int ZEPSetMenuItemText(MenuRef menu, int item, const char* text);
int ZEPAppendMenuItem(MenuRef menu, const char* text);
int ZEPDeleteMenuItemRange(MenuRef menu, int first, int last);
int ZEPEnableMenuItem(MenuRef menu, int item);
int ZEPDisableMenuItem(MenuRef menu, int item);
int ZEPCheckMenuItem(MenuRef menu, int item, int checked);

}  // namespace ztk
