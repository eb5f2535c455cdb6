// The host's output redirected for a while (host_output.h).
#include "host_output.h"

#include "host/dialog_desk.h"

namespace tarq {

// Saves the three current sinks while initialising the members, before the body replaces them, and
// puts them back on destruction; nested redirects must therefore end in reverse order.
HostOutputRedirect::HostOutputRedirect(Host& host, const Lines& lines, const Lines& history)
    : host_(host),
      dialogs_(host.UserDialogs().GetOutput()),
      desk_(DialogDesk::Instance().GetOutput()),
      history_(host.GetHistorySink()) {
    host.UserDialogs().SetOutput(lines);
    DialogDesk::Instance().SetOutput(lines);
    host.SetHistorySink(history);
}

HostOutputRedirect::~HostOutputRedirect() {
    host_.UserDialogs().SetOutput(dialogs_);
    DialogDesk::Instance().SetOutput(desk_);
    host_.SetHistorySink(history_);
}

}  // namespace tarq
