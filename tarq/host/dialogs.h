// The user's side of alerts and file dialogs: each is shown as text and answered from answers
// queued in advance (by a script), else from the keyboard when someone is there, else with the
// alert's default button or, for a file dialog, by cancelling; a line says which.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace tarq {

struct FileAnswer {
    bool cancel = false;
    std::string path;
    int filterIndex = 0;  // 1-based entry of the filter list to report as chosen; 0 keeps the current
};

class Dialogs {
public:
    using Output = std::function<void(const std::string& line)>;
    // Reads one line typed by the user after showing the prompt; nullopt at the end of input.
    using Asker = std::function<std::optional<std::string>(const std::string& prompt)>;

    // Longest path a file dialog hands back (its buffer holds one byte more for the terminator).
    static constexpr std::size_t kMaxPath = 2015;

    // Where the dialogs are written; standard output when not set.
    void SetOutput(Output output) { output_ = std::move(output); }
    const Output& GetOutput() const { return output_; }
    // With an asker the user answers from the keyboard; without one nobody is there.
    void SetAsker(Asker asker) { asker_ = std::move(asker); }
    // While set (a terminal that keeps its keys for the device), an alert with only an OK button
    // and no queued answer is a line of output, not a question: there is nothing to choose.
    void SetOkAlertsTold(bool told) { okAlertsTold_ = told; }

    // Button codes IDOK, IDCANCEL, IDYES, IDNO.
    void QueueAlertAnswer(int button) { alertAnswers_.push_back(button); }
    void QueueFileAnswer(FileAnswer answer) { fileAnswers_.push_back(std::move(answer)); }
    std::size_t QueuedAlertAnswers() const { return alertAnswers_.size(); }
    std::size_t QueuedFileAnswers() const { return fileAnswers_.size(); }
    // Forgets every queued answer; answers how many there were.
    std::size_t DropQueuedAnswers();

    // A message box of the given style (MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL and a
    // default-button flag); answers the button chosen.
    int ShowAlert(const std::string& caption, const std::string& text, unsigned style);
    // Alerts shown so far: a caller tells by the difference whether a call brought one up.
    std::uint64_t AlertsShown() const { return alertsShown_; }

    // An open (save false) or save file dialog. `filter` is "description:patterns;" entries and
    // `filterIndex` the 1-based entry shown first, replaced by the one chosen. Answers 0 with the
    // path in `path` (kMaxPath + 1 bytes), or -1 when cancelled, leaving the index as it was. At
    // the keyboard, a save dialog asks before it names a file that exists. As a system dialog
    // does, it hands back only a regular file or a new name: a folder, FIFO, device or socket
    // makes a queued answer cancel, saying what is there, and the user at the keyboard choose
    // again.
    int RunFileDialog(bool save, const std::string& prompt, const std::string& filter, int* filterIndex, char* path);

    // The button code of a name (OK, Cancel, Yes, No in any case); 0 for none.
    static int ButtonOfName(const std::string& name);
    static const char* NameOfButton(int button);

private:
    void Print(const std::string& line);

    Output output_;
    Asker asker_;
    bool okAlertsTold_ = false;
    std::deque<int> alertAnswers_;
    std::uint64_t alertsShown_ = 0;
    std::deque<FileAnswer> fileAnswers_;
    // The file the last file dialog chose, until the next alert: an alert about a file then gets,
    // on standard error, the file's name and the system's reason.
    struct ChosenFile {
        std::string path;
        bool toWrite;
    };
    std::optional<ChosenFile> lastFile_;
};

}  // namespace tarq
