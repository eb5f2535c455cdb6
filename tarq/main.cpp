// tarq: the stand-in host. Loads ZTK2, then runs commands given with -c, a script, or the
// interactive prompt, and sends the extension its cleanup message at the end.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/dialog_box_answers.h"
#include "console/error_text.h"
#include "console/line_editor.h"
#include "console/signals.h"
#include "console/terminal.h"
#include "console/text_wrap.h"
#include "host/clock.h"
#include "host/dialog_desk.h"
#include "host/device_map.h"
#include "host/host.h"
#include "host/loopback.h"
#include "host/module_loader.h"
#include "host/preferences.h"
#include "host/whole_files.h"
#include "host/resources.h"
#include "host/serial_trace.h"
#include "language/lexer.h"

namespace {

// Turns the command line into one Arguments value, prepares the ports and the host from it, runs
// the requested work and reduces the outcome to an exit status. Parse runs first and ends the
// program itself on a mistake, so main starts with settings that fit together. From there the
// order is fixed: device map and loopbacks, serial trace, preferences, library, quick connect, -c
// commands, script, then terminal mode or prompt. The cleanup message comes after all of these,
// and the preferences are compared and saved only after it.
constexpr const char* kUsage =
    "usage: tarq [options] [SCRIPT]\n"
    "       tarq --terminal PORT [--baud N] [line settings] [options]\n"
    "       tarq DEVICE [options]   (a character device: as tarq --terminal DEVICE)\n"
    "\n"
    "The stand-in host for ZTK2: loads the library, then runs the commands given with -c,\n"
    "then SCRIPT (or standard input), or shows a prompt when standard input is a terminal.\n"
    "\n"
    "options:\n"
    "  -c COMMAND              run COMMAND (may be given several times, run in order; with\n"
    "                          --terminal once the port is open, before terminal mode)\n"
    "  --terminal PORT         straight to terminal mode on PORT: a COM name, or a device path\n"
    "                          (POSIX: entered in the device map for the session); Ctrl+] then\n"
    "                          leaves to the prompt\n"
    "  --baud N                with --terminal: the port's rate (as ZTK2 baud=N)\n"
    "  --view raw|text|hex     with --terminal: how received bytes show (default raw: as they\n"
    "                          came, as tio shows them; `help terminal` explains)\n"
    "  --databits 7|8  --parity none|odd|even  --stopbits 1|2  --flow none|hard|soft\n"
    "  --local-echo  --eol cr|lf|crlf\n"
    "                          with --terminal: the line's settings, as tio's flags (flow both\n"
    "                          ways: hard RTS/CTS, soft XON/XOFF; eol: what Return sends); without\n"
    "                          them 8N1, no flow control, no local echo, Return sends CR\n"
    "  --lib PATH              the library to load (default: libztk2.so, on Windows ztk2.dll,\n"
    "                          beside tarq)\n"
    "  --call-form record|io   how host calls reach tarq: call records (default) or the I/O record\n"
    "  --host-version N        the host version answered to the library, e.g. 804 for 8.0.4\n"
    "  --host-version file:A.B.C.D\n"
    "                          refuse the version query; the library reads A.B.C.D from tarq's\n"
    "                          version resource instead (on Windows only 8.0.4.0, the version\n"
    "                          Tarq64.exe is built with)\n"
    "  --memory-table none|partial|full\n"
    "                          how much of the memory-function table tarq fills (default full)\n"
    "  --wave-layout 1|2       the header layout of the waves tarq makes: 1 (default) lets the\n"
    "                          library read headers itself, 2 makes it ask through host calls\n"
    "  --echo                  print each line given with -c or read from a script before it runs\n"
    "                          (a line holding only a // comment is printed as it is)\n"
    "  -i                      after the commands and the script, show the prompt when standard\n"
    "                          input is a terminal (without one, end there)\n"
    "  --trace                 log every host message and host call on standard error\n"
    "  --devices DIR           the device map: a directory of links named like ports\n"
    "                          (COM3 -> /dev/ttyUSB0); default $ZTK2_DEVICES, else ~/.ztk2/devices,\n"
    "                          else the machine's serial devices as COM1, COM2, ... (POSIX only)\n"
    "  --loopback COMn         a virtual port COMn with a loopback plug: every byte sent comes\n"
    "                          back (may be given several times; entered in the device map, a\n"
    "                          temporary one when none is given; POSIX only)\n"
    "  --trace-serial FILE     append every byte the library's ports send and receive, and their\n"
    "                          opens, closes, settings, purges and errors, to FILE (ZTK2_TRACE)\n"
    "  --system-root DIR       where `ports` looks for the machine's sys/ and dev/ (default /;\n"
    "                          for tests with a made-up tree; POSIX only)\n"
    "  --prefs DIR             where the extension's preferences are kept: read at start and\n"
    "                          written at the end, as DIR/ztk2.prefs (default ~/.config/tarq,\n"
    "                          on Windows %APPDATA%\\tarq)\n"
    "  --tick-count N          start the host's tick counter (60 a second) at N instead of the\n"
    "                          machine's count, e.g. 4294967000 to cross its wrap to 0 in 5 s\n"
    "  --scrollback LINES      what a text window keeps of the text the library inserts (the\n"
    "  --scrollback-bytes N    ZTK2 window's received lines): past either limit the oldest lines\n"
    "                          go, down to 7/8 of it (default 10000 lines, 8388608 bytes)\n"
    "  --help                  show this text\n"
    "\n"
    "On Windows (Tarq64.exe with ztk2.dll) the ports are the registry's\n"
    "(HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM), so --devices and --loopback are refused; message\n"
    "boxes and dialogs are real windows that tarq answers as it does here; Ctrl+C taps Ctrl+Break;\n"
    "the fault command needs the POSIX serial stand-in.\n"
    "\n"
    "Numbers take the forms the operations take: 115200, 1e12, 0x1C200.\n"
    "\n"
    "Exit status: 0 when every command ran; 1 when the library refused to start or any command\n"
    "failed; 2 for a mistake on the command line (nothing was run); any other status is not\n"
    "tarq's own (a crash, or a signal that ended it before its cleanup).\n";

// Filled by Parse and read-only in main. An empty string means the option was not given, which the
// checks at the end of Parse rely on; library and preferences get their defaults there. The fields
// baud, view and lineSettings can be non-empty only together with terminalPort.
struct Arguments {
    // Nothing reads the call log in a session, which would otherwise grow with every host call.
    tarq::HostOptions host{.keepCallLog = false};
    std::string library;
    std::vector<std::string> commands;
    std::string script;
    bool echo = false;
    bool promptAfterwards = false;
    std::string devices;
    std::vector<std::string> loopbacks;
    std::string preferences;
    std::string serialTrace;
    // Optional because 0 is a valid start count and so cannot stand for "not given".
    std::optional<std::uint32_t> tickCount;
    std::string terminalPort;
    // Decimal text whatever form was typed, since it is pasted into a command: 0x1C200 is kept as
    // "115200".
    std::string baud;
    // Left empty rather than set to "raw", so that Parse can tell when --view was given without
    // --terminal; main puts in raw when it enters terminal mode.
    std::string view;
    // The line's settings for quick connect, as ZTK2 keywords ("databits=8"), in order.
    std::vector<std::string> lineSettings;
};

// One row serves two places: Parse turns a given option into "keyword=value", and main uses
// `unset` for each row whose option was not given. A new line setting therefore needs only a row
// here, plus its name in the usage text and in Parse's message about --terminal.
struct LineOption {
    const char* option;
    const char* keyword;
    // Each value the option takes and the keyword's value for it; none for a flag.
    std::vector<std::pair<const char*, const char*>> values;
    const char* unset;  // the keyword's value for quick connect without the option
};

// tio's defaults: 8N1, no flow control, no local echo; Return sends CR.
const LineOption kLineOptions[] = {
    {"--databits", "databits", {{"7", "7"}, {"8", "8"}}, "8"},
    {"--parity", "parity", {{"none", "0"}, {"odd", "1"}, {"even", "2"}}, "0"},
    {"--stopbits", "stopbits", {{"1", "1"}, {"2", "2"}}, "1"},
    {"--flow", "in", {{"none", "0"}, {"hard", "1"}, {"soft", "2"}}, "0"},
    {"--local-echo", "echo", {}, "0"},
    {"--eol", "terminalEOL", {{"cr", "0"}, {"lf", "1"}, {"crlf", "2"}}, "0"},
};

// A device node that talks (a serial port, a pty): what `tarq DEVICE` opens a terminal on. The
// devices that only give or take bytes (/dev/null as an empty script, say) stay scripts.
bool IsCharacterDevice(const std::string& path) {
    // With an error code argument, a path that does not exist gives false instead of throwing, so
    // a mistyped script name stays a script and is reported when main opens it.
    std::error_code error;
    if (path.empty() || path[0] == '-' || !std::filesystem::is_character_file(std::filesystem::u8path(path), error))
        return false;
    // Links are resolved first, so a link to /dev/null is still treated as a script. If resolving
    // fails the result is empty, matches none of the names below, and the path counts as a device.
    const std::string real = std::filesystem::canonical(std::filesystem::u8path(path), error).generic_string();
    for (const char* stream : {"/dev/null", "/dev/zero", "/dev/full", "/dev/random", "/dev/urandom", "/dev/tty"})
        if (real == stream) return false;
    return true;
}

// A port name as ZTK2 takes it (COM3), rather than a device path.
bool IsPortName(const std::string& text) {
    // Setting bit 0x20 folds ASCII capitals to small letters, so COM3, com3 and Com3 all pass. The
    // length test demands at least one character after the letters: "COM" alone is not a port
    // name, and "COM3x" fails the digit search.
    if (text.size() < 4 || (text[0] | 0x20) != 'c' || (text[1] | 0x20) != 'o' || (text[2] | 0x20) != 'm') return false;
    return text.find_first_not_of("0123456789", 3) == std::string::npos;
}

// The result points into the static table, so it stays valid for the whole run. Null means that
// the option is not a line setting, and Parse's chain of tests then goes on to the next branch.
const LineOption* FindLineOption(const std::string& option) {
    for (const LineOption& line : kLineOptions)
        if (option == line.option) return &line;
    return nullptr;
}

// A mistake on the command line: its reason and where the options are told, not all of them.
[[noreturn]] void Usage(const std::string& problem) {
    std::fprintf(stderr, "tarq: %s\nTry 'tarq --help' for more information.\n", problem.c_str());
    // Exiting on the spot is possible because Parse runs before main has made the device map, the
    // loopbacks or the host, so there is nothing to undo.
    std::exit(2);
}

// A count given on the command line, in any form the operations take (4096, 1e12, 0x1000):
// false unless it is one whole number from `least` to `most`.
bool ParseWholeNumber(const std::string& text, double least, double most, std::uint64_t* number) {
    // The text must be exactly one number token with nothing after it, so "9600 8" is refused even
    // though it starts with a number.
    tarq::Lexer lexer(text);
    const tarq::Token token = lexer.Next();
    if (!token.Is(tarq::TokenKind::kNumber) || !lexer.AtEnd()) return false;
    const double value = token.number;
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    // The range must be checked before the cast below, because converting a double that does not
    // fit the integer type is undefined. 1e12 passes when `most` allows it; 2.5 fails because its
    // floor is 2.
    if (!(value >= least && value <= most) || value != std::floor(value)) return false;
    *number = static_cast<std::uint64_t>(value);
    return true;
}

// Parts are stored while they are checked, so after a false return `version` may already be partly
// overwritten; the caller exits in that case.
bool ParseFileVersion(const std::string& text, std::uint16_t version[4]) {
    unsigned parts[4];
    char tail;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4) return false;
    for (int i = 0; i < 4; ++i) {
        // Each part of the version has to fit 16 bits, so 65536 is refused rather than cut to 0 by
        // the cast.
        if (parts[i] > 0xFFFF) return false;
        version[i] = static_cast<std::uint16_t>(parts[i]);
    }
    return true;
}

