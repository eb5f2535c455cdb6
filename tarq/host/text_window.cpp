// Editing and addressing the text of a host text window. Every edit keeps the index of the
// CRs: appending a line (what a terminal does all day) adds to its end, and finding a paragraph
// is a binary search, not a scan of the text.
#include "text_window.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace tarq {

namespace {

constexpr char kCR = '\r';
// No text can have this size, so storing it in indexedSize_ forces Breaks to rebuild the index.
constexpr std::size_t kOutOfDate = static_cast<std::size_t>(-1);

bool IsContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

// Size is the only test of freshness, so an edit that bypasses ReplaceText must set kOutOfDate: a
// change that keeps the length would otherwise go unnoticed. For "ab\rcd\r" the index is {2, 5}.
const std::vector<std::size_t>& TextWindow::Breaks() const {
    if (indexedSize_ == text.size()) return breaks_;
    breaks_.clear();
    for (const char* at = text.data(); (at = static_cast<const char*>(std::memchr(at, kCR, text.size() - (at - text.data()))));
         ++at)
        breaks_.push_back(static_cast<std::size_t>(at - text.data()));
    indexedSize_ = text.size();
    return breaks_;
}

// Needs start <= end <= text.size(). With "a\rb\rc" and index {1, 3}, replacing [2, 3) by "x\ry"
// moves the CR at 3 to 5 and adds one at 3, giving {1, 3, 5}.
void TextWindow::ReplaceText(std::size_t start, std::size_t end, std::string_view bytes) {
    if (start != text.size()) ++rewrites;
    // The index must match the old text before it is adjusted, so this comes ahead of any change
    // to the text.
    Breaks();
    const auto first = std::lower_bound(breaks_.begin(), breaks_.end(), start);
    // A CR exactly at end lies outside the replaced range: it is moved, not removed.
    const auto last = std::lower_bound(first, breaks_.end(), end);
    // The CRs after the edit move by the change in length; those it removed go, its own come in.
    for (auto at = last; at != breaks_.end(); ++at) *at = *at - (end - start) + bytes.size();
    std::vector<std::size_t> added;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == kCR) added.push_back(start + i);
    breaks_.insert(breaks_.erase(first, last), added.begin(), added.end());
    text.replace(start, end - start, bytes);
    indexedSize_ = text.size();
}

// The removed bytes and the old selection are saved first, since ReplaceText overwrites the one
// and the last line the other.
void TextWindow::Replace(std::size_t start, std::size_t end, std::string_view bytes) {
    undo_ = Edit{start, text.substr(start, end - start), bytes.size(), selectionStart, selectionEnd};
    ReplaceText(start, end, bytes);
    selectionStart = selectionEnd = start + bytes.size();
}

void TextWindow::SetText(std::string replacement) {
    text = std::move(replacement);
    ++rewrites;
    // The new text may happen to be as long as the old one, which the size test alone would take
    // for an unchanged text.
    indexedSize_ = kOutOfDate;
    selectionStart = selectionEnd = text.size();
    undo_.reset();
}

// CRs separate paragraphs, so an empty text has one paragraph and "a\r" has two.
std::size_t TextWindow::ParagraphCount() const { return Breaks().size() + 1; }

namespace {

// The least limit whose trim to 7/8 keeps `kept`.
std::size_t LeastLimitKeeping(std::size_t kept) {
    // Trimming never leaves more than the limit, so the search can start at kept. For 257 it stops
    // at 293, as 293 - 36 = 257 while 292 - 36 = 256.
    std::size_t limit = kept;
    while (limit - limit / 8 < kept) ++limit;
    return limit;
}

}  // namespace

// A chunk of line ends makes a line each, and the line it started in is the one before them.
std::size_t LeastScrollbackLines() { return LeastLimitKeeping(kLargestReceivedChunk + 1); }
std::size_t LeastScrollbackBytes() { return LeastLimitKeeping(kLargestReceivedChunk); }

void TextWindow::Arrive(bool typed, std::string_view bytes) {
    if (!keepArrivals || bytes.empty()) return;
    // Neighbouring bytes of the same kind are joined, so the list grows only when typed and
    // received bytes alternate.
    if (!arrivals.empty() && arrivals.back().typed == typed) arrivals.back().bytes += bytes;
    else arrivals.push_back({typed, std::string(bytes)});
}

