// The command keys. A user of tio finds its letters doing what they do there; ZTK2's own actions
// (rate, line end, files, Ctrl+Break) have letters tio leaves free (and not x and y, where newer
// tio sends files with XMODEM and YMODEM). Settings go through the ZTK2 operation on the
// terminal's port (/P), files through the ZTK2 menu's items with the file answered as the user
// typed it; the view, the screen and the session log are tarq's own, since they change only what
// the screen shows.
#include "command_keys.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "console/commands.h"
#include "console/console.h"
#include "desktop.h"
#include "host/dialogs.h"
#include "console/host_output.h"
#include "console/terminal.h"

namespace tarq {

namespace {

constexpr const char* kMenu = "ZTK2";
constexpr unsigned char kLeaveKey = 0x1D;  // Ctrl+]

const char* OnOff(bool on) { return on ? "on" : "off"; }

bool OnLine(TerminalSession& session) {
    if (!session.line.port.empty()) return true;
    session.Say("Off line: no terminal port (leave with Ctrl+], then ZTKTerminalPort2 COMn).");
    return false;
}

// The ZTK2 operation on the terminal's port, as the user would type it. A refusal is told on the
// screen (the operation's error line) and is no failure of the session.
bool ChangeSettings(TerminalSession& session, const std::string& keywords) {
    const bool done = session.console.RunAnswered("ZTK2/P=" + session.line.port + " " + keywords);
    session.mirror.LineWritten();
    return done;
}

std::optional<std::string> Trimmed(std::optional<std::string> answer) {
    if (answer) {
        const auto first = answer->find_first_not_of(" \t");
        answer = first == std::string::npos ? std::string() : answer->substr(first, answer->find_last_not_of(" \t") - first + 1);
    }
    return answer;
}

std::optional<std::string> Ask(TerminalSession& session, const std::string& question) {
    if (!session.mirror.AtLineStart()) WriteTerminal("\r\n");
    std::optional<std::string> answer = session.console.AskLine("[tarq] " + question);
    session.mirror.LineWritten();
    return Trimmed(std::move(answer));
}

// A file's name: Tab completes it, ~ is the home folder, Esc cancels (an empty answer).
std::optional<std::string> AskPath(TerminalSession& session, const std::string& question) {
    if (!session.mirror.AtLineStart()) WriteTerminal("\r\n");
    std::optional<std::string> answer = session.console.AskPath("[tarq] " + question);
    session.mirror.LineWritten();
    return answer;
}

enum class Existing { kReplace, kAppend, kCancel };

// What a capture does with a file that is there already.
Existing AskAboutExisting(TerminalSession& session, const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::u8path(path), error)) return Existing::kReplace;
    for (;;) {
        const auto answer = Ask(session, path + " exists: r replaces it, a appends to it, Enter cancels: ");
        if (!answer || answer->empty()) return Existing::kCancel;
        if (*answer == "r" || *answer == "R") return Existing::kReplace;
        if (*answer == "a" || *answer == "A") return Existing::kAppend;
        session.Say("Answer r, a or Enter.");
    }
}

// ZTK2 captures into a file of its own making; a capture appended to a file goes into a new file
// beside it, whose bytes join the file's when the capture ends.
std::string PartFileFor(const std::string& path) {
    for (int i = 0;; ++i) {
        const std::string part = path + ".part" + (i == 0 ? std::string() : std::to_string(i));
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::u8path(part), error)) return part;
    }
}

