// The label.
#include "gui/shell/Static.h"

#include <cstring>
#include <string>

namespace {

constexpr const char* kType = "STATIC";

// text is a handle on the kit's allocator owned by the label; it is freed on WM_DELETE and
// replaced by STATIC_SetText, and 0 means no text.
struct StaticObj {
  WIDGET widget;
  std::uint16_t mask;
  GUI_HMEM text;
  std::uint16_t align;
  GUI_COLOR textColours[2];  // 0 disabled, 1 enabled
  GUI_COLOR bk[2];           // 0 window, 1 rule
  const GUI_FONT* font;
};

widgets::DefaultFont defaultFont;

StaticObj* obj(WM_HWIN h) { return widgets::record<StaticObj>(h, kType); }

// A zero-terminated copy on the kit's allocator, 0 for none or when it cannot be had.
GUI_HMEM copyText(const char* text) {
  if (text == nullptr) return 0;
  const std::size_t length = std::strlen(text);
  const GUI_HMEM copy = GUI_MemAlloc(static_cast<int>(length + 1));
  if (copy != 0) std::memcpy(GUI_MemPtr(copy), text, length + 1);
  return copy;
}

// For example, id 3 showing Volts gives id=3 "Volts", and a label without text gives empty quotes.
std::string describe(WM_HWIN h) {
  const char* text = STATIC_GetText(h);
  return "id=" + std::to_string(WIDGET_GetObjID(h)) + " \"" + (text != nullptr ? text : "") + "\"";
}

void paint(WM_HWIN h) {
  const StaticObj* s = obj(h);
  GUI_SetFont(s->font);
  GUI_SetBkColor(s->bk[0]);
  GUI_RECT client;
  WM_GetClientRect(h, &client);
  GUI_ClearRect(client.x0, client.y0, client.x1, client.y1);
  GUI_SetColor(s->textColours[widgets::enabled(h) ? 1 : 0]);
  const char* text = static_cast<const char*>(GUI_MemPtr(s->text));
  // Without text, the label is only cleared to bk[0].
  if (text == nullptr) return;
  const int width = GUI_GetStringWidth(text);
  GUI_RECT rect = client;
  // This applies only when the text is centred and narrower than the client: with client x1 = 99
  // and width 40, x0 becomes (99 - 40 + 1) / 2 = 30.
  if ((s->align & GUI_TA_HORIZONTAL) == GUI_TA_HCENTER && width < client.x1 - client.x0 + 1)
    rect.x0 = static_cast<std::int16_t>((client.x1 - width + 1) / 2);
  if (s->mask & STATIC_MASK_RULE) {
    // A rule puts the text at x 3, overriding the centring. When it fits, it draws a bk[1] line at
    // half height from width + 5 to the right edge, so width 40 and x1 99 give 45 to 99.
    rect.x0 = 3;
    if (width + 5 <= client.x1) {
      const GUI_COLOR colour = GUI_SetColor(s->bk[1]);
      GUI_DrawHLine(client.y1 / 2, width + 5, client.x1);
      GUI_SetColor(colour);
    }
  }
  if (s->mask & STATIC_MASK_BOX) {
    // A box fills the client in STATIC_BOX_COLOUR, then clears (2, 2) to (x1 - 1, y1 - 1) to bk[0]
    // and clips the text there. This leaves a frame two pixels wide at left and top and one at
    // right and bottom, and overrides any earlier x0.
    const GUI_COLOR colour = GUI_SetColor(STATIC_BOX_COLOUR);
    GUI_FillRect(client.x0, client.y0, client.x1, client.y1);
    GUI_SetColor(colour);
    rect = {2, 2, static_cast<std::int16_t>(client.x1 - 1), static_cast<std::int16_t>(client.y1 - 1)};
    GUI_SetClipRect(&rect);
    GUI_ClearRect(rect.x0, rect.y0, rect.x1, rect.y1);
  }
  GUI_DispStringInRect(text, &rect, s->align);
  // The clip set for a box is lifted after each paint.
  GUI_SetClipRect(nullptr);
}

}  // namespace

