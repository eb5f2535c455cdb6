// Editing and addressing the text of a host text window.
#include "text_window.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace tarq {

namespace {

constexpr char kCR = '\r';

bool IsContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

void TextWindow::Replace(std::size_t start, std::size_t end, std::string_view bytes) {
    undo_ = Edit{start, text.substr(start, end - start), bytes.size(), selectionStart, selectionEnd};
    text.replace(start, end - start, bytes);
    selectionStart = selectionEnd = start + bytes.size();
}

void TextWindow::Select(std::size_t start, std::size_t end) {
    start = std::min(start, text.size());
    end = std::min(end, text.size());
    selectionStart = std::min(start, end);
    selectionEnd = std::max(start, end);
}

void TextWindow::Insert(const char* bytes, std::size_t length) {
    Select(selectionStart, selectionEnd);
    Replace(selectionStart, selectionEnd, std::string_view(bytes, length));
}

void TextWindow::DeleteSelection() {
    Select(selectionStart, selectionEnd);
    if (selectionStart == selectionEnd) return;
    Replace(selectionStart, selectionEnd, {});
}

// A character here is a whole UTF-8 sequence, so that no half of one is left behind.
void TextWindow::DeleteBackward() {
    Select(selectionStart, selectionEnd);
    if (selectionStart != selectionEnd) return DeleteSelection();
    if (selectionStart == 0) return;
    std::size_t start = selectionStart - 1;
    while (start > 0 && IsContinuationByte(static_cast<unsigned char>(text[start]))) --start;
    Replace(start, selectionStart, {});
}

void TextWindow::DeleteForward() {
    Select(selectionStart, selectionEnd);
    if (selectionStart != selectionEnd) return DeleteSelection();
    if (selectionEnd == text.size()) return;
    std::size_t end = selectionEnd + 1;
    while (end < text.size() && IsContinuationByte(static_cast<unsigned char>(text[end]))) ++end;
    Replace(selectionStart, end, {});
}

void TextWindow::Cut(std::string* clipboard) {
    Copy(clipboard);
    DeleteSelection();
}

void TextWindow::Copy(std::string* clipboard) const {
    if (selectionStart != selectionEnd) *clipboard = SelectedText();
}

void TextWindow::Paste(const std::string& clipboard) { Insert(clipboard.data(), clipboard.size()); }

void TextWindow::Key(std::int16_t special, std::string_view typed) {
    switch (special) {
        case kSpecialReturn:
        case kSpecialEnter: Insert("\r", 1); return;
        case kSpecialTab: Insert("\t", 1); return;
        case kSpecialDelete: DeleteForward(); return;
        case 0: break;
        default: return;
    }
    std::string printable;
    auto flush = [&] {
        if (!printable.empty()) Insert(printable.data(), printable.size());
        printable.clear();
    };
    for (const char c : typed) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 8 || byte == 127) {
            flush();
            DeleteBackward();
        } else if (byte >= 0x20 || byte == '\t') {
            printable += c;
        }
        // Other control characters are keys the text has no use for.
    }
    flush();
}

std::vector<std::size_t> TextWindow::TouchedParagraphs() const {
    std::size_t first = selectionStart;
    while (first > 0 && text[first - 1] != kCR) --first;
    std::vector<std::size_t> starts{first};
    for (std::size_t i = first; i < text.size() && i + 1 < selectionEnd; ++i)
        if (text[i] == kCR) starts.push_back(i + 1);
    return starts;
}

// The indents change the paragraphs the selection touches, kept whole from the first on.
void TextWindow::IndentRight() {
    Select(selectionStart, selectionEnd);
    const std::vector<std::size_t> starts = TouchedParagraphs();
    undo_ = Edit{starts.front(), text.substr(starts.front()), 0, selectionStart, selectionEnd};
    for (auto at = starts.rbegin(); at != starts.rend(); ++at) text.insert(*at, 1, '\t');
    undo_->insertedLength = text.size() - undo_->start;
    selectionEnd += starts.size();
    selectionStart = starts.front();
}

void TextWindow::IndentLeft() {
    Select(selectionStart, selectionEnd);
    const std::vector<std::size_t> starts = TouchedParagraphs();
    undo_ = Edit{starts.front(), text.substr(starts.front()), 0, selectionStart, selectionEnd};
    for (auto at = starts.rbegin(); at != starts.rend(); ++at) {
        if (*at < text.size() && text[*at] == '\t') {
            text.erase(*at, 1);
            --selectionEnd;
        }
    }
    undo_->insertedLength = text.size() - undo_->start;
    selectionStart = starts.front();
    selectionEnd = std::max(selectionStart, selectionEnd);
}

void TextWindow::Undo() {
    if (!undo_) return;
    Edit redo{undo_->start, text.substr(undo_->start, undo_->insertedLength), undo_->removed.size(), selectionStart,
              selectionEnd};
    text.replace(undo_->start, undo_->insertedLength, undo_->removed);
    selectionStart = undo_->selectionStart;
    selectionEnd = undo_->selectionEnd;
    undo_ = std::move(redo);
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
    // memchr strides over a paragraph's bytes at a time: the library asks after every line it adds.
    for (const char* at = text.data(); (at = static_cast<const char*>(std::memchr(at, kCR, offset - (at - text.data()))));
         ++at) {
        ++location.paragraph;
        paragraphStart = static_cast<std::size_t>(at - text.data()) + 1;
    }
    constexpr std::size_t kLongest = std::numeric_limits<std::int16_t>::max();
    location.position = static_cast<std::int16_t>(std::min(offset - paragraphStart, kLongest));
    return location;
}

std::size_t TextWindow::OffsetOf(const zep::TextLocation& location) const {
    std::size_t offset = 0;
    for (std::int32_t paragraph = 0; paragraph < location.paragraph && offset < text.size(); ++offset)
        if (text[offset] == kCR) ++paragraph;
    std::size_t end = text.find(kCR, offset);
    if (end == std::string::npos) end = text.size();
    return std::min(offset + static_cast<std::size_t>(std::max<std::int16_t>(location.position, 0)), end);
}

std::string TextFromFile(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            if (i == 0 || bytes[i - 1] != kCR) text += kCR;
        } else {
            text += bytes[i];
        }
    }
    return text;
}

std::string TextToFile(std::string_view text) {
    std::string bytes(text);
    std::replace(bytes.begin(), bytes.end(), kCR, '\n');
    return bytes;
}

}  // namespace tarq
