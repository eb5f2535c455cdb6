// Where the host's own output goes while the console or terminal mode runs: the alerts and
// dialogs the library brings up, and the lines of ZTK2's history. Each place that shows them its
// own way redirects all three for as long as it runs, and what was there before comes back.
#pragma once

#include <functional>
#include <string>

#include "host/dialogs.h"
#include "host/host.h"

namespace tarq {

class HostOutputRedirect {
public:
    using Lines = std::function<void(const std::string&)>;

    // `lines`: each line of an alert or dialog; `history`: each text the library adds to the
    // history, as it comes (CRs and all).
    HostOutputRedirect(Host& host, const Lines& lines, const Lines& history);
    ~HostOutputRedirect();
    HostOutputRedirect(const HostOutputRedirect&) = delete;
    HostOutputRedirect& operator=(const HostOutputRedirect&) = delete;

private:
    Host& host_;
    Dialogs::Output dialogs_;
    Lines desk_;
    Lines history_;
};

}  // namespace tarq
