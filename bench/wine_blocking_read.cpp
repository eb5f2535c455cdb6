// The floor of a wait under Wine: one blocking ReadFile, with no time-out, on a COM port until a
// byte comes. Says "reading" just before it reads, so that the caller can time the wait from
// outside (the wineserver's share too), then the byte's value once it came.
//   wine_blocking_read COMn
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wine_blocking_read COMn\n");
        return 2;
    }
    char path[64];
    std::snprintf(path, sizeof path, "\\\\.\\%s", argv[1]);
    HANDLE port = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open %s: Windows error %lu\n", argv[1], GetLastError());
        return 1;
    }
    COMMTIMEOUTS none{0, 0, 0, 0, 0};  // a read waits for its full count
    SetCommTimeouts(port, &none);
    std::printf("reading\n");
    std::fflush(stdout);
    unsigned char byte = 0;
    DWORD count = 0;
    if (!ReadFile(port, &byte, 1, &count, nullptr) || count != 1) {
        std::fprintf(stderr, "read failed: Windows error %lu\n", GetLastError());
        return 1;
    }
    std::printf("read %u\n", byte);
    CloseHandle(port);
    return 0;
}
