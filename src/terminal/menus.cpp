// Menus. They come with the settings dialog and transfers; until then they do nothing.
#include "terminal/menus.h"

namespace ztk {

void FillPortSubmenus() {}
int MenuItemChosen(int, int) { return 0; }
void PrepareMenus() {}

}  // namespace ztk
