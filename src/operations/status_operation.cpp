// ZTKGetStatus2: the operations port's waiting byte count, its gathered line-error flags per
// channel, whether a write still runs, and the CTS line.
#include "data/store_rules.h"
#include "host/host_calls.h"
#include "operations/framework.h"
#include "operations/operations.h"
#include "operations/parameter_blocks.h"
#include "ports/port_io.h"

namespace ztk {

namespace {

constexpr int kBadChannel = 10020;
constexpr int kBadStatusCode = 10021;
constexpr int kLastStatusCode = 6;

enum StatusCode { kBytesWaiting = 0, kErrorFlags = 1, kWriteRunning = 4, kClearToSend = 5 };

}  // namespace

int ExecuteZTKGetStatus2(void* parameters) {
    const auto& block = *static_cast<const GetStatusBlock*>(parameters);
    PortRecord* port = nullptr;
    if (const int error = OpenOperationsPort(&port)) return error;
    const std::int32_t channel = StoreRuleToInt32Pattern(block.channelNumber.value);
    const std::int32_t which = StoreRuleToInt32Pattern(block.whichStatus.value);
    const std::int32_t options = StoreRuleToInt32Pattern(block.options.value);
    if (channel != 0 && channel != 1) return kBadChannel;
    if (which < 0 || which > kLastStatusCode) return kBadStatusCode;

    std::int32_t answers[6] = {};
    if (which != kBytesWaiting) {
        int clearToSendError = 0;
        if (const int error = QueryPortStatus(port, answers, &clearToSendError)) return error;
        // The errors the query took from the system are kept even when CTS cannot be answered.
        OrErrorFlags(port, channel, static_cast<std::uint32_t>(answers[0]));
        if (which == kClearToSend && clearToSendError) return clearToSendError;
    }
    double value = 0;
    switch (which) {
        case kBytesWaiting: value = ReadAvailable(port); break;  // the port's own, also in test mode
        case kErrorFlags:
            value = GetErrorFlags(port, channel);
            if (options == 1) ClearErrorFlags(port);
            break;
        case kWriteRunning: value = answers[3]; break;
        case kClearToSend: value = answers[4]; break;
        default: value = 0; break;
    }
    StoreVZTK(value);
    return 0;
}

}  // namespace ztk
