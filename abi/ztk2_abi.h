// The contract between ZTK2 and its host: the I/O record, the call record, message and call
// codes, the memory-function table, the wave header and the host's exported routines.
// Both sides of the boundary include this header and nothing else of each other.
#pragma once

#include <cstddef>
#include <cstdint>

// How the host's exported routines are declared: empty on POSIX; the Windows build defines it as
// dllimport on the library's side and dllexport on the host's.
#ifndef TARQ_API
#define TARQ_API
#endif

typedef char* Ptr;
typedef char** Handle;  // address of a pointer to a movable block

namespace zep {

constexpr int kMaxItems = 8;  // items the library ever passes or reads

#pragma pack(push, 1)

// Host-owned; the library keeps its handle and dereferences it at every access.
struct IORecord {
    std::uint8_t hostReserved0[2];
    std::int32_t type;
    std::int64_t result;
    std::int32_t status;
    std::uint64_t callback;  // std::intptr_t (*)(void*)
    std::uint64_t entry;     // void (*)()
    std::uint8_t hostReserved1[16];
    std::int16_t message;
    std::uint8_t hostReserved2[6];
    std::int16_t itemCount;
    std::int64_t items[kMaxItems];
};

// Built on the caller's stack for one host call in the call-record form.
struct CallRecord {
    std::int32_t marker;  // kCallRecordMarker
    std::uint64_t ioRecord;
    std::int32_t code;
    std::int32_t itemCount;
    std::uint64_t items;  // address of itemCount 64-bit items, or 0
    std::uint8_t reserved[32];
    std::int64_t result;
};

struct HostRect {
    std::int16_t top, left, bottom, right;
};

struct TextLocation {
    std::int32_t paragraph;
    std::int16_t position;
    std::int16_t padding;
};

// The fields of the host's wave header that the library may read directly (layout version 1).
struct WaveHeader {
    std::uint8_t hostReserved0[16];
    std::int64_t pointCount;
    std::int16_t numberType;
    std::uint8_t hostReserved1[8];
    std::int16_t layoutVersion;
    std::uint8_t hostReserved2[44];
    std::int64_t dimensionSizes[4];
    std::uint8_t hostReserved3[288];
};

#pragma pack(pop)

static_assert(offsetof(IORecord, type) == 2);
static_assert(offsetof(IORecord, result) == 6);
static_assert(offsetof(IORecord, status) == 14);
static_assert(offsetof(IORecord, callback) == 18);
static_assert(offsetof(IORecord, entry) == 26);
static_assert(offsetof(IORecord, message) == 50);
static_assert(offsetof(IORecord, itemCount) == 58);
static_assert(offsetof(IORecord, items) == 60);
static_assert(sizeof(IORecord) == 124);

static_assert(offsetof(CallRecord, ioRecord) == 4);
static_assert(offsetof(CallRecord, code) == 12);
static_assert(offsetof(CallRecord, itemCount) == 16);
static_assert(offsetof(CallRecord, items) == 20);
static_assert(offsetof(CallRecord, reserved) == 28);
static_assert(offsetof(CallRecord, result) == 60);
static_assert(sizeof(CallRecord) == 68);

static_assert(sizeof(HostRect) == 8);
static_assert(sizeof(TextLocation) == 8);

static_assert(offsetof(WaveHeader, pointCount) == 16);
static_assert(offsetof(WaveHeader, numberType) == 24);
static_assert(offsetof(WaveHeader, layoutVersion) == 34);
static_assert(offsetof(WaveHeader, dimensionSizes) == 80);
static_assert(sizeof(WaveHeader) == 400);
constexpr std::size_t kWaveDataOffset = 400;

constexpr std::int32_t kCallRecordMarker = 1000;
constexpr std::int32_t kExtensionType = 3;

using HostCallback = std::intptr_t (*)(void* ioRecordHandleOrCallRecord);
using EntryCallback = void (*)();
using IORecordHandle = IORecord**;
using ZEPMainFunction = int (*)(IORecordHandle);
using ExecuteFunction = int (*)(void* parameterBlock);

// The key-event record of edit message 1509 is read at these byte offsets.
constexpr std::size_t kKeyEventKindOffset = 0;      // 16-bit, 1 = key
constexpr std::size_t kKeyEventSpecialOffset = 40;  // 16-bit special-key code, 0 = ordinary
constexpr std::size_t kKeyEventTextOffset = 74;     // NUL-terminated typed characters

// Host messages delivered to the entry callback.
enum Message : std::int16_t {
    kMessageIdle = 2,
    kMessageClear = 4,
    kMessageSaveSettings = 7,
    kMessageLoadSettings = 8,
    kMessageModified = 9,
    kMessageMenuItem = 10,
    kMessageMenuEnable = 11,
    kMessageCleanup = 12,
    // Beyond the original messages: item0 nonzero asks the extension to hand the host the
    // terminal's received bytes as they came (host call kCallTUReceivedBytes), 0 stops it.
    kMessageTellReceivedBytes = 40,
    kMessageWindowFirst = 1000,
    kMessageActivate = 1000,
    kMessageUpdate = 1001,
    kMessageGrow = 1002,
    kMessageWindowMoved = 1003,
    kMessageZoom = 1004,
    kMessageMinimumSize = 1005,
    kMessagePageSetup = 1106,
    kMessagePrint = 1107,
    kMessageCloseRequest = 1150,
    kMessageMoveToPreferred = 1154,
    kMessageMoveToFullSize = 1155,
    kMessageRetrieve = 1156,
    kMessageWindowLast = 1299,
    kMessageEditFirst = 1500,
    kMessageClick = 1507,
    kMessageNull = 1508,
    kMessageKey = 1509,
    kMessageUndo = 1550,
    kMessageCut = 1552,
    kMessageCopy = 1553,
    kMessagePaste = 1554,
    kMessageClearSelection = 1555,
    kMessageInsertFile = 1556,
    kMessageSelectAll = 1557,
    kMessageFindFirst = 1558,
    kMessageFindLast = 1563,
    kMessageDisplaySelection = 1564,
    kMessageReplace = 1565,
    kMessageIndentLeft = 1566,
    kMessageIndentRight = 1567,
    kMessageEditLast = 1599,
};

// Host-call codes.
enum CallCode : std::int32_t {
    kCallNotifyWaveChanged = 1,
    kCallPrintNotice = 8,
    kCallWatchCursor = 33,
    kCallWaveType = 34,
    kCallWavePoints = 35,
    kCallWaveData = 37,
    kCallTarqError = 46,
    kCallActualToResourceMenuID = 62,
    kCallResourceToActualItem = 63,
    kCallSetTarqMenuItem = 69,
    kCallResourceMenuIDToMenuRef = 72,
    kCallReadNumericPoint = 87,
    kCallWriteNumericPoint = 88,
    kCallReadTextPoint = 91,
    kCallWriteTextPoint = 92,
    kCallSaveZEPPrefsHandle = 161,
    kCallGetZEPPrefsHandle = 162,
    kCallGetPathToSystemForm = 172,
    kCallDisplayHelpTopic = 175,
    kCallRegisterOperation = 187,
    kCallStoreOutputNumber = 188,
    kCallStoreOutputString = 189,
    kCallGetNamedVariableType = 190,
    kCallStoreNumberInVariable = 191,
    kCallStoreTextInVariable = 192,
    kCallProbeCallRecords = 221,
    kCallHostVersion = 238,
    kCallCountMenuItems = 241,
    kCallGetMenuItemText = 245,
    kCallSetMenuItemText = 246,
    kCallAppendMenuItem = 247,
    kCallDeleteMenuItemRange = 250,
    kCallEnableMenuItem = 251,
    kCallDisableMenuItem = 252,
    kCallCheckMenuItem = 253,
    kCallOpenFileDialog = 288,
    kCallSaveFileDialog = 289,
    kCallMemoryFunctions = 292,
    kCallTUDispose = 514,
    kCallTUDisplaySelection = 515,
    kCallTUGrow = 516,
    kCallTUUpdate = 519,
    kCallTUFind = 520,
    kCallTUReplace = 521,
    kCallTUIndentLeft = 522,
    kCallTUIndentRight = 523,
    kCallTUClick = 524,
    kCallTUActivate = 525,
    kCallTUIdle = 526,
    kCallTUNull = 527,
    kCallTUCopy = 528,
    kCallTUCut = 529,
    kCallTUPaste = 530,
    kCallTUClear = 531,
    kCallTUKey = 532,
    kCallTUInsert = 533,
    kCallTUDelete = 534,
    kCallTUFixEditMenu = 536,
    kCallTUFixFileMenu = 537,
    kCallTUUndo = 538,
    kCallTUPrint = 539,
    kCallTUSFInsertFile = 549,
    kCallTUSFWriteFile = 550,
    kCallTUPageSetupDialog = 551,
    kCallTUSelectAll = 552,
    kCallTUGetSelLocs = 554,
    kCallTUSetSelLocs = 555,
    kCallTUFetchSelectedText = 557,
    kCallTUSetStatusArea = 558,
    kCallTUMoveToPreferredPosition = 559,
    kCallTUMoveToFullSizePosition = 560,
    kCallTURetrieveWindow = 561,
    kCallTUNew2 = 562,
    kCallTUFetchText2 = 563,
    // Beyond the original calls, made only for a host that sent kMessageTellReceivedBytes: the
    // terminal's received bytes before line-end conversion (text handle, bytes, count).
    kCallTUReceivedBytes = 600,
    kCallIsTarqWindowActive = 1008,
    kCallShowAndActivateTarqWindow = 1012,
    kCallGetTarqWindowPositionAndState = 1016,
    kCallSetTarqWindowPositionAndState = 1017,
};

// The memory-function table that host call 292 fills; a null slot falls back to the export.
using NewHandleFn = Handle (*)(std::int64_t size);
using GetHandleSizeFn = std::int64_t (*)(Handle);
using SetHandleSizeFn = int (*)(Handle, std::int64_t size);
using HandToHandFn = int (*)(Handle*);
using HandAndHandFn = int (*)(Handle source, Handle destination);
using DisposeHandleFn = void (*)(Handle);
using NewPtrFn = Ptr (*)(std::int64_t size);
using GetPtrSizeFn = std::int64_t (*)(Ptr);
using SetPtrSizeFn = int (*)(Ptr, std::int64_t size);
using PtrToHandFn = int (*)(Ptr source, Handle* destination, std::int64_t size);
using PtrAndHandFn = int (*)(Ptr source, Handle destination, std::int64_t size);
using DisposePtrFn = void (*)(Ptr);

struct MemoryFunctionTable {
    NewHandleFn newHandle;
    GetHandleSizeFn getHandleSize;
    SetHandleSizeFn setHandleSize;
    HandToHandFn handToHand;
    HandAndHandFn handAndHand;
    DisposeHandleFn disposeHandle;
    NewPtrFn newPtr;
    GetPtrSizeFn getPtrSize;
    SetPtrSizeFn setPtrSize;
    PtrToHandFn ptrToHand;
    PtrAndHandFn ptrAndHand;
    DisposePtrFn disposePtr;
};
static_assert(sizeof(MemoryFunctionTable) == 12 * 8);
constexpr const char* kMemoryFunctionsName = "TQMemoryFunctions";
constexpr std::int64_t kMemoryFunctionsVersion = 800;

}  // namespace zep

