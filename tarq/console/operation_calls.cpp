// Calling an operation: nothing is called and nothing changes when the line does not parse; the
// output variables are made just before the call; the string handles made for the block go
// with it after the call.
#include "operation_calls.h"


#include "console.h"
#include "data/data_store.h"
#include "data/error_codes.h"
#include "data_commands.h"
#include "device_hint.h"
#include "error_text.h"
#include "host/host.h"
#include "host/text_window.h"
#include "language/command_line.h"
#include "language/lexer.h"
#include "language/values.h"
#include "nearest_names.h"

namespace tarq {

namespace {

constexpr int kPortMissing = 10041;  // the port's device cannot be opened
constexpr int kPortDenied = 10042;   // the open was denied: another program, or permissions

// Declared output variables that do not exist yet are made: numbers 0, strings empty. One that
// exists keeps its value until the operation stores a new one.
int MakeOutputVariables(DataStore& data, const RegisteredOperation& operation, std::string* refused) {
    for (const std::string& name : OutputVariableNames(operation.numericOutputs)) {
        const int error = data.KindOf(name) == ObjectKind::kVariable ? 0 : data.SetVariable(name, {});
        if (error) {
            *refused = name;
            return error;
        }
    }
    for (const std::string& name : OutputVariableNames(operation.stringOutputs)) {
        const int error = data.KindOf(name) == ObjectKind::kString ? 0 : data.SetString(name, "");
        if (error) {
            *refused = name;
            return error;
        }
    }
    return 0;
}

// What a status area says about the terminal: the part before its first sentence's end.
std::string TerminalPart(const std::string& status) { return status.substr(0, status.find(".  ")); }

// Each window's status text, to see what an operation changed.
std::vector<std::string> StatusTexts(Host& host) {
    std::vector<std::string> texts;
    for (const TextWindow* window : host.Windows()) texts.push_back(window->statusText);
    return texts;
}

// A Windows user sees a window's status area change; here, when an operation other than the
// one that chooses the terminal's port changed what the status says about the terminal (a data
// operation took the terminal's port, say), the new text is shown on standard error.
void ShowTerminalChange(Console& console, Host& host, const RegisteredOperation& operation,
                        const std::vector<std::string>& before) {
    if (SameName(operation.layout.operationName, "ZTKTerminalPort2")) return;
    const std::vector<TextWindow*> windows = host.Windows();
    for (std::size_t i = 0; i < windows.size() && i < before.size(); ++i) {
        const std::string& now = windows[i]->statusText;
        if (TerminalPart(now) != TerminalPart(before[i])) console.Note(windows[i]->title + " window: " + now);
    }
}

// "did you mean baud? " for a keyword the operation does not have ("has no keyword bud."), or
// nothing.
std::string NearestKeywords(const RegisteredOperation& operation, const std::string& problem) {
    const std::string marker = " has no keyword ";
    const std::size_t at = problem.find(marker);
    if (at == std::string::npos) return {};
    std::string word = problem.substr(at + marker.size());
    if (!word.empty() && word.back() == '.') word.pop_back();
    std::vector<std::string> keywords;
    for (const KeywordLayout& keyword : operation.layout.keywords) keywords.push_back(keyword.name);
    const std::vector<std::string> nearest = NearestNames(word, keywords);
    return nearest.empty() ? std::string() : "did you mean " + JoinNames(nearest) + "? ";
}

// Ports go by Windows names; a device path in their place is the mistake of a user who has not
// met the device map yet.
bool NamesADevicePath(const std::string& arguments) { return arguments.find("/dev/") != std::string::npos; }

const char kDeviceMapHint[] =
    "ports go by Windows names such as COM3: a link in the device map names a device "
    "(ln -s /dev/ttyUSB0 ~/.ztk2/devices/COM3), and `ports` shows the map";

}  // namespace

const RegisteredOperation* FindOperation(Host& host, const std::string& name) {
    if (!host.Running()) return nullptr;
    for (const RegisteredOperation& operation : host.Operations())
        if (SameName(operation.layout.operationName, name)) return &operation;
    return nullptr;
}

bool RunOperation(Console& console, Host& host, const RegisteredOperation& operation, const std::string& arguments) {
    ParameterBlock block;
    std::string problem;
    const std::unique_ptr<ValueSource> values = NewStoreValues(host.Data());
    if (int error = ParseCommandLine(arguments, operation.layout, values.get(), host.Data(), &block, &problem)) {
        console.Fail(ErrorLine(host, error) + " " + problem);
        console.Hint(NamesADevicePath(arguments)
                         ? kDeviceMapHint
                         : NearestKeywords(operation, problem) + "help " + operation.layout.operationName +
                               " shows the template and an example");
        return false;
    }
    std::string refused;
    if (int error = MakeOutputVariables(host.Data(), operation, &refused)) {
        console.Fail(ErrorLine(host, error) + " The output variable " + refused + " cannot be made.");
        return false;
    }
    const std::vector<std::string> statusBefore = StatusTexts(host);
    const int result = operation.execute(block.Data());
    ShowTerminalChange(console, host, operation, statusBefore);
    if (result == 0) return true;
    console.Fail(ErrorLine(host, result));
    if (NamesADevicePath(arguments))
        console.Hint(kDeviceMapHint);
    else
        console.Hint(result == kPortMissing ? DeviceHint(host, arguments)
                     : result == kPortDenied ? DeniedHint(host, arguments)
                                             : NextStep(result));
    return false;
}

}  // namespace tarq
