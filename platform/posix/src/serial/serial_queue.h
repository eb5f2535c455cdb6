// The input queue of an open port, as a Windows serial driver keeps one: up to the size SetupComm
// asked for of received bytes, taken in while the program is busy elsewhere. The kernel keeps
// only a few kilobytes, and a real line that nobody reads loses bytes within a second.
//
// One reader thread per open port sleeps in poll() until the descriptor has input (never
// spinning), and moves what came into the queue; the port's requests take from the queue on the
// caller's thread. Everything the two threads share is behind one lock. The queue never throws
// away a byte it has read: the reader takes at most the room the queue has, and a full queue
// stops reading, so that the kernel's buffer fills and the device does what it does with nobody
// reading: a pty or a USB CDC-ACM adapter holds the sender back, a UART's handshake holds it off,
// a UART without one counts an overrun (which ClearCommError reports from the driver's counters).
// The reader is the only one that reads the descriptor: a request waiting for input sleeps on
// ReadyDescriptor and takes from the queue when the reader has put something there.
//
// The line marks a break in what it delivers (termios' PARMRK): a break comes as 0xFF 0x00 0x00
// and a received 0xFF as 0xFF 0xFF. The reader undoes the marking as it takes bytes in, so the
// queue holds the bytes as they were sent, and counts the breaks for ClearCommError: a USB
// adapter (cdc_acm) would otherwise hand its break over as a NUL data byte.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/types.h>

#include "win32.h"

namespace platform {

class InputQueue {
public:
    InputQueue() = default;
    InputQueue(const InputQueue&) = delete;
    InputQueue& operator=(const InputQueue&) = delete;
    ~InputQueue() { Stop(); }

    // Starts draining the descriptor into a queue of `size` bytes: false (errno set) when the
    // queue or the thread cannot be made. The first `unmarked` bytes arrived before the line
    // marked breaks and are taken as they are.
    bool Start(int fd, DWORD size, DWORD unmarked);
    // Stops the reader and waits for it to end. The descriptor is the caller's to close after.
    void Stop();

    // Takes up to `size` of the oldest bytes: the number taken. When none were there and the
    // line has failed, *failure holds the Windows error (else ERROR_SUCCESS).
    DWORD Take(char* destination, DWORD size, DWORD* failure);
    // The bytes waiting, or false with the line's failure in *failure once it failed and nothing
    // is waiting any more.
    bool Count(DWORD* count, DWORD* failure);
    // True while the queue holds its size: the reader takes nothing in, the kernel keeps it.
    bool Full();
    // Drops what is queued, and what the kernel holds (tcflush TCIFLUSH) under the same lock, so
    // that no byte the reader is moving survives the purge: false (errno set) when tcflush fails.
    bool Purge();
    // Makes the queue `size` bytes. Every byte it holds is kept: a queue made smaller than what
    // it holds takes nothing more in until it has been read down below the new size, and gives
    // its memory back once it is empty. False when there is no memory for a larger queue (the
    // queue is then unchanged).
    bool Resize(DWORD size);
    // A descriptor that polls readable (POLLIN) exactly while bytes are waiting or the line has
    // failed: what a caller waiting for input sleeps on.
    int ReadyDescriptor() const { return ready_; }
    // Whether a break has come since the last call.
    bool TakeBreak();

private:
    enum class Intake { kMore, kEmpty, kStop };

    void Run();
    // Moves one read's worth from the descriptor into the queue: kStop when the reader should
    // stop reading (the line failed or the queue is full).
    Intake TakeIn();
    // An empty queue whose line holds something for the reader (input, or a hang-up) waits a
    // moment for the reader, which the line has woken too, to take it in: what has arrived
    // counts at once, as in a driver's queue, and only the reader reads the line.
    void CatchUp(std::unique_lock<std::mutex>& hold);
    void MarkReady(bool ready);  // called with the lock held
    // A queue emptied after a Resize to less than it held goes down to its size (lock held).
    void ShrinkWhenEmptyLocked();
    bool FullLocked() const { return count_ >= limit_; }
    void Wake();
    // Undoes the line's marking of `size` bytes just read, in place (lock held): the bytes kept.
    DWORD Unmark(char* bytes, DWORD size);

    int fd_ = -1;
    int ready_ = -1;  // eventfd: nonzero while ready
    int wake_ = -1;   // eventfd: the reader looks again (stop, or room made)
    std::thread reader_;
    std::atomic<bool> stopping_{false};

    std::mutex lock_;
    std::condition_variable arrived_;  // the queue has become non-empty, or the line failed
    std::unique_ptr<char[]> bytes_;
    DWORD capacity_ = 0;  // of the ring; more than limit_ only until a shrunk queue empties
    DWORD limit_ = 0;     // the size asked for: the reader stops taking bytes in there
    DWORD head_ = 0;      // the oldest byte
    DWORD count_ = 0;
    DWORD failure_ = ERROR_SUCCESS;  // the line's failure, once it failed
    bool readySignalled_ = false;    // what ready_ shows now
    // Where the last read left a marking (it may go on in the next read).
    enum class Marking { kNone, kEscape, kEscapeZero } marking_ = Marking::kNone;
    bool breakSeen_ = false;
    DWORD unmarked_ = 0;  // bytes still to come that arrived before the marking began
};

}  // namespace platform
