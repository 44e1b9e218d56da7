// The soft-key menu.
#include "gui/shell/Menu.h"

#include <string>

#include "gui/shell/KeyCodes.h"
#include "gui/shell/MenuImages.h"
#include "gui/shell/WidgetMessages.h"

namespace {

constexpr const char* kType = "MENU";
constexpr int kEffect = 2;       // the widget frame
constexpr int kButtons = 4;      // one per soft key
constexpr int kButtonTop = 6;    // button n spans y 6 + 40 n to 39 + 40 n
constexpr int kButtonPitch = 40;
constexpr int kButtonHeight = 34;
constexpr int kLeftTextIndent = 6;
constexpr int kTextShift = 3;    // buttons 1 and 2 make room for the knob in a scrolling menu
constexpr int kKnobX = kEffect + 29, kKnobY = 74;
constexpr int kArrowX = kEffect + 35, kArrowY = 80;

struct MenuObj {
  WIDGET widget;
  WM_HWIN owner;  // receives 141, 143, the notifications and the forwarded keys
  // The MENU_MASK_* bits: SOFTKEYS picks the four-button layout over the plain list, PINNED keeps
  // one item on the top button, ENTER lets Enter and the soft keys of a list menu choose, IMAGES
  // draws buttons from bitmaps.
  std::uint16_t mask;
  std::int16_t sel;  // -1: none
  std::uint16_t pinned;
  const MENU* items;
  std::uint16_t count;
  std::uint16_t start;  // the first item scrolled into view
  std::uint16_t align;
  // Colour slots: 0 is the menu's background (also the rounded button corners); in the button
  // layout 1 is an unselected button and 2 the selected one; in the list 1 is the selection
  // without focus and 2 with focus.
  GUI_COLOR bk[3];
  GUI_COLOR text[3];
  const GUI_FONT* font;
};

widgets::DefaultFont defaultFont;

MenuObj* obj(WM_HWIN h) { return widgets::record<MenuObj>(h, kType); }

std::string describe(WM_HWIN h) {
  const MenuObj* r = obj(h);
  return "id=" + std::to_string(WIDGET_GetObjID(h)) + " mask=" + std::to_string(r->mask) +
         " sel=" + std::to_string(r->sel) + " start=" + std::to_string(r->start) +
         " count=" + std::to_string(r->count);
}

bool exists(const MenuObj* r, int item) { return r->items != nullptr && item >= 0 && item < r->count; }
bool softKeyLayout(const MenuObj* r) { return (r->mask & MENU_MASK_SOFTKEYS) != 0; }
bool pinnedMode(const MenuObj* r) { return (r->mask & MENU_MASK_PINNED) != 0; }
bool scrolls(const MenuObj* r) { return r->count > kButtons; }

// The item on button n: in pinned mode the top button keeps the pinned item.
int buttonItem(const MenuObj* r, int n) {
  if (n == 0 && pinnedMode(r)) return r->pinned;
  return r->start + n;
}

// Sends a message to the owner with the menu as source. A key of a menu without owner
// goes the kit's default way (up the window tree).
void toOwner(WM_HWIN h, WM_MESSAGE* msg) {
  const WM_HWIN owner = obj(h)->owner;
  // The owner sees the menu as source, also for a forwarded key; any message other than a key to a
  // menu without owner goes nowhere.
  msg->source = h;
  if (owner != 0)
    WM__SendMessage(owner, msg);
  else if (msg->id == WM_KEY)
    WM_DefaultProc(msg);
}

void sendToOwner(WM_HWIN h, int id, long data) {
  WM_MESSAGE msg{id, 0, h, {0}};
  msg.data.v = data;
  toOwner(h, &msg);
}

// Sends 141 with the item's id when the item exists.
void choose(WM_HWIN h, int item) {
  const MenuObj* r = obj(h);
  if (exists(r, item)) sendToOwner(h, msgs::kMenuCommand, r->items[item].Id);
}

bool forwarded(int key) {
  switch (key) {
    case keys::kSync:
    case keys::kCancel:
    case keys::kBack:
    case keys::kLeft:
    case keys::kRight:
    case keys::kManualTrigger:
    case keys::kUnitMega:
      return true;
    default:
      return (key >= '1' && key <= '4') || keys::isModeKey(key);
  }
}

void onKey(WM_HWIN h, WM_MESSAGE* msg, int key) {
  MenuObj* r = obj(h);
  const bool softKeys = softKeyLayout(r);
  switch (key) {
    case keys::kSoft1:
    case keys::kSoft2:
    case keys::kSoft3:
    case keys::kSoft4:
      // The selection is stored even when the button has no item; choose then sends nothing.
      if (softKeys) {
        const int item = buttonItem(r, key - keys::kSoft1);
        r->sel = static_cast<std::int16_t>(item);
        choose(h, item);
      } else if (r->mask & MENU_MASK_ENTER) {
        // A list menu hands the soft key on as message kMenuSoftKey to the owner and chooses
        // nothing itself.
        WM_MESSAGE softKey = *msg;  // the key record rides along
        softKey.id = msgs::kMenuSoftKey;
        toOwner(h, &softKey);
      }
      return;
    case keys::kUp:
    case keys::kKnobDown:
      if (!softKeys) {
        // In the list the selection moves up one item and stops at the first; in the button layout
        // the window of items scrolls up instead, and only when there are more than four items.
        MENU_SetSel(h, std::max(r->sel - 1, 0));
      } else if (scrolls(r) && r->start > 0) {
        --r->start;
        WM_InvalidateWindow(h);
      }
      return;
    case keys::kDown:
    case keys::kKnobUp:
      if (!softKeys) {
        MENU_SetSel(h, r->sel + 1);
      } else if (scrolls(r) && r->start + kButtons < r->count) {
        ++r->start;
        WM_InvalidateWindow(h);
      }
      return;
    case keys::kEnter:
      // With the ENTER mask Enter chooses the selection (nothing when it is -1); without it the
      // key goes to the owner.
      if (r->mask & MENU_MASK_ENTER)
        choose(h, r->sel);
      else
        toOwner(h, msg);
      return;
    default:
      if (forwarded(key)) toOwner(h, msg);
      return;  // any other key is swallowed
  }
}

void drawText(const MenuObj* r, const char* text, GUI_RECT rect) {
  // Left-aligned text starts 6 pixels in from the button's left edge; centred or right-aligned
  // text uses the rectangle as it is.
  if ((r->align & GUI_TA_HORIZONTAL) == GUI_TA_LEFT) rect.x0 = static_cast<std::int16_t>(rect.x0 + kLeftTextIndent);
  GUI_DispStringInRect(text, &rect, r->align);
}

menu_images::KnobLit knobLit(const MenuObj* r) {
  // The knob lights the half on the side of button 1 or 2 when that button holds the selection.
  if (r->sel >= 0 && buttonItem(r, 1) == r->sel) return menu_images::KnobLit::Button1;
  if (r->sel >= 0 && buttonItem(r, 2) == r->sel) return menu_images::KnobLit::Button2;
  return menu_images::KnobLit::Neither;
}

menu_images::Arrows arrows(const MenuObj* r) {
  // At the top only the down arrow shows, with the last item on the bottom button only the up
  // arrow, otherwise both.
  if (r->start == 0) return menu_images::Arrows::Down;
  if (buttonItem(r, kButtons - 1) == r->count - 1) return menu_images::Arrows::Up;
  return menu_images::Arrows::UpDown;
}

void paintButtons(const MenuObj* r, const GUI_RECT& area) {
  const bool images = (r->mask & MENU_MASK_IMAGES) != 0;
  for (int n = 0; n < kButtons; ++n) {
    const int item = buttonItem(r, n);
    // A button past the end of the items stays empty, with the background the whole client was
    // cleared to.
    if (!exists(r, item)) continue;
    const bool selected = item == r->sel;
    const int slot = selected ? 2 : 1;
    const int top = kButtonTop + kButtonPitch * n;
    GUI_RECT button{static_cast<std::int16_t>(kEffect), static_cast<std::int16_t>(top), area.x1,
                    static_cast<std::int16_t>(top + kButtonHeight - 1)};
    if (images) {
      GUI_DrawBitmap(&menu_images::button(selected), button.x0, button.y0);
    } else {
      GUI_SetColor(r->bk[slot]);
      GUI_FillRect(button.x0, button.y0, button.x1, button.y1);
      // The four corner pixels in the background colour round the button off.
      GUI_SetColor(r->bk[0]);
      GUI_DrawPixel(button.x0, button.y0);
      GUI_DrawPixel(button.x1, button.y0);
      GUI_DrawPixel(button.x0, button.y1);
      GUI_DrawPixel(button.x1, button.y1);
    }
    const MENU& entry = r->items[item];
    GUI_SetColor(r->text[slot]);
    GUI_SetBkColor(r->bk[slot]);
    GUI_RECT textRect = button;
    // In an image menu that scrolls, the text of button 1 moves 3 pixels up and that of button 2 3
    // pixels down, away from the knob drawn between them.
    if (images && scrolls(r) && (n == 1 || n == 2)) {
      const int shift = n == 1 ? -kTextShift : kTextShift;
      textRect.y0 = static_cast<std::int16_t>(textRect.y0 + shift);
      textRect.y1 = static_cast<std::int16_t>(textRect.y1 + shift);
    }
    // Over an image the text keeps the image's face around it.
    const int mode = GUI_SetDrawMode(images ? GUI_DRAWMODE_TRANS : GUI_DRAWMODE_NORMAL);
    drawText(r, entry.Text, textRect);
    GUI_SetDrawMode(mode);
    if (entry.pSubMenu != nullptr)
      GUI_DrawBitmap(&menu_images::subMenuMark(r->bk[slot], r->text[slot], images), area.x1 - 11, top + 14);
  }
  if (images && scrolls(r)) {
    GUI_DrawBitmap(&menu_images::knob(knobLit(r)), kKnobX, kKnobY);
    GUI_DrawBitmap(&menu_images::arrows(arrows(r)), kArrowX, kArrowY);
  }
}

void paintList(WM_HWIN h, const MenuObj* r, const GUI_RECT& area) {
  const int line = GUI_GetLineDistance();
  const bool focus = widgets::focused(h);
  for (int i = 0; i < r->count && r->items != nullptr; ++i) {
    const int slot = i != r->sel ? 0 : focus ? 2 : 1;
    // Items run one line apart from the top frame; the loop ends at the first item whose line
    // starts below the area, so a long list is cut, not scrolled.
    const int y = kEffect + line * i;
    if (y > area.y1) break;
    GUI_SetBkColor(r->bk[slot]);
    GUI_SetColor(r->text[slot]);
    GUI_ClearRect(kEffect + 1, y, area.x1, y + line - 1);
    GUI_DispStringAt(r->items[i].Text, kEffect + 1, y);
  }
}

void paint(WM_HWIN h) {
  const MenuObj* r = obj(h);
  GUI_SetFont(r->font);
  GUI_SetBkColor(r->bk[0]);
  GUI_RECT client;
  WM_GetClientRect(h, &client);
  // The whole client is cleared in slot 0 first; drawing is then clipped to an area that leaves
  // the frame's width free at the right and bottom.
  GUI_ClearRect(client.x0, client.y0, client.x1, client.y1);
  const GUI_RECT area{client.x0, client.y0, static_cast<std::int16_t>(client.x1 - kEffect),
                      static_cast<std::int16_t>(client.y1 - kEffect)};
  GUI_SetClipRect(&area);
  if (softKeyLayout(r))
    paintButtons(r, area);
  else
    paintList(h, r, area);
  GUI_SetClipRect(nullptr);
}

}  // namespace

