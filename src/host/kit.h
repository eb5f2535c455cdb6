// The host kit: the I/O record, the host-call primitive in its two forms, the main-thread
// check, and the kit's module-wide state.
#pragma once

#include <cstdint>
#include <type_traits>

#include "ztk2_abi.h"

namespace ztk {

constexpr int kNotThreadSafe = 978;  // a host routine called off the main thread

struct KitState {
    zep::IORecordHandle ioRecord;
    std::uint64_t mainThread;  // 0 until ZEPInit records it
    std::int32_t hostVersion;  // major*100 + minor*10 + patch
    int useCallRecords;        // 0: I/O-record form, 1: call-record form
    zep::MemoryFunctionTable memory;
    std::uint32_t lastThreadWarning;
    std::uint32_t lastAbortPoll;
};

// One instance per load; all zero until ZEPInit.
extern KitState kit;

void ZEPInit(zep::IORecordHandle ioRecord);
void SetZEPEntry(zep::EntryCallback entry);
void SetZEPType(std::int32_t type);
void SetZEPResult(std::int64_t result);
std::int64_t GetZEPResult();
void SetZEPMessage(std::int32_t code);
std::int32_t GetZEPMessage();
std::int64_t GetZEPItem(int index);

// True on the host's main thread. Otherwise false, after showing the throttled warning box that
// names the routine.
bool IsMainThread(const char* routineName);

// One host call with up to zep::kMaxItems items, in the form chosen at start-up.
std::int64_t CallHost(std::int32_t code, const std::int64_t* items, int itemCount);

// An address travels unchanged, an integer of 32 bits or less sign-extended.
template <typename T>
std::int64_t ToItem(T value) {
    static_assert(!std::is_floating_point_v<T>, "numbers go to the host by the address of a double");
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
        return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(value));
    else if constexpr (sizeof(T) <= 4)
        return static_cast<std::int64_t>(static_cast<std::int32_t>(value));
    else
        return static_cast<std::int64_t>(value);
}

template <typename... Args>
std::int64_t Call(std::int32_t code, Args... args) {
    static_assert(sizeof...(Args) <= zep::kMaxItems);
    if constexpr (sizeof...(Args) == 0) {
        return CallHost(code, nullptr, 0);
    } else {
        const std::int64_t items[] = {ToItem(args)...};
        return CallHost(code, items, static_cast<int>(sizeof...(Args)));
    }
}

// A host call guarded by the main-thread check: off the main thread it answers `offThread`.
template <typename... Args>
std::int64_t CallChecked(const char* routineName, std::int64_t offThread, std::int32_t code, Args... args) {
    if (!IsMainThread(routineName)) return offThread;
    return Call(code, args...);
}

}  // namespace ztk