// Routines exported by the host's executable (Tarq64.exe on Windows, tarq here).
extern "C" {
TARQ_API std::uint32_t TickCount(void);
TARQ_API Handle NewHandle(std::int64_t size);
TARQ_API void DisposeHandle(Handle h);
TARQ_API std::int64_t GetHandleSize(Handle h);
TARQ_API void SetHandleSize(Handle h, std::int64_t size);
TARQ_API int HandToHand(Handle* h);
TARQ_API int HandAndHand(Handle source, Handle destination);
TARQ_API Ptr NewPtr(std::int64_t size);
TARQ_API void DisposePtr(Ptr p);
TARQ_API std::int64_t GetPtrSize(Ptr p);
TARQ_API void SetPtrSize(Ptr p, std::int64_t size);
TARQ_API int PtrToHand(Ptr source, Handle* destination, std::int64_t size);
TARQ_API int PtrAndHand(Ptr source, Handle destination, std::int64_t size);
TARQ_API int MemError(void);
TARQ_API void* GetTarqModule(void);
TARQ_API void* GetZEPModule(zep::IORecordHandle ioRecord);
TARQ_API void* GetTarqClientHWND(void);
TARQ_API void GetWinIndString(void* module, char* buffer, int listNumber, int index);
TARQ_API int WindowsErrorToTarqError(int windowsError);
TARQ_API int TQGetLastError(void);
}