// Reads the arguments once from left to right. A repeated option with a single value replaces the
// earlier one, while -c, --loopback and the line settings add up in order. Rules that tie options
// together are checked after the loop, since options may come in any order.
Arguments Parse(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Takes the next argument and moves `i` past it, so a branch must call it exactly once,
        // and only for an option that has a value. Whatever follows is taken, even if it starts
        // with a dash.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage(option + " needs a value");
            return argv[++i];
        };
        if (option == "--help" || option == "-h") {
            // Help ends the run at once with status 0, so arguments after it are not looked at; a
            // mistake before it has already ended the run with status 2.
            std::fputs(tarq::WrapHanging(kUsage, tarq::HelpWidth()).c_str(), stdout);
            std::exit(0);
        } else if (option == "-c") {
            arguments.commands.push_back(value());
        } else if (option == "--view") {
            arguments.view = value();
            if (arguments.view != "raw" && arguments.view != "text" && arguments.view != "hex")
                Usage("--view takes raw, text or hex");
        } else if (option == "--terminal") {
            arguments.terminalPort = value();
            if (arguments.terminalPort.empty()) Usage("--terminal needs a port name or a device path");
        } else if (option == "--baud") {
            std::uint64_t rate = 0;
            // The upper limit is the largest signed 32-bit integer; 0 is refused as well.
            if (!ParseWholeNumber(value(), 1, 2147483647, &rate)) Usage("--baud takes a rate such as 115200");
            arguments.baud = std::to_string(rate);
        } else if (const LineOption* line = FindLineOption(option)) {
            // Builds the setting from the table row: --parity even becomes "parity=2", and the
            // flag --local-echo becomes "echo=1".
            std::string keyword = std::string(line->keyword) + "=";
            // A flag must not call value(), which would swallow the argument after it.
            if (line->values.empty()) {
                keyword += "1";
            } else {
                const std::string given = value();
                // Collects the names during the search so that the message can list them, as in
                // "--flow takes none|hard|soft".
                std::string accepted;
                const char* number = nullptr;
                for (const auto& [name, keywordValue] : line->values) {
                    accepted += std::string(accepted.empty() ? "" : "|") + name;
                    if (given == name) number = keywordValue;
                }
                // Must come before the append below, because adding a null character pointer to a
                // string is undefined.
                if (!number) Usage(option + " takes " + accepted);
                keyword += number;
            }
            // One option can add two settings: --flow hard adds "in=1" here and then "out=1"
            // below.
            arguments.lineSettings.push_back(keyword);
            // Flow control holds both ways, as tio's does.
            if (keyword.starts_with("in=")) arguments.lineSettings.push_back("out=" + keyword.substr(3));
        } else if (option == "--devices") {
            arguments.devices = value();
        } else if (option == "--prefs") {
            arguments.preferences = value();
            if (arguments.preferences.empty()) Usage("--prefs needs a directory");
        } else if (option == "--tick-count") {
            std::uint64_t number = 0;
            if (!ParseWholeNumber(value(), 0, 4294967295.0, &number))
                Usage("--tick-count takes a number from 0 to 4294967295");
            // The range check above guarantees that the number fits 32 bits, so the cast loses
            // nothing.
            arguments.tickCount = static_cast<std::uint32_t>(number);
        } else if (option == "--scrollback" || option == "--scrollback-bytes") {
            std::uint64_t number = 0;
            // Only the outer limits are checked here. A value that is valid but too small for one
            // received chunk is raised after the loop instead of being refused.
            if (!ParseWholeNumber(value(), 1, 1099511627776.0, &number))
                Usage(option + " takes a number from 1 to 1099511627776");
            (option == "--scrollback" ? arguments.host.scrollbackLines : arguments.host.scrollbackBytes) =
                static_cast<std::size_t>(number);
        } else if (option == "--system-root") {
            arguments.host.systemRoot = value();
        } else if (option == "--loopback") {
            arguments.loopbacks.push_back(value());
        } else if (option == "--trace-serial") {
            arguments.serialTrace = value();
            if (arguments.serialTrace.empty()) Usage("--trace-serial needs a file");
        } else if (option == "--trace") {
            arguments.host.trace = true;
        } else if (option == "--echo") {
            arguments.echo = true;
        } else if (option == "-i") {
            arguments.promptAfterwards = true;
        } else if (option == "--wave-layout") {
            const std::string layout = value();
            if (layout != "1" && layout != "2") Usage("--wave-layout takes 1 or 2");
            arguments.host.waveLayout = layout == "1" ? 1 : 2;
        } else if (option == "--lib") {
            arguments.library = value();
        } else if (option == "--call-form") {
            const std::string form = value();
            if (form != "record" && form != "io") Usage("--call-form takes record or io");
            arguments.host.callForm = form == "record" ? tarq::CallForm::kRecord : tarq::CallForm::kIORecord;
        } else if (option == "--host-version") {
            const std::string version = value();
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            if (version.rfind("file:", 0) == 0) {
                if (!ParseFileVersion(version.substr(5), arguments.host.fileVersion))
                    Usage("--host-version file: takes four numbers, e.g. file:8.0.4.0");
                // The version may be well formed and still not be one this program can present, so
                // that is settled here, before the host is made.
                if (!tarq::CanSetProgramFileVersion(arguments.host.fileVersion))
                    Usage("--host-version file: here takes only the version in the program's own version "
                          "resource, which is fixed when the program is built");
                arguments.host.versionFromFile = true;
            } else {
                char* end = nullptr;
                const long number = std::strtol(version.c_str(), &end, 10);
                // strtol stops at the first character it cannot use, so "8.0.4" leaves `end` at
                // the first dot and is refused. Empty text needs its own test, because there `end`
                // already points at the terminating null. The range check comes before the
                // narrowing to int.
                if (version.empty() || *end != '\0' || number < 0 || number > 100000)
                    Usage("--host-version takes a number such as 804, or file:A.B.C.D");
                arguments.host.hostVersion = static_cast<int>(number);
            }
        } else if (option == "--memory-table") {
            const std::string mode = value();
            if (mode == "none") arguments.host.memoryTable = tarq::MemoryTableMode::kNone;
            else if (mode == "partial") arguments.host.memoryTable = tarq::MemoryTableMode::kPartial;
            else if (mode == "full") arguments.host.memoryTable = tarq::MemoryTableMode::kFull;
            else Usage("--memory-table takes none, partial or full");
        } else if (!option.empty() && option[0] == '-') {
            // The known options were all tested above, so anything left with a dash is a mistake.
            // A script whose name starts with a dash has to be given with a path, such as ./-name.
            Usage("unknown option " + option);
        } else if (arguments.script.empty()) {
            arguments.script = option;
        } else {
            Usage("only one script may be given");
        }
    }
    // tio's habit: the device as the only argument.
    if (arguments.terminalPort.empty() && IsCharacterDevice(arguments.script)) std::swap(arguments.terminalPort, arguments.script);
    // These checks come after the swap above, so that `tarq /dev/ttyUSB0 --baud 9600` counts as
    // having a terminal port.
    if (!arguments.baud.empty() && arguments.terminalPort.empty()) Usage("--baud goes with --terminal");
    if (!arguments.lineSettings.empty() && arguments.terminalPort.empty())
        Usage("--databits, --parity, --stopbits, --flow, --local-echo and --eol go with --terminal");
    // A script would be read while the terminal holds the keyboard; -c commands run before it.
    if (!arguments.terminalPort.empty() && !arguments.script.empty()) Usage("--terminal takes no script");
    if (!arguments.view.empty() && arguments.terminalPort.empty()) Usage("--view goes with --terminal");
    // Less scrollback than one received chunk would take lines off the front before the screen
    // showed them.
    for (auto [name, limit, least, unit] :
         {std::tuple{"--scrollback", &arguments.host.scrollbackLines, tarq::LeastScrollbackLines(), "lines"},
          std::tuple{"--scrollback-bytes", &arguments.host.scrollbackBytes, tarq::LeastScrollbackBytes(), "bytes"}}) {
        // `limit` points into arguments.host, so the raised value is what the host receives. This
        // also covers limits that were never given on the command line. Too small a limit is
        // corrected with a notice and does not end the run.
        if (*limit >= least) continue;
        std::fprintf(stderr, "tarq: %s %zu raised to %zu %s, the least that holds what one idle message receives.\n",
                     name, *limit, least, unit);
        *limit = least;
    }
    if (arguments.library.empty()) arguments.library = tarq::DefaultLibraryPath();
    // Can still be empty when the system gives no folder to build the default from; main then runs
    // without keeping preferences.
    if (arguments.preferences.empty()) arguments.preferences = tarq::DefaultPreferencesDirectory();
    return arguments;
}

}  // namespace

