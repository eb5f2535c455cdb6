// The operations' shared steps.
#include "operations/framework.h"

#include <cstdint>
#include <cstring>

#include "data/store_rules.h"
#include "data/waves.h"
#include "host/helpers.h"
#include "host/host_calls.h"
#include "host/memory.h"
#include "ports/port_io.h"
#include "ports/port_list.h"
#include "ports/port_settings.h"
#include "ports/test_mode.h"
#include "ztk2_abi.h"

namespace ztk {

namespace {

constexpr double kTicksPerSecond = 60.0;
constexpr double kLongestDeadlineTicks = 2147483647.0;  // 2^31 - 1
constexpr double kFarthestPastTicks = 1073741824.0;     // 2^30: behind the clock for 207 days more
constexpr const char* kNone = "None";

}  // namespace

int OpenOperationsPort(PortRecord** port) {
    *port = nullptr;
    PortRecord* operations = GetOperationsPort();
    if (!operations) return kNoOperationsPort;
    if (operations->isOpen) {
        *port = operations;
    } else {
        PortRecord* opened = nullptr;
        if (const int error = OpenPortByName(operations->name, &opened)) return error;
        *port = opened;
    }
    DetachTerminalPort();
    return 0;
}

void DetachTerminalPort() {
    PortRecord* terminal = GetTerminalPort();
    if (terminal && terminal == GetOperationsPort()) SetTerminalPort(nullptr);
}

int BeginPortOperation(const NumberFlag& timeOut, PortOperation* operation) {
    if (const int error = OpenOperationsPort(&operation->port)) return error;
    WatchCursor();
    operation->deadline = TimeoutToDeadline(timeOut.present, timeOut.value);
    return 0;
}

int EndPortOperation(Direction direction, double value, int error, std::int32_t quietPresent) {
    StoreVZTK(value);
    return direction == Direction::kRead ? QuietReadResult(error, quietPresent) : QuietWriteResult(error, quietPresent);
}

std::uint32_t TimeoutToDeadline(std::int32_t timeOutPresent, double seconds) {
    if (!timeOutPresent || seconds == 0) return 0;
    const std::uint32_t now = TickCount();
    const double ticks = seconds * kTicksPerSecond;
    // A deadline is told from the clock by their difference, which holds 2^31 - 1 ticks either
    // way (about 414 days): a longer time-out waits that long instead of wrapping round to some
    // deadline near now, and one far back is kept far enough back to stay behind the clock
    // until the wait looks. NaN truncates to -2^63, whose low 32 bits are 0: the deadline is now.
    std::int64_t offset = StoreRuleToInt64Pattern(ticks);
    if (ticks > kLongestDeadlineTicks) offset = static_cast<std::int64_t>(kLongestDeadlineTicks);
    if (ticks < -kFarthestPastTicks) offset = -static_cast<std::int64_t>(kFarthestPastTicks);
    const std::uint32_t deadline = now + static_cast<std::uint32_t>(static_cast<std::uint64_t>(offset));
    return deadline != 0 ? deadline : 1;  // 0 would be no deadline at all
}

ItemEnds MakeItemEnds(const char* terminators) {
    // Zero ends every item, as does any terminator.
    ItemEnds table{};
    table.ends[0] = true;
    for (const char* t = terminators; *t; ++t) table.ends[static_cast<unsigned char>(*t)] = true;
    return table;
}

namespace {

// Reads one item through `room`, which answers the start of a block of at least the bytes asked
// for (the block may move as it grows), or null when there is no memory for them. Room for the
// terminating zero is asked before each character is put down.
template <typename Room>
int ReadItemInto(PortRecord* port, std::uint32_t deadline, std::int64_t maxChars, const ItemEnds& table, Room room) {
    const bool* ends = table.ends;
    char* buffer = room(1);
    if (!buffer) return kNoMemory;
    std::int64_t count = 0;
    bool outOfMemory = false;  // what did not fit stays in the port
    while (count < maxChars) {
        // What the port has already buffered is scanned in place, with no call per byte: the
        // very bytes one read per byte would take, the ending byte included.
        std::size_t held = 0;
        const char* buffered = port && !GetTestMode() ? BufferedInput(port, &held) : nullptr;
        if (buffered) {
            const std::size_t roomLeft = static_cast<std::size_t>(maxChars - count);
            const std::size_t span = held < roomLeft ? held : roomLeft;
            std::size_t length = 0;
            while (length < span && !ends[static_cast<unsigned char>(buffered[length])]) ++length;
            char* grown = room(count + static_cast<std::int64_t>(length) + 1);
            if ((outOfMemory = !grown)) break;
            buffer = grown;
            std::memcpy(buffer + count, buffered, length);
            count += static_cast<std::int64_t>(length);
            const bool ended = length < span;
            TakeBufferedInput(port, ended ? length + 1 : length);
            if (ended) break;
            continue;
        }
        char* grown = room(count + 2);
        if ((outOfMemory = !grown)) break;
        buffer = grown;
        std::uint64_t taken = 1;
        if (const int error = TestModeRead(port, deadline, buffer + count, &taken)) {
            buffer[count] = '\0';
            return error;
        }
        if (ends[static_cast<unsigned char>(buffer[count])]) break;
        ++count;
    }
    buffer[count] = '\0';
    return outOfMemory ? kNoMemory : 0;
}

}  // namespace

GrowingItem::~GrowingItem() { DisposePtr(bytes_); }

char* GrowingItem::Room(std::int64_t bytes) {
    if (bytes <= capacity_) return bytes_;
    constexpr std::int64_t kFirstCapacity = 256;
    std::int64_t capacity = capacity_ > 0 ? capacity_ : kFirstCapacity;
    while (capacity < bytes) capacity = capacity > INT64_MAX / 2 ? bytes : capacity * 2;
    Ptr grown = NewPtr(capacity);
    if (!grown) return nullptr;
    if (bytes_) std::memcpy(grown, bytes_, static_cast<std::size_t>(capacity_));
    DisposePtr(bytes_);
    bytes_ = grown;
    capacity_ = capacity;
    return bytes_;
}

int ReadItem(PortRecord* port, std::uint32_t deadline, char* buffer, std::int64_t maxChars, const char* terminators) {
    return ReadItem(port, deadline, buffer, maxChars, MakeItemEnds(terminators));
}

int ReadItem(PortRecord* port, std::uint32_t deadline, char* buffer, std::int64_t maxChars, const ItemEnds& ends) {
    return ReadItemInto(port, deadline, maxChars, ends, [buffer](std::int64_t) { return buffer; });
}

int ReadItem(PortRecord* port, std::uint32_t deadline, GrowingItem* item, std::int64_t maxChars, const ItemEnds& ends) {
    return ReadItemInto(port, deadline, maxChars, ends, [item](std::int64_t bytes) { return item->Room(bytes); });
}

int CheckPortName(const char* name, char* copy, bool allowNone) {
    // The field is the host's; a name that fills it without a terminator is cut, never overrun.
    const std::size_t length = strnlen(name, kPortNameSize - 1);
    std::memcpy(copy, name, length);
    copy[length] = '\0';
    if (CompareNoCase(copy, kNone) == 0) return allowNone ? 0 : kExpectedPortName;
    MapOldPortName(copy);
    if (GetPortByName(copy)) return 0;
    return allowNone ? kExpectedPortNameOrNone : kExpectedPortName;
}

int PointRange(const RangeFlag& range, WaveHandle firstWave, std::int64_t* start, std::int64_t* end) {
    if (range.present) {
        *start = StoreRuleToInt64Pattern(range.start);
        *end = StoreRuleToInt64Pattern(range.end);
        return 0;
    }
    if (!firstWave) return kNoWave;
    *start = 0;
    *end = GetWavePointCount(firstWave) - 1;
    return 0;
}

void ReportSelectedPort(PortSelection selection) {
    const PortRecord* port = selection == PortSelection::kTerminal ? GetTerminalPort() : GetOperationsPort();
    StoreOutputString("S_ZTK", port ? port->name : kNone);
}

void StoreVZTK(double value) { StoreOutputNumber("V_ZTK", value); }

int QuietReadResult(int error, std::int32_t quietPresent) {
    return quietPresent && error == kReadTimeout ? 0 : error;
}

int QuietWriteResult(int error, std::int32_t quietPresent) {
    return quietPresent && error == kWriteTimeout ? 0 : error;
}

}  // namespace ztk