void TextWindow::KeepScrollback() {
    const std::vector<std::size_t>& breaks = Breaks();
    // There is one more paragraph than CRs, so "fewer CRs than the limit" means the line limit is
    // not exceeded.
    if (breaks.size() < scrollbackLines && text.size() <= scrollbackBytes) return;
    // With the default 10000 lines this keeps 8750, so a window reaching 10001 drops 1251 at once.
    // The minimum of 1 keeps a paragraph even for a limit of 0.
    const std::size_t keptLines = std::max<std::size_t>(1, scrollbackLines - scrollbackLines / 8);
    const std::size_t keptBytes = scrollbackBytes - scrollbackBytes / 8;
    // Whole paragraphs first: as many as the line limit asks, and more while the bytes do.
    std::size_t dropped = breaks.size() + 1 > keptLines ? breaks.size() + 1 - keptLines : 0;
    const std::size_t firstKeptByte = text.size() > keptBytes ? text.size() - keptBytes : 0;
    // Looks for the first CR whose following byte is at or past firstKeptByte; the paragraph it
    // ends is dropped as well, hence the 1 added below.
    const auto enough = std::lower_bound(breaks.begin(), breaks.end(), firstKeptByte == 0 ? 0 : firstKeptByte - 1);
    dropped = std::max(dropped, static_cast<std::size_t>(enough - breaks.begin()) + (firstKeptByte ? 1 : 0));
    // When no CR is that far along, the count is one too many; the last paragraph has no CR after
    // it and can only be shortened.
    dropped = std::min(dropped, breaks.size());
    std::size_t cut = dropped ? breaks[dropped - 1] + 1 : 0;
    // A paragraph longer than the byte limit loses its front too, at a character's start.
    if (cut < firstKeptByte) {
        cut = firstKeptByte;
        while (cut < text.size() && IsContinuationByte(static_cast<unsigned char>(text[cut]))) ++cut;
    }
    if (cut == 0) return;
    text.erase(0, cut);
    // breaks is a reference to this same vector, so dropped and cut had to be settled before it
    // changes.
    breaks_.erase(breaks_.begin(), breaks_.begin() + static_cast<std::ptrdiff_t>(dropped));
    for (std::size_t& at : breaks_) at -= cut;
    indexedSize_ = text.size();
    // rewrites stays as it is: a reader accounts for text taken from the front through
    // droppedBytes.
    droppedParagraphs += dropped;
    droppedBytes += cut;
    const auto moved = [&](std::size_t offset) { return offset >= cut ? offset - cut : text.size(); };
    if (selectionStart < cut || selectionEnd < cut)
        selectionStart = selectionEnd = text.size();
    else
        Select(moved(selectionStart), moved(selectionEnd));
    // The saved edit remains usable only if its whole range survived, and its offsets then shift
    // with the text.
    if (undo_ && undo_->start >= cut) {
        undo_->start -= cut;
        undo_->selectionStart = moved(undo_->selectionStart);
        undo_->selectionEnd = moved(undo_->selectionEnd);
    } else {
        undo_.reset();
    }
}

// The selection fields are public and may be out of range or reversed, so the edits pass them
// through here before using them as offsets.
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
    // Returning here keeps the previous undo, which an empty Replace would overwrite.
    if (selectionStart == selectionEnd) return;
    Replace(selectionStart, selectionEnd, {});
}

// A character here is a whole UTF-8 sequence, so that no half of one is left behind.
void TextWindow::DeleteBackward() {
    Select(selectionStart, selectionEnd);
    if (selectionStart != selectionEnd) return DeleteSelection();
    if (selectionStart == 0) return;
    // Steps back over continuation bytes to the lead byte: for the two bytes C3 A9 it starts at A9
    // and stops at C3.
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
    // Copy must come first, as DeleteSelection collapses the selection. With nothing selected,
    // both leave clipboard and text alone.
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
        // Zero means an ordinary key, whose bytes are handled below; a special code not listed
        // here changes nothing.
        case 0: break;
        default: return;
    }
    // Printable bytes are gathered into one Insert, so a single Undo takes back the whole run. A
    // deletion among them splits it: after "ab", backspace, "c", Undo removes only the "c".
    std::string printable;
    auto flush = [&] {
        if (!printable.empty()) Insert(printable.data(), printable.size());
        printable.clear();
    };
    for (const char c : typed) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 8 || byte == 127) {
            // The pending text has to be in the window before the deletion, which may be meant for
            // its last character.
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
    // A selection ending just after a CR does not touch the next paragraph: in "ab\rcd", [0, 3)
    // gives {0} and [0, 4) gives {0, 3}.
    for (std::size_t i = first; i < text.size() && i + 1 < selectionEnd; ++i)
        if (text[i] == kCR) starts.push_back(i + 1);
    return starts;
}

// The indents change the paragraphs the selection touches, kept whole from the first on.
void TextWindow::IndentRight() {
    Select(selectionStart, selectionEnd);
    const std::vector<std::size_t> starts = TouchedParagraphs();
    // Saves everything from the first touched paragraph to the end of the text, because the tabs
    // go in at scattered places and an Edit describes one range.
    undo_ = Edit{starts.front(), text.substr(starts.front()), 0, selectionStart, selectionEnd};
    // Working from the last start to the first keeps the remaining offsets valid while the text
    // grows.
    for (auto at = starts.rbegin(); at != starts.rend(); ++at) text.insert(*at, 1, '\t');
    indexedSize_ = kOutOfDate;
    ++rewrites;
    // Known only after the tabs are in; Undo replaces this many bytes, up to the end of the text.
    undo_->insertedLength = text.size() - undo_->start;
    // In "ab\rcd" with [1, 4) selected, two tabs go in and the selection becomes [0, 6).
    selectionEnd += starts.size();
    selectionStart = starts.front();
}