// A transfer through the menu: stops the one that runs, else asks for the file and starts one.
// The menu's file dialog is answered with the file typed here, without showing its workings.
void Transfer(TerminalSession& session, bool send) {
    if (!OnLine(session)) return;
    const std::string stop = send ? "Stop Sending File" : "Stop Receiving File";
    const std::string start = send ? "Send File..." : "Receive File...";
    std::string problem;
    if (MenuOffers(session.host, kMenu, stop)) {
        if (!ChooseMenuText(session.host, kMenu, stop, &problem)) session.Say("Cannot stop: " + problem);
        session.mirror.LineWritten();
        return;
    }
    if (!MenuOffers(session.host, kMenu, start)) {
        session.Say(std::string("Cannot ") + (send ? "send" : "capture") + " now: the ZTK2 menu has " + start +
                    " disabled.");
        return;
    }
    std::optional<std::string> path;
    for (;;) {
        path = AskPath(session, send ? "File to send (Tab completes, Esc cancels): "
                                     : "Capture into file (Tab completes, Esc cancels): ");
        if (!path || path->empty()) {
            session.Say("Cancelled.");
            return;
        }
        std::error_code error;
        const auto status = std::filesystem::status(std::filesystem::u8path(*path), error);
        if (std::filesystem::is_directory(status)) {
            session.Say(*path + " is a folder: name a file in it.");
            continue;
        }
        if (send && !std::filesystem::exists(status)) {
            session.Say(*path + ": no such file.");
            continue;
        }
        break;
    }
    const Existing existing = send ? Existing::kReplace : AskAboutExisting(session, *path);
    if (existing == Existing::kCancel) {
        session.Say("Cancelled.");
        return;
    }
    const std::string file = existing == Existing::kAppend ? PartFileFor(*path) : *path;
    session.host.UserDialogs().QueueFileAnswer(FileAnswer{false, file, 0});
    bool chosen;
    {
        // The file dialog's own lines ("== Save file: ...", its filters, the answer) say nothing the
        // user did not just type; anything else (an alert that the file cannot be opened) is shown.
        const auto shown = [&session, &file](const std::string& line) {
            const bool dialog = line.starts_with("== Open file: ") || line.starts_with("== Save file: ") ||
                                (line.starts_with("filter ") && line.find(": ") != std::string::npos) ||
                                line == "answer: " + file || line.starts_with("answer: " + file + " (filter ");
            if (!dialog) session.Print(line);
        };
        const HostOutputRedirect quiet(session.host, shown, session.host.GetHistorySink());
        chosen = ChooseMenuText(session.host, kMenu, start, &problem);
    }
    session.host.UserDialogs().DropQueuedAnswers();
    session.mirror.LineWritten();
    if (!chosen) session.Say("Cannot " + std::string(send ? "send" : "capture") + ": " + problem);
    else if (!MenuOffers(session.host, kMenu, stop))
        return;
    else if (existing == Existing::kAppend) {
        session.appending = {file, *path};
        session.Say("Capturing into " + file + ", to be appended to " + *path + " when it ends (Ctrl+T R stops).");
    } else
        session.Say(std::string(send ? "Sending " : "Capturing into ") + *path + " (Ctrl+T " + (send ? "S" : "R") +
                    " stops).");
}

void SessionLogKey(TerminalSession& session) {
    if (session.log.Running()) {
        StopSessionLog(session);
        return;
    }
    for (;;) {
        std::string problem;
        const auto path = AskPath(session, "Session log file (appended to; Esc cancels): ");
        if (!path || path->empty()) {
            session.Say("Cancelled.");
            return;
        }
        if (session.log.Start(*path, &problem)) {
            session.Say("Session log to " + *path + ": what the screen shows from now on (Ctrl+T f stops).");
            return;
        }
        session.Say("No session log: " + *path + ": " + problem);
    }
}

std::string Configuration(TerminalSession& session) {
    session.line = ReadTerminalLine(session.host, session.line);
    std::string text = session.line.port.empty() ? std::string("Off line: keys only edit the window.")
                                                 : PortAndDevice(session.line) + (session.line.open ? " (open): " : " (closed): ") +
                                                       LineSettings(session.line) + ".";
    const TextView& view = session.mirror.View();
    text += std::string("\n") + (view.hex ? "Hex" : view.raw ? "Raw" : "Text") + " view, timestamps " +
            OnOff(view.timestamps) + ".";
    if (MenuOffers(session.host, kMenu, "Stop Sending File")) text += "\nA file is being sent.";
    if (MenuOffers(session.host, kMenu, "Stop Receiving File")) text += "\nA capture runs.";
    if (session.log.Running())
        text += "\nSession log: " + session.log.Path() + " (" + std::to_string(session.log.Bytes()) + " bytes).";
    return text;
}

std::string Statistics(const TerminalSession& session) {
    return "Sent " + std::to_string(session.bytesSent) + " bytes (" + std::to_string(session.keysSent) +
           " keys), received " + std::to_string(session.bytesReceived) + " bytes.";
}

void Rate(TerminalSession& session) {
    if (!OnLine(session)) return;
    for (;;) {
        const auto rate = Ask(session, "Baud rate for " + session.line.port + " (Enter keeps " + session.line.rate + "): ");
        if (!rate || rate->empty()) {
            session.Say("Rate unchanged: " + LineSettings(session.line) + ".");
            return;
        }
        // Only a number goes on the ZTK2 command line: nothing typed here may add a command.
        if (rate->find_first_not_of("0123456789") != std::string::npos) {
            session.Say("Not a rate: " + *rate + ". Type a number such as 115200.");
            continue;
        }
        if (ChangeSettings(session, "baud=" + *rate)) {
            session.line.rate = std::to_string(std::stoull(rate->substr(0, 18)));
            session.Say(session.line.port + " now " + LineSettings(session.line) + ".");
            return;
        }
    }
}

