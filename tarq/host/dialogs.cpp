// Alerts and file dialogs as text, with their answers.
#include "dialogs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "client_window.h"
#include "host/file_kinds.h"
#include "win32.h"

namespace tarq {

namespace {

// Prints each alert or file dialog as text and settles it from its own queue first, then from the
// asker, then by a fallback. Alerts and file dialogs share the output and the asker but have
// separate queues, so neither can use up the other's answers. RunFileDialog leaves its choice in
// lastFile_, and the next ShowAlert takes it from there to print a hint when the alert's text is
// about a file. A queued answer is removed even when it turns out not to fit.
constexpr unsigned kDefaultButtonMask = 0x300;  // MB_DEFBUTTON1..3
constexpr unsigned kDefaultButtonShift = 8;

// The order matters: the default-button flag in the style is an index into this list. Types not
// named here get a lone OK button.
std::vector<int> ButtonsOf(unsigned style) {
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        default: return {IDOK};
    }
}

// The cast is needed because tolower is undefined for negative values, which a plain char can hold
// for bytes above 127.
int Lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

// The sizes are compared first because std::equal would otherwise read past the end of a shorter
// b.
bool SameWord(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// Why the system refuses the file a file dialog chose, as the C runtime says it; empty when it
// would open it now. Only a regular file, or none, is tried: a file to create without truncating
// one that exists, and removed again when the try made it.
std::string WhyFileFails(const std::string& path, bool save) {
    if (const std::string kind = OtherKindOfFile(path); !kind.empty()) return NotARegularFileReason(kind);
    std::error_code error;
    // Must be asked before fopen, since "wb" creates the file: asked afterwards, a file made by
    // the try would count as an old one and be left behind.
    const bool existed = std::filesystem::exists(PathOf(path), error);
    std::FILE* file = std::fopen(path.c_str(), !save ? "rb" : existed ? "r+b" : "wb");
    // errno is read at once, before another library call can change it.
    if (!file) return std::strerror(errno);
    std::fclose(file);
    if (save && !existed) std::remove(path.c_str());
    return {};
}

bool MentionsFiles(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(Lower(c)); });
    return lower.find("file") != std::string::npos;
}

struct FilterEntry {
    std::string description;
    std::string patterns;
};

// "description:patterns;" entries; an entry without a colon is all description.
std::vector<FilterEntry> FilterEntries(const std::string& filter) {
    std::vector<FilterEntry> entries;
    std::size_t start = 0;
    while (start < filter.size()) {
        std::size_t end = filter.find(';', start);
        if (end == std::string::npos) end = filter.size();
        const std::string entry = filter.substr(start, end - start);
        // Splits at the last colon, so a description may contain colons itself: "Data: raw:*.dat"
        // gives "Data: raw" and "*.dat".
        const std::size_t colon = entry.rfind(':');
        // Empty entries are skipped and take no number: "Text:*.txt;;All:*.*;" gives two entries,
        // and All is filter 2.
        if (!entry.empty())
            entries.push_back(colon == std::string::npos ? FilterEntry{entry, ""}
                                                         : FilterEntry{entry.substr(0, colon), entry.substr(colon + 1)});
        start = end + 1;
    }
    return entries;
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(PathOf(path), error);
}

}  // namespace

std::size_t Dialogs::DropQueuedAnswers() {
    const std::size_t count = alertAnswers_.size() + fileAnswers_.size();
    alertAnswers_.clear();
    fileAnswers_.clear();
    return count;
}

int Dialogs::ButtonOfName(const std::string& name) {
    for (int button : {IDOK, IDCANCEL, IDYES, IDNO})
        if (SameWord(name, NameOfButton(button))) return button;
    // Zero is none of the four button codes, so ShowAlert finds it not offered and goes on to its
    // next test.
    return 0;
}

const char* Dialogs::NameOfButton(int button) {
    switch (button) {
        case IDOK: return "OK";
        case IDCANCEL: return "Cancel";
        case IDYES: return "Yes";
        case IDNO: return "No";
        default: return "?";
    }
}

