// I/O record accessors and the host-call primitive.
#include <cstring>

#include "kit.h"

namespace ztk {

// Until ZEPInit stores the I/O record handle, Record() has nothing to dereference, so the
// accessors and CallHost need ZEPInit to have run.
KitState kit{};

namespace {

zep::IORecord& Record() { return **kit.ioRecord; }

// Each call builds its own record on the stack, so a host call nested inside another cannot
// overwrite the outer one's items or result.
std::int64_t CallThroughCallRecord(std::int32_t code, const std::int64_t* items, int itemCount) {
    zep::CallRecord call;  // `result` is the host's to write
    call.marker = zep::kCallRecordMarker;
    call.ioRecord = reinterpret_cast<std::uintptr_t>(kit.ioRecord);
    call.code = code;
    call.itemCount = itemCount;
    call.items = itemCount > 0 ? reinterpret_cast<std::uintptr_t>(items) : 0;
    std::memset(call.reserved, 0, sizeof call.reserved);
    const auto callback = reinterpret_cast<zep::HostCallback>(Record().callback);
    callback(&call);
    return call.result;
}

// Reuses the shared I/O record, overwriting its items, count, message and result. Read incoming
// items with GetZEPItem before making a host call in this form. itemCount must not exceed
// kMaxItems; Call checks that at compile time, direct users of CallHost must see to it.
std::int64_t CallThroughIORecord(std::int32_t code, const std::int64_t* items, int itemCount) {
    zep::IORecord& record = Record();
    record.itemCount = static_cast<std::int16_t>(itemCount);
    for (int i = 0; i < itemCount; ++i) record.items[i] = items[i];
    // Cleared first, so a call for which the host sets no result answers 0 and not an older value.
    SetZEPResult(0);
    SetZEPMessage(code);
    const auto callback = reinterpret_cast<zep::HostCallback>(Record().callback);
    callback(kit.ioRecord);
    return GetZEPResult();
}

}  // namespace

// In these accessors the thread check only warns; its answer is ignored and the access goes ahead.
void SetZEPEntry(zep::EntryCallback entry) {
    IsMainThread("SetZEPEntry");
    Record().entry = reinterpret_cast<std::uintptr_t>(entry);
}

void SetZEPType(std::int32_t type) {
    IsMainThread("SetZEPType");
    Record().type = type;
}

void SetZEPResult(std::int64_t result) {
    IsMainThread("SetZEPResult");
    Record().result = result;
}

std::int64_t GetZEPResult() {
    IsMainThread("GetZEPResult");
    return Record().result;
}

void SetZEPMessage(std::int32_t code) {
    IsMainThread("SetZEPMessage");
    Record().message = static_cast<std::int16_t>(code);
}

std::int32_t GetZEPMessage() {
    IsMainThread("GetZEPMessage");
    return Record().message;
}

std::int64_t GetZEPItem(int index) {
    IsMainThread("GetZEPItem");
    const zep::IORecord& record = Record();
    // With itemCount 2, indexes 0 and 1 are read and index 2 gives 0. The kMaxItems test also
    // bounds the read if the count is larger than the array.
    if (index < 0 || index >= record.itemCount || index >= zep::kMaxItems) return 0;
    return record.items[index];
}

std::int64_t CallHost(std::int32_t code, const std::int64_t* items, int itemCount) {
    return kit.useCallRecords ? CallThroughCallRecord(code, items, itemCount)
                              : CallThroughIORecord(code, items, itemCount);
}

}  // namespace ztk
