// A module with dialog resources of its own, which the dialog tests load to open a dialog from a
// module's resources: template 7 is whole, template 8 is cut short.
#include "platform_resources.h"
#include "win32.h"

namespace {

// "Tiny": pop-up with caption and font, one default push button "OK" (item 1).
const WORD kTiny[] = {
    0x00C0, 0x80C8, 0, 0, 1, 10, 20, 100, 50, 0, 0, 'T', 'i', 'n', 'y', 0, 8, 'F', 'o', 'n', 't', 0,
    0x0001, 0x5001, 0, 0, 5, 5, 40, 14, 1, 0xFFFF, 0x0080, 'O', 'K', 0, 0,
};

const PlatformResource kEntries[] = {
    {RT_DIALOG, 7, kTiny, sizeof kTiny},
    {RT_DIALOG, 8, kTiny, 60},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const PlatformResourceDirectory PLATFORM_RESOURCE_DIRECTORY = {
    2, kEntries};
