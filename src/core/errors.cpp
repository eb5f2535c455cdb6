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

bool IsOwnCode(int code) { return code >= kOwnCodesFirst && code <= kOwnCodesLast; }

}  // namespace

void ReportError(int code) {
    if (!IsOwnCode(code)) {
        TarqError(kTitle, code);
        return;
    }
    char text[256];
    GetZEPIndString(text, kErrorList, code - kOwnCodesFirst);
    ZEPOKAlert(kTitle, text);
}

void AlertError(const char* text, int list, int index) {
    char fetched[256] = {};
    if (!text) {
        GetZEPIndString(fetched, list, index);
        text = fetched;
    }
    ZEPOKAlert(kTitle, text);
}

void ReportErrorWithPrefix(int code, const char* prefixFormat, const char* portName) {
    char prefix[256];
    std::snprintf(prefix, sizeof prefix, prefixFormat, portName);  // at most 255 bytes
    char message[256];
    if (IsOwnCode(code))
        GetZEPIndString(message, kErrorList, code - kOwnCodesFirst);
    else
        std::snprintf(message, sizeof message, "Error number %d", code);
    char text[256];
    const std::size_t prefixLength = std::strlen(prefix);
    const std::size_t messageLength = std::min(std::strlen(message), sizeof text - 1 - prefixLength);
    std::memcpy(text, prefix, prefixLength);
    std::memcpy(text + prefixLength, message, messageLength);
    text[prefixLength + messageLength] = '\0';
    ZEPOKAlert(kTitle, text);
}

}  // namespace ztk