void MENU__Callback(WM_MESSAGE* msg) {
  const WM_HWIN h = msg->target;
  // A message WIDGET_HandleActive does not pass on, or one for a handle that is no menu, is
  // dropped here.
  if (!WIDGET_HandleActive(h, msg) || obj(h) == nullptr) return;
  switch (msg->id) {
    case WM_PAINT:
      paint(h);
      return;
    case WM_KEY:
      if (const int key = widgets::pressedKey(msg); key >= 0) onKey(h, msg, key);
      return;
    case WM_NOTIFY_PARENT:
      // A value change reported by a child repaints the menu.
      if (msg->data.v == WM_NOTIFICATION_VALUE_CHANGED) WM_InvalidateWindow(h);
      return;
    default:
      WM_DefaultProc(msg);
  }
}

WM_HWIN MENU_CreateAsChild(int x0, int y0, int xsize, int ysize, short hParent, int id, int flags) {
  MenuObj defaults{};
  // By default the parent is the owner, so a menu made by MENU_Create has none.
  defaults.owner = hParent;
  defaults.mask = MENU_MASK_SOFTKEYS | MENU_MASK_IMAGES;
  defaults.sel = -1;
  defaults.align = GUI_TA_LEFT | GUI_TA_VCENTER;
  const GUI_COLOR bk[3] = {0xFFFFFF, 0xD3D3D3, 0xFF0000};
  const GUI_COLOR text[3] = {0x000000, 0x000000, 0xFFFFFF};
  std::copy(bk, bk + 3, defaults.bk);
  std::copy(text, text + 3, defaults.text);
  defaults.font = defaultFont.get();
  return widgets::create(x0, y0, xsize, ysize, hParent, flags, MENU__Callback, id, widgets::kInputState, kType,
                         defaults, &describe);
}

