// Reading dialog templates. Both layouts are sequences of little-endian 16- and 32-bit fields,
// UTF-16 strings and "name or ordinal" fields; every item starts on a 32-bit boundary.
#include "dialog_templates.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace platform {
namespace {

// Second word of an extended template, after a first word of 1. A standard template has the high
// half of its style there.
constexpr WORD kExtendedSignature = 0xFFFF;
constexpr WORD kOrdinal = 0xFFFF;

// Serves both ways of naming a class: by atom, and by a string whose letter case may differ.
struct SystemClass {
    WORD atom;
    const char* name;
};
constexpr SystemClass kSystemClasses[] = {
    {0x0080, "Button"}, {0x0081, "Edit"}, {0x0082, "Static"},
    {0x0083, "ListBox"}, {0x0084, "ScrollBar"}, {0x0085, "ComboBox"},
};

bool SameNoCase(const std::string& a, const char* b) {
    // Equal lengths are needed before the loop, which indexes both strings by the size of `a`.
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
        if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// Expects surrogates to have been combined or replaced already. Example: 0x20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A cursor over memory it does not own, which must outlive it. Reads past the end answer nullopt
// or false, but a compound read may already have consumed part of its field, so callers give up on
// failure and do not retry.
class Reader {
public:
    Reader(const void* data, std::size_t size) : data_(static_cast<const unsigned char*>(data)), size_(size) {}

    std::optional<WORD> Word() {
        // The subtraction is unsigned and would wrap for an offset beyond the size; the second
        // test covers that case.
        if (size_ - offset_ < 2 || offset_ > size_) return std::nullopt;
        const WORD value = static_cast<WORD>(data_[offset_] | data_[offset_ + 1] << 8);
        offset_ += 2;
        return value;
    }
    std::optional<DWORD> Dword() {
        auto low = Word();
        auto high = low ? Word() : std::nullopt;
        if (!high) return std::nullopt;
        return static_cast<DWORD>(*low) | static_cast<DWORD>(*high) << 16;
    }
    // Coordinates are signed: 0xFFFF reads as -1.
    std::optional<short> Short() {
        auto value = Word();
        if (!value) return std::nullopt;
        return static_cast<short>(*value);
    }
    bool Skip(std::size_t count) {
        if (count > size_ - offset_) return false;
        offset_ += count;
        return true;
    }
    // Alignment counts from the start of the template, not from the memory address. Offset 18
    // skips 2 bytes; at offset 20 the outer modulus turns 4 into 0.
    bool AlignTo4() { return Skip((4 - offset_ % 4) % 4); }

    // A NUL-terminated UTF-16 string, as UTF-8 (the code page of the platform's "A" calls).
    std::optional<std::string> String() {
        std::string text;
        for (;;) {
            auto unit = Word();
            if (!unit) return std::nullopt;
            if (*unit == 0) return text;
            std::uint32_t code = *unit;
            if (code >= 0xD800 && code < 0xDC00) {
                auto low = Word();
                if (!low) return std::nullopt;
                if (*low >= 0xDC00 && *low < 0xE000) {
                    // Example: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                    code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                } else {
                    // The high surrogate has no partner, yet the unit after it is already
                    // consumed. It must still be handled, as the terminator or as a character of
                    // its own.
                    text += '?';
                    if (*low == 0) return text;
                    code = *low;
                }
            }
            // Catches a low surrogate on its own, and a second high one carried over from the
            // branch above.
            if (code >= 0xD800 && code < 0xE000) code = '?';
            AppendUtf8(text, code);
        }
    }

    // A "name or ordinal" field: nothing, an ordinal, or a string. Answers the string, or for an
    // ordinal its number in `ordinal` and an empty string.
    std::optional<std::string> NameOrOrdinal(WORD* ordinal) {
        *ordinal = 0;
        const std::size_t start = offset_;
        auto first = Word();
        if (!first) return std::nullopt;
        if (*first == 0) return std::string();
        if (*first == kOrdinal) {
            auto number = Word();
            if (!number) return std::nullopt;
            *ordinal = *number;
            return std::string();
        }
        // The word just read is the string's first character, so the reader goes back before
        // reading the string.
        offset_ = start;
        return String();
    }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

// The two layouts differ in field order as well as size: extended items put the extended style
// before the style, standard items after it.
bool ReadItem(Reader& in, bool extended, DialogItemTemplate* item) {
    if (!in.AlignTo4()) return false;
    std::optional<DWORD> style, exStyle;
    if (extended) {
        if (!in.Dword()) return false;  // help context
        exStyle = in.Dword();
        style = in.Dword();
    } else {
        style = in.Dword();
        exStyle = style ? in.Dword() : std::nullopt;
    }
    auto x = in.Short(), y = in.Short(), cx = in.Short(), cy = in.Short();
    // Testing the last field is enough for the four coordinates: a failed read leaves fewer than
    // two bytes, so the reads after it fail as well.
    if (!exStyle || !cy) return false;
    std::optional<int> id;
    if (extended) {
        // Extended items have 32-bit numbers, so 0xFFFFFFFF becomes -1; in a standard item 0xFFFF
        // stays 65535.
        if (auto value = in.Dword()) id = static_cast<int>(*value);
    } else {
        if (auto value = in.Word()) id = *value;
    }
    if (!id) return false;
    WORD atom = 0, textOrdinal = 0;
    auto className = in.NameOrOrdinal(&atom);
    // Each field is read only if the one before it was there. A text given as an ordinal leaves
    // the item's text empty.
    auto text = className ? in.NameOrOrdinal(&textOrdinal) : std::nullopt;
    auto extraSize = text ? in.Word() : std::nullopt;
    if (!extraSize || !in.Skip(*extraSize)) return false;

    *item = {*style, *exStyle, *x, *y, *cx, *cy, *id, {}, *text};
    if (atom) {
        for (const SystemClass& known : kSystemClasses)
            if (known.atom == atom) item->className = known.name;
        // An atom outside the table is kept as a readable number: 0x0090 becomes "#144".
        if (item->className.empty()) item->className = "#" + std::to_string(atom);
    } else {
        // System classes get the table's spelling; other names stay as written.
        const std::string system = SystemClassName(*className);
        item->className = system.empty() ? *className : system;
    }
    return true;
}

}  // namespace

// Gives the spelling ControlKindOf compares with, such as "Button" for "BUTTON", or an empty
// string for a class not in the table.
std::string SystemClassName(const std::string& name) {
    for (const SystemClass& known : kSystemClasses)
        if (SameNoCase(name, known.name)) return known.name;
    return {};
}

// On false, `*dialog` may already hold the header and some items, since it is filled before the
// font and item fields are read. Use it only after true.
bool ParseDialogTemplate(const void* data, std::size_t size, DialogTemplate* dialog) {
    if (!data) return false;
    Reader in(data, size);
    auto first = in.Word(), second = in.Word();
    if (!second) return false;
    const bool extended = *first == 1 && *second == kExtendedSignature;
    std::optional<DWORD> style, exStyle;
    if (extended) {
        if (!in.Dword()) return false;  // help context
        exStyle = in.Dword();
        style = in.Dword();
    } else {
        // In the standard layout the two words read for the signature test are the style itself,
        // low half first.
        style = static_cast<DWORD>(*first) | static_cast<DWORD>(*second) << 16;
        exStyle = in.Dword();
    }
    auto count = exStyle && style ? in.Word() : std::nullopt;
    auto x = in.Short(), y = in.Short(), cx = in.Short(), cy = in.Short();
    if (!count || !cy) return false;

    // Menu and class are read only to reach the caption behind them; their values are dropped.
    WORD menuOrdinal = 0, classOrdinal = 0, captionOrdinal = 0;
    auto menu = in.NameOrOrdinal(&menuOrdinal);
    auto windowClass = menu ? in.NameOrOrdinal(&classOrdinal) : std::nullopt;
    auto caption = windowClass ? in.NameOrOrdinal(&captionOrdinal) : std::nullopt;
    if (!caption) return false;

    *dialog = {*style, *exStyle, *x, *y, *cx, *cy, *caption, {}, 0, {}};
    // The font fields exist only with this style bit. Reading them without it would consume the
    // start of the first item.
    if (*style & DS_SETFONT) {
        auto points = in.Word();
        if (!points) return false;
        // Word() is tested for presence, not value, so a weight of 0 passes.
        if (extended && !(in.Word() && in.Skip(2))) return false;  // weight, italic, character set
        auto font = in.String();
        if (!font) return false;
        dialog->pointSize = *points;
        dialog->fontName = *font;
    }
    // The count is a 16-bit field, so at most 65535 items are allocated before reading shows
    // whether the data holds them.
    dialog->items.resize(*count);
    for (DialogItemTemplate& item : dialog->items)
        if (!ReadItem(in, extended, &item)) return false;
    return true;
}

}  // namespace platform