// The modem lines, through ZTKGetModemLines2 on the terminal's port: "CTS:1;DSR:0;...", or
// nothing when the port cannot tell (the operation's error line says why). The user's V_ZTK and
// S_ZTK are left as they were.
std::optional<std::string> ModemLines(TerminalSession& session) {
    DataStore& data = session.host.Data();
    const std::string* text = data.FindString("S_ZTK");
    const NumericVariable* number = data.FindVariable("V_ZTK");
    const bool hadText = text != nullptr, hadNumber = number != nullptr;
    const std::string oldText = hadText ? *text : std::string();
    const double oldNumber = hadNumber ? number->real : 0.0;
    std::optional<std::string> lines;
    if (session.console.RunAnswered("ZTKGetModemLines2/P=" + session.line.port) && data.FindString("S_ZTK"))
        lines = *data.FindString("S_ZTK");
    session.mirror.LineWritten();
    if (hadText && data.FindString("S_ZTK")) *data.FindString("S_ZTK") = oldText;
    if (hadNumber && data.FindVariable("V_ZTK")) data.FindVariable("V_ZTK")->real = oldNumber;
    return lines;
}

// Whether the line is on in "CTS:1;DSR:0;...".
bool LineOn(const std::string& lines, const std::string& name) {
    return lines.find(name + ":1;") != std::string::npos;
}

// DTR or RTS, as tio asks for them (its numbers 0 and 1 too); empty when cancelled.
std::string AskLineName(TerminalSession& session, const std::string& what) {
    for (;;) {
        auto answer = Ask(session, what + " which line, d (DTR) or r (RTS)? Enter cancels: ");
        if (!answer || answer->empty()) {
            session.Say("Cancelled.");
            return {};
        }
        std::string word = *answer;
        std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
        if (word == "d" || word == "dtr" || word == "0") return "DTR";
        if (word == "r" || word == "rts" || word == "1") return "RTS";
        session.Say("Answer d (DTR) or r (RTS).");
    }
}

constexpr int kBreakMilliseconds = 250;  // tcsendbreak's shortest, as tio sends
constexpr int kPulseMilliseconds = 100;  // tio's default pulse

void SendBreak(TerminalSession& session) {
    if (OnLine(session) && ChangeSettings(session, "sendBreak=" + std::to_string(kBreakMilliseconds)))
        session.Say("Break sent on " + session.line.port + " (" + std::to_string(kBreakMilliseconds) + " ms).");
}

void ToggleLine(TerminalSession& session) {
    if (!OnLine(session)) return;
    const std::string line = AskLineName(session, "Toggle");
    if (line.empty()) return;
    const auto lines = ModemLines(session);
    if (!lines) return;
    const bool on = !LineOn(*lines, line);
    if (ChangeSettings(session, "set" + line + "=" + (on ? "1" : "0")))
        session.Say(session.line.port + ": " + line + " " + OnOff(on) + ".");
}

void PulseLine(TerminalSession& session) {
    if (!OnLine(session)) return;
    const std::string line = AskLineName(session, "Pulse");
    if (line.empty()) return;
    if (ChangeSettings(session, "pulse" + line + "=" + std::to_string(kPulseMilliseconds)))
        session.Say(session.line.port + ": " + line + " pulsed for " + std::to_string(kPulseMilliseconds) + " ms.");
}

void ShowLines(TerminalSession& session) {
    if (!OnLine(session)) return;
    const auto lines = ModemLines(session);
    if (!lines) return;
    std::string text = session.line.port + " lines:";
    for (const char* name : {"CTS", "DSR", "DCD", "RI", "DTR", "RTS"})
        text += std::string(" ") + name + " " + OnOff(LineOn(*lines, name)) + (std::string(name) == "RI" ? ";" : ",");
    text.back() = '.';
    session.Say(text);
}

using Action = void (*)(TerminalSession&);

struct CommandKey {
    unsigned char key;
    const char* name;  // as the list shows the key
    const char* what;
    Action run;
};

void ListKeys(TerminalSession& session);

