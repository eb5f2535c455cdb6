// An ioctl for the platform's replaceable system calls that a test answers or watches: the
// variadic call is unpacked once here, and `Handle` gets the request with its one argument.
#pragma once

#include <cstdarg>

namespace ztk::testing {

template <int (*Handle)(int fd, unsigned long request, void* argument)>
int IoctlThrough(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return Handle(fd, request, argument);
}

}  // namespace ztk::testing
