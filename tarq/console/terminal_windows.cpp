// The console's input and terminal on Windows. A disk file is always ready; anything else (a
// pipe, the console) is read by a thread of its own that hands over what arrives, since Windows
// has no one wait with a time-out for all of them. The console's raw mode is its
// virtual-terminal mode, so that the line editor sees the same key sequences as on POSIX.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "desktop.h"
#include "terminal.h"
#include "win32.h"

namespace tarq {

namespace {

constexpr char kCommandKey = 0x14;  // Ctrl+T

// Set while terminal mode is inside a call into the library: the reader taps Ctrl+Break when
// the command key arrives, and leaves the key in the input for terminal mode to read.
std::atomic<bool> commandKeyBreaks{false};

class Reader {
public:
    explicit Reader(HANDLE handle) : handle_(handle) {
        InitializeCriticalSection(&lock_);
        InitializeConditionVariable(&changed_);
        HANDLE thread = CreateThread(nullptr, 0, &Reader::Run, this, 0, nullptr);
        if (thread) CloseHandle(thread);
        else ended_ = failed_ = true;
    }

    // The thread blocks in ReadFile until the process ends; the reader is never destroyed.
    InputState Wait(int milliseconds) {
        EnterCriticalSection(&lock_);
        if (buffer_.empty() && !ended_)
            SleepConditionVariableCS(&changed_, &lock_, static_cast<DWORD>(std::max(milliseconds, 0)));
        const bool ready = !buffer_.empty() || ended_;
        LeaveCriticalSection(&lock_);
        return ready ? InputState::kReady : InputState::kQuiet;
    }

    long Read(char* buffer, std::size_t size) {
        EnterCriticalSection(&lock_);
        while (buffer_.empty() && !ended_) SleepConditionVariableCS(&changed_, &lock_, INFINITE);
        const std::size_t count = std::min(size, buffer_.size());
        std::memcpy(buffer, buffer_.data(), count);
        buffer_.erase(0, count);
        const long result = count > 0 ? static_cast<long>(count) : failed_ ? -1 : 0;
        LeaveCriticalSection(&lock_);
        return result;
    }

private:
    static DWORD WINAPI Run(void* context) {
        auto* reader = static_cast<Reader*>(context);
        char chunk[4096];
        for (;;) {
            DWORD count = 0;
            const BOOL read = ReadFile(reader->handle_, chunk, sizeof chunk, &count, nullptr);
            // A broken pipe is the writer closing its end: the end of input, not a failure.
            const bool failed = !read && GetLastError() != ERROR_BROKEN_PIPE;
            if (commandKeyBreaks && std::memchr(chunk, kCommandKey, count)) DesktopTapKey(VK_CANCEL);
            EnterCriticalSection(&reader->lock_);
            reader->buffer_.append(chunk, count);
            if (!read || count == 0) {
                reader->ended_ = true;
                reader->failed_ = failed;
            }
            WakeAllConditionVariable(&reader->changed_);
            const bool ended = reader->ended_;
            LeaveCriticalSection(&reader->lock_);
            if (ended) return 0;
        }
    }

    HANDLE handle_;
    CRITICAL_SECTION lock_;
    CONDITION_VARIABLE changed_;
    std::string buffer_;
    bool ended_ = false;
    bool failed_ = false;
};

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

bool IsDiskFile(int fd) { return GetFileType(HandleOf(fd)) == FILE_TYPE_DISK; }

Reader& ReaderFor(int fd) {
    static std::mutex lock;
    static std::map<int, Reader*> readers;
    std::lock_guard<std::mutex> guard(lock);
    Reader*& reader = readers[fd];
    if (!reader) reader = new Reader(HandleOf(fd));
    return *reader;
}

}  // namespace

InputState WaitForInput(int fd, int milliseconds) {
    if (IsDiskFile(fd)) return InputState::kReady;
    return ReaderFor(fd).Wait(milliseconds);
}

long ReadInput(int fd, char* buffer, std::size_t size) {
    if (IsDiskFile(fd)) return _read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
    return ReaderFor(fd).Read(buffer, size);
}

int OpenInputFile(const std::string& path, std::string* problem) {
    const int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0 && problem) *problem = std::strerror(errno);
    return fd;
}