WM_HWIN MENU_Create(int x0, int y0, int xsize, int ysize, int id, int flags) {
  return MENU_CreateAsChild(x0, y0, xsize, ysize, 0, id, flags);
}

WM_HWIN MENU_CreateIndirect(const GUI_WIDGET_CREATE_INFO_struct* info, short hParent, int x0, int y0, WM_CALLBACK) {
  if (info == nullptr) return 0;
  // The template's position is relative to x0, y0; the callback argument is ignored and a null
  // template creates nothing (0).
  return MENU_CreateAsChild(x0 + info->x0, y0 + info->y0, info->xSize, info->ySize, hParent, info->Id, info->Flags);
}

void MENU_SetMenu(short h, const MENU* items, int count) {
  MenuObj* r = obj(h);
  if (r == nullptr) return;
  // The item array is referenced, not copied, so it must stay valid while it is set.
  r->items = items;
  r->count = static_cast<std::uint16_t>(items == nullptr ? 0 : std::clamp(count, 0, 0x7FFF));
  r->sel = -1;
  // Example: start 3 and a new count of 6 would run the window past item 5 (3 + 4 > 6), so start
  // goes back to 0; with a count of 4 or fewer nothing scrolls and start is 0 too.
  if (r->start != 0 && (r->count <= kButtons || r->count < r->start + kButtons)) r->start = 0;
  WM_InvalidateWindow(h);
}