// The returns before the library is loaded, and the one when loading fails, skip the cleanup
// message and the saving of preferences. The device map and the loopbacks are declared before the
// host, so they are destroyed after it.
int main(int argc, char** argv) {
    const Arguments arguments = Parse(argc, argv);
    tarq::PrepareStandardStreams();
    tarq::InstallSignalHandlers();
    // Done before the library is loaded, so its first reading of the counter already follows the
    // chosen start.
    if (arguments.tickCount) tarq::StartTickCountAt(arguments.tickCount);

    // The ports must be in the map before the library scans it at start-up, and stay until
    // after its cleanup message has closed them.
    tarq::DeviceMapDirectory deviceMap;
    std::vector<std::unique_ptr<tarq::Loopback>> loopbacks;
    std::string setupProblem;
    // A COM name can be used as it is; anything else is taken as a device path and needs an entry
    // in the device map before ZTK2 can open it.
    const bool terminalDevice = !arguments.terminalPort.empty() && !IsPortName(arguments.terminalPort);
    // The second argument says that this session will add entries of its own, for a loopback or
    // for the terminal's device, and so needs a map it can add to.
    if (!deviceMap.Prepare(arguments.devices, !arguments.loopbacks.empty() || terminalDevice, &setupProblem)) {
        std::fprintf(stderr, "tarq: %s\n", setupProblem.c_str());
        return 1;
    }
    // Starts as the text the user gave. For a device path the call below replaces it with the port
    // name of its map entry, and the commands built later must use this variable and not
    // arguments.terminalPort.
    std::string terminalPort = arguments.terminalPort;
    if (terminalDevice && !deviceMap.EnterForSession(arguments.terminalPort, &terminalPort, &setupProblem)) {
        std::fprintf(stderr, "tarq: --terminal %s\n", setupProblem.c_str());
        return 1;
    }
    for (const std::string& name : arguments.loopbacks) {
        // Held by pointer so that a running loopback keeps its address when the vector grows. One
        // that fails to start is already in the vector and is destroyed with it on return.
        loopbacks.push_back(std::make_unique<tarq::Loopback>());
        if (!loopbacks.back()->Start(name, deviceMap.Path(), &setupProblem)) {
            std::fprintf(stderr, "tarq: %s\n", setupProblem.c_str());
            return 1;
        }
    }

    // The library reads the variable when it starts; without a usable file it runs untraced.
    if (!arguments.serialTrace.empty() && !tarq::ChooseSerialTrace(arguments.serialTrace, &setupProblem))
        std::fprintf(stderr, "tarq: no serial trace: %s cannot be opened for appending (%s)\n",
                     arguments.serialTrace.c_str(), setupProblem.c_str());

    tarq::LineEditor::SetHistoryFolder(arguments.preferences);
    tarq::Host host(arguments.host);
    tarq::Console console(host);
    console.SetEcho(arguments.echo);
    tarq::DialogDesk::Instance().Install();
    std::string problem;
    bool failed = false;
    // The extension reads its preferences while it starts, and writes them at its cleanup.
    const std::string preferencesFile =
        arguments.preferences.empty() ? std::string() : tarq::PreferencesFile(arguments.preferences, arguments.library);
    // Neither a missing folder nor an unreadable file stops the session. Without a folder nothing
    // is saved at the end either, because the empty file name is tested again there.
    if (preferencesFile.empty())
        std::fprintf(stderr, "tarq: %s is not set; preferences are not kept (see --prefs)\n",
                     tarq::PreferencesDirectoryVariable());
    else if (!tarq::ReadWholeFile(preferencesFile, &host.Preferences(), &problem))
        std::fprintf(stderr, "tarq: %s; starting without preferences\n", problem.c_str());
    // A copy taken before the library can change anything. It is compared after the cleanup so
    // that unchanged preferences do not rewrite the file.
    const std::optional<std::string> preferencesRead = host.Preferences();
    if (!host.LoadLibrary(arguments.library, &problem)) {
        std::fprintf(stderr, "tarq: cannot load %s: %s\n", arguments.library.c_str(), problem.c_str());
        return 1;
    }
    // The library is loaded here but refused to start. The session goes on, so commands can still
    // run against it, and `failed` makes the exit status 1 whatever they do.
    if (!host.Running()) {
        const int code = static_cast<int>(host.StartResult());
        const std::string text = tarq::ErrorText(host, code);
        console.Print("error " + std::to_string(code) + ": " + (text.empty() ? "ZTK2 refused to start" : text));
        failed = true;
    }

    const bool atTerminal = tarq::InputIsTerminal(tarq::kStandardInput);
    bool terminalReady = false;
    if (!terminalPort.empty()) {
        // As tio and picocom: the port opened at its rate, 8N1 and no echo unless said otherwise,
        // then (after any -c commands) terminal mode; Ctrl+] leaves to the prompt.
        std::string first = "ZTKOpenPort2 " + terminalPort + "; ZTKTerminalPort2 " + terminalPort;
        std::string keywords = arguments.baud.empty() ? "" : "baud=" + arguments.baud;
        std::vector<std::string> settings = arguments.lineSettings;
        for (const LineOption& line : kLineOptions) {
            // Including the equals sign makes the comparison cover the whole keyword, so one
            // keyword cannot match a longer one that begins with it.
            const std::string start = std::string(line.keyword) + "=";
            bool given = false;
            for (const std::string& setting : arguments.lineSettings) given = given || setting.starts_with(start);
            if (!given) settings.push_back(start + line.unset);
            // "out" has no row of its own in the table; its default is paired with "in" here just
            // as Parse pairs a given value.
            if (!given && start == "in=") settings.push_back(std::string("out=") + line.unset);
        }
        for (const std::string& setting : settings) keywords += (keywords.empty() ? "" : ", ") + setting;
        // For COM3 with --baud 115200 --flow hard, `first` ends up as "ZTKOpenPort2 COM3;
        // ZTKTerminalPort2 COM3; ZTK2/P=COM3 baud=115200, in=1, out=1, databits=8, parity=0,
        // stopbits=1, echo=0, terminalEOL=0". Given settings come first, then the defaults in
        // table order. Without --baud no rate is set.
        first += "; ZTK2/P=" + terminalPort + " " + keywords;
        // When standard input is not a terminal the port is not opened and terminalReady stays
        // false. The -c commands below still run, but terminal mode is not entered.
        if (!atTerminal)
            console.Fail("error: --terminal needs a terminal on standard input");
        else
            terminalReady = console.RunTyped(first);
    }
    for (const std::string& command : arguments.commands) {
        // Tested before each command, so a quit or a stop during one command drops the ones after
        // it.
        if (console.QuitRequested() || tarq::Console::stopRequested) break;
        console.RunLine(command);
    }
    if (!arguments.script.empty()) {
        std::string reason;
        // A negative descriptor means that the file could not be opened; only an opened one is run
        // and closed.
        const int fd = tarq::OpenInputFile(arguments.script, &reason);
        if (fd < 0) {
            console.Fail("error: cannot read " + arguments.script + ": " + reason);
        } else {
            console.RunDescriptor(fd);
            tarq::CloseInputFile(fd);
        }
    }
    // Picks how the session ends. With a terminal port it is terminal mode or nothing; with
    // neither script nor commands, standard input is the source; otherwise a prompt comes only
    // with -i and a terminal.
    if (!terminalPort.empty()) {
        // terminalReady can be true only if standard input is a terminal and the connect line
        // succeeded, so the keyboard is there for dialogs to use.
        if (terminalReady && !console.QuitRequested() && !tarq::Console::stopRequested) {
            tarq::UseKeyboardForDialogs();
            // The text is the first command of the interactive session: "terminal raw" without
            // --view, "terminal hex" with --view hex.
            console.RunInteractive("terminal " + (arguments.view.empty() ? std::string("raw") : arguments.view));
        }
    } else if (arguments.script.empty() && arguments.commands.empty()) {
        if (atTerminal) {
            tarq::UseKeyboardForDialogs();
            console.RunInteractive();
        } else {
            // Piped or redirected input is run like a script, without a prompt.
            console.RunDescriptor(tarq::kStandardInput);
        }
    } else if (arguments.promptAfterwards && atTerminal && !console.QuitRequested() && !tarq::Console::stopRequested) {
        tarq::UseKeyboardForDialogs();
        console.RunInteractive();
    }

    // The cleanup waits for output to reach the line; a Ctrl+Break or stop signal that ended
    // an operation must not cut that wait short too.
    tarq::ForgetBreakKey();
    // Must come before the preferences are compared, because the extension writes them during its
    // cleanup. The ports and the map are still in place here, as both outlive this call.
    host.Shutdown();
    // The tests run from left to right, so the file is replaced only when there is a place for it,
    // the host holds preferences, and they differ from what was read. If none were read, whatever
    // the extension stored counts as a change.
    if (!preferencesFile.empty() && host.Preferences() && host.Preferences() != preferencesRead &&
        !tarq::ReplaceWholeFile(preferencesFile, *host.Preferences(), &problem)) {
        std::fprintf(stderr, "tarq: %s; preferences not saved\n", problem.c_str());
        failed = true;
    }
    // The condition groups as (failed || AnyFailed), so a failure noted by either main or the
    // console gives 1.
    return failed || console.AnyFailed() ? 1 : 0;
}