void TextWindow::IndentLeft() {
    Select(selectionStart, selectionEnd);
    const std::vector<std::size_t> starts = TouchedParagraphs();
    undo_ = Edit{starts.front(), text.substr(starts.front()), 0, selectionStart, selectionEnd};
    // Goes backwards for the same reason as IndentRight; a paragraph without a leading tab is left
    // as it is.
    for (auto at = starts.rbegin(); at != starts.rend(); ++at) {
        if (*at < text.size() && text[*at] == '\t') {
            text.erase(*at, 1);
            --selectionEnd;
        }
    }
    indexedSize_ = kOutOfDate;
    ++rewrites;
    undo_->insertedLength = text.size() - undo_->start;
    selectionStart = starts.front();
    selectionEnd = std::max(selectionStart, selectionEnd);
}

void TextWindow::Undo() {
    if (!undo_) return;
    // The reverse edit is taken from the text while it still holds the bytes about to be replaced.
    Edit redo{undo_->start, text.substr(undo_->start, undo_->insertedLength), undo_->removed.size(), selectionStart,
              selectionEnd};
    // Replace would overwrite undo_ while its removed bytes are still needed, so the index-keeping
    // half is called directly.
    ReplaceText(undo_->start, undo_->start + undo_->insertedLength, undo_->removed);
    selectionStart = undo_->selectionStart;
    selectionEnd = undo_->selectionEnd;
    undo_ = std::move(redo);
}

void TextWindow::SelectAll() {
    selectionStart = 0;
    selectionEnd = text.size();
}

std::string TextWindow::SelectedText() const {
    // Being const, this cannot normalise the selection with Select, so it clamps local copies.
    const std::size_t start = std::min(selectionStart, text.size());
    const std::size_t end = std::clamp(selectionEnd, start, text.size());
    return text.substr(start, end - start);
}

// In "ab\rcd" offset 4 gives paragraph 1, position 1. Offset 2, the CR itself, still belongs to
// paragraph 0, at position 2.
zep::TextLocation TextWindow::LocationOf(std::size_t offset) const {
    offset = std::min(offset, text.size());
    const std::vector<std::size_t>& breaks = Breaks();
    // The CRs before the offset: as many paragraphs come before its own.
    const std::size_t before = static_cast<std::size_t>(std::lower_bound(breaks.begin(), breaks.end(), offset) - breaks.begin());
    const std::size_t paragraphStart = before ? breaks[before - 1] + 1 : 0;
    constexpr std::size_t kLongest = std::numeric_limits<std::int16_t>::max();
    zep::TextLocation location{};
    location.paragraph = static_cast<std::int32_t>(before);
    // Limited before the cast, which could otherwise turn a long paragraph's offset negative.
    location.position = static_cast<std::int16_t>(std::min(offset - paragraphStart, kLongest));
    return location;
}

std::size_t TextWindow::OffsetOf(const zep::TextLocation& location) const {
    const std::vector<std::size_t>& breaks = Breaks();
    // Past the last paragraph: the end of the text.
    if (location.paragraph > 0 && static_cast<std::size_t>(location.paragraph) > breaks.size()) return text.size();
    // Negative paragraphs count as the first and, below, negative positions as 0. A position past
    // the paragraph stops at its CR: in "ab\rcd", paragraph 0, position 9 gives offset 2.
    const std::size_t paragraph = location.paragraph > 0 ? static_cast<std::size_t>(location.paragraph) : 0;
    const std::size_t start = paragraph ? breaks[paragraph - 1] + 1 : 0;
    const std::size_t end = paragraph < breaks.size() ? breaks[paragraph] : text.size();
    return std::min(start + static_cast<std::size_t>(std::max<std::int16_t>(location.position, 0)), end);
}

std::string TextFromFile(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            // The test looks at the input, not the output, so "\n\n" yields two CRs; only an LF
            // right after a CR is dropped. "a\r\nb\nc" becomes "a\rb\rc".
            if (i == 0 || bytes[i - 1] != kCR) text += kCR;
        } else {
            text += bytes[i];
        }
    }
    return text;
}

// Each CR becomes one LF, so a file read with CR LF line ends is written back with LF alone.
std::string TextToFile(std::string_view text) {
    std::string bytes(text);
    std::replace(bytes.begin(), bytes.end(), kCR, '\n');
    return bytes;
}

}  // namespace tarq
