// The console's input and terminal on Windows. A disk file is always ready; anything else (a
// pipe, the console) is read by a thread of its own that hands over what arrives, since Windows
// has no one wait with a time-out for all of them. The console is read as key events, each turned
// into the bytes a terminal sends for it (the escape sequence of an arrow key, say), so that the
// line editor and terminal mode see the same keys as on POSIX, also where the console hands over
// key codes rather than escape sequences (Wine's does).
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "desktop.h"
#include "terminal.h"
#include "win32.h"

namespace tarq {

namespace {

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
            SleepConditionVariableCS(&changed_, &lock_, milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds));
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
        DWORD mode;
        const bool console = GetConsoleMode(reader->handle_, &mode) != 0;
        char chunk[4096];
        std::string keys;
        for (;;) {
            DWORD count = 0;
            BOOL read;
            if (console) {
                // Keys past a chunk (a long paste) are handed over before the console is waited on
                // again: they are typed already, and the next event may be a long way off.
                read = keys.empty() ? ReadKeys(reader->handle_, &keys) : TRUE;
                count = static_cast<DWORD>(std::min(keys.size(), sizeof chunk));
                std::memcpy(chunk, keys.data(), count);
                keys.erase(0, count);
                if (read && count == 0) continue;  // a key that types nothing, a mouse or focus event
            } else {
                read = ReadFile(reader->handle_, chunk, sizeof chunk, &count, nullptr);
            }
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

    // Waits for console input events and adds the bytes of the key presses among them.
    static BOOL ReadKeys(HANDLE console, std::string* bytes) {
        INPUT_RECORD records[64];
        DWORD count = 0;
        if (!ReadConsoleInputW(console, records, 64, &count)) return FALSE;
        static WCHAR highSurrogate = 0;
        for (DWORD i = 0; i < count; ++i) {
            if (records[i].EventType != KEY_EVENT || !records[i].Event.KeyEvent.bKeyDown) continue;
            const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
            std::string typed = KeyBytes(key, &highSurrogate);
            for (WORD repeat = std::max<WORD>(key.wRepeatCount, 1); repeat > 0; --repeat) *bytes += typed;
        }
        return TRUE;
    }

    // A key press as xterm sends it: its character in UTF-8 (after ESC with Alt, as a
    // terminal's Meta key), or the escape sequence of a cursor, editing or function key; nothing
    // for a key that types nothing (Shift alone, say).
    static std::string KeyBytes(const KEY_EVENT_RECORD& key, WCHAR* highSurrogate) {
        const WCHAR character = key.uChar.UnicodeChar;
        if (character == 0) {
            switch (key.wVirtualKeyCode) {
                case VK_UP: return "\x1b[A";
                case VK_DOWN: return "\x1b[B";
                case VK_RIGHT: return "\x1b[C";
                case VK_LEFT: return "\x1b[D";
                case VK_HOME: return "\x1b[H";
                case VK_END: return "\x1b[F";
                case VK_DELETE: return "\x1b[3~";
                case VK_INSERT: return "\x1b[2~";
                case VK_PRIOR: return "\x1b[5~";
                case VK_NEXT: return "\x1b[6~";
                case VK_F1: return "\x1bOP";
                case VK_F2: return "\x1bOQ";
                case VK_F3: return "\x1bOR";
                case VK_F4: return "\x1bOS";
                case VK_F5: return "\x1b[15~";
                case VK_F6: return "\x1b[17~";
                case VK_F7: return "\x1b[18~";
                case VK_F8: return "\x1b[19~";
                case VK_F9: return "\x1b[20~";
                case VK_F10: return "\x1b[21~";
                case VK_F11: return "\x1b[23~";
                case VK_F12: return "\x1b[24~";
                default: return {};
            }
        }
        const bool ctrl = (key.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
        // Backspace types DEL, as xterm's does (and tio passes on); Ctrl+H stays BS.
        if (key.wVirtualKeyCode == VK_BACK && character == 0x08 && !ctrl) return "\x7f";
        if (character >= 0xD800 && character < 0xDC00) {
            *highSurrogate = character;
            return {};
        }
        WCHAR units[2] = {character, 0};
        int length = 1;
        if (character >= 0xDC00 && character < 0xE000 && *highSurrogate) {
            units[0] = *highSurrogate;
            units[1] = character;
            length = 2;
        }
        *highSurrogate = 0;
        char utf8[8];
        const int size = WideCharToMultiByte(CP_UTF8, 0, units, length, utf8, sizeof utf8, nullptr, nullptr);
        const bool alt = (key.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0 && !ctrl;
        return (alt ? "\x1b" : "") + std::string(utf8, size > 0 ? static_cast<std::size_t>(size) : 0);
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

namespace {

UINT outputCodePageBefore = 0;
UINT inputCodePageBefore = 0;

void RestoreCodePages() {
    if (outputCodePageBefore) SetConsoleOutputCP(outputCodePageBefore);
    if (inputCodePageBefore) SetConsoleCP(inputCodePageBefore);
}

}  // namespace

void PrepareStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // tarq's text, the window's and a device's, is UTF-8: the console shows it as such (a
    // device's ° would otherwise show as code page 437's ░), and takes typed text as such; the
    // code pages the console had come back at the end.
    outputCodePageBefore = GetConsoleOutputCP();
    inputCodePageBefore = GetConsoleCP();
    const bool changed = (SetConsoleOutputCP(CP_UTF8) | SetConsoleCP(CP_UTF8)) != 0;
    if (changed) std::atexit(&RestoreCodePages);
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

namespace {

struct ConsoleModes {
    HANDLE input;
    HANDLE output;
    DWORD inputMode;
    DWORD outputMode;  // 0 when the output is no console
};

// The modes as they are; false when standard input is no console.
bool SaveConsoleModes(ConsoleModes* modes) {
    *modes = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE), 0, 0};
    if (!GetConsoleMode(modes->input, &modes->inputMode)) return false;
    if (!GetConsoleMode(modes->output, &modes->outputMode)) modes->outputMode = 0;
    return true;
}

void RestoreConsoleModes(const ConsoleModes& modes) {
    SetConsoleMode(modes.input, modes.inputMode);
    if (modes.outputMode) SetConsoleMode(modes.output, modes.outputMode);
}

// Keys one at a time, unechoed, Ctrl+C a key like any other (the console has no suspend or quit
// keys), escape sequences working on output; false (nothing changed) when input is no console.
bool MakeConsoleRaw(ConsoleModes* saved) {
    if (!SaveConsoleModes(saved)) return false;
    const DWORD raw =
        saved->inputMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
    // Consoles without virtual-terminal input still deliver keys one at a time as key events.
    if (!SetConsoleMode(saved->input, raw | ENABLE_VIRTUAL_TERMINAL_INPUT) && !SetConsoleMode(saved->input, raw))
        return false;
    if (saved->outputMode) SetConsoleMode(saved->output, saved->outputMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    return true;
}

}  // namespace

struct RawTerminal::Saved {
    ConsoleModes modes;
};

RawTerminal::RawTerminal() {
    ConsoleModes modes;
    if (MakeConsoleRaw(&modes)) saved_ = std::make_unique<Saved>(Saved{modes});
}

RawTerminal::~RawTerminal() {
    if (saved_) RestoreConsoleModes(saved_->modes);
}

// The console's raw mode already hands every key over (Ctrl+C as a byte, no suspend or quit key).
struct KeyTerminal::Saved {
    RawTerminal raw;
};

KeyTerminal::KeyTerminal() : saved_(std::make_unique<Saved>()) {}

KeyTerminal::~KeyTerminal() = default;

// The reader thread sees the command key as it arrives; the key itself stays in the input.
struct CommandKeyBreaks::Saved {};

CommandKeyBreaks::CommandKeyBreaks() { commandKeyBreaks = true; }

CommandKeyBreaks::~CommandKeyBreaks() { commandKeyBreaks = false; }

bool CommandKeyBreaks::TookCommandKey() const { return false; }

struct SavedTerminalModes::Saved {
    ConsoleModes modes;
};

SavedTerminalModes::SavedTerminalModes() {
    ConsoleModes modes;
    if (SaveConsoleModes(&modes)) saved_ = std::make_unique<Saved>(Saved{modes});
}

SavedTerminalModes::~SavedTerminalModes() {
    if (saved_) RestoreConsoleModes(saved_->modes);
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
