// The console's input and terminal on POSIX: poll, read and termios. Modes change with TCSANOW,
// never TCSAFLUSH: keys typed ahead stay queued for whoever reads next.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "signals.h"
#include "terminal.h"

namespace tarq {

// A negative time waits without end. Failures of poll count as kInterrupted along with signals. A
// hangup counts as ready, and the read that follows then finds the end of input.
InputState WaitForInput(int fd, int milliseconds) {
    pollfd input{fd, POLLIN, 0};
    const int ready = poll(&input, 1, milliseconds);
    if (ready == 0) return InputState::kQuiet;
    return ready < 0 ? InputState::kInterrupted : InputState::kReady;
}

// Gives 0 at the end of input and -1 on failure.
long ReadInput(int fd, char* buffer, std::size_t size) { return static_cast<long>(read(fd, buffer, size)); }

int OpenInputFile(const std::string& path, std::string* problem) {
    // O_CLOEXEC keeps the descriptor from passing to a program started with exec.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && problem) *problem = std::strerror(errno);
    return fd;
}

void CloseInputFile(int fd) { close(fd); }

void PrepareStandardStreams() {}

bool InputIsTerminal(int fd) { return isatty(fd) != 0; }

void WriteTerminal(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take just a part, so the loop goes on from what was taken. On an error the
        // rest is dropped and the caller isn't told.
        const ssize_t count = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (count <= 0) return;
        done += static_cast<std::size_t>(count);
    }
}

struct KeyTerminal::Saved {
    termios settings{};
};

KeyTerminal::KeyTerminal() {
    auto saved = std::make_unique<Saved>();
    if (tcgetattr(STDIN_FILENO, &saved->settings) != 0) return;
    termios raw = saved->settings;
    // Without ICANON bytes arrive at once rather than by line; without ISIG Ctrl+C arrives as byte
    // 3.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN | ISIG);
    // Keeps Ctrl+S and Ctrl+Q as keys and CR as CR, which KeyEventOfByte needs to recognise
    // Return.
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    // A read returns as soon as one byte is there; time limits are left to poll in WaitForInput.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // saved_ is set only once the change has taken effect, so the destructor restores nothing when
    // input is no terminal.
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) saved_ = std::move(saved);
}

KeyTerminal::~KeyTerminal() {
    if (saved_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_->settings);
}

// Ctrl+T becomes the terminal's interrupt character, with the suspend and quit keys off and no
// flush of the keys typed ahead when it comes.
struct CommandKeyBreaks::Saved {
    termios settings{};
    unsigned interruptsBefore = 0;
};

// Made around a single key in SendKeyEvent while KeyTerminal is in force, so what it saves and
// puts back are the raw settings.
CommandKeyBreaks::CommandKeyBreaks() {
    auto saved = std::make_unique<Saved>();
    if (tcgetattr(STDIN_FILENO, &saved->settings) != 0) return;
    termios breaking = saved->settings;
    breaking.c_lflag |= ISIG | NOFLSH;
    breaking.c_cc[VINTR] = kCommandKey;
    breaking.c_cc[VSUSP] = _POSIX_VDISABLE;
    breaking.c_cc[VQUIT] = _POSIX_VDISABLE;
    // Counted before the switch, so that a Ctrl+T right after it is seen as new.
    saved->interruptsBefore = InterruptCount();
    if (tcsetattr(STDIN_FILENO, TCSANOW, &breaking) == 0) saved_ = std::move(saved);
}

CommandKeyBreaks::~CommandKeyBreaks() {
    if (saved_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_->settings);
}

// As the interrupt character Ctrl+T is not queued as input, so this count is how the session
// learns of it.
bool CommandKeyBreaks::TookCommandKey() const { return saved_ && InterruptCount() != saved_->interruptsBefore; }

struct SavedTerminalModes::Saved {
    termios settings{};
};

// Changes nothing itself; it keeps the present settings to put back when the object goes.
SavedTerminalModes::SavedTerminalModes() {
    auto saved = std::make_unique<Saved>();
    if (tcgetattr(STDIN_FILENO, &saved->settings) == 0) saved_ = std::move(saved);
}

SavedTerminalModes::~SavedTerminalModes() {
    if (saved_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_->settings);
}

int ScreenRows() {
    winsize size{};
    // Output that is no terminal, or one that reports zero rows, falls back to 24.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
    return 24;
}

int ScreenColumns() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

}  // namespace tarq
