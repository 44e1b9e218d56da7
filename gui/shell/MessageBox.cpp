// The message box.
#include "gui/shell/MessageBox.h"

#include <string>

#include "gui/shell/FrameDraw.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/MessageBoxIcons.h"
#include "gui/shell/WidgetMessages.h"

namespace {

// widgets::create stores this name with the record and obj asks widgets::record for it, so both
// sides use one name for a box's record.
constexpr const char* kType = "MESSAGEBOX";

// Button n's text and answer sit at index n; paint places each higher n one pitch further left, so
// index 0 is the rightmost button.
struct ButtonSet {
  std::int32_t count;
  const char* texts[2];  // button 0 (right) first
  std::int32_t answers[2];
};
constexpr ButtonSet kNoButtons = {0, {nullptr, nullptr}, {0, 0}};
constexpr ButtonSet kSetOk = {1, {"OK", nullptr}, {MB_ANSWER_OK, 0}};
constexpr ButtonSet kSetCancelOk = {2, {"Cancel", "OK"}, {MB_ANSWER_CANCEL, MB_ANSWER_OK}};
constexpr ButtonSet kSetNoYes = {2, {"No", "Yes"}, {MB_ANSWER_NO, MB_ANSWER_YES}};

// Only bits 0-3 choose the set; 2, 3 and 5 to 15 give the empty set, whose count 0 leaves the box
// without buttons.
const ButtonSet& buttonSet(std::uint32_t flags) {
  switch (flags & 0xF) {
    case MB_BUTTONS_OK:
      return kSetOk;
    case MB_BUTTONS_CANCEL_OK:
      return kSetCancelOk;
    case MB_BUTTONS_NO_YES:
      return kSetNoYes;
    default:
      return kNoButtons;
  }
}

// The pitch is the distance between neighbouring buttons and the row height is the strip along the
// bottom that holds them; for two buttons in a 200-wide box the creation code builds buttonRow
// from x 200 - 102 = 98 to 200.
constexpr int kButtonPitch = 51;
constexpr int kButtonRowHeight = 18;

// When count is above 0, selected stays in [0, count) and indexes both texts and answers of the
// bound set; count is a copy of that set's count.
struct MessageBoxObj {
  WIDGET widget;
  const char* text;
  std::uint32_t flags;
  const ButtonSet* buttons;
  std::int32_t selected;
  std::int32_t count;
  GUI_RECT buttonRow;
  GUI_COLOR textColours[2];
  GUI_COLOR bk[3];
  const GUI_FONT* font;
  MESSAGEBOX_ANSWER answer;  // what the last Enter sent
};

// Creation copies the current default into each new record, so MESSAGEBOX_SetDefaultFont affects
// only boxes made afterwards.
widgets::DefaultFont defaultFont = [] {
  widgets::DefaultFont font;
  font.set(&GUI_Font6x9);
  return font;
}();

MessageBoxObj* obj(WM_HWIN h) { return widgets::record<MessageBoxObj>(h, kType); }

// Passed to widgets::create as the box's description: its object id, button count and selected
// index.
std::string describe(WM_HWIN h) {
  const MessageBoxObj* m = obj(h);
  return "id=" + std::to_string(WIDGET_GetObjID(h)) + " buttons=" + std::to_string(m->count) +
         " selected=" + std::to_string(m->selected);
}

// Bits 4-7 choose the icon; 0x00 and 0x40 to 0xF0 give null, and paint then draws none.
const GUI_BITMAP* icon(std::uint32_t flags) {
  switch (flags & 0xF0) {
    case MB_ICON_ERROR:
      return &bmMsgBoxError;
    case MB_ICON_QUESTION:
      return &bmMsgBoxQuestion;
    case MB_ICON_WARNING:
      return &bmMsgBoxWarning;
    default:
      return nullptr;
  }
}

// The icon with its background entry in the given colour.
void drawIcon(const GUI_BITMAP& bitmap, GUI_COLOR background, int x, int y) {
  // The palette is copied into a local array so entry 0 can take the box colour without changing
  // the constant icon; the copy lives only for this call.
  GUI_COLOR colours[16] = {};
  const int count = bitmap.palette->count;
  for (int i = 0; i < count && i < 16; ++i) colours[i] = bitmap.palette->colours[i];
  colours[0] = background;
  const GUI_PALETTE palette = {count, false, colours};
  // The bitmap header is copied so only its palette pointer differs from the icon's.
  GUI_BITMAP drawn = bitmap;
  drawn.palette = &palette;
  GUI_DrawBitmap(&drawn, x, y);
}

void paint(WM_HWIN h) {
  const MessageBoxObj* m = obj(h);
  GUI_RECT client;
  WM_GetClientRect(h, &client);
  const int x1 = client.x1, y1 = client.y1;
  GUI_SetFont(m->font);
  GUI_DrawDialogBorder(0, 0, x1, y1, m->bk[1], m->bk[0]);
  if (const GUI_BITMAP* bitmap = icon(m->flags)) drawIcon(*bitmap, m->bk[0], 6, 6);
  if (m->text != nullptr) {
    // The error icon is 20 pixels wide and the others 26, so its text starts further left; the
    // area ends 23 pixels above the bottom to stay clear of the button row.
    const int left = (m->flags & 0xF0) == MB_ICON_ERROR ? 32 : 38;
    const GUI_RECT area = {static_cast<std::int16_t>(left), 10, static_cast<std::int16_t>(x1 - 5),
                           static_cast<std::int16_t>(y1 - 23)};
    GUI_SetColor(m->textColours[1]);
    GUI_SetBkColor(m->bk[0]);
    GUI_DispStringInRect(m->text, &area, GUI_TA_LEFT | GUI_TA_TOP);
  }
  for (int n = 0; n < m->count; ++n) {
    // Button n's left edge is x1 - 50 - 51n: with x1 = 199, button 0 starts at 149 and button 1 at
    // 98; each is 46 x 14 and the row's top is 18 above the bottom.
    const int x = x1 - 50 - kButtonPitch * n, y = y1 - kButtonRowHeight;
    const bool selected = n == m->selected;
    const GUI_COLOR fill = selected ? m->bk[2] : m->bk[0];
    GUI_SetColor(fill);
    GUI_FillRect(x + 1, y + 1, x + 44, y + 12);
    GUI_DrawBorder3D(x, y, 46, 14, m->bk[1]);
    // The selected button shows text slot 0 on bk[2], every other one slot 1 on bk[0].
    GUI_SetColor(m->textColours[selected ? 0 : 1]);
    GUI_SetBkColor(fill);
    const GUI_RECT face = {static_cast<std::int16_t>(x + 1), static_cast<std::int16_t>(y + 1),
                           static_cast<std::int16_t>(x + 44), static_cast<std::int16_t>(y + 12)};
    GUI_DispStringInRect(m->buttons->texts[n], &face, GUI_TA_HCENTER | GUI_TA_VCENTER);
  }
}

// Out-of-range or unchanged requests do nothing, so moves stop at either end and do nothing in a
// box without buttons; only the button row is repainted.
void select(WM_HWIN h, MessageBoxObj* m, std::int32_t button) {
  if (button < 0 || button >= m->count || button == m->selected) return;
  m->selected = button;
  WM_InvalidateRect(h, &m->buttonRow);
}

// Every key message counts, pressed or not; keys without a meaning here are swallowed.
void onKey(WM_HWIN h, int key) {
  MessageBoxObj* m = obj(h);
  switch (key) {
    case keys::kEnter:
      // The record is kept in the object, so the pointer sent to the parent stays valid while it
      // handles the message; a box without buttons answers MB_ANSWER_NONE.
      m->answer.id = static_cast<std::uint16_t>(m->flags >> 16);
      m->answer.answer = m->count > 0 ? m->buttons->answers[m->selected] : MB_ANSWER_NONE;
      widgets::sendPointerToParent(h, msgs::kMsgBoxAnswer, &m->answer);
      return;
    // Left raises the index, which is the button further left, because buttons are numbered from
    // the right.
    case keys::kLeft:
    case keys::kKnobDown:
      select(h, m, m->selected + 1);
      return;
    case keys::kRight:
    case keys::kKnobUp:
      select(h, m, m->selected - 1);
      return;
    default:
      return;
  }
}

}  // namespace

