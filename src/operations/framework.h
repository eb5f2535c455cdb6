// The steps the operations share: the start and end of every reading or writing operation
// (the operations port made ready, the busy cursor, the /O deadline; V_ZTK and the quiet flag),
// the loops over a wave list and over point numbers, reading one item of characters, checking a
// port-name parameter, and reporting a selection in S_ZTK or a result in V_ZTK.
#pragma once

#include <cstdint>

#include "operations/parameter_blocks.h"
#include "ports/port_record.h"

namespace ztk {

constexpr int kNoOperationsPort = 10035;
constexpr int kExpectedPortName = 10037;        // "None" not allowed
constexpr int kExpectedPortNameOrNone = 10038;  // "None" allowed
constexpr int kNoWave = 330;                    // a wave parameter that names no wave
constexpr int kNoMemory = 1;                    // the host could not give a block

// 0 with *port the operations port, open, taken off the terminal if it was the terminal port
// too; 10035 when none is selected, or the opening code (*port null then).
int OpenOperationsPort(PortRecord** port);
// If the terminal port is the operations port, the terminal port becomes none.
void DetachTerminalPort();

// Where a reading or writing operation works, and until when.
struct PortOperation {
    PortRecord* port = nullptr;
    std::uint32_t deadline = 0;
};
// Opens the operations port (OpenOperationsPort), shows the busy cursor and turns /O into the
// deadline: 0, or the opening code with nothing else done.
int BeginPortOperation(const NumberFlag& timeOut, PortOperation* operation);

enum class Direction { kRead, kWrite };
// The end of a reading or writing operation: V_ZTK := value, then its result, with /Q a read's
// time-out (134) or a write's (135) no error.
int EndPortOperation(Direction direction, double value, int error, std::int32_t quietPresent);

// Calls each(wave) for the waves of the list in order until one gives an error: that error, 330
// at a wave parameter that names no wave, else 0.
template <typename Each>
int ForEachWave(const WaveList& waves, Each each) {
    for (int i = 0; i < kMaxRepeats && waves.set[i]; ++i) {
        if (!waves.waves[i]) return kNoWave;
        if (const int error = each(waves.waves[i])) return error;
    }
    return 0;
}

// Calls each(point) for the point numbers from start to end (none when end is below start) until
// one gives an error: that error, else 0. An end at the top of the 64-bit range cannot overflow
// the point number.
template <typename Each>
int ForEachPoint(std::int64_t start, std::int64_t end, Each each) {
    for (std::int64_t point = start; start <= end; ++point) {
        if (const int error = each(point)) return error;
        if (point == end) break;
    }
    return 0;
}

// The deadline of an /O time-out in seconds: 0 (none) when /O is absent or 0, else TickCount
// plus the seconds in ticks, modulo 2^32, never 0. A time-out of 2^31 ticks or more (about 414
// days, infinity too) waits 2^31 - 1 ticks, the longest a deadline can say; a negative one gives
// a deadline already past; NaN one of now.
std::uint32_t TimeoutToDeadline(std::int32_t timeOutPresent, double seconds);

// The bytes that end an item: a zero byte and those of a terminator set, as a table that an
// operation reading many items builds once.
struct ItemEnds {
    bool ends[256];
};
ItemEnds MakeItemEnds(const char* terminators);

// Reads one item, a byte at a time, into `buffer` (maxChars + 1 bytes, at least 1): until a zero
// byte or a byte of `terminators` (consumed, not kept) or until maxChars bytes. The item is
// zero-terminated whatever the result; on a failed read it holds what came before. 0, 134, -1
// or the read's code.
int ReadItem(PortRecord* port, std::uint32_t deadline, char* buffer, std::int64_t maxChars, const char* terminators);
int ReadItem(PortRecord* port, std::uint32_t deadline, char* buffer, std::int64_t maxChars, const ItemEnds& ends);

// An item's text in a block that grows with what arrives, never past what was asked for: an item
// allowed a billion characters asks for memory only for those that come.
class GrowingItem {
public:
    GrowingItem() = default;
    ~GrowingItem();
    GrowingItem(const GrowingItem&) = delete;
    GrowingItem& operator=(const GrowingItem&) = delete;

    // The text the last read left, zero-terminated; "" before the first.
    const char* Text() const { return bytes_ ? bytes_ : ""; }
    // The block's start once it holds at least `bytes` bytes (it may move), or null when the
    // host has no memory for them; the bytes already held are kept either way.
    char* Room(std::int64_t bytes);

private:
    char* bytes_ = nullptr;
    std::int64_t capacity_ = 0;
};

// ReadItem into a growing block; 1 when memory for the next characters runs out, with the item
// holding those before and the rest left in the port.
int ReadItem(PortRecord* port, std::uint32_t deadline, GrowingItem* item, std::int64_t maxChars, const ItemEnds& ends);

// Copies a name parameter (a 256-byte field) into `copy` (256 bytes) and checks it: "None" (any
// case) is 0 when allowed, else 10037; Modem and Printer become COM1 and COM2; a name in the port
// list is 0, any other 10038 when "None" is allowed, else 10037.
int CheckPortName(const char* name, char* copy, bool allowNone);

// The point numbers a wave operation runs over: with /R its start and end, each truncated toward
// zero to 64 bits; without it, 0 to the first wave's last point. 330 when /R is absent and the
// first wave does not exist. An end below the start means no points.
int PointRange(const RangeFlag& range, WaveHandle firstWave, std::int64_t* start, std::int64_t* end);

enum class PortSelection { kTerminal, kOperations };
// S_ZTK := the selected port's name, or "None".
void ReportSelectedPort(PortSelection selection);

// V_ZTK := value (the store's result is not looked at).
void StoreVZTK(double value);

// With /Q a read's time-out (134) and a write's (135) are no error; every other code stays.
int QuietReadResult(int error, std::int32_t quietPresent);
int QuietWriteResult(int error, std::int32_t quietPresent);

}  // namespace ztk
