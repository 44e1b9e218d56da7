#pragma once
// One item of a soft-key menu. A screen's menus are constant arrays of these; an item may
// lead to a sub-menu, so the menus of a screen form a tree that the header searches by
// item id for its title path, showing the item texts.
#include <cstdint>

struct MENU {
  char Text[30];  // zero-terminated; "\n" breaks it into two lines on the soft key
  std::uint16_t Id;  // sent with the menu's message: an attribute id or a screen command
  const MENU* pSubMenu;  // null without a sub-menu
  std::uint32_t NumSubItems;  // items in pSubMenu
};