void MESSAGEBOX__Callback(WM_MESSAGE* msg) {
  const WM_HWIN h = msg->target;
  // Stops here when WIDGET_HandleActive returns false, or when the window has no record of this
  // type.
  if (!WIDGET_HandleActive(h, msg) || obj(h) == nullptr) return;
  switch (msg->id) {
    case WM_PAINT:
      paint(h);
      return;
    case WM_KEY:
      // Key messages without key info are dropped.
      if (msg->data.p != nullptr) onKey(h, static_cast<const WM_KEY_INFO*>(msg->data.p)->key);
      return;
    default:
      WM_DefaultProc(msg);
  }
}

WM_HWIN MESSAGEBOX_CreateAsChild(const MBDATA* data, int x0, int y0, int xsize, int ysize, short hParent,
                                 int flags) {
  // Without data, as on the indirect path, the box keeps no text, flags 0, no buttons and an empty
  // buttonRow.
  MessageBoxObj defaults{};
  defaults.buttons = &kNoButtons;
  defaults.textColours[0] = 0xFFFFFF;
  defaults.textColours[1] = 0x000000;
  defaults.bk[0] = 0xE1FFFF;
  defaults.bk[1] = 0x808080;
  defaults.bk[2] = 0xFFFFFF;
  defaults.font = defaultFont.get();
  if (data != nullptr) {
    defaults.text = data->pText;
    defaults.flags = data->Flags;
    defaults.buttons = &buttonSet(data->Flags);
    defaults.count = defaults.buttons->count;
    // Bits 12-15 name the first selected button; a value past the set falls back to 0, e.g. 3 with
    // two buttons selects button 0.
    const std::int32_t first = static_cast<std::int32_t>((data->Flags >> 12) & 0xF);
    defaults.selected = first < defaults.count ? first : 0;
    defaults.buttonRow = {static_cast<std::int16_t>(xsize - kButtonPitch * defaults.count),
                          static_cast<std::int16_t>(ysize - kButtonRowHeight),
                          static_cast<std::int16_t>(xsize), static_cast<std::int16_t>(ysize)};
  }
  const WM_HWIN h = widgets::create(x0, y0, xsize, ysize, hParent, flags, MESSAGEBOX__Callback, MESSAGEBOX_ID,
                                    widgets::kLabelState, kType, defaults, &describe);
  // Focus is taken only when the window was made, so keys reach the new box.
  if (h != 0) WM_SetFocus(h);
  return h;
}

