// The input queue and its reader thread. Both threads make their system calls through the
// replaceable table, as every call of the platform does, so that a test can fail or count the
// reader's reads too.
#include "serial_queue.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>

#include "os.h"
#include "win_errors.h"

namespace platform {

namespace {

void Signal(int fd) {
    while (os::calls.eventfd_write(fd, 1) < 0 && errno == EINTR) {
    }
}

void Drain(int fd) {
    eventfd_t value = 0;
    while (os::calls.eventfd_read(fd, &value) < 0 && errno == EINTR) {
    }
}

// A queue of no bytes would never take one in: it holds one at least.
DWORD QueueSize(DWORD asked) { return asked ? asked : 1; }

// How long a caller waits for a reader the line has woken; it is running within microseconds
// unless the machine is very busy, and a reader that is later only makes the bytes count later.
constexpr auto kReaderCatchUp = std::chrono::milliseconds(50);

}  // namespace

bool InputQueue::Start(int fd, DWORD size, DWORD unmarked) {
    fd_ = fd;
    unmarked_ = unmarked;
    capacity_ = limit_ = QueueSize(size);
    bytes_.reset(new (std::nothrow) char[capacity_]);
    ready_ = os::calls.eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    wake_ = os::calls.eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (!bytes_ || ready_ < 0 || wake_ < 0) {
        const int error = bytes_ ? errno : ENOMEM;
        Stop();
        errno = error;
        return false;
    }
    try {
        reader_ = std::thread(&InputQueue::Run, this);
    } catch (const std::system_error&) {
        Stop();
        errno = EAGAIN;
        return false;
    }
    return true;
}

void InputQueue::Stop() {
    if (reader_.joinable()) {
        stopping_ = true;
        Wake();
        reader_.join();
    }
    for (int* fd : {&ready_, &wake_}) {
        if (*fd >= 0) os::calls.close(*fd);
        *fd = -1;
    }
    std::lock_guard<std::mutex> hold(lock_);
    count_ = 0;
    head_ = 0;
}

void InputQueue::Wake() {
    if (wake_ >= 0) Signal(wake_);
}

void InputQueue::MarkReady(bool ready) {
    // The eventfd is touched only when the state changes: a caller polling an empty queue makes no
    // system call for it.
    if (ready == readySignalled_) return;
    readySignalled_ = ready;
    if (ready) {
        Signal(ready_);
        arrived_.notify_all();
    } else {
        Drain(ready_);
    }
}

void InputQueue::Run() {
    while (!stopping_) {
        bool reading;
        {
            std::lock_guard<std::mutex> hold(lock_);
            reading = failure_ == ERROR_SUCCESS && !FullLocked();
        }
        // Asleep until input comes, or until Stop or a taker that made room in a full queue
        // wakes us; a failed line and a full queue (the kernel holds what comes, and the device
        // holds the sender back) are not looked at meanwhile.
        pollfd wanted[2] = {{wake_, POLLIN, 0}, {fd_, POLLIN, 0}};
        if (os::calls.poll(wanted, reading ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            std::lock_guard<std::mutex> hold(lock_);
            failure_ = ErrorFromErrno(errno);
            MarkReady(true);
            continue;
        }
        if (wanted[0].revents & POLLIN) Drain(wake_);
        if (reading && wanted[1].revents)
            while (!stopping_ && TakeIn() == Intake::kMore) {
            }
    }
}

InputQueue::Intake InputQueue::TakeIn() {
    std::lock_guard<std::mutex> hold(lock_);
    if (failure_ != ERROR_SUCCESS || FullLocked()) return Intake::kStop;
    // Never more than the queue has room for: what is read is kept.
    const DWORD tail = (head_ + count_) % capacity_;
    const DWORD room = limit_ - count_ < capacity_ - tail ? limit_ - count_ : capacity_ - tail;
    const ssize_t got = os::calls.read(fd_, bytes_.get() + tail, room);
    if (got > 0) {
        const DWORD kept = Unmark(bytes_.get() + tail, static_cast<DWORD>(got));
        if (count_ == 0 && kept > 0) MarkReady(true);
        count_ += kept;
        return Intake::kMore;
    }
    if (got < 0 && errno == EINTR) return Intake::kMore;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Intake::kEmpty;
    // The descriptor is non-blocking, so an empty read means the far end hung up.
    failure_ = got == 0 ? ERROR_GEN_FAILURE : ErrorFromErrno(errno);
    MarkReady(true);
    return Intake::kStop;
}

DWORD InputQueue::Unmark(char* bytes, DWORD size) {
    constexpr char kEscape = '\xff';
    const DWORD asTheyAre = size < unmarked_ ? size : unmarked_;
    unmarked_ -= asTheyAre;
    DWORD kept = asTheyAre;
    for (DWORD i = asTheyAre; i < size; ++i) {
        const char byte = bytes[i];
        switch (marking_) {
            case Marking::kNone:
                if (byte == kEscape)
                    marking_ = Marking::kEscape;
                else
                    bytes[kept++] = byte;
                break;
            case Marking::kEscape:
                if (byte == '\0') {
                    marking_ = Marking::kEscapeZero;
                    break;
                }
                bytes[kept++] = kEscape;  // 0xFF 0xFF: one received 0xFF
                if (byte != kEscape) bytes[kept++] = byte;  // no marking: both as they came
                marking_ = Marking::kNone;
                break;
            case Marking::kEscapeZero:
                // 0xFF 0x00 0x00 is a break; 0xFF 0x00 and a byte is a byte received with a
                // parity or framing error, which the driver's counters report.
                if (byte == '\0')
                    breakSeen_ = true;
                else
                    bytes[kept++] = byte;
                marking_ = Marking::kNone;
                break;
        }
    }
    return kept;
}

bool InputQueue::TakeBreak() {
    std::lock_guard<std::mutex> hold(lock_);
    const bool seen = breakSeen_;
    breakSeen_ = false;
    return seen;
}

void InputQueue::CatchUp(std::unique_lock<std::mutex>& hold) {
    if (count_ != 0 || failure_ != ERROR_SUCCESS) return;
    // A silent line costs one poll that does not wait.
    pollfd line{fd_, POLLIN, 0};
    if (os::calls.poll(&line, 1, 0) <= 0) return;
    arrived_.wait_for(hold, kReaderCatchUp, [this] { return count_ != 0 || failure_ != ERROR_SUCCESS; });
}

DWORD InputQueue::Take(char* destination, DWORD size, DWORD* failure) {
    std::unique_lock<std::mutex> hold(lock_);
    CatchUp(hold);
    const bool wasFull = FullLocked();
    DWORD taken = 0;
    while (taken < size && count_ > 0) {
        DWORD chunk = size - taken;
        if (chunk > count_) chunk = count_;
        if (chunk > capacity_ - head_) chunk = capacity_ - head_;
        std::memcpy(destination + taken, bytes_.get() + head_, chunk);
        head_ = (head_ + chunk) % capacity_;
        count_ -= chunk;
        taken += chunk;
    }
    if (count_ == 0) {
        head_ = 0;  // the next bytes go in at the start, in one piece
        if (failure_ == ERROR_SUCCESS) MarkReady(false);
        ShrinkWhenEmptyLocked();
    }
    if (wasFull && !FullLocked()) Wake();  // the reader takes the line up again
    *failure = taken == 0 ? failure_ : ERROR_SUCCESS;
    return taken;
}

bool InputQueue::Count(DWORD* count, DWORD* failure) {
    std::unique_lock<std::mutex> hold(lock_);
    CatchUp(hold);
    *count = count_;
    *failure = count_ == 0 ? failure_ : ERROR_SUCCESS;
    return *failure == ERROR_SUCCESS;
}

bool InputQueue::Full() {
    std::lock_guard<std::mutex> hold(lock_);
    return FullLocked();
}

bool InputQueue::Purge() {
    std::lock_guard<std::mutex> hold(lock_);
    const bool wasFull = FullLocked();
    count_ = 0;
    head_ = 0;
    marking_ = Marking::kNone;  // the rest of a marking goes with the kernel's bytes
    unmarked_ = 0;
    if (failure_ == ERROR_SUCCESS) MarkReady(false);
    ShrinkWhenEmptyLocked();
    if (wasFull) Wake();
    return os::calls.tcflush(fd_, TCIFLUSH) == 0;
}

bool InputQueue::Resize(DWORD size) {
    size = QueueSize(size);
    std::unique_ptr<char[]> resized;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Too small for what is held: the ring stays as it is until it empties.
        if (size < count_ || size == capacity_) {
            limit_ = size;
            Wake();  // a reader of a full queue may have room now
            return true;
        }
    }
    resized.reset(new (std::nothrow) char[size]);
    if (!resized) return false;
    std::lock_guard<std::mutex> hold(lock_);
    if (size < count_) {  // the reader took more in meanwhile, up to the old size: keep the ring
        limit_ = size;
        return true;
    }
    for (DWORD i = 0; i < count_; ++i) resized[i] = bytes_[(head_ + i) % capacity_];
    bytes_ = std::move(resized);
    capacity_ = limit_ = size;
    head_ = 0;
    Wake();  // a reader of a full queue may have room now
    return true;
}

void InputQueue::ShrinkWhenEmptyLocked() {
    if (count_ != 0 || capacity_ <= limit_) return;
    // Without the memory for a smaller ring, the larger one serves as well.
    std::unique_ptr<char[]> smaller(new (std::nothrow) char[limit_]);
    if (!smaller) return;
    bytes_ = std::move(smaller);
    capacity_ = limit_;
    head_ = 0;
}

}  // namespace platform
