// Settings commands: the extension's settings dialog as its menu item opens it, and experiments
// that carry the extension's settings.
#include <string>

#include "commands.h"
#include "console.h"
#include "host/experiment.h"
#include "host/host.h"
#include "language/lexer.h"
#include "path_argument.h"

namespace tarq {

namespace {

// "ZTK2 Settings...", item 3 of the extension's menu 100.
constexpr int kExtensionMenu = 100;
constexpr int kSettingsItem = 3;

// Prints the failure itself, so a caller only has to return false.
bool Running(Console& console, Host& host) {
    if (host.Running()) return true;
    console.Fail("error: ZTK2 is not running");
    return false;
}

// The one argument: a path in double quotes.
bool PathArgument(Console& console, const std::string& arguments, const char* usage, std::string* path) {
    Lexer lexer(arguments);
    std::string problem;
    // An unreadable path reports the lexer's reason together with the usage; text left over after
    // a good path, tested below, reports the usage alone. By then *path is already set, so callers
    // use it only when this returns true.
    if (!ReadPath(lexer, path, &problem)) {
        console.Fail("error: " + problem + "\nusage: " + usage);
        return false;
    }
    if (!lexer.AtEnd()) {
        console.Fail(std::string("error: usage: ") + usage);
        return false;
    }
    return true;
}

// A negative size stands for no settings at all, while 0 is a size like any other: -1 gives
// "without ZTK2 settings", 0 gives "with 0 bytes of ZTK2 settings".
std::string Described(std::int64_t settingsSize) {
    return settingsSize < 0 ? "without ZTK2 settings"
                            : "with " + std::to_string(settingsSize) + " bytes of ZTK2 settings";
}

bool Settings(Console& console, Host& host, const std::string& arguments) {
    // The command takes no argument, and this is tested before Running, so a mistyped command gets
    // its usage even when ZTK2 is not running.
    if (!Lexer(arguments).AtEnd()) {
        console.Fail("error: usage: settings");
        return false;
    }
    if (!Running(console, host)) return false;
    std::string problem;
    if (!host.ChooseMenuItem(kExtensionMenu, kSettingsItem, &problem)) {
        console.Fail("error: " + problem);
        return false;
    }
    return true;
}

bool Save(Console& console, Host& host, const std::string& arguments) {
    std::string path, problem;
    // The order matters to the user: PathArgument reports a bad path first, and Running is asked
    // only once the path has been read. Each prints its own error, so nothing is added here.
    if (!PathArgument(console, arguments, "SaveExperiment \"PATH\"", &path) || !Running(console, host)) return false;
    std::int64_t size;
    if (!SaveExperiment(host, path, &size, &problem)) {
        console.Fail("error: " + problem);
        return false;
    }
    // The size is read only here, after SaveExperiment has succeeded.
    console.Print("experiment saved " + Described(size));
    return true;
}

// Runs the same steps as Save, in the same order. Running is required here too, since the settings
// found in the experiment go to the running extension.
bool Load(Console& console, Host& host, const std::string& arguments) {
    std::string path, problem;
    if (!PathArgument(console, arguments, "LoadExperiment \"PATH\"", &path) || !Running(console, host)) return false;
    std::int64_t size;
    if (!LoadExperiment(host, path, &size, &problem)) {
        console.Fail("error: " + problem);
        return false;
    }
    console.Print("experiment loaded " + Described(size));
    return true;
}

// The usage strings here are repeated in the calls to PathArgument, so a change to one needs the
// same change in the other.
const HostCommand kCommands[] = {
    {"settings", "settings",
     "open the ZTK2 Settings dialog as its menu item does (queue its answers first with answer dialog)", &Settings},
    {"SaveExperiment", "SaveExperiment \"PATH\"",
     "save an experiment: ZTK2's settings go with it when its \"Save setup with experiment\" box is on", &Save},
    {"LoadExperiment", "LoadExperiment \"PATH\"", "load an experiment and hand ZTK2 the settings saved in it", &Load},
};

}  // namespace

std::span<const HostCommand> SettingsCommands() { return kCommands; }

}  // namespace tarq