void Dialogs::Print(const std::string& line) {
    if (output_) {
        output_(line);
        return;
    }
    std::fputs((line + "\n").c_str(), stdout);
    // Flushed after each line so that the text is out before a question waits for input, and keeps
    // its order with hints on standard error.
    std::fflush(stdout);
}

int Dialogs::ShowAlert(const std::string& caption, const std::string& text, unsigned style) {
    ++alertsShown_;
    const std::vector<int> buttons = ButtonsOf(style);
    // The masked bits shifted down are a zero-based index: MB_YESNO with MB_DEFBUTTON2 gives 0x100
    // >> 8 = 1, the No button. The minimum keeps a flag beyond the last button in range, so a lone
    // OK with MB_DEFBUTTON3 still gives index 0.
    const std::size_t defaultIndex =
        std::min<std::size_t>((style & kDefaultButtonMask) >> kDefaultButtonShift, buttons.size() - 1);
    const int defaultButton = buttons[defaultIndex];
    const auto offered = [&](int button) { return std::find(buttons.begin(), buttons.end(), button) != buttons.end(); };

    if (lastFile_ && MentionsFiles(text)) {
        const std::string reason = WhyFileFails(lastFile_->path, lastFile_->toWrite);
        if (!reason.empty()) {
            std::fputs(("hint: " + lastFile_->path + ": " + reason + "\n").c_str(), stderr);
            std::fflush(stderr);
        }
    }
    // Cleared whether or not the text spoke of a file, so a chosen file can explain only the alert
    // that directly follows it.
    lastFile_.reset();
    std::string body = text;
    std::replace(body.begin(), body.end(), '\r', '\n');
    // A queued answer sends even a lone OK alert the long way, so that the answer is used up here
    // and not left for a later alert.
    if (okAlertsTold_ && alertAnswers_.empty() && buttons == std::vector<int>{IDOK}) {
        Print(caption + ": " + body);
        return IDOK;
    }
    Print("== " + caption + " ==");
    Print(body);
    std::string row, choices;
    for (int button : buttons) {
        row += std::string(row.empty() ? "" : "  ") + "[ " + NameOfButton(button) + " ]";
        choices += std::string(choices.empty() ? "" : "/") + NameOfButton(button);
    }
    Print(row);

    if (!alertAnswers_.empty()) {
        const int queued = alertAnswers_.front();
        // Removed before it is checked: an answer that does not fit is spent on this alert, and
        // the ones behind it stay matched to the alerts after it.
        alertAnswers_.pop_front();
        if (offered(queued)) {
            Print(std::string("answer: ") + NameOfButton(queued));
            return queued;
        }
        Print(std::string("answer: ") + NameOfButton(defaultButton) + " (the default; the queued answer " +
              NameOfButton(queued) + " is not a button of this alert)");
        return defaultButton;
    }
    if (asker_) {
        for (;;) {
            const auto typed = asker_("answer (" + choices + ", Enter for " + NameOfButton(defaultButton) + "): ");
            // A typed line takes precedence; the screen is consulted only when the asker came back
            // without one.
            const std::optional<ScreenAction> onScreen = typed ? std::nullopt : ScreenActionSinceAsked();
            if (onScreen && offered(onScreen->item)) {
                Print(std::string("answer: ") + NameOfButton(onScreen->item) + " (clicked on the screen first)");
                return onScreen->item;
            }
            if (typed && *typed == "where") {
                for (const std::string& place : ScreenPlaces()) Print(place);
                continue;
            }
            // The end of input must leave the loop as Enter does, or the question would repeat
            // without end.
            if (!typed || typed->empty()) return defaultButton;
            const int button = ButtonOfName(*typed);
            // A known name that this alert lacks, such as "cancel" for Yes and No, falls through
            // and is asked again. One letter is enough below because the buttons offered together
            // start with different letters.
            if (offered(button)) return button;
            // The first letter of a button will do.
            for (int candidate : buttons)
                if (typed->size() == 1 && Lower((*typed)[0]) == Lower(NameOfButton(candidate)[0]))
                    return candidate;
        }
    }
    Print(std::string("answer: ") + NameOfButton(defaultButton) + " (the default; no answer was queued)");
    return defaultButton;
}

