// The raw and hex views of terminal mode: what reached the ZTK2 window, taken as it came (the
// received bytes before the library's line-end conversion, and the keys typed), rather than
// read off the window's text, which keeps line ends converted and its scrollback only.
#pragma once

#include <string>
#include <vector>

#include "host/text_window.h"
#include "terminal_mode.h"

namespace tarq {

class ArrivalView {
public:
    // What to write on the console for the arrivals in the view chosen (raw, or hex when it is
    // set): raw, received bytes as they are, escape sequences, backspaces and lone CRs for the
    // console to act on, and a typed Return as a new line; hex, each byte as two digits, a line
    // ended after each LF, and after a CR that no LF follows; typed bytes in brackets. With
    // timestamps, the time at the start of each line. `atLineStart` says where the screen's
    // cursor is, before and after.
    std::string Show(const std::vector<TextWindow::Arrival>& arrivals, const TextView& view, bool* atLineStart);

private:
    void Raw(const TextWindow::Arrival& arrival, bool timestamps, bool* atLineStart, std::string* out);
    void Hex(const TextWindow::Arrival& arrival, bool timestamps, bool* atLineStart, std::string* out);

    bool hexCarriageReturn_ = false;  // the hex line's last byte was a received CR
};

}  // namespace tarq
