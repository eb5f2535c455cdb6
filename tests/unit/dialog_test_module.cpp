// A module with dialog resources of its own, which the dialog tests load to open a dialog from a
// module's resources: template 7 is whole, template 8 is cut short. Its resource note is written
// by hand, as the resource generator writes the library's.
#include "platform_resources.h"
#include "win32.h"

// "Tiny": pop-up with caption and font, one default push button "OK" (item 1).
extern "C" __attribute__((visibility("hidden"))) const WORD dialogTestTiny[];
const WORD dialogTestTiny[] = {
    0x00C0, 0x80C8, 0, 0, 1, 10, 20, 100, 50, 0, 0, 'T', 'i', 'n', 'y', 0, 8, 'F', 'o', 'n', 't', 0,
    0x0001, 0x5001, 0, 0, 5, 5, 40, 14, 1, 0xFFFF, 0x0080, 'O', 'K', 0, 0,
};
static_assert(sizeof dialogTestTiny == 74);

#define TEST_TEXT(x) #x
#define TEST_STRING(x) TEST_TEXT(x)

// Two entries (data offset from the entry, size, RT_DIALOG, identifier, no type name).
asm(".pushsection " PLATFORM_RESOURCE_NOTE_SECTION ", \"a\"\n"
    "    .balign 4\n"
    "    .long 5, 2f - 1f, " TEST_STRING(PLATFORM_RESOURCE_NOTE_TYPE) "\n"
    "    .asciz \"" PLATFORM_RESOURCE_NOTE_OWNER "\"\n"
    "    .balign 4\n"
    "1:  .long 2, 0\n"
    "    .long dialogTestTiny - ., 74, 5, 7\n"
    "    .zero 16\n"
    "    .long dialogTestTiny - ., 60, 5, 8\n"
    "    .zero 16\n"
    "2:\n"
    "    .popsection\n");
