// The raw and hex views, from the window's arrivals.
#include "arrival_view.h"

namespace tarq {

namespace {

// Turns received and typed bytes into terminal text, either nearly as they came or as hex pairs.
// Show passes the arrivals in order to Raw or Hex, which append to one string. The caller's
// atLineStart and the member hexCarriageReturn_ carry the line state between calls, so arrivals
// must be shown once and in order.
void AppendHex(std::string* out, unsigned char byte) {
    static const char kDigits[] = "0123456789abcdef";
    *out += kDigits[byte >> 4];
    *out += kDigits[byte & 15];
}

}  // namespace

void ArrivalView::Raw(const TextWindow::Arrival& arrival, bool timestamps, bool* atLineStart, std::string* out) {
    for (const char c : arrival.bytes) {
        if (timestamps && *atLineStart) *out += TimeStamp();
        if (arrival.typed && c == '\r') *out += "\r\n";
        else *out += c;
        // A lone CR returns to the start of a line already written: no time goes there.
        *atLineStart = c == '\n' || (arrival.typed && c == '\r');
    }
}

void ArrivalView::Hex(const TextWindow::Arrival& arrival, bool timestamps, bool* atLineStart, std::string* out) {
    const auto startLine = [&] {
        if (!*atLineStart) *out += "\r\n";
        *atLineStart = true;
    };
    if (arrival.typed) {
        // A typed group ends the line of a received CR still waiting for its LF.
        if (hexCarriageReturn_) startLine();
        hexCarriageReturn_ = false;
        if (timestamps && *atLineStart) *out += TimeStamp();
        *out += '[';
        for (std::size_t i = 0; i < arrival.bytes.size(); ++i) {
            if (i > 0) *out += ' ';
            AppendHex(out, static_cast<unsigned char>(arrival.bytes[i]));
        }
        *out += "] ";
        *atLineStart = false;
        return;
    }
    for (const char c : arrival.bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // A CR ends the line only when the next byte is not LF, which keeps the pair together: 41
        // 0d 0a 42 shows "41 0d 0a " and then "42 " on a new line, even if the pair is split
        // between two calls.
        if (hexCarriageReturn_ && byte != '\n') startLine();
        hexCarriageReturn_ = false;
        if (timestamps && *atLineStart) *out += TimeStamp();
        AppendHex(out, byte);
        *out += ' ';
        *atLineStart = false;
        if (byte == '\n') startLine();
        hexCarriageReturn_ = byte == '\r';
    }
}

std::string ArrivalView::Show(const std::vector<TextWindow::Arrival>& arrivals, const TextView& view,
                              bool* atLineStart) {
    std::string out;
    for (const TextWindow::Arrival& arrival : arrivals) {
        if (view.hex) Hex(arrival, view.timestamps, atLineStart, &out);
        else Raw(arrival, view.timestamps, atLineStart, &out);
    }
    return out;
}

}  // namespace tarq
