// The read a waiting ReadChars sleeps on: a read with no time-outs, started when the input buffer
// is empty and nothing has arrived, waited for a round at a time, and ended (cancelled if still
// under way, what it got kept) before ReadChars returns. It stays under way from one round of the
// wait to the next, so a silent line costs a system wait and a status query a round, where a
// read started, cancelled and collected, with an event made and closed, cost several calls more
// (each a server round trip under Wine). A comm event would serve where the device can tell, but
// Wine ends every WaitCommEvent on a pseudo-terminal at once, and a loop built on it spins there.
#pragma once

#include <cstdint>

#include "ports/port_record.h"

namespace ztk {

class WaitingRead {
public:
    explicit WaitingRead(PortRecord* port) : port_(port) {}
    WaitingRead(const WaitingRead&) = delete;
    WaitingRead& operator=(const WaitingRead&) = delete;

    // Under way: started and not yet ended (its I/O block holds an event).
    bool UnderWay() const;
    // Starts the read for a ReadChars that still needs `needed` bytes. A small one waits for one
    // byte, into the input buffer; a large one (a buffer's size or more) for all it still needs,
    // straight into `destination`, so that the system fills it as the bytes come, with no round
    // of ours per burst. 0, or its failure as a host code; a read that ends at once is ended as
    // End says.
    int Start(char* destination, std::uint64_t needed, std::uint64_t* taken);
    // Sleeps until the read ends or `milliseconds` pass; an ended read is ended as End says. 0, or
    // its failure as a host code.
    int Wait(DWORD milliseconds, std::uint64_t* taken);
    // Ends the read, cancelling it if it is still under way. What it got counts, even when the
    // wait is over or the read failed: a byte in the input buffer, or the large read's bytes in
    // its destination (added to *taken). 0, or its failure as a host code; nothing to end is 0.
    int End(std::uint64_t* taken);

private:
    PortRecord* port_;
    char* into_ = nullptr;
    DWORD size_ = 0;
    bool intoInputBuffer_ = true;
};

}  // namespace ztk