WM_HWIN MESSAGEBOX_Create(const MBDATA* data, int x0, int y0, int xsize, int ysize, int flags) {
  return MESSAGEBOX_CreateAsChild(data, x0, y0, xsize, ysize, 0, flags);
}

WM_HWIN MESSAGEBOX_CreateIndirect(const GUI_WIDGET_CREATE_INFO_struct* info, short hParent, int x0, int y0,
                                  WM_CALLBACK) {
  // The callback argument is ignored and the box is made without data.
  if (info == nullptr) return 0;
  return MESSAGEBOX_CreateAsChild(nullptr, x0 + info->x0, y0 + info->y0, info->xSize, info->ySize, hParent,
                                  info->Flags);
}

void MESSAGEBOX_SetFont(short h, const GUI_FONT* font) {
  widgets::storeFont(h, obj(h), &MessageBoxObj::font, font);
}

void MESSAGEBOX_SetBkColor(short h, int slot, GUI_COLOR colour) {
  widgets::storeSlot(h, obj(h), &MessageBoxObj::bk, slot, colour);
}

void MESSAGEBOX_SetTextColor(short h, int slot, GUI_COLOR colour) {
  widgets::storeSlot(h, obj(h), &MessageBoxObj::textColours, slot, colour);
}

const GUI_FONT* MESSAGEBOX_SetDefaultFont(const GUI_FONT* font) { return defaultFont.set(font); }
const GUI_FONT* MESSAGEBOX_GetDefaultFont() { return defaultFont.get(); }
