// The stand-in host: loads ZTK2, owns the I/O record, answers host calls in both forms, keeps
// the registered operations and text windows, and delivers host messages.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs.h"
#include "language/template_compiler.h"
#include "data/data_store.h"
#include "memory.h"
#include "menus.h"
#include "text_window.h"
#include "ztk2_abi.h"

namespace tarq {

enum class CallForm { kRecord, kIORecord };

struct HostOptions {
    CallForm callForm = CallForm::kRecord;
    int hostVersion = 804;           // major*100 + minor*10 + patch, answered by call 238
    bool versionFromFile = false;    // call 238 fails; the version resource says fileVersion
    std::uint16_t fileVersion[4] = {8, 0, 4, 0};
    MemoryTableMode memoryTable = MemoryTableMode::kFull;
    int refuseRegistration = 0;      // 1-based operation whose registration fails with 1; 0 none
    int refuseTextWindow = 0;        // nonzero: TUNew2 fails with this code
    bool trace = false;              // host messages and host calls logged on standard error
    int waveLayout = 1;              // header layout version of the waves tarq makes (1 or 2)
    int menuNumberOffset = 0;        // the extension's menus get their resource number plus this
    bool keepCallLog = true;         // every host call kept for CallLog(); off for long sessions
    std::string systemRoot = "";     // where `ports` looks for sys/ and dev/; empty: the machine's
    std::size_t scrollbackLines = kDefaultScrollbackLines;  // what each text window keeps of
    std::size_t scrollbackBytes = kDefaultScrollbackBytes;  // the text the extension inserts
};

struct RegisteredOperation {
    std::string cmdTemplate;
    std::string numericOutputs;
    std::string stringOutputs;
    int blockSize;
    zep::ExecuteFunction execute;
    int options;
    TemplateLayout layout;  // the block the command-line parser fills for this operation
};

struct HostCallRecord {
    std::int32_t code;
    CallForm form;
    std::vector<std::int64_t> items;
};

class Host {
public:
    explicit Host(HostOptions options);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The host that answers host calls and the exported routines; one at a time.
    static Host* Current();

    // Loads the library file and starts it. False with an explanation when it cannot be loaded;
    // whether it agreed to run is Running() afterwards.
    bool LoadLibrary(const std::string& path, std::string* problem);
    // Starts an extension whose ZEPMain is already in this process.
    void Start(zep::ZEPMainFunction zepMain, void* module = nullptr);

    bool Running() const { return running_; }
    // The result ZEPMain left in the record (its error code when it refused).
    std::int64_t StartResult() const { return startResult_; }

    // Delivers a host message and answers the result the entry callback left in the record.
    std::int64_t SendMessage(std::int16_t message, std::vector<std::int64_t> items = {});
    void Idle();
    // How long to wait before the next idle message: about a tick, but a millisecond while a
    // text window of the library is open and idle messages have lately moved bytes through the
    // devices (a terminal transfer runs; it moves one chunk per idle message).
    std::chrono::milliseconds IdleInterval() const;
    // The cleanup message, once; nothing is delivered afterwards.
    void Shutdown();

    zep::IORecordHandle IORecord() const { return ioRecord_; }
    void* Module() const { return module_; }
    const HostOptions& Options() const { return options_; }
    const std::vector<RegisteredOperation>& Operations() const { return operations_; }
    const std::vector<HostCallRecord>& CallLog() const { return callLog_; }
    void ClearCallLog() { callLog_.clear(); }

    // Text windows by the handle the library holds.
    TextWindow* WindowByHandle(const void* handle);
    TextWindow* WindowByReference(const void* reference);
    std::vector<TextWindow*> Windows();

    // Where history text (host call 8) goes; by default standard output with "\r" as line ends.
    void SetHistorySink(std::function<void(const std::string&)> sink) { historySink_ = std::move(sink); }
    const std::function<void(const std::string&)>& GetHistorySink() const { return historySink_; }
    void PrintHistory(const std::string& text);

    // Alerts and file dialogs: how they are shown and answered.
    Dialogs& UserDialogs() { return dialogs_; }

    // Variables, strings and waves.
    DataStore& Data() { return data_; }

    // What the text windows' cut and copy put aside for paste.
    std::string& Clipboard() { return clipboard_; }

    // The extension's menus, installed from its resources before ZEPMain runs.
    MenuModel& Menus() { return menus_; }
    // As choosing it from the menu bar: message 11, then message 10 with the menu's actual
    // number, unless the item is missing, a separator, a submenu's or disabled (false, and why).
    bool ChooseMenuItem(int resourceMenuId, int item, std::string* problem);

    // The block the library last saved as its preferences.
    std::optional<std::string>& Preferences() { return preferences_; }

    // Answers one host call.
    std::int64_t Answer(std::int32_t code, const std::int64_t* items, int itemCount, CallForm form);

private:
    friend struct HostCalls;

    HostOptions options_;
    DataStore data_{options_.waveLayout};
    zep::IORecordHandle ioRecord_ = nullptr;
    void* library_ = nullptr;
    void* module_ = nullptr;
    bool running_ = false;
    bool shutDown_ = false;
    std::int64_t startResult_ = 0;
    std::chrono::steady_clock::time_point lastBusyIdle_{};
    std::vector<RegisteredOperation> operations_;
    std::vector<HostCallRecord> callLog_;
    std::vector<std::unique_ptr<TextWindow>> windows_;
    std::optional<std::string> preferences_;
    MenuModel menus_;
    std::string clipboard_;
    std::function<void(const std::string&)> historySink_;
    Dialogs dialogs_;
};

}  // namespace tarq
