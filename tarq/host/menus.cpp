// Building the extension's menus from its resources: installation records ("ZEPM", rows of host
// menu, menu, flags), submenu attachments ("ZEPS", rows of submenu, parent menu, item) and the
// menus in the system's binary menu format (one pop-up whose title is the menu's).
#include "menus.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "win32.h"

namespace tarq {

namespace {

// Turns a module's menu resources into Menu objects and answers lookups on them. Install reads
// both record lists first, then loads the menus installed in host menus, then the submenus, which
// need their parents already loaded. Reader walks the raw bytes with bounds checks, and texts are
// copied, so the finished model does not point into the module. Submenus are linked by resource
// number rather than by pointer, and Tree follows those numbers to print the nesting.
constexpr int kRecordsId = 1100;
constexpr std::uint16_t kPopup = 0x0010;
constexpr std::uint16_t kGrayed = 0x0001;
constexpr std::uint16_t kChecked = 0x0008;
constexpr std::uint16_t kEnd = 0x0080;

struct Bytes {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

// The bytes belong to the module and are not copied, so it must stay loaded while they are being
// read.
bool FindBytes(void* module, LPCSTR type, int id, Bytes* bytes) {
    HRSRC found = FindResourceA(static_cast<HMODULE>(module), MAKEINTRESOURCEA(id), type);
    if (!found) return false;
    bytes->data = static_cast<const unsigned char*>(LockResource(LoadResource(static_cast<HMODULE>(module), found)));
    bytes->size = SizeofResource(static_cast<HMODULE>(module), found);
    return bytes->data != nullptr;
}

class Reader {
public:
    explicit Reader(Bytes bytes) : bytes_(bytes) {}
    // Reads the low byte first: 0x4C, 0x04 gives 0x044C, which is 1100. On a short read the
    // position does not move.
    bool Word(std::uint16_t* value) {
        if (at_ + 2 > bytes_.size) return false;
        *value = static_cast<std::uint16_t>(bytes_.data[at_] | bytes_.data[at_ + 1] << 8);
        at_ += 2;
        return true;
    }
    // A zero-terminated UTF-16 text; what is not ASCII becomes "?".
    bool Text(std::string* text) {
        text->clear();
        // Success leaves the position just after the terminator; running out of bytes before a
        // zero is a failure. Replacement goes by UTF-16 unit, so a character outside the basic
        // plane gives two question marks.
        for (std::uint16_t unit; Word(&unit);) {
            if (unit == 0) return true;
            text->push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
        }
        return false;
    }
    // May go past the end; the next Word then fails.
    void Skip(std::size_t count) { at_ += count; }

private:
    Bytes bytes_;
    std::size_t at_ = 0;
};

// A count, then rows of three words.
bool ReadRecords(void* module, const char* type, std::vector<std::array<int, 3>>* rows, bool* present) {
    Bytes bytes;
    *present = FindBytes(module, type, kRecordsId, &bytes);
    // A missing resource counts as success with no rows; only a resource that ends too early is
    // malformed.
    if (!*present) return true;
    Reader reader(bytes);
    std::uint16_t count;
    if (!reader.Word(&count)) return false;
    // Two rows need 2 + 2 * 6 = 14 bytes; anything after the counted rows is ignored.
    for (int row = 0; row < count; ++row) {
        std::array<std::uint16_t, 3> words;
        for (auto& word : words)
            if (!reader.Word(&word)) return false;
        rows->push_back({words[0], words[1], words[2]});
    }
    return true;
}

// Items up to the one marked last; a nested pop-up is flattened into its title (tarq's menus
// hang submenus by the attachment records instead).
bool ReadItems(Reader& reader, std::vector<MenuItem>* items) {
    for (;;) {
        std::uint16_t flags, id = 0;
        // In this format a pop-up entry has no identifier word, so reading one would shift
        // everything after it. For ordinary items the identifier is read only to get past it.
        if (!reader.Word(&flags) || (!(flags & kPopup) && !reader.Word(&id))) return false;
        MenuItem item;
        if (!reader.Text(&item.text)) return false;
        // The format stores a separator as an item without text; "-" is what IsSeparator looks
        // for.
        if (item.text.empty()) item.text = "-";
        item.enabled = !(flags & kGrayed);
        item.checked = (flags & kChecked) != 0;
        if (flags & kPopup) {
            // The nested items are parsed and dropped, because the reader must get past them to
            // reach the next item at this level.
            std::vector<MenuItem> nested;
            if (!ReadItems(reader, &nested)) return false;
        }
        items->push_back(std::move(item));
        // Tested after the item is stored, since the flag sits on the last item itself. For a
        // pop-up these are its own flags, not those of its nested items.
        if (flags & kEnd) return true;
    }
}

bool ReadMenu(void* module, int resourceId, Menu* menu) {
    Bytes bytes;
    if (!FindBytes(module, RT_MENU, resourceId, &bytes)) return false;
    Reader reader(bytes);
    std::uint16_t version, headerSize, flags;
    // Only version 0 of the format is understood. The header size tells how many further bytes to
    // skip before the first entry.
    if (!reader.Word(&version) || !reader.Word(&headerSize) || version != 0) return false;
    reader.Skip(headerSize);
    if (!reader.Word(&flags) || !(flags & kPopup) || !reader.Text(&menu->title)) return false;
    return ReadItems(reader, &menu->items);
}

// Changes only a to z, whatever the locale: 'a' (97) becomes 'A' (65). Other bytes must match
// exactly.
char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

bool SameMenuText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Folded(a[i]) != Folded(b[i])) return false;
    return true;
}

int FindMenuItem(const Menu& menu, std::string_view text) {
    for (std::size_t i = 0; i < menu.items.size(); ++i)
        if (SameMenuText(menu.items[i].text, text)) return static_cast<int>(i + 1);
    return 0;
}

bool MenuModel::Install(void* module, int actualOffset, std::string* problem) {
    // Starts from an empty model, so installing again also forgets the host command states.
    Clear();
    std::vector<std::array<int, 3>> installations, attachments;
    bool installing, attaching;
    if (!ReadRecords(module, "ZEPM", &installations, &installing) ||
        !ReadRecords(module, "ZEPS", &attachments, &attaching)) {
        *problem = "malformed menu records";
        return false;
    }
    auto load = [&](int resourceId, int hostMenu) -> Menu* {
        // A menu named by several rows is loaded once and keeps the host menu of the first.
        if (Menu* known = ByResource(resourceId)) return known;
        auto menu = std::make_unique<Menu>();
        menu->resourceId = resourceId;
        // With an offset of 1000, resource 200 gets the actual number 1200.
        menu->actualId = resourceId + actualOffset;
        menu->hostMenu = hostMenu;
        if (!ReadMenu(module, resourceId, menu.get())) {
            *problem = "menu " + std::to_string(resourceId) + " is missing or malformed";
            return nullptr;
        }
        // The vector owns the menus through pointers, so its growth does not move them. Install's
        // parent pointer and the references given to the library depend on that.
        menus_.push_back(std::move(menu));
        return menus_.back().get();
    };
    for (const auto& [hostMenu, menuId, flags] : installations) {
        if (!load(menuId, hostMenu)) {
            Clear();
            return false;
        }
    }
    // Rows are handled in order, so a submenu that is itself a parent must be attached before the
    // rows that hang menus on it.
    for (const auto& [submenuId, parentId, item] : attachments) {
        Menu* parent = ByResource(parentId);
        Menu* submenu = load(submenuId, 0);
        // Item numbers count from 1, so a parent with 5 items accepts 1 to 5.
        if (!parent || !submenu || item < 1 || item > static_cast<int>(parent->items.size())) {
            // When load failed it has already written a more exact reason, which is kept.
            if (problem->empty())
                *problem = "submenu " + std::to_string(submenuId) + " hangs on no item of an installed menu";
            Clear();
            return false;
        }
        parent->items[static_cast<std::size_t>(item - 1)].submenu = submenuId;
    }
    return true;
}

void MenuModel::Clear() {
    menus_.clear();
    hostCommands_.clear();
}

Menu* MenuModel::ByResource(int resourceId) {
    for (auto& menu : menus_)
        if (menu->resourceId == resourceId) return menu.get();
    return nullptr;
}

Menu* MenuModel::ByActual(int actualId) {
    for (auto& menu : menus_)
        if (menu->actualId == actualId) return menu.get();
    return nullptr;
}

Menu* MenuModel::ByReference(const void* reference) {
    // Compares addresses without reading through the reference, so an arbitrary value can be
    // passed in.
    for (auto& menu : menus_)
        if (menu.get() == reference) return menu.get();
    return nullptr;
}

Menu* MenuModel::ByTitle(std::string_view title) {
    for (auto& menu : menus_)
        if (SameMenuText(menu->title, title)) return menu.get();
    return nullptr;
}

std::vector<const Menu*> MenuModel::Installed() const {
    std::vector<const Menu*> installed;
    for (const auto& menu : menus_)
        if (menu->hostMenu) installed.push_back(menu.get());
    return installed;
}

std::vector<std::string> MenuModel::Tree() const {
    std::vector<std::string> lines;
    for (const Menu* menu : Installed()) {
        lines.push_back(menu->title);
        AddLines(*menu, 1, &lines);
    }
    return lines;
}

void MenuModel::AddLines(const Menu& menu, int depth, std::vector<std::string>* lines) const {
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItem& item = menu.items[i];
        // Depth starts at 1: items of an installed menu are indented by 2 spaces, those of its
        // submenus by 6.
        std::string line(static_cast<std::size_t>(depth) * 4 - 2, ' ');
        line += std::to_string(i + 1) + " " + item.text;
        if (!item.IsSeparator()) {
            if (!item.enabled) line += " [disabled]";
            if (item.checked) line += " [checked]";
        }
        lines->push_back(line);
        // A menu hung on one of its own items is not entered, as that would recurse without end.
        if (item.submenu)
            for (const auto& sub : menus_)
                if (sub->resourceId == item.submenu && sub.get() != &menu) AddLines(*sub, depth + 1, lines);
    }
}

}  // namespace tarq
