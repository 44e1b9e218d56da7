// The radio group.
#include "gui/shell/Radio.h"

#include <string>

#include "firmware/foundation/GccWarnings.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/RadioImages.h"
#include "gui/shell/WidgetMessages.h"

namespace {

constexpr const char* kType = "RADIO";

// sel is the shown choice and savedSel the one committed by Enter or RADIO_SetSel, which Cancel
// brings back. edit is 1 while a group with RADIO_MASK_ENTER_TO_EDIT is open. count is fixed at
// creation from the item list.
struct RadioObj {
  WIDGET widget;
  std::uint16_t mask;
  std::uint8_t edit;
  std::int16_t sel;
  std::uint16_t savedSel;
  std::uint16_t spacing;
  std::uint16_t count;
  const char* const* items;
  const GUI_FONT* font;
  // Background slots are 0 for the window, 1 for the small circle's inside while enabled and 2 for
  // the highlight. Text slots are 0 disabled, 1 enabled and 2 drawn on the highlight.
  GUI_COLOR bk[3];
  GUI_COLOR text[3];
};

widgets::DefaultFont defaultFont;

RadioObj* obj(WM_HWIN h) { return widgets::record<RadioObj>(h, kType); }

std::string describe(WM_HWIN h) {
  const RadioObj* r = obj(h);
  std::string s = "id=" + std::to_string(WIDGET_GetObjID(h)) + " sel=" + std::to_string(r->sel) + " \"";
  ARB_GCC_IGNORE_BEGIN("-Wrestrict")  // g++ 12 false positive: inlined std::string operator+
  for (int i = 0; i < r->count; ++i) s += (i ? "|" : "") + std::string(r->items[i]);
  ARB_GCC_IGNORE_END
  return s + "\"";
}

// Selects index i (limited to the items); a change repaints and notifies code 5.
void select(WM_HWIN h, int i) {
  RadioObj* r = obj(h);
  if (r == nullptr) return;
  // With 3 items, i = -1 becomes 0 and i = 5 becomes 2. With no items the range is 0..0, so the
  // upper bound never falls below the lower one.
  i = std::clamp(i, 0, r->count > 0 ? r->count - 1 : 0);
  if (i == r->sel) return;
  r->sel = static_cast<std::int16_t>(i);
  WM_InvalidateWindow(h);
  WM_NotifyParent(h, WM_NOTIFICATION_VALUE_CHANGED);
}

// Reports the selection even when select left it unchanged, so the parent hears every move key,
// including one pressed at either end of the list.
void moved(WM_HWIN h) {
  if (const RadioObj* r = obj(h)) widgets::sendToParent(h, msgs::kRadioMoved, r->sel);
}

void onKey(WM_HWIN h, WM_MESSAGE* msg, int key) {
  RadioObj* r = obj(h);
  const bool on = widgets::enabled(h);
  // This is a group that needs Enter to open and is not open yet, so move keys pass to the parent.
  const bool closed = (r->mask & RADIO_MASK_ENTER_TO_EDIT) && !r->edit;
  switch (key) {
    case keys::kCancel:
      // Cancel works even while disabled. With nothing moved since the last commit it goes up to
      // the parent; otherwise it restores the committed choice, reports it and is consumed.
      r->edit = 0;
      if (r->savedSel == static_cast<std::uint16_t>(r->sel)) {
        WM_SendToParent(h, msg);
      } else {
        select(h, r->savedSel);
        moved(h);
        WM_InvalidateWindow(h);
      }
      return;
    case keys::kEnter:
      if (!on) return;
      // Enter on a closed group only opens it; otherwise it commits. With mask 8, a first Enter
      // sets edit to 1 and sends no kEditDone; a second saves sel, clears edit and sends
      // kEditDone. Without mask 8, every Enter commits and sends it.
      if (closed) {
        r->edit = 1;
      } else {
        r->savedSel = static_cast<std::uint16_t>(r->sel);
        r->edit = 0;
      }
      if (r->mask & RADIO_MASK_ENTER_TO_EDIT) WM_InvalidateWindow(h);
      if (!(r->mask & RADIO_MASK_ENTER_TO_EDIT) || !r->edit) widgets::sendToParent(h, msgs::kEditDone, r->sel);
      return;
    case keys::kLeft:
    case keys::kUp:
    case keys::kKnobDown:
    case keys::kRight:
    case keys::kDown:
    case keys::kKnobUp: {
      if (!on) return;
      if (closed) {
        WM_SendToParent(h, msg);
        return;
      }
      const bool back = key == keys::kLeft || key == keys::kUp || key == keys::kKnobDown;
      select(h, r->sel + (back ? -1 : 1));
      moved(h);
      return;
    }
    default:
      if (key == keys::kBack || keys::isSoftKey(key) || keys::isModeKey(key)) {
        r->edit = 0;
        WM_SendToParent(h, msg);
      }
      return;  // any other key is swallowed
  }
}

void paint(WM_HWIN h) {
  const RadioObj* r = obj(h);
  const bool on = widgets::enabled(h);
  GUI_SetFont(r->font);
  GUI_SetBkColor(r->bk[0]);
  GUI_RECT client;
  WM_GetClientRect(h, &client);
  GUI_ClearRect(client.x0, client.y0, client.x1, client.y1);
  const radio_images::Images images = (r->mask & RADIO_MASK_LARGE) ? radio_images::large(on)
                                                                    : radio_images::small(on, on ? r->bk[1] : r->bk[0]);
  const int gap = (r->mask & RADIO_MASK_LARGE) ? 6 : 4;
  int x = 0;
  int y = 0;
  // Stacked, item n sits at y = spacing x n with x back at 0. Side by side, x runs on: large
  // images (13 wide, gap 6), spacing 20 and a 30-pixel text put the circle at 2, the text at 19
  // and the next circle at 71.
  for (int n = 0; n < r->count; ++n) {
    if (!(r->mask & RADIO_MASK_SIDE_BY_SIDE)) {
      x = 0;
      y = r->spacing * n;
    }
    GUI_DrawBitmap(images.circle, x + 2, y + 2);
    if (n == r->sel) GUI_DrawBitmap(images.dot, x + 6, y + 6);
    x += images.size + gap;
    const char* text = r->items[n];
    const int width = GUI_GetStringWidth(text);
    // A highlight needs RADIO_MASK_HIGHLIGHT, the selected item and focus. An open group shows a
    // bk[2] frame around normal text; a closed one shows a filled bk[2] box with text[2].
    const bool highlighted = (r->mask & RADIO_MASK_HIGHLIGHT) && n == r->sel && widgets::focused(h);
    if (highlighted) {
      GUI_SetColor(r->bk[2]);
      if (r->edit) {
        GUI_DrawFocusRect(x - 2, y + 1, x + width + 1, y + GUI_GetLineDistance() + 2);
        GUI_SetColor(r->text[on ? 1 : 0]);
        GUI_SetBkColor(r->bk[0]);
      } else {
        GUI_FillRect(x - 2, y + 1, x + width + 1, y + GUI_GetLineDistance() + 2);
        GUI_SetColor(r->text[2]);
        GUI_SetBkColor(r->bk[2]);
      }
    } else {
      GUI_SetColor(r->text[on ? 1 : 0]);
      GUI_SetBkColor(r->bk[0]);
    }
    GUI_DispStringAt(text, x, y + 2);
    if (r->mask & RADIO_MASK_SIDE_BY_SIDE) x += width + r->spacing;
  }
}

int countItems(const char* const* items) {
  int n = 0;
  while (items != nullptr && items[n] != nullptr && n < 0xFFFF) ++n;
  return n;
}

}  // namespace

