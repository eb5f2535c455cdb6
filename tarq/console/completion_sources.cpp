// What Tab completion draws on in a running session: the host's commands, the extension's
// operations and their templates, the data's names and the file system.
#include <filesystem>
#include <system_error>

#include "commands.h"
#include "completion.h"
#include "host/host.h"
#include "operation_calls.h"
#include "path_argument.h"

namespace tarq {

namespace {

// Gathers the names that Tab completion offers, for a whole command line or for a bare path. A
// session's command, operation and data names are collected when its sources are built, while
// templates and folders are looked up through callbacks. A folder that can't be opened gives an
// empty list.
std::vector<std::string> DirectoryEntries(const std::string& directory) {
    namespace fs = std::filesystem;
    std::vector<std::string> entries;
    std::error_code error;
    fs::directory_iterator it(directory.empty() ? fs::path(".") : fs::path(directory), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        // An entry whose type can't be read is still listed, just without the slash.
        std::error_code ignored;
        entries.push_back(it->path().filename().string() + (it->is_directory(ignored) ? "/" : ""));
    }
    return entries;
}

}  // namespace

Completion CompleteFilePath(std::string_view typed) {
    CompletionSources sources;
    // The home folder is expanded just for the listing; `typed` goes on unchanged.
    sources.listDirectory = [](const std::string& directory) { return DirectoryEntries(ExpandHome(directory)); };
    return CompleteBarePath(typed, sources);
}

CompletionSources SessionCompletionSources(Host& host) {
    CompletionSources sources;
    for (const HostCommand* command : AllHostCommands()) sources.commands.emplace_back(command->name);
    if (host.Running())
        for (const RegisteredOperation& operation : host.Operations())
            sources.commands.push_back(operation.layout.operationName);
    sources.dataNames = host.Data().Names();
    // The callback keeps a reference to the host, so the host must outlive the sources.
    sources.findTemplate = [&host](std::string_view name) -> const TemplateLayout* {
        const RegisteredOperation* operation = FindOperation(host, std::string(name));
        return operation ? &operation->layout : nullptr;
    };
    sources.listDirectory = &DirectoryEntries;
    return sources;
}

}  // namespace tarq
