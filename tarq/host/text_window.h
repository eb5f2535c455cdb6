// A text window as the host keeps it: title, text, selection, one level of undo, status area,
// place and state. Paragraphs are separated by "\r"; the library addresses the text by
// paragraph and character position, the window by byte offsets. An index of the paragraphs'
// starts answers the library's questions in time that does not grow with the text, and a
// scrollback limit keeps a window that takes in a line after line (a terminal) from growing
// without end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ztk2_abi.h"

namespace tarq {

// Special-key codes of the key-event record that tarq's text windows act on.
constexpr std::int16_t kSpecialReturn = 200;
constexpr std::int16_t kSpecialEnter = 201;
constexpr std::int16_t kSpecialTab = 202;
constexpr std::int16_t kSpecialDelete = 203;  // forward delete: edits the window, types nothing
constexpr std::int16_t kSpecialEscape = 204;

// Bit 0 of the state word exchanged with the library (calls 1016, 1017): the window is shown.
constexpr int kWindowVisibleState = 1;

// How much of what the extension inserts a window keeps, as terminals keep their scrollback.
constexpr std::size_t kDefaultScrollbackLines = 10000;
constexpr std::size_t kDefaultScrollbackBytes = std::size_t{8} << 20;
// The most the library inserts at one idle message: a screen that follows the window between
// idle messages sees every line when the scrollback, after its trim to 7/8, still holds it.
constexpr std::size_t kLargestReceivedChunk = 256;
// The least scrollback, in lines and in bytes, that holds one such chunk after a trim.
std::size_t LeastScrollbackLines();
std::size_t LeastScrollbackBytes();

struct TextWindow {
    std::string title;
    // Read it freely; change it through the edits below, which keep the paragraph index (SetText
    // puts a whole new text in).
    std::string text;
    std::size_t selectionStart = 0;  // byte offsets into text, start <= end
    std::size_t selectionEnd = 0;
    std::string statusText;
    int statusWidth = 0;
    zep::HostRect rect{};
    int state = 0;  // the bits other than kWindowVisibleState, kept as the library set them
    bool visible = false;
    bool active = false;

    // The handle and window reference the library holds: the addresses of these two tags.
    char handleTag = 0;
    char windowTag = 0;

    // The scrollback limit: paragraphs and bytes (KeepScrollback).
    std::size_t scrollbackLines = kDefaultScrollbackLines;
    std::size_t scrollbackBytes = kDefaultScrollbackBytes;
    // Paragraphs and bytes the limit has taken from the front so far.
    std::uint64_t droppedParagraphs = 0;
    std::uint64_t droppedBytes = 0;
    // Edits so far that changed the text anywhere but at its end (SetText, Undo and the indents
    // count too). While it stays, a reader follows the text by its size and droppedBytes alone:
    // whatever lies past what it saw was appended.
    std::uint64_t rewrites = 0;

    // What reached the window in order, for a console that shows a terminal of its own: bytes
    // received as they came, before the library's line-end conversion (a library asked for them
    // hands them over), and the keys typed into the window. Kept only while keepArrivals is set;
    // whoever set it takes them.
    struct Arrival {
        bool typed;
        std::string bytes;
    };
    bool keepArrivals = false;
    std::vector<Arrival> arrivals;
    void Arrive(bool typed, std::string_view bytes);

    // Edits. Each one that changes the text can be undone by the next Undo.
    // Replaces the selection with the bytes and puts the insertion point after them.
    void Insert(const char* bytes, std::size_t length);
    void DeleteSelection();
    // Backspace: the selection, or the character before the insertion point.
    void DeleteBackward();
    // Forward delete: the selection, or the character after the insertion point.
    void DeleteForward();
    void Cut(std::string* clipboard);
    void Copy(std::string* clipboard) const;
    void Paste(const std::string& clipboard);
    // A typed key: its text inserted, Return and Enter as a new paragraph, Tab as a tab,
    // Backspace (8 or 127 typed) and Delete (special code 203) deleting; other keys change nothing.
    void Key(std::int16_t special, std::string_view typed);
    // A tab added at (removed from) the start of every paragraph the selection touches.
    void IndentRight();
    void IndentLeft();
    // Swaps the text and selection with those before the last edit: a second Undo redoes.
    void Undo();
    // The whole text replaced, the insertion point at its end, nothing to undo.
    void SetText(std::string replacement);
    // Past either scrollback limit, the oldest paragraphs go (the front of a single paragraph
    // longer than the byte limit, too), down to 7/8 of the limits, so that the text is moved
    // once in many lines rather than at every line. A selection in what went moves to the end of
    // the text, where a terminal's next line goes; an edit there can no longer be undone.
    void KeepScrollback();

    void SelectAll();
    // Start and end are clamped to the text and put in order.
    void Select(std::size_t start, std::size_t end);
    std::string SelectedText() const;

    // Paragraph and position of a byte offset; a position past 32767 is given as 32767.
    zep::TextLocation LocationOf(std::size_t offset) const;
    // The byte offset of a location, clamped to its paragraph and to the text.
    std::size_t OffsetOf(const zep::TextLocation& location) const;
    std::size_t ParagraphCount() const;

private:
    // What Undo puts back: `removed` in place of the `insertedLength` bytes at `start`, and the
    // selection as it was. Only the edited bytes are kept, so that an edit of a long text (a
    // terminal window takes in a line at a time) costs no copy of the whole text.
    struct Edit {
        std::size_t start;
        std::string removed;
        std::size_t insertedLength;
        std::size_t selectionStart;
        std::size_t selectionEnd;
    };
    // The start offsets of the paragraphs the selection touches, first to last.
    std::vector<std::size_t> TouchedParagraphs() const;
    // Replaces bytes [start, end) with the given ones, the insertion point after them.
    void Replace(std::size_t start, std::size_t end, std::string_view bytes);
    // Replaces the bytes and keeps the paragraph index: the selection is the caller's.
    void ReplaceText(std::size_t start, std::size_t end, std::string_view bytes);
    // The index, made again from the text when an edit did not keep it (or the text was assigned).
    const std::vector<std::size_t>& Breaks() const;

    std::optional<Edit> undo_;
    // The offsets of the text's CRs in order, for a text of indexedSize_ bytes; an index for
    // another size is out of date.
    mutable std::vector<std::size_t> breaks_;
    mutable std::size_t indexedSize_ = 0;
};

// Text as the window keeps it (paragraphs ended by CR) from a file's CR LF, LF or CR line ends,
// and back to a file's LF line ends.
std::string TextFromFile(std::string_view bytes);
std::string TextToFile(std::string_view text);

}  // namespace tarq
