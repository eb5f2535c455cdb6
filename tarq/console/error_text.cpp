// Error texts: the extension's string list 1100, and the host's own table.
#include "error_text.h"

#include "data/error_codes.h"
#include "host/host.h"

namespace tarq {

namespace {

struct HostMessage {
    int code;
    const char* text;
};

const HostMessage kHostMessages[] = {
    {-1, "User abort."},
    {1, "Out of memory."},
    {1506, "There is no window for this message."},
    {2006, "The text is too long for its buffer."},
};

constexpr int kOwnCodesFirst = 10000;
constexpr int kOwnCodesLast = 11999;
constexpr int kErrorList = 1100;

}  // namespace

std::string ErrorText(Host& host, int code) {
    if (code >= kOwnCodesFirst && code <= kOwnCodesLast) {
        char text[256];
        GetWinIndString(host.Module(), text, kErrorList, code - kOwnCodesFirst);
        return text;
    }
    for (const HostMessage& message : kHostMessages)
        if (message.code == code) return message.text;
    if (const char* text = DataErrorText(code)) return text;
    return {};
}

std::string ErrorLine(Host& host, int code) {
    const std::string text = ErrorText(host, code);
    return "error " + std::to_string(code) + (text.empty() ? "" : ": " + text);
}

}  // namespace tarq