void MENU_SetSel(short h, int item) {
  MenuObj* r = obj(h);
  if (r == nullptr) return;
  // An empty menu has nothing to select.
  item = std::clamp(item, -1, r->count - 1);
  // Pinned mode scrolls the window so the new selection shows. Pinned 0, start 5, item 4: item 4
  // lies above the window, so start becomes 3 and item 4 sits on button 1. Start 0, count 10, item
  // 4: 4 reaches min(4, 9), so start becomes 1 and item 4 sits on button 3.
  if (pinnedMode(r) && item > 0) {
    if (r->pinned < item && item <= r->start)
      r->start = static_cast<std::uint16_t>(item - 1);  // onto button 1
    else if (item >= std::min(r->start + kButtons, r->count - 1))
      r->start = static_cast<std::uint16_t>(std::max(item - 3, 0));  // onto button 3
  }
  // The owner is notified only when the selection itself changes.
  if (item == r->sel) return;
  r->sel = static_cast<std::int16_t>(item);
  WM_InvalidateWindow(h);
  sendToOwner(h, WM_NOTIFY_PARENT, WM_NOTIFICATION_SEL_CHANGED);
}

int MENU_GetSel(short h) {
  const MenuObj* r = obj(h);
  // 0 for a handle that is no menu, -1 when nothing is selected.
  return r == nullptr ? 0 : r->sel;
}

const MENU* MENU_GetItem(short h, int item) {
  const MenuObj* r = obj(h);
  return r != nullptr && exists(r, item) ? &r->items[item] : nullptr;
}

void MENU_SetStartPos(short h, int start) {
  MenuObj* r = obj(h);
  if (r == nullptr) return;
  // Kept low enough that start + 3 still fits the selection.
  r->start = static_cast<std::uint16_t>(std::clamp(start, 0, 0x7FFF - kButtons));
  // Moving the window clears the selection.
  r->sel = -1;
}

int MENU_GetStartPos(short h) {
  const MenuObj* r = obj(h);
  return r == nullptr ? 0 : r->start;
}

void MENU_SetTextAlign(short h, unsigned short align) { widgets::store(h, obj(h), &MenuObj::align, align); }
void MENU_SetMask(short h, unsigned short mask) { widgets::store(h, obj(h), &MenuObj::mask, mask); }
void MENU_SetFont(short h, const GUI_FONT* font) {
  // A null font is ignored.
  if (font != nullptr) widgets::store(h, obj(h), &MenuObj::font, font);
}

void MENU_SetTextColor(short h, int slot, GUI_COLOR colour) {
  // The menu repaints only when widgets::setSlot reports the colour stored.
  if (MenuObj* r = obj(h); r != nullptr && widgets::setSlot(r->text, slot, colour)) WM_InvalidateWindow(h);
}

void MENU_SetBkColor(short h, int slot, GUI_COLOR colour) {
  if (MenuObj* r = obj(h); r != nullptr && widgets::setSlot(r->bk, slot, colour)) WM_InvalidateWindow(h);
}

const GUI_FONT* MENU_SetDefaultFont(const GUI_FONT* font) { return defaultFont.set(font); }
const GUI_FONT* MENU_GetDefaultFont() { return defaultFont.get(); }
