// The command keys. Settings go through the ZTK2 operation on the terminal's port (/P), files
// through the ZTK2 menu's items with the file answered as the user typed it; the view and the
// session log are tarq's own, since they change only what the screen shows.
#include "command_keys.h"

#include <cctype>

#include "commands.h"
#include "console.h"
#include "desktop.h"
#include "host/dialogs.h"
#include "terminal.h"

namespace tarq {

namespace {

// Carries out the letter typed after Ctrl+T. RunCommandKey picks the action, and the small helpers
// above it do the work and tell the user the outcome through session.Say. What the port is set to
// lives in session.line, a copy that has to be read again after a change, so the messages print
// what was read back and not what was asked for. Whether a transfer runs is not remembered here:
// the enabled menu items answer that each time. The keys for settings and transfers first need a
// terminal port.
constexpr const char* kHelp =
    "Command keys: Ctrl+T then\n"
    "  ?  this list             i  port, settings and counts\n"
    "  e  local echo on/off     l  line end CR, LF, CR LF\n"
    "  b  baud rate             c  Ctrl+Break (ends a wait)\n"
    "  s  send a file / stop    r  capture to a file / stop\n"
    "  g  session log / stop    x  hex view on/off\n"
    "  t  timestamps on/off     Ctrl+T  a Ctrl+T to the port\n"
    "Ctrl+] leaves terminal mode.";

constexpr const char* kMenu = "ZTK2";

const char* OnOff(bool on) { return on ? "on" : "off"; }

// Gives the reason itself when it returns false, so callers simply return. It looks at the copy in
// session.line and does not ask the host again.
bool OnLine(TerminalSession& session) {
    if (!session.line.port.empty()) return true;
    session.Say("Off line: no terminal port (leave with Ctrl+], then ZTKTerminalPort2 COMn).");
    return false;
}

// The ZTK2 operation on the terminal's port, as the user would type it; the line is read again.
bool ChangeSettings(TerminalSession& session, const std::string& keywords) {
    // The result is kept while the two lines below run, because they are needed after a failed
    // command as well as after a good one.
    const bool done = session.console.RunTyped("ZTK2/P=" + session.line.port + " " + keywords);
    session.mirror.LineWritten();
    // Callers build their message from session.line after this returns, so without this read they
    // would report the old setting.
    session.line = ReadTerminalLine(session.host);
    return done;
}

// Takes the terminalEOL number: 1 is LF, 2 is CR LF, and 0 or anything else reads as CR.
std::string LineEndName(int lineEnd) { return lineEnd == 2 ? "CR LF" : lineEnd == 1 ? "LF" : "CR"; }

// Returns no value when the console gave no answer, and an empty string when the answer was blank.
// Callers treat both as a cancel. Blanks and tabs are cut at the ends only, so "  my log.txt "
// becomes "my log.txt".
std::optional<std::string> Ask(TerminalSession& session, const std::string& question) {
    // Received text may have left the cursor in the middle of a line, and the question should
    // start on its own.
    if (!session.mirror.AtLineStart()) WriteTerminal("\r\n");
    std::optional<std::string> answer = session.console.AskLine("[tarq] " + question);
    session.mirror.LineWritten();
    if (answer) {
        const auto first = answer->find_first_not_of(" \t");
        // An answer of nothing but blanks has no first character to cut from, so it is turned into
        // an empty string before substr could be given npos.
        answer = first == std::string::npos ? std::string() : answer->substr(first, answer->find_last_not_of(" \t") - first + 1);
    }
    return answer;
}

// A transfer through the menu: stops the one that runs, else asks for the file and starts one.
void Transfer(TerminalSession& session, bool send) {
    if (!OnLine(session)) return;
    const std::string stop = send ? "Stop Sending File" : "Stop Receiving File";
    const std::string start = send ? "Send File..." : "Receive File...";
    std::string problem;
    // The enabled Stop item is the sign that a transfer of this kind runs, which makes the same
    // key start and stop it.
    if (MenuOffers(session.host, kMenu, stop)) {
        if (!ChooseMenuText(session.host, kMenu, stop, &problem)) session.Say("Cannot stop: " + problem);
        session.mirror.LineWritten();
        return;
    }
    // Checked before asking, so that nobody types a file name for an item that could not be chosen
    // anyway.
    if (!MenuOffers(session.host, kMenu, start)) {
        session.Say(std::string("Cannot ") + (send ? "send" : "capture") + " now: the ZTK2 menu has " + start +
                    " disabled.");
        return;
    }
    const auto path = Ask(session, send ? "File to send (Enter to cancel): " : "Capture into file (Enter to cancel): ");
    if (!path || path->empty()) {
        session.Say("Cancelled.");
        return;
    }
    // Must come before the item is chosen: the file dialog opens inside that call and takes its
    // answer from the queue.
    session.host.UserDialogs().QueueFileAnswer(FileAnswer{false, *path, 0});
    const bool chosen = ChooseMenuText(session.host, kMenu, start, &problem);
    // Done whether or not the item worked, since an answer left unused would otherwise be given to
    // some later dialog.
    session.host.UserDialogs().DropQueuedAnswers();
    session.mirror.LineWritten();
    // There are three outcomes. A refused item is reported with its reason, and a start is
    // announced only if the Stop item is now enabled. An item that was chosen but left no transfer
    // running gets no message from here.
    if (!chosen) session.Say("Cannot " + std::string(send ? "send" : "capture") + ": " + problem);
    else if (MenuOffers(session.host, kMenu, stop))
        session.Say(std::string(send ? "Sending " : "Capturing into ") + *path + " (Ctrl+T " + (send ? "s" : "r") +
                    " stops).");
}

// Starts the log or, when one runs, stops it. No terminal port is needed, so OnLine is not asked.
void SessionLogKey(TerminalSession& session) {
    if (session.log.Running()) {
        StopSessionLog(session);
        return;
    }
    std::string problem;
    const auto path = Ask(session, "Session log file (appended to; Enter to cancel): ");
    if (!path || path->empty()) {
        session.Say("Cancelled.");
        return;
    }
    if (session.log.Start(*path, &problem))
        session.Say("Session log to " + *path + ": what the window shows from now on (Ctrl+T g stops).");
    else
        session.Say("No session log: " + *path + ": " + problem);
}

// Works off line too, and reads the line afresh, so a setting changed by other means shows up here
// and is also what the next command key sees.
void Information(TerminalSession& session) {
    session.line = ReadTerminalLine(session.host);
    std::string text = session.line.port.empty()
                           ? std::string("Off line: keys only edit the window.")
                           : session.line.port + (session.line.open ? " (open): " : " (closed): ") + session.line.settings;
    text += "\nThis session: " + std::to_string(session.keysSent) + " keys sent, " +
            std::to_string(session.charactersReceived) + " characters received.";
    if (MenuOffers(session.host, kMenu, "Stop Sending File")) text += "\nA file is being sent.";
    if (MenuOffers(session.host, kMenu, "Stop Receiving File")) text += "\nA capture runs.";
    if (session.log.Running()) text += "\nSession log: " + session.log.Path() + " (" + std::to_string(session.log.Bytes()) + " bytes).";
    session.Say(text);
}

}  // namespace

// Does nothing when no log runs, so callers need not check first.
void StopSessionLog(TerminalSession& session) {
    if (!session.log.Running()) return;
    // Path and size are fetched before Stop, so the closing message does not depend on what the
    // log still reports afterwards.
    const std::string path = session.log.Path();
    const std::uint64_t bytes = session.log.Bytes();
    std::string problem;
    if (session.log.Stop(&problem))
        session.Say("Session log " + path + " closed: " + std::to_string(bytes) + " bytes.");
    else
        session.Say("Session log " + path + " could not be closed: " + problem);
}

void RunCommandKey(TerminalSession& session, unsigned char letter) {
    // Letters work in either case. A control character passes through tolower unchanged, which
    // lets the Ctrl+T case below match.
    switch (std::tolower(letter)) {
        case '?':
        case 'h': session.Say(kHelp); return;
        case 'e':
            // Sends the opposite of the last echo state read. The message runs only after
            // ChangeSettings has refreshed session.line, so it names the new state.
            if (OnLine(session) && ChangeSettings(session, std::string("echo=") + (session.line.echo ? "0" : "1")))
                session.Say(std::string("Local echo ") + OnOff(session.line.echo) + ".");
            return;
        case 'l':
            // Steps through the three line ends and wraps: from CR LF, (2 + 1) % 3 gives 0, which
            // is CR.
            if (OnLine(session) && ChangeSettings(session, "terminalEOL=" + std::to_string((session.line.lineEnd + 1) % 3)))
                session.Say("Return sends " + LineEndName(session.line.lineEnd) + ".");
            return;
        case 'b': {
            if (!OnLine(session)) return;
            const auto rate = Ask(session, "Baud rate for " + session.line.port + " (Enter keeps it): ");
            if (!rate || rate->empty()) {
                session.Say("Rate unchanged: " + session.line.settings + ".");
                return;
            }
            // Only a number goes on the ZTK2 command line: nothing typed here may add a command.
            if (rate->find_first_not_of("0123456789") != std::string::npos) {
                session.Say("Not a rate: " + *rate + "; the rate is unchanged.");
                return;
            }
            // Says nothing more when the command fails; on success the settings shown are those
            // read back from the port.
            if (ChangeSettings(session, "baud=" + *rate)) session.Say(session.line.port + " now " + session.line.settings + ".");
            return;
        }
        case 's': Transfer(session, true); return;
        case 'r': Transfer(session, false); return;
        case 'g': SessionLogKey(session); return;
        case 'x':
            session.mirror.View().hex = !session.mirror.View().hex;
            session.Say(std::string("Hex view ") + OnOff(session.mirror.View().hex) + " (the window keeps the bytes).");
            return;
        case 'a': SwitchRawView(session); return;
        case 't':
            session.mirror.View().timestamps = !session.mirror.View().timestamps;
            session.Say(std::string("Timestamps ") + OnOff(session.mirror.View().timestamps) + " (shown only).");
            return;
        case 'i': Information(session); return;
        case 'c':
            DesktopTapKey(VK_CANCEL);
            session.Say("Ctrl+Break: a wait under way is broken off.");
            return;
        case kCommandKey:
            // The command key is swallowed as a prefix, so pressing it twice is the way to get one
            // through to the port.
            session.SendKeyEvent(KeyEventOfByte(kCommandKey));
            return;
        default:
            // A character that cannot be printed is called "that key" so that no control code
            // reaches the screen.
            session.Say("Ctrl+T then " + std::string(std::isprint(letter) ? std::string(1, static_cast<char>(letter)) : "that key") +
                        " is no command key; Ctrl+T ? lists them.");
    }
}

}  // namespace tarq
