// Error reports: plain, as a given text, and behind a prefix that says what was being done.
#include "core/errors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/alerts.h"
#include "host/helpers.h"
#include "host/host_calls.h"

namespace ztk {

namespace {

constexpr const char* kTitle = "ZTK2 Error";
constexpr int kTextSize = 256;

// Both ends belong to the range: 10000 and 11999 are own codes, 12000 is not.
bool IsOwnCode(int code) { return code >= kOwnCodesFirst && code <= kOwnCodesLast; }

// Appends as much of `text` as fits, keeping the terminator.
void Append(char* buffer, const char* text) {
    // The buffer must hold kTextSize bytes and be terminated already; that keeps `used` at 255 or
    // less, so the unsigned subtraction cannot wrap. With 250 characters used, 5 more fit.
    const std::size_t used = std::strlen(buffer);
    const std::size_t length = std::min(std::strlen(text), kTextSize - 1 - used);
    std::memcpy(buffer + used, text, length);
    buffer[used + length] = '\0';
}

}  // namespace

void ReportError(int code) {
    if (!IsOwnCode(code)) {
        TarqError(kTitle, code);
        return;
    }
    char text[kTextSize];
    // Entries count from 0: code 10003 fetches entry 3.
    GetZEPIndString(text, kErrorList, code - kOwnCodesFirst);
    ZEPOKAlert(kTitle, text);
}

void AlertError(const char* text, int list, int index) {
    char fetched[kTextSize] = {};
    if (!text) {
        GetZEPIndString(fetched, list, index);
        text = fetched;
    }
    ZEPOKAlert(kTitle, text);
}

void ReportErrorWithPrefix(int code, const ErrorPrefix& prefix, const char* portName) {
    char sentence[kTextSize];
    // At least 1 leaves room for the terminator, and at most kTextSize keeps snprintf inside
    // `sentence`. A size of 128 allows 127 characters.
    const int sentenceSize = std::clamp(prefix.bufferSize, 1, kTextSize);
    std::snprintf(sentence, static_cast<std::size_t>(sentenceSize), prefix.format, portName);
    char message[kTextSize];
    if (IsOwnCode(code))
        GetZEPIndString(message, kErrorList, code - kOwnCodesFirst);
    else
        std::snprintf(message, sizeof message, "Error number %d", code);
    // Must start empty, since Append looks for the end of the text. The error's own text goes
    // last, so it is cut first.
    char text[kTextSize] = {};
    Append(text, sentence);
    Append(text, prefix.separator);
    Append(text, message);
    ZEPOKAlert(kTitle, text);
}

}  // namespace ztk