const CommandKey kCommandKeys[] = {
    // tio's letters, doing what they do in tio.
    {'?', "?", "this list", &ListKeys},
    {'c', "c", "show the configuration", [](TerminalSession& s) { s.Say(Configuration(s)); }},
    {'e', "e", "local echo on/off",
     [](TerminalSession& s) {
         if (!OnLine(s) || !ChangeSettings(s, std::string("echo=") + (s.line.echo ? "0" : "1"))) return;
         s.line.echo = !s.line.echo;
         s.Say(std::string("Local echo ") + OnOff(s.line.echo) + ".");
     }},
    {'b', "b", "send a break", &SendBreak},
    {'f', "f", "session log to a file / stop", &SessionLogKey},
    {'F', "F", "flush: drop what waits, both ways",
     [](TerminalSession& s) {
         if (OnLine(s) && ChangeSettings(s, "killio"))
             s.Say("Flushed " + s.line.port + ": what waited to be sent or read is dropped.");
     }},
    {'g', "g", "toggle a line (DTR, RTS)", &ToggleLine},
    {'h', "h", "hex view on/off",
     [](TerminalSession& s) {
         s.mirror.View().hex = !s.mirror.View().hex;
         s.Say(std::string("Hex view ") + OnOff(s.mirror.View().hex) + " (the window keeps the bytes).");
     }},
    {'l', "l", "clear the screen",
     [](TerminalSession& s) {
         WriteTerminal("\x1b[H\x1b[2J");
         s.mirror.LineWritten();
     }},
    {'L', "L", "show the modem lines", &ShowLines},
    {'p', "p", "pulse a line (DTR, RTS)", &PulseLine},
    {'q', "q", "quit tarq",
     [](TerminalSession& s) {
         s.leaving = true;
         s.console.RequestQuit();
     }},
    {'s', "s", "statistics: bytes sent, received", [](TerminalSession& s) { s.Say(Statistics(s)); }},
    {'t', "t", "timestamps on/off",
     [](TerminalSession& s) {
         s.mirror.View().timestamps = !s.mirror.View().timestamps;
         s.Say(std::string("Timestamps ") + OnOff(s.mirror.View().timestamps) + " (shown only).");
     }},
    {'v', "v", "version", [](TerminalSession& s) { s.Say("tarq " TARQ_VERSION ", the stand-in host for ZTK2."); }},
    {kCommandKey, "Ctrl+T", "a Ctrl+T to the port", [](TerminalSession& s) { s.SendKeyEvent(KeyEventOfByte(kCommandKey)); }},
    // ZTK2's own, on letters tio leaves free.
    {kLeaveKey, "Ctrl+]", "a Ctrl+] to the port", [](TerminalSession& s) { s.SendKeyEvent(KeyEventOfByte(kLeaveKey)); }},
    {'B', "B", "baud rate", &Rate},
    {'E', "E", "Return sends CR, LF, CR LF",
     [](TerminalSession& s) {
         const int next = (s.line.lineEnd + 1) % 3;
         if (!OnLine(s) || !ChangeSettings(s, "terminalEOL=" + std::to_string(next))) return;
         s.line.lineEnd = next;
         s.Say("Return sends " + LineEndName(next) + ".");
     }},
    {'S', "S", "send a file / stop", [](TerminalSession& s) { Transfer(s, true); }},
    {'R', "R", "capture to a file / stop", [](TerminalSession& s) { Transfer(s, false); }},
    {'a', "a", "raw view / text view", &SwitchRawView},
    {'k', "k", "Ctrl+Break: end a wait",
     [](TerminalSession& s) {
         DesktopTapKey(VK_CANCEL);
         s.Say("Ctrl+Break: a wait under way is broken off.");
     }},
    {'i', "i", "configuration and statistics", [](TerminalSession& s) { s.Say(Configuration(s) + "\n" + Statistics(s)); }},
    {'a', "a", "raw view / text view", &SwitchRawView},
};

// Two columns, in the table's order, each line within 80 columns.
void ListKeys(TerminalSession& session) {
    constexpr std::size_t kColumn = 40;
    std::string text = "Command keys: Ctrl+T then";
    const std::size_t count = std::size(kCommandKeys);
    const std::size_t rows = (count + 1) / 2;
    for (std::size_t row = 0; row < rows; ++row) {
        std::string line;
        for (std::size_t i : {row, row + rows}) {
            if (i >= count) continue;
            std::string name = kCommandKeys[i].name;
            name.resize(std::max<std::size_t>(name.size() + 1, 3), ' ');
            const std::string cell = name + kCommandKeys[i].what;
            if (!line.empty()) line.resize(kColumn, ' ');
            line += (line.empty() ? "  " : "") + cell;
        }
        text += "\n" + line;
    }
    session.Say(text + "\nCtrl+] leaves terminal mode.");
}

}  // namespace

void StopSessionLog(TerminalSession& session) {
    if (!session.log.Running()) return;
    const std::string path = session.log.Path();
    const std::uint64_t bytes = session.log.Bytes();
    std::string problem;
    if (session.log.Stop(&problem))
        session.Say("Session log " + path + " closed: " + std::to_string(bytes) + " bytes.");
    else
        session.Say("Session log " + path + " could not be closed: " + problem);
}

void RunCommandKey(TerminalSession& session, unsigned char letter) {
    for (const CommandKey& key : kCommandKeys) {
        if (key.key != letter) continue;
        key.run(session);
        return;
    }
    session.Say("Ctrl+T then " + std::string(std::isprint(letter) ? std::string(1, static_cast<char>(letter)) : "that key") +
                " is no command key; Ctrl+T ? lists them.");
}

}  // namespace tarq
