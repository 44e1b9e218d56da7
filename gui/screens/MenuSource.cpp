// Soft-key menus from their source tables.
#include "gui/screens/MenuSource.h"

#include <cstring>

namespace screens {

int buildMenu(std::span<const MENU_SOURCE> source, std::uint16_t mask, std::span<MENU> items,
              PlaceholderResolver resolve) {
  std::size_t count = 0;
  // The walk stops at bit 15 or when items is full: a twelve-record table with mask 0x2F gives
  // five items, records 0 to 3 and 5; the copy's last byte is forced to the terminator.
  for (std::size_t bit = 0; bit < source.size() && bit < 16 && count < items.size(); ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    MENU& item = items[count++];
    static_assert(sizeof item.Text == sizeof source[bit].text);
    std::memcpy(item.Text, source[bit].text, sizeof item.Text);
    item.Text[sizeof item.Text - 1] = '\0';
    item.Id = source[bit].id;
    if (resolve != nullptr && item.Id >= kFirstPlaceholder && item.Id <= kLastPlaceholder) item.Id = resolve(item.Id);
    item.pSubMenu = nullptr;
    item.NumSubItems = 0;
  }
  return static_cast<int>(count);
}

}  // namespace screens
