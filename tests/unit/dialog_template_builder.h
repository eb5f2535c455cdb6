// Builds dialog templates in memory, in the DLGTEMPLATE or DLGTEMPLATEEX layout, for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32.h"

namespace ztk::testing {

// A control class given by its atom (0x80 Button, 0x81 Edit, 0x82 Static, 0x85 ComboBox) or by name.
struct ItemClass {
    WORD atom = 0;
    const char* name = nullptr;
};
constexpr ItemClass kButtonAtom{0x80}, kEditAtom{0x81}, kStaticAtom{0x82}, kComboAtom{0x85};

// Keeps the template as a growing run of 16-bit words: the constructor writes the header with an
// item count of zero, and Item appends one control and raises that count.
class DialogTemplateBuilder {
public:
    DialogTemplateBuilder(DWORD style, const char* caption, short x, short y, short cx, short cy,
                          bool extended = false)
        : extended_(extended) {
        // The extended header opens with version 1 and the signature 0xFFFF and has its style
        // after the extended style; the plain header has the style first.
        if (extended) {
            Words({1, 0xFFFF});
            Dword(0);  // help context
            Dword(0);
            Dword(style);
        } else {
            Dword(style);
            Dword(0);
        }
        // An index, because the vector may move its storage as items are appended.
        countAt_ = words_.size();
        Words({0, static_cast<WORD>(x), static_cast<WORD>(y), static_cast<WORD>(cx), static_cast<WORD>(cy)});
        Words({0, 0});  // no menu, the standard dialog class
        String(caption);
        // The font fields belong in the template just when DS_SETFONT is set; without the bit
        // their words would be read as the first item.
        if (style & DS_SETFONT) {
            Words({8});
            if (extended) Words({400, 0});  // weight, italic and character set
            String("MS Sans Serif");
        }
    }

    // Items start on a DWORD boundary, so an odd word count is first padded with one zero word. A
    // class name wins over the atom.
    DialogTemplateBuilder& Item(int id, ItemClass itemClass, DWORD style, short x, short y, short cx, short cy,
                                const char* text = nullptr) {
        while (words_.size() % 2) words_.push_back(0);
        if (extended_) {
            Dword(0);
            Dword(0);
            Dword(style);
        } else {
            Dword(style);
            Dword(0);
        }
        Words({static_cast<WORD>(x), static_cast<WORD>(y), static_cast<WORD>(cx), static_cast<WORD>(cy)});
        if (extended_)
            Dword(static_cast<DWORD>(id));
        else
            Words({static_cast<WORD>(id)});
        if (itemClass.name)
            String(itemClass.name);
        else
            Words({0xFFFF, itemClass.atom});
        if (text)
            String(text);
        else
            Words({0});
        Words({0});  // no creation data
        ++words_[countAt_];
        return *this;
    }

    // The pointer holds until the next Item call or the end of the builder.
    LPCDLGTEMPLATEA Template() const { return reinterpret_cast<LPCDLGTEMPLATEA>(words_.data()); }
    std::size_t Size() const { return words_.size() * sizeof(WORD); }

private:
    void Words(std::initializer_list<WORD> words) { words_.insert(words_.end(), words); }
    void Dword(DWORD value) { Words({static_cast<WORD>(value & 0xFFFF), static_cast<WORD>(value >> 16)}); }
    void String(const char* text) {
        // Widened through unsigned char, so a byte such as 0xE9 becomes 0x00E9 and not 0xFFE9.
        for (; *text; ++text) words_.push_back(static_cast<unsigned char>(*text));
        words_.push_back(0);
    }

    bool extended_;
    std::size_t countAt_ = 0;
    std::vector<WORD> words_;
};

}  // namespace ztk::testing
