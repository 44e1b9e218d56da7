#pragma once
// The soft-key menus of the screens are built at run time from read-only source tables:
// one record {text, id} per possible item, and a 16-bit mask per state of the screen
// that says which records show (bit i: record i). An id from 1 to 6 is a placeholder
// that the screen resolves to the attribute that fits its state (the amplitude of the
// output coupling, the phase of the shape, ...).
#include <cstdint>
#include <span>

#include "gui/shell/MenuItem.h"

struct MENU_SOURCE {
  char text[30];  // "\n" splits the soft-key label into two lines
  std::uint16_t id;
};

namespace screens {

inline constexpr std::uint16_t kFirstPlaceholder = 1;
inline constexpr std::uint16_t kLastPlaceholder = 6;

// The screen's resolution of a placeholder id into an attribute id.
using PlaceholderResolver = std::uint16_t (*)(std::uint16_t placeholder);

// Walks the mask from bit 0 upwards and copies the records shown into `items` in table
// order (sub-menu pointer and count 0), placeholders resolved (null resolver: kept as
// they are); stops when `items` is full. Answers the item count.
int buildMenu(std::span<const MENU_SOURCE> source, std::uint16_t mask, std::span<MENU> items,
              PlaceholderResolver resolve);

}  // namespace screens
