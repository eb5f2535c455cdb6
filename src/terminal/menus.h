// The extension's menu and its two port submenus.
#pragma once

namespace ztk {

void FillPortSubmenus();
// Message 10: the host's menu ID and the 1-based item; always answers 0.
int MenuItemChosen(int menuId, int item);
// Message 11: texts, enabling and check marks before the menus are shown.
void PrepareMenus();

}  // namespace ztk
