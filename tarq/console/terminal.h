// The console's input and the terminal at the prompt, one implementation per OS: waiting for
// input with a time-out (so that idle messages keep flowing), reading it, and raw key input.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace tarq {

constexpr int kStandardInput = 0;

enum class InputState { kReady, kQuiet, kInterrupted };

// Waits up to `milliseconds` for input on the descriptor: kReady when there is some (or its end),
// kQuiet when none came, kInterrupted when a signal broke the wait.
InputState WaitForInput(int fd, int milliseconds);
// Reads what has arrived: the byte count, 0 at the end, -1 on an error.
long ReadInput(int fd, char* buffer, std::size_t size);

// A script file opened for reading, or -1 with the reason.
int OpenInputFile(const std::string& path, std::string* problem);
void CloseInputFile(int fd);

// Standard input, output and error pass bytes unchanged (on Windows: no line-end translation,
// so that tarq prints the same bytes everywhere).
void PrepareStandardStreams();

// Whether someone types on the descriptor (a terminal or console).
bool InputIsTerminal(int fd);

// Writes straight to the terminal, for the line editor's redrawing.
void WriteTerminal(const std::string& text);

// While it lives, keys reach standard input one at a time, unechoed and untranslated, and
// cursor sequences work on output. Only Windows' line editor needs it (libedit sets the
// terminal's modes itself on POSIX).
class RawTerminal {
public:
    RawTerminal();
    ~RawTerminal();
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

// Terminal mode's keys: like RawTerminal, with every key a byte for the instrument (Ctrl+C, and
// the suspend and quit keys, which would take the terminal away from it, included).
class KeyTerminal {
public:
    KeyTerminal();
    ~KeyTerminal();
    KeyTerminal(const KeyTerminal&) = delete;
    KeyTerminal& operator=(const KeyTerminal&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

// Terminal mode's command key, Ctrl+T: the letter after it is a command for tarq.
constexpr unsigned char kCommandKey = 0x14;

// While it lives (a call into the library from terminal mode, which may wait on a line held up),
// the command key taps Ctrl+Break, so that the user can break off the wait.
class CommandKeyBreaks {
public:
    CommandKeyBreaks();
    ~CommandKeyBreaks();
    CommandKeyBreaks(const CommandKeyBreaks&) = delete;
    CommandKeyBreaks& operator=(const CommandKeyBreaks&) = delete;

    // Whether a Ctrl+T was taken as the break meanwhile and will not be read as a byte (POSIX: the
    // terminal turns it into a signal). The next key read is then the command's letter.
    bool TookCommandKey() const;

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

// Keeps the console's modes as they are and puts them back when it goes: a line read in between
// (an alert's answer, libedit's cooked mode) leaves the console as it found it.
class SavedTerminalModes {
public:
    SavedTerminalModes();
    ~SavedTerminalModes();
    SavedTerminalModes(const SavedTerminalModes&) = delete;
    SavedTerminalModes& operator=(const SavedTerminalModes&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

// The rows and columns of the console's screen, 24 and 80 when it does not say.
int ScreenRows();
int ScreenColumns();

}  // namespace tarq
