// The input queue and its reader thread. The reader calls read() and poll() directly rather than
// through the replaceable system-call table: tests swap the table's entries on their own thread,
// and the reader must not see a half-swapped table. What the caller's thread does (a look at an
// empty queue, purges) goes through the table, as every other call of the platform does.
#include "serial_queue.h"

#include <sys/eventfd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <system_error>

#include "os.h"
#include "win_errors.h"

namespace platform {

namespace {

void Signal(int fd) {
    const std::uint64_t one = 1;
    while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void Drain(int fd) {
    std::uint64_t value = 0;
    while (::read(fd, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool InputQueue::Start(int fd, DWORD size) {
    fd_ = fd;
    capacity_ = size;
    bytes_.reset(new (std::nothrow) char[size ? size : 1]);
    ready_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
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
        if (*fd >= 0) ::close(*fd);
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
    if (ready)
        Signal(ready_);
    else
        Drain(ready_);
}

void InputQueue::Run() {
    while (!stopping_) {
        bool reading;
        {
            std::lock_guard<std::mutex> hold(lock_);
            reading = failure_ == ERROR_SUCCESS && !(holdOff_ && count_ >= capacity_) && !direct_;
        }
        // Asleep until input comes, or until Stop, a reader of a full queue or the end of a
        // direct read wakes us; a failed line, a queue that holds the sender off and a line a
        // waiting request reads itself are not looked at meanwhile.
        pollfd wanted[2] = {{wake_, POLLIN, 0}, {fd_, POLLIN, 0}};
        if (::poll(wanted, reading ? 2 : 1, -1) < 0) {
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
    return TakeInLocked(&::read);
}

InputQueue::Intake InputQueue::TakeInLocked(ReadCall read) {
    if (failure_ != ERROR_SUCCESS || direct_) return Intake::kStop;
    // The tail of the ring up to its end, or, when the queue is full, bytes read only to drop.
    char* into = overflow_;
    std::size_t room = sizeof overflow_;
    if (count_ < capacity_) {
        const DWORD tail = (head_ + count_) % capacity_;
        into = bytes_.get() + tail;
        room = capacity_ - count_ < capacity_ - tail ? capacity_ - count_ : capacity_ - tail;
    } else if (holdOff_) {
        return Intake::kStop;
    }
    const ssize_t got = read(fd_, into, room);
    if (got > 0) {
        if (into == overflow_) {
            dropped_ = true;
        } else {
            if (count_ == 0) MarkReady(true);
            count_ += static_cast<DWORD>(got);
        }
        return Intake::kMore;
    }
    if (got < 0 && errno == EINTR) return Intake::kMore;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Intake::kEmpty;
    // The descriptor is non-blocking, so an empty read means the far end hung up.
    failure_ = got == 0 ? ERROR_GEN_FAILURE : ErrorFromErrno(errno);
    MarkReady(true);
    return Intake::kStop;
}

void InputQueue::LookWhenEmpty() {
    if (count_ != 0 || failure_ != ERROR_SUCCESS) return;
    // A silent line costs a poll, not a read: only input or a hang-up is worth reading for.
    pollfd line{fd_, POLLIN, 0};
    if (os::calls.poll(&line, 1, 0) > 0) TakeInLocked(os::calls.read);
}

DWORD InputQueue::Take(char* destination, DWORD size, DWORD* failure) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!direct_) LookWhenEmpty();
    const bool wasFull = count_ >= capacity_;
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
        // Only once the queue is empty: its bytes are older than the descriptor's.
        if (direct_ && taken < size) taken += ReadDescriptorLocked(destination + taken, size - taken);
    }
    if (wasFull && taken > 0 && holdOff_) Wake();
    *failure = taken == 0 ? failure_ : ERROR_SUCCESS;
    return taken;
}

DWORD InputQueue::ReadDescriptorLocked(char* destination, DWORD size) {
    DWORD got = 0;
    while (got < size && failure_ == ERROR_SUCCESS) {
        const ssize_t count = os::calls.read(fd_, destination + got, size - got);
        if (count > 0) {
            got += static_cast<DWORD>(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            // The descriptor is non-blocking, so an empty read means the far end hung up.
            failure_ = count == 0 ? ERROR_GEN_FAILURE : ErrorFromErrno(errno);
            MarkReady(true);
        }
    }
    return got;
}

void InputQueue::ReadDirect(bool direct) {
    std::lock_guard<std::mutex> hold(lock_);
    if (direct_ == direct) return;
    direct_ = direct;
    if (!direct) Wake();  // the reader takes the descriptor back
}

bool InputQueue::Count(DWORD* count, DWORD* failure) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!direct_) LookWhenEmpty();  // the waiting read takes what comes, and sees a hang-up
    *count = count_;
    *failure = count_ == 0 ? failure_ : ERROR_SUCCESS;
    return *failure == ERROR_SUCCESS;
}

bool InputQueue::Purge() {
    std::lock_guard<std::mutex> hold(lock_);
    const bool wasFull = count_ >= capacity_;
    count_ = 0;
    head_ = 0;
    if (failure_ == ERROR_SUCCESS) MarkReady(false);
    if (wasFull && holdOff_) Wake();
    return os::calls.tcflush(fd_, TCIFLUSH) == 0;
}

bool InputQueue::Resize(DWORD size) {
    std::unique_ptr<char[]> resized(new (std::nothrow) char[size ? size : 1]);
    if (!resized) return false;
    std::lock_guard<std::mutex> hold(lock_);
    const DWORD kept = count_ < size ? count_ : size;
    if (kept < count_) dropped_ = true;
    for (DWORD i = 0; i < kept; ++i) resized[i] = bytes_[(head_ + i) % capacity_];
    bytes_ = std::move(resized);
    capacity_ = size;
    head_ = 0;
    count_ = kept;
    if (count_ == 0 && failure_ == ERROR_SUCCESS) MarkReady(false);
    Wake();  // a reader holding the sender off may have room now
    return true;
}

void InputQueue::HoldOffWhenFull(bool holdOff) {
    std::lock_guard<std::mutex> hold(lock_);
    if (holdOff_ == holdOff) return;
    holdOff_ = holdOff;
    Wake();
}

DWORD InputQueue::TakeErrors() {
    std::lock_guard<std::mutex> hold(lock_);
    const bool dropped = dropped_;
    dropped_ = false;
    return dropped ? CE_RXOVER : 0;
}

}  // namespace platform
