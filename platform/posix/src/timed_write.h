// Writes that sleep in the kernel for a bounded time. A non-blocking writer on a fast line wakes
// for every few kilobytes the line frees and makes two system calls each time, which costs a
// tenth of a pty's throughput; a waiting write goes through a blocking descriptor of its own
// instead, and a timer signal aimed at its thread ends the write when its time is up.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace platform {

// A blocking descriptor for writing to the device at `path`, or -1. Opened without waiting for
// the line's carrier, then made blocking: it is a description of its own, so the port's
// non-blocking descriptor stays as it is.
int OpenBlockingWriter(const char* path);

// Writes up to `size` bytes to the blocking descriptor, sleeping in the kernel for at most about
// `milliseconds`: into *result the bytes written, or -1 with errno (EINTR when nothing went in
// the time). False, with nothing written, when this thread cannot be woken out of a write (the
// signal is blocked here or the host handles it): the caller waits as a non-blocking writer.
bool WriteForAtMost(int fd, const void* data, std::size_t size, int milliseconds, ssize_t* result);

}  // namespace platform
