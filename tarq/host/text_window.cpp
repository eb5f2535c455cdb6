// Editing and addressing the text of a host text window.
#include "text_window.h"

#include <algorithm>

namespace tarq {

void TextWindow::Insert(const char* bytes, std::size_t length) {
    DeleteSelection();
    text.insert(selectionStart, bytes, length);
    selectionStart += length;
    selectionEnd = selectionStart;
}

void TextWindow::DeleteSelection() {
    selectionStart = std::min(selectionStart, text.size());
    selectionEnd = std::clamp(selectionEnd, selectionStart, text.size());
    text.erase(selectionStart, selectionEnd - selectionStart);
    selectionEnd = selectionStart;
}

void TextWindow::SelectAll() {
    selectionStart = 0;
    selectionEnd = text.size();
}

std::string TextWindow::SelectedText() const {
    const std::size_t start = std::min(selectionStart, text.size());
    const std::size_t end = std::clamp(selectionEnd, start, text.size());
    return text.substr(start, end - start);
}

zep::TextLocation TextWindow::LocationOf(std::size_t offset) const {
    offset = std::min(offset, text.size());
    zep::TextLocation location{};
    std::size_t paragraphStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\r') {
            ++location.paragraph;
            paragraphStart = i + 1;
        }
    }
    location.position = static_cast<std::int16_t>(offset - paragraphStart);
    return location;
}

std::size_t TextWindow::OffsetOf(const zep::TextLocation& location) const {
    std::size_t offset = 0;
    for (std::int32_t paragraph = 0; paragraph < location.paragraph && offset < text.size(); ++offset)
        if (text[offset] == '\r') ++paragraph;
    std::size_t end = text.find('\r', offset);
    if (end == std::string::npos) end = text.size();
    return std::min(offset + static_cast<std::size_t>(std::max<std::int16_t>(location.position, 0)), end);
}

}  // namespace tarq
