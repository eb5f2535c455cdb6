// Dialog templates: the DLGTEMPLATE and DLGTEMPLATEEX layouts a dialog resource holds, read into
// a plain description the dialog manager builds windows from.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "win32.h"

namespace platform {

struct DialogItemTemplate {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;  // dialog units
    int id;
    std::string className;  // a system class in its registered spelling ("Button"), else as given
    std::string text;       // empty for none or for a resource ordinal
};

struct DialogTemplate {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;  // dialog units
    std::string caption;
    std::string fontName;
    int pointSize;  // 0 without DS_SETFONT
    std::vector<DialogItemTemplate> items;
};

// Reads `size` bytes at `data`. False when they do not hold a whole template (the reader never
// looks past `size`).
bool ParseDialogTemplate(const void* data, std::size_t size, DialogTemplate* dialog);

// The registered spelling of a system control class named in any case, or empty.
std::string SystemClassName(const std::string& name);

}  // namespace platform
