// A text window as the host keeps it: title, text, selection, status area, place and state.
// Paragraphs are separated by "\r", as in the host's text windows.
#pragma once

#include <cstdint>
#include <string>

#include "ztk2_abi.h"

namespace tarq {

struct TextWindow {
    std::string title;
    std::string text;
    std::size_t selectionStart = 0;  // byte offsets into text
    std::size_t selectionEnd = 0;
    std::string statusText;
    int statusWidth = 0;
    zep::HostRect rect{};
    int state = 0;
    bool visible = false;
    bool active = false;

    // The handle and window reference the library holds: the addresses of these two tags.
    char handleTag = 0;
    char windowTag = 0;

    // Replaces the selection with the bytes and puts the insertion point after them.
    void Insert(const char* bytes, std::size_t length);
    void DeleteSelection();
    void SelectAll();
    std::string SelectedText() const;

    zep::TextLocation LocationOf(std::size_t offset) const;
    std::size_t OffsetOf(const zep::TextLocation& location) const;
};

}  // namespace tarq