void STATIC__Callback(WM_MESSAGE* msg) {
  const WM_HWIN h = msg->target;
  if (!WIDGET_HandleActive(h, msg) || obj(h) == nullptr) return;
  switch (msg->id) {
    case WM_PAINT:
      paint(h);
      return;
    case WM_DELETE:
      // The label's copy of its text is released with the window, and the handle is zeroed.
      GUI_MemFree(obj(h)->text);
      obj(h)->text = 0;
      return;
    default:
      WM_DefaultProc(msg);
  }
}

WM_HWIN STATIC_CreateAsChild(const char* text, int align, int x0, int y0, int xsize, int ysize, short hParent, int id,
                             int flags) {
  StaticObj defaults{};
  defaults.align = static_cast<std::uint16_t>(align);
  defaults.textColours[0] = 0x959595;
  defaults.textColours[1] = 0x000000;
  defaults.bk[0] = defaults.bk[1] = 0xD3D3D3;
  defaults.font = defaultFont.get();
  const WM_HWIN h = widgets::create(x0, y0, xsize, ysize, hParent, flags, STATIC__Callback, id, widgets::kLabelState,
                                    kType, defaults, &describe);
  // If the copy cannot be allocated, text stays 0 and the label paints empty.
  if (StaticObj* s = obj(h)) s->text = copyText(text);
  return h;
}

WM_HWIN STATIC_Create(const char* text, int align, int x0, int y0, int xsize, int ysize, int id, int flags) {
  return STATIC_CreateAsChild(text, align, x0, y0, xsize, ysize, 0, id, flags);
}

WM_HWIN STATIC_CreateIndirect(const GUI_WIDGET_CREATE_INFO_struct* info, short hParent, int x0, int y0, WM_CALLBACK) {
  if (info == nullptr) return 0;
  // Dialog labels start without text and with alignment 0.
  return STATIC_CreateAsChild(nullptr, 0, x0 + info->x0, y0 + info->y0, info->xSize, info->ySize, hParent, info->Id,
                              info->Flags);
}

// The new copy is made before the old one is freed: the caller may pass the label's
// own text.
void STATIC_SetText(short h, const char* text) {
  StaticObj* s = obj(h);
  if (s == nullptr) return;
  const GUI_HMEM copy = copyText(text);
  GUI_MemFree(s->text);
  s->text = copy;
  WM_InvalidateWindow(h);
}

const char* STATIC_GetText(short h) {
  const StaticObj* s = obj(h);
  // The pointer is into the label's own copy, which STATIC_SetText and window deletion free.
  return s == nullptr ? nullptr : static_cast<const char*>(GUI_MemPtr(s->text));
}

void STATIC_SetTextAlign(short h, int align) { widgets::store(h, obj(h), &StaticObj::align, align); }

void STATIC_SetFont(short h, const GUI_FONT* font) { widgets::storeFont(h, obj(h), &StaticObj::font, font); }

void STATIC_SetTextColor(short h, int slot, GUI_COLOR colour) {
  // Slot 0 is the disabled colour and slot 1 the enabled one.
  widgets::storeSlot(h, obj(h), &StaticObj::textColours, slot, colour);
}

void STATIC_SetBkColor(short h, int slot, GUI_COLOR colour) {
  // Slot 0 is the window background and slot 1 the rule's colour.
  widgets::storeSlot(h, obj(h), &StaticObj::bk, slot, colour);
}

void STATIC_SetMask(short h, unsigned short mask) { widgets::store(h, obj(h), &StaticObj::mask, mask); }
// Labels take the default font at creation, so a change here affects labels made afterwards.
const GUI_FONT* STATIC_SetDefaultFont(const GUI_FONT* font) { return defaultFont.set(font); }
const GUI_FONT* STATIC_GetDefaultFont() { return defaultFont.get(); }