void RADIO__Callback(WM_MESSAGE* msg) {
  const WM_HWIN h = msg->target;
  if (!WIDGET_HandleActive(h, msg) || obj(h) == nullptr) return;
  switch (msg->id) {
    case WM_PAINT:
      paint(h);
      return;
    case WM_KEY:
      if (const int key = widgets::pressedKey(msg); key >= 0) onKey(h, msg, key);
      return;
    default:
      WM_DefaultProc(msg);
  }
}

WM_HWIN RADIO_CreateAsChild(const char* const* items, int x0, int y0, int xsize, int ysize, short hParent, int id,
                            int flags) {
  // Large images, spacing 20 and every other mask bit clear. The font stored is the default at
  // this call, so RADIO_SetDefaultFont affects later groups.
  RadioObj defaults{};
  defaults.mask = RADIO_MASK_LARGE;
  defaults.spacing = 20;
  defaults.items = items;
  defaults.count = static_cast<std::uint16_t>(countItems(items));
  defaults.font = defaultFont.get();
  const GUI_COLOR bk[3] = {0xD3D3D3, 0xFFFFFF, 0x007DFC};
  const GUI_COLOR text[3] = {0x959595, 0x000000, 0xFFFFFF};
  std::copy(bk, bk + 3, defaults.bk);
  std::copy(text, text + 3, defaults.text);
  return widgets::create(x0, y0, xsize, ysize, hParent, flags, RADIO__Callback, id, widgets::kInputState, kType,
                         defaults, &describe);
}

WM_HWIN RADIO_Create(const char* const* items, int x0, int y0, int xsize, int ysize, int id, int flags) {
  return RADIO_CreateAsChild(items, x0, y0, xsize, ysize, 0, id, flags);
}

WM_HWIN RADIO_CreateIndirect(const GUI_WIDGET_CREATE_INFO_struct* info, short hParent, int x0, int y0, WM_CALLBACK) {
  if (info == nullptr) return 0;
  // The group is made without items (count 0), 16 wide and 0 high, at the dialog origin plus the
  // entry's offset.
  return RADIO_CreateAsChild(nullptr, x0 + info->x0, y0 + info->y0, 16, 0, hParent, info->Id, info->Flags);
}

int RADIO_GetSel(short h) {
  const RadioObj* r = obj(h);
  return r == nullptr ? 0 : r->sel;
}

void RADIO_SetSel(short h, int index) {
  select(h, index);
  // The index also becomes the committed choice, so a later Cancel returns to it. select has
  // already notified the parent of any change.
  if (RadioObj* r = obj(h)) r->savedSel = static_cast<std::uint16_t>(r->sel);
}

void RADIO_SetSpacing(short h, short spacing) { widgets::store(h, obj(h), &RadioObj::spacing, spacing); }
void RADIO_SetMask(short h, unsigned short mask) { widgets::store(h, obj(h), &RadioObj::mask, mask); }
const GUI_FONT* RADIO_SetDefaultFont(const GUI_FONT* font) { return defaultFont.set(font); }
const GUI_FONT* RADIO_GetDefaultFont() { return defaultFont.get(); }
