// Commands for dialogs: the host's main client window, over which dialogs open, and queuing
// dialog answers (until the `answer` command takes them as `answer dialog ...`).
#include <cstdio>

#include "commands.h"
#include "console.h"
#include "dialog_box_answers.h"
#include "host/dialog_desk.h"

namespace tarq {

namespace {

bool ClientWindow(Console& console, Host&, const std::string& arguments) {
    DialogDesk& desk = DialogDesk::Instance();
    if (!arguments.empty()) {
        long left, top, right, bottom;
        char tail;
        if (std::sscanf(arguments.c_str(), "%ld %ld %ld %ld %c", &left, &top, &right, &bottom, &tail) != 4 ||
            right <= left || bottom <= top) {
            console.Fail("error: clientwindow takes LEFT TOP RIGHT BOTTOM with RIGHT > LEFT and BOTTOM > TOP");
            return false;
        }
        desk.SetClientWindowRect({static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                                  static_cast<LONG>(bottom)});
    }
    const RECT& r = desk.ClientWindowRect();
    console.Print("client window " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                  std::to_string(r.right) + " " + std::to_string(r.bottom));
    return true;
}

const HostCommand kCommands[] = {
    {"clientwindow", "clientwindow [LEFT TOP RIGHT BOTTOM]",
     "show or set the screen rectangle of tarq's main client window, over which dialogs open", &ClientWindow},
};

}  // namespace

std::span<const HostCommand> DialogBoxCommands() { return kCommands; }

}  // namespace tarq
