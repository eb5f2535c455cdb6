// The extension's menus as the host keeps them: built from the library's menu resources (the
// installation records, the submenu attachments and the menus themselves), then edited by the
// library through the menu host calls and shown and chosen from the console.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarq {

struct MenuItem {
    std::string text;  // "-" for a separator
    bool enabled = true;
    bool checked = false;
    int submenu = 0;   // resource number of the menu that hangs on this item; 0 for none

    bool IsSeparator() const { return text == "-"; }
};

struct Menu {
    int resourceId = 0;
    int actualId = 0;  // the number the host gives it, sent with message 10
    int hostMenu = 0;  // the host menu it was installed in; 0 for a submenu
    std::string title;
    std::vector<MenuItem> items;  // item n is items[n - 1]
};

class MenuModel {
public:
    // Builds the menus the module's installation and attachment records name; actual numbers are
    // the resource numbers plus `actualOffset`. False with a reason when a record or a menu
    // resource is malformed or missing (the model is then empty); a module without an
    // installation record installs nothing and succeeds.
    bool Install(void* module, int actualOffset, std::string* problem);
    void Clear();

    Menu* ByResource(int resourceId);
    Menu* ByActual(int actualId);
    // The reference handed to the library is the menu's address; anything else is no menu.
    Menu* ByReference(const void* reference);
    // Titles compare with ASCII letters folded, as menu texts do.
    Menu* ByTitle(std::string_view title);
    // The menus installed in a host menu, in installation order.
    std::vector<const Menu*> Installed() const;
    bool Empty() const { return menus_.empty(); }

    // The host's own menu commands, by message code, as the library last enabled them.
    std::map<int, bool>& HostCommands() { return hostCommands_; }

    // The tree under the installed menus, one line per menu or item: "Title", then each item
    // indented as "N text" with " [disabled]" or " [checked]" after it, submenus nested.
    std::vector<std::string> Tree() const;

private:
    void AddLines(const Menu& menu, int depth, std::vector<std::string>* lines) const;

    std::vector<std::unique_ptr<Menu>> menus_;
    std::map<int, bool> hostCommands_;
};

// 1-based number of the first item whose text matches (ASCII letters folded), or 0.
int FindMenuItem(const Menu& menu, std::string_view text);
bool SameMenuText(std::string_view a, std::string_view b);

}  // namespace tarq
