// MultiByteToWideChar for UTF-8, and wide paths back to UTF-8. Ill-formed input is either refused
// (MB_ERR_INVALID_CHARS) or replaced by U+FFFD, one per maximal ill-formed subpart, as Windows
// does since Vista; overlong forms, encoded surrogates and values above U+10FFFF are ill-formed.
#include "unicode.h"

#include <cstring>
#include <vector>

#include "win_errors.h"

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The range the second byte of a sequence may take, which rules out overlong forms, surrogates
// and values above U+10FFFF; the later bytes are always 80..BF.
struct Lead {
    int length;  // 0: not a lead byte
    unsigned char secondLow, secondHigh;
};

Lead LeadOf(unsigned char byte) {
    if (byte < 0x80) return {1, 0, 0};
    if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
    if (byte == 0xE0) return {3, 0xA0, 0xBF};
    if (byte == 0xED) return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
    if (byte == 0xF0) return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
    if (byte == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// Decodes one code point at `text` (count bytes left, at least 1): the bytes it takes, and
// *valid false with a replacement for an ill-formed subpart.
int DecodeOne(const unsigned char* text, int count, char32_t* point, bool* valid) {
    const Lead lead = LeadOf(text[0]);
    *valid = false;
    *point = kReplacement;
    if (lead.length == 0) return 1;
    if (lead.length == 1) {
        *valid = true;
        *point = text[0];
        return 1;
    }
    char32_t value = text[0] & (0xFF >> (lead.length + 1));
    for (int i = 1; i < lead.length; ++i) {
        if (i >= count) return i;
        const unsigned char low = i == 1 ? lead.secondLow : 0x80;
        const unsigned char high = i == 1 ? lead.secondHigh : 0xBF;
        if (text[i] < low || text[i] > high) return i;
        value = (value << 6) | (text[i] & 0x3F);
    }
    *valid = true;
    *point = value;
    return lead.length;
}

int Fail0(DWORD error) {
    SetLastError(error);
    return 0;
}

}  // namespace

bool WidePathToUtf8(const WCHAR* path, std::string* utf8) {
    utf8->clear();
    if (!path) return false;
    for (const WCHAR* at = path; *at; ++at) {
        char32_t point = *at;
        if (point >= 0xD800 && point <= 0xDBFF) {
            if (at[1] < 0xDC00 || at[1] > 0xDFFF) return false;
            point = 0x10000 + ((point - 0xD800) << 10) + (at[1] - 0xDC00);
            ++at;
        } else if (point >= 0xDC00 && point <= 0xDFFF) {
            return false;
        }
        if (point < 0x80) {
            utf8->push_back(static_cast<char>(point));
        } else if (point < 0x800) {
            utf8->push_back(static_cast<char>(0xC0 | (point >> 6)));
            utf8->push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else if (point < 0x10000) {
            utf8->push_back(static_cast<char>(0xE0 | (point >> 12)));
            utf8->push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            utf8->push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else {
            utf8->push_back(static_cast<char>(0xF0 | (point >> 18)));
            utf8->push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
            utf8->push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            utf8->push_back(static_cast<char>(0x80 | (point & 0x3F)));
        }
    }
    return true;
}

}  // namespace platform

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH text, int length, LPWSTR wide, int wideLength) {
    if (!text || length == 0 || length < -1 || wideLength < 0 || (wideLength > 0 && !wide) ||
        static_cast<const void*>(text) == static_cast<const void*>(wide))
        return platform::Fail0(ERROR_INVALID_PARAMETER);
    if (codePage != CP_UTF8) return platform::Fail0(ERROR_INVALID_PARAMETER);
    if ((flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) != 0) return platform::Fail0(ERROR_INVALID_FLAGS);

    // -1: the text and its terminator.
    const int count = length == -1 ? static_cast<int>(std::strlen(text)) + 1 : length;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::vector<WCHAR> units;
    units.reserve(static_cast<std::size_t>(count));
    for (int at = 0; at < count;) {
        char32_t point = 0;
        bool valid = false;
        at += platform::DecodeOne(bytes + at, count - at, &point, &valid);
        if (!valid && (flags & MB_ERR_INVALID_CHARS)) return platform::Fail0(ERROR_NO_UNICODE_TRANSLATION);
        if (point >= 0x10000) {
            units.push_back(static_cast<WCHAR>(0xD800 + ((point - 0x10000) >> 10)));
            units.push_back(static_cast<WCHAR>(0xDC00 + ((point - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<WCHAR>(point));
        }
    }
    const int needed = static_cast<int>(units.size());
    if (wideLength == 0) return needed;
    // Like Windows, a buffer that is too small is filled as far as it goes.
    const int written = needed < wideLength ? needed : wideLength;
    std::memcpy(wide, units.data(), static_cast<std::size_t>(written) * sizeof(WCHAR));
    if (needed > wideLength) return platform::Fail0(ERROR_INSUFFICIENT_BUFFER);
    return needed;
}
