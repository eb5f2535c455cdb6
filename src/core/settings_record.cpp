// The saved settings record. Only the flag and the preferences handshake exist so far; building
// and applying the record's contents come with the port settings they carry.
#include "core/settings_record.h"

#include <cstring>

#include "host/host_calls.h"
#include "host/memory.h"

namespace ztk {

namespace {
constexpr std::int64_t kFlagOffset = 2;
constexpr int kNoMemory = 1;
constexpr int kNoHandle = 2;
}  // namespace

int BuildSettingsRecord(Handle* record) {
    *record = nullptr;
    return kNoMemory;
}

int LoadSettingsRecord(Handle record, int) { return record ? 0 : kNoHandle; }

std::int16_t SettingsRecordFlag(Handle record) {
    if (!record || GetHandleSize(record) < kFlagOffset + 2) return 0;
    std::int16_t flag;
    std::memcpy(&flag, *record + kFlagOffset, sizeof flag);
    return flag;
}

int LoadSettingsFromPreferences() {
    Handle record = nullptr;
    if (int error = GetZEPPrefsHandle(&record)) return error;
    const int result = LoadSettingsRecord(record, 0);
    DisposeHandle(record);
    return result;
}

void SaveSettingsToPreferences() {
    Handle record = nullptr;
    if (BuildSettingsRecord(&record) != 0) return;
    SaveZEPPrefsHandle(record);
    DisposeHandle(record);
}

}  // namespace ztk
