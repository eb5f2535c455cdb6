// The menu command: the ZTK2 menu tree as the extension last prepared it, and choosing an item
// by its menu's title and its text, as a click on the menu bar would.
#include <string>

#include "commands.h"
#include "console.h"
#include "host/host.h"
#include "language/lexer.h"

namespace tarq {

namespace {

constexpr char kUsage[] = "menu [\"MENU\" \"ITEM\"]";

bool Menu(Console& console, Host& host, const std::string& arguments) {
    Lexer lexer(arguments);
    std::vector<std::string> texts;
    while (lexer.Peek().Is(TokenKind::kString)) texts.push_back(lexer.Next().text);
    if (!lexer.AtEnd() || (texts.size() != 0 && texts.size() != 2)) {
        console.Fail(std::string("error: usage: ") + kUsage);
        return false;
    }
    if (!host.Running()) {
        console.Fail("error: ZTK2 is not running");
        return false;
    }
    if (host.Menus().Empty()) {
        console.Fail("error: ZTK2 installed no menus");
        return false;
    }
    if (texts.empty()) {
        host.SendMessage(zep::kMessageMenuEnable);
        for (const std::string& line : host.Menus().Tree()) console.Print(line);
        return true;
    }
    std::string problem;
    if (!ChooseMenuText(host, texts[0], texts[1], &problem)) {
        console.Fail("error: " + problem);
        return false;
    }
    return true;
}

}  // namespace

bool MenuOffers(Host& host, const std::string& title, const std::string& item) {
    host.SendMessage(zep::kMessageMenuEnable);
    const tarq::Menu* menu = host.Menus().ByTitle(title);
    const int found = menu ? FindMenuItem(*menu, item) : 0;
    return found != 0 && menu->items[static_cast<std::size_t>(found - 1)].enabled;
}

bool ChooseMenuText(Host& host, const std::string& title, const std::string& item, std::string* problem) {
    // The texts are looked up after the extension has prepared its menus, as a user sees them.
    host.SendMessage(zep::kMessageMenuEnable);
    const tarq::Menu* menu = host.Menus().ByTitle(title);
    if (!menu) {
        *problem = "no menu \"" + title + "\"";
        return false;
    }
    const int found = FindMenuItem(*menu, item);
    if (found == 0) {
        *problem = "menu \"" + menu->title + "\" has no item \"" + item + "\"";
        return false;
    }
    return host.ChooseMenuItem(menu->resourceId, found, problem);
}

namespace {

const HostCommand kCommands[] = {
    {"menu", kUsage,
     "print the ZTK2 menu tree (each item's number, text, [disabled] and [checked]), or choose the item of that "
     "text in the menu of that title",
     &Menu},
};

}  // namespace

std::span<const HostCommand> MenuCommands() { return kCommands; }

}  // namespace tarq