int Dialogs::RunFileDialog(bool save, const std::string& prompt, const std::string& filter, int* filterIndex, char* path) {
    lastFile_.reset();
    const std::vector<FilterEntry> entries = FilterEntries(filter);
    const int count = static_cast<int>(entries.size());
    // A null index, or one outside the list, falls back to the first filter: 5 with three filters
    // shows filter 1.
    const int shown = filterIndex && *filterIndex >= 1 && *filterIndex <= count ? *filterIndex : 1;

    Print(std::string("== ") + (save ? "Save file" : "Open file") + ": " + prompt + " ==");
    for (int i = 1; i <= count; ++i)
        Print("filter " + std::to_string(i) + ": " + entries[i - 1].description + " [" + entries[i - 1].patterns + "]" +
              (i == shown ? " (shown)" : ""));

    FileAnswer answer;
    std::string how;
    if (!fileAnswers_.empty()) {
        answer = std::move(fileAnswers_.front());
        fileAnswers_.pop_front();
        // A queued cancel is not checked for its path. Any other answer that names a folder or the
        // like is turned into a cancel, with the reason kept for the line printed below.
        if (const std::string kind = answer.cancel ? "" : OtherKindOfFile(answer.path); !kind.empty()) {
            answer.cancel = true;
            how = " (" + NotARegularFile(answer.path, kind) + ")";
        }
    } else if (asker_) {
        // As a system dialog does, only a regular file is taken, and an existing file is
        // replaced only when the user says so; otherwise they choose again.
        for (;;) {
            const auto typed = asker_("path (Enter to cancel): ");
            // Set afresh in each round, so an earlier refused path has no effect on the next.
            answer.cancel = !typed || typed->empty();
            if (typed) answer.path = *typed;
            if (answer.cancel) break;
            if (const std::string kind = OtherKindOfFile(answer.path); !kind.empty()) {
                Print(NotARegularFile(answer.path, kind) + ": choose a file");
                continue;
            }
            // An open dialog takes a name that does not exist; if the program then raises an alert
            // about the file, ShowAlert can give the reason.
            if (!save || !FileExists(answer.path)) break;
            const auto replace = asker_(answer.path + " already exists. Replace it? (yes/no, Enter for no): ");
            if (replace && (SameWord(*replace, "yes") || SameWord(*replace, "y"))) break;
        }
    } else {
        answer.cancel = true;
        how = " (no answer was queued)";
    }
    // Checked for queued and typed paths alike, before the copy: the caller's buffer has room for
    // kMaxPath bytes and the terminator. The length counts bytes, not characters.
    if (!answer.cancel && answer.path.size() > kMaxPath) {
        answer.cancel = true;
        how = " (the path is longer than " + std::to_string(kMaxPath) + " bytes)";
    }
    if (!answer.cancel && answer.filterIndex != 0 && (answer.filterIndex < 1 || answer.filterIndex > count)) {
        answer.cancel = true;
        how = " (there is no filter " + std::to_string(answer.filterIndex) + ")";
    }
    // Leaves before anything is written, so the caller's path and index stay untouched. lastFile_
    // was already cleared at the start.
    if (answer.cancel) {
        Print("answer: cancel" + how);
        return -1;
    }
    const int chosen = answer.filterIndex != 0 ? answer.filterIndex : shown;
    // The extra byte copies the terminating NUL.
    std::memcpy(path, answer.path.c_str(), answer.path.size() + 1);
    if (filterIndex) *filterIndex = chosen;
    Print("answer: " + answer.path + (count > 0 ? " (filter " + std::to_string(chosen) + ")" : ""));
    lastFile_ = ChosenFile{answer.path, save};
    return 0;
}

}  // namespace tarq
