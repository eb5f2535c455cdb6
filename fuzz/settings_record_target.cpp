// The saved settings record loader on arbitrary bytes of any size, both ways a record comes in:
// from the host's preferences at start-up and from an experiment with the load-settings message.
// Whatever was loaded must still build into a record that loads back.
#include <string>

#include "entry/settings_record.h"
#include "host/host.h"
#include "host/memory.h"
#include "ports/port_list.h"
#include "targets.h"
#include "ztk2_abi.h"

namespace ztk::fuzz {

int FuzzSettingsRecord(const std::uint8_t* data, std::size_t size) {
    tarq::Host& host = FuzzHost();
    if (size == 0) return 0;
    const std::string record(reinterpret_cast<const char*>(data + 1), size - 1);

    if (data[0] & 1) {
        // The host's handle holds exactly the record, so reading past its end is caught.
        Handle handle = tarq::NewHandleWithBytes(record.data(), static_cast<std::int64_t>(record.size()));
        FUZZ_CHECK(handle != nullptr);
        host.SendMessage(zep::kMessageLoadSettings, {reinterpret_cast<std::intptr_t>(handle)});
        ::DisposeHandle(handle);
    } else {
        host.Preferences() = record;
        const int result = LoadSettingsFromPreferences();
        FUZZ_CHECK(result >= 0 && result <= kSettingsEmptyRecord);
    }

    Handle rebuilt = nullptr;
    FUZZ_CHECK(BuildSettingsRecord(&rebuilt) == 0);
    FUZZ_CHECK(LoadSettingsRecord(rebuilt, 1) == kSettingsLoaded);
    ::DisposeHandle(rebuilt);
    return 0;
}

}  // namespace ztk::fuzz
