// Terminal mode: the library's terminal window live in the console, as tio makes a device's
// console the user's. This folder is the whole of it, one room each:
// - the session (this file): the loop that reads each key (the console raw, per OS, terminal.h)
//   and hands it to the library whole, as the bytes tio sends for it, in one key event (edit
//   message 1509), Ctrl+C included; only Ctrl+T (a command key follows) and Ctrl+] (leave) are
//   tarq's; idle messages keep running meanwhile, so the library reads the line;
// - the views: raw and hex from the bytes as they came (arrival_view.h, fed by the library's
//   received-bytes call), text from the window's own text (terminal_mode.h, ScreenMirror);
// - the command keys, tio's letters and ZTK2's own, through the ZTK2 operation or menu
//   (command_keys.h); the line's port, state and settings as the library tells them
//   (terminal_line.h); a session log of what the screen shows (session_log.h);
// - an alert with only OK is a line on the console while the session runs, so the keys stay
//   the device's and an unplug and return need no key.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "arrival_view.h"
#include "session_log.h"
#include "terminal_mode.h"

namespace tarq {

class Console;

// What terminal mode keeps while it runs, for its command keys.
struct TerminalSession {
    TerminalSession(Console& console, Host& host, TerminalLine line, std::string status, int rows)
        : console(console), host(host), mirror(rows), line(std::move(line)), shownStatus(std::move(status)) {}

    Console& console;
    Host& host;
    ScreenMirror mirror;
    ArrivalView arrivals;  // the raw and hex views
    TerminalLine line;
    std::string shownStatus;  // what the window's status area said about the terminal, last seen
    std::string shownNews;    // what it said of the line (received bytes lost, say), last seen
    SessionLog log;
    std::uint64_t keysSent = 0;       // keys the library took to send to the port
    std::uint64_t bytesSent = 0;      // their bytes (Return as the line end) and files sent
    std::uint64_t bytesReceived = 0;  // as they came, before the window's line-end conversion, and captures
    std::uint64_t transferCounted = 0;  // of the running transfer's count, what the two above hold
    bool leaving = false;             // a command key asked to leave terminal mode
    // A capture to be appended to a file: ZTK2 captures into `part`, whose bytes join `file`'s
    // when the capture ends. Both empty when none runs.
    struct Appending {
        std::string part;
        std::string file;
    } appending;

    // Lines on the screen, below what it shows: Print as they are (an alert, a line of ZTK2's
    // history), Say marked as tarq's, not the instrument's.
    void Print(const std::string& text);
    void Say(const std::string& text) { Print("[tarq] " + text); }
    // Sends one key to the window, with the command key breaking off a wait it causes, and
    // counts it in keysSent when it went to the port; answers whether the terminal took a Ctrl+T
    // as that break (its letter is the next key).
    bool SendKeyEvent(const KeyEvent& event);
    // Reads the line again when the status area tells of a change, and says what changed (a
    // data operation took the port, say).
    void FollowLine();
    // Brings the screen (and the log) up to the window's text, or in the raw and hex views to
    // what reached it; false when the window has gone.
    bool ShowWindow();
    // Counts what a file transfer moved since last told: from the status area's count while it
    // runs (`status`, the transfer part), from the history's line at its end (`ended`).
    void CountTransfer(const std::string& status, const std::string& ended);
    // Once the capture to be appended has ended (no capture runs), appends its bytes to the file
    // and removes its own, telling the user.
    void FinishAppending();
    // Whether the screen shows what reached the window rather than its text: in the hex view,
    // and in the raw view on line (off line the keys edit the window, which the text view shows).
    bool ShowsArrivals() { return mirror.View().hex || (mirror.View().raw && !line.port.empty()); }
};

// Switches between the raw view and the text view, telling the user which one is on.
void SwitchRawView(TerminalSession& session);

// Runs terminal mode on the terminal at standard input and output until Ctrl+] is typed, the
// input ends, the terminal window goes away or `stop` says so; the screen starts in `view`.
void RunTerminalMode(Console& console, Host& host, const std::function<bool()>& stop, const TextView& view);

}  // namespace tarq