void CloseInputFile(int fd) { _close(fd); }

void PrepareStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool InputIsTerminal(int fd) {
    DWORD mode;
    return GetConsoleMode(HandleOf(fd), &mode) != 0;
}

void WriteTerminal(const std::string& text) {
    // In one write on the console handle, not through the C runtime's stream (how that writes to a
    // console is its own business): Wine's console shows an escape sequence split over two writes
    // as text, such as a literal "[K" after the prompt.
    std::fflush(stdout);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    for (std::size_t done = 0; done < text.size();) {
        DWORD written = 0;
        if (!WriteFile(output, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr) ||
            written == 0)
            return;
        done += written;
    }
}

struct RawTerminal::Saved {
    HANDLE input;
    HANDLE output;
    DWORD inputMode;
    DWORD outputMode;
};

RawTerminal::RawTerminal() {
    Saved saved{GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE), 0, 0};
    if (!GetConsoleMode(saved.input, &saved.inputMode)) return;
    const DWORD raw = saved.inputMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
    // Consoles without virtual-terminal input still deliver keys one at a time; only the cursor
    // keys are then lost.
    if (!SetConsoleMode(saved.input, raw | ENABLE_VIRTUAL_TERMINAL_INPUT) && !SetConsoleMode(saved.input, raw)) return;
    if (GetConsoleMode(saved.output, &saved.outputMode))
        SetConsoleMode(saved.output, saved.outputMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    saved_ = std::make_unique<Saved>(saved);
}

RawTerminal::~RawTerminal() {
    if (!saved_) return;
    SetConsoleMode(saved_->input, saved_->inputMode);
    if (saved_->outputMode) SetConsoleMode(saved_->output, saved_->outputMode);
}

// Without processed input Ctrl+C is a key like any other; the console has no suspend or quit keys.
struct KeyTerminal::Saved {
    HANDLE input;
    HANDLE output;
    DWORD inputMode;
    DWORD outputMode;
};

KeyTerminal::KeyTerminal() {
    Saved saved{GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE), 0, 0};
    if (!GetConsoleMode(saved.input, &saved.inputMode)) return;
    const DWORD raw =
        saved.inputMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
    if (!SetConsoleMode(saved.input, raw | ENABLE_VIRTUAL_TERMINAL_INPUT) && !SetConsoleMode(saved.input, raw)) return;
    if (GetConsoleMode(saved.output, &saved.outputMode))
        SetConsoleMode(saved.output, saved.outputMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    saved_ = std::make_unique<Saved>(saved);
}

KeyTerminal::~KeyTerminal() {
    if (!saved_) return;
    SetConsoleMode(saved_->input, saved_->inputMode);
    if (saved_->outputMode) SetConsoleMode(saved_->output, saved_->outputMode);
}

// The reader thread sees the command key as it arrives; the key itself stays in the input.
struct CommandKeyBreaks::Saved {};

CommandKeyBreaks::CommandKeyBreaks() { commandKeyBreaks = true; }

CommandKeyBreaks::~CommandKeyBreaks() { commandKeyBreaks = false; }

bool CommandKeyBreaks::TookCommandKey() const { return false; }

struct SavedTerminalModes::Saved {
    HANDLE input;
    HANDLE output;
    DWORD inputMode;
    DWORD outputMode;
};

SavedTerminalModes::SavedTerminalModes() {
    Saved saved{GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE), 0, 0};
    if (!GetConsoleMode(saved.input, &saved.inputMode)) return;
    GetConsoleMode(saved.output, &saved.outputMode);
    saved_ = std::make_unique<Saved>(saved);
}

SavedTerminalModes::~SavedTerminalModes() {
    if (!saved_) return;
    SetConsoleMode(saved_->input, saved_->inputMode);
    if (saved_->outputMode) SetConsoleMode(saved_->output, saved_->outputMode);
}

int ScreenRows() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
        const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
        if (rows > 0) return rows;
    }
    return 24;
}

int ScreenColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) && info.dwSize.X > 0) return info.dwSize.X;
    return 80;
}

}  // namespace tarq
