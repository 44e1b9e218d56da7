// The list box: creation, setters, selection, the bound attribute, keys and messages.
#include "gui/shell/ListBox.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "firmware/foundation/GccWarnings.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/ListBoxObj.h"
#include "gui/shell/WidgetMessages.h"

using listbox::has;
using listbox::kOneLineForms;
using listbox::ListBoxObj;
using listbox::obj;

namespace {

constexpr GUI_COLOR kBkDefaults[LISTBOXEX_BK_SLOTS] = {0xFFFFFF, 0x808080, 0xFF0000, 0x959595, 0xD3D3D3};
constexpr GUI_COLOR kTextDefaults[LISTBOXEX_TEXT_SLOTS] = {0x000000, 0xFFFFFF, 0xFFFFFF, 0x959595};
// Tag used to write the selection when no getter left one.
constexpr std::uint8_t kTagWithoutGetter = kGenAttU16;

widgets::DefaultFont defaultFont;

// Builds one line of debug text from the state fields and all item texts joined by "|". It is
// handed to widgets::create with the widget.
std::string describe(WM_HWIN h) {
  const ListBoxObj* r = obj(h);
  std::string s = "id=" + std::to_string(WIDGET_GetObjID(h)) + " sel=" + std::to_string(r->sel) +
                  " saved=" + std::to_string(r->savedSel) + " open=" + std::to_string(r->open) +
                  " first=" + std::to_string(r->scroll.v) + " visible=" + std::to_string(r->scroll.PageSize) +
                  " attr=" + std::to_string(r->attrId) + " \"";
  ARB_GCC_IGNORE_BEGIN("-Wrestrict")  // g++ 12 false positive: inlined std::string operator+
  for (int i = 0; i < r->scroll.NumItems; ++i) s += (i ? "|" : "") + std::string(r->items[i]);
  ARB_GCC_IGNORE_END
  return s + "\"";
}

// Counts up to the first null entry, capped at 0x7FFF. A null list counts 0.
int countItems(const char* const* items) {
  int n = 0;
  while (items != nullptr && items[n] != nullptr && n < 0x7FFF) ++n;
  return n;
}

// (window height - 4) / the font's line distance; 1 when the font has no height.
int visibleLines(WM_HWIN h, const GUI_FONT* font) {
  GUI_RECT rect;
  WM_GetWindowRect(h, &rect);
  const int distance = font != nullptr ? font->height : 0;
  // For example, a window 100 high with a font 12 high gives (100 - 4) / 12 = 8 lines.
  return distance > 0 ? (rect.y1 - rect.y0 + 1 - 4) / distance : 1;
}

// The first visible item follows the selection; the scroll state goes to the kit.
void scrollTo(WM_HWIN h, ListBoxObj& r) {
  WM_SCROLL_STATE& s = r.scroll;
  const int first = s.v;
  // With PageSize 5, first visible 3 and selection 9, the first visible item becomes 5, so items 5
  // to 9 show.
  if (r.sel < s.v)
    s.v = r.sel;
  else if (r.sel > s.v + s.PageSize - 1)
    s.v = r.sel - s.PageSize + 1;
  // This repaints only when the view moved; a changed selection is repainted by select. The state
  // goes to the kit every time.
  if (s.v != first) WM_InvalidateWindow(h);
  WIDGET__SetScrollState(h, &s);
}

// Selects index i, limited to the list (0 for an empty one); a change repaints and
// notifies code 4.
void select(WM_HWIN h, int i, bool updateSaved) {
  ListBoxObj* r = obj(h);
  if (r == nullptr) return;
  // For example, with 5 items, 7 gives 4 and -2 gives 0. An empty list always gives 0.
  i = std::clamp(i, 0, std::max(0, r->scroll.NumItems - 1));
  const bool changed = i != r->sel;
  if (changed) {
    r->sel = static_cast<std::int16_t>(i);
    if (updateSaved) r->savedSel = r->sel;
    WM_InvalidateWindow(h);
  }
  // The scroll runs even without a change, so a selection left out of view by a new list or font
  // is brought back.
  scrollTo(h, *r);
  // The parent is notified after the record is updated and scrolled, so a LISTBOXEX_GetSel from
  // its handler already sees the new index.
  if (changed) WM_NotifyParent(h, WM_NOTIFICATION_SEL_CHANGED);
}

// The index the bound attribute holds: without a getter the selection; else the getter's
// value by the tag it leaves (8 bits unsigned, 16 bits signed, else 32 bits). The
// exchange buffer is cleared first, so that a value narrower than 32 bits reads whole.
int readAttribute(WM_HWIN h) {
  ListBoxObj* r = obj(h);
  if (r == nullptr) return 0;
  if (r->getter == nullptr) return r->sel;
  S_GenAtt value{};
  r->getter(r->attrId, &value);
  r = obj(h);  // the getter reaches the instrument: look the record up again
  if (r == nullptr) return 0;
  // The value is kept in the record so that writeAttribute reuses the tag this getter left.
  r->value = value;
  switch (value.Tag()) {
    case kGenAttU8:
      return value.Value<std::uint8_t>();
    case kGenAttS16:
      return value.Value<std::int16_t>();
    default:
      return value.Value<std::int32_t>();
  }
}

// Writes the selection to the bound attribute, put into the exchange buffer by the tag
// the getter last left there (8 bits, 16 bits signed, else 32 bits); without a getter as
// a 16-bit value of tag 4.
void writeAttribute(WM_HWIN h) {
  ListBoxObj* r = obj(h);
  // Nothing is written for an unbound widget (attrId 0) or one without a setter.
  if (r == nullptr || r->attrId == 0 || r->setter == nullptr) return;
  S_GenAtt& value = r->value;
  if (r->getter == nullptr) value.SetTag(kTagWithoutGetter);
  // The bytes after the tag are zeroed so that a narrower value leaves no stale high bytes from an
  // earlier, wider one.
  std::fill(std::begin(value.bytes) + S_GenAtt::kValueOffset, std::end(value.bytes), std::uint8_t{0});
  switch (value.Tag()) {
    case kGenAttU8:
      value.SetValue(static_cast<std::uint8_t>(r->sel));
      break;
    case kGenAttS16:
      value.SetValue(static_cast<std::int16_t>(r->sel));
      break;
    default:
      if (r->getter == nullptr)
        value.SetValue(static_cast<std::uint16_t>(r->sel));
      else
        value.SetValue(static_cast<std::int32_t>(r->sel));
  }
  // The setter reaches the instrument: it gets a copy, not a pointer into the record.
  S_GenAtt copy = value;
  r->setter(r->attrId, &copy);
}

// A key stepped the selection: written to the attribute and reported with 160.
void stepped(WM_HWIN h) {
  // The attribute is written before message 160 goes out, so the parent handling 160 finds it
  // already updated.
  writeAttribute(h);
  if (const ListBoxObj* r = obj(h)) widgets::sendToParent(h, msgs::kListSelChange, r->sel);
}

void forward(WM_HWIN h, WM_MESSAGE* msg) {
  const ListBoxObj* r = obj(h);
  // Keys go up only while the forward bit is set. Creation sets it and LISTBOXEX_SetMask always
  // adds it.
  if (r != nullptr && has(*r, LISTBOXEX_MASK_FORWARD_KEYS)) WM_SendToParent(h, msg);
}

void close(WM_HWIN h) {
  // Repaints only when the widget really was open.
  if (ListBoxObj* r = obj(h); r != nullptr && r->open) {
    r->open = 0;
    WM_InvalidateWindow(h);
  }
}

// A closed Enter-to-open widget opens and reports 145. Otherwise Enter commits the selection as
// the saved one. A plain widget then passes Enter to the parent; an open one closes, repaints and
// reports 146.
void onEnter(WM_HWIN h, WM_MESSAGE* msg, ListBoxObj& r) {
  const bool enterToOpen = has(r, LISTBOXEX_MASK_ENTER_TO_OPEN);
  if (enterToOpen && !r.open) {
    r.open = 1;
    WM_InvalidateWindow(h);
    widgets::sendToParent(h, msgs::kEditBegin, r.sel);
    return;
  }
  r.savedSel = r.sel;
  r.open = 0;
  if (!enterToOpen) {
    forward(h, msg);
    return;
  }
  WM_InvalidateWindow(h);
  widgets::sendToParent(h, msgs::kEditDone, r.sel);
}

// If the selection was stepped away from the saved one, Cancel returns to it, writes it and
// reports 160, and the widget stays open. Only a second Cancel closes it; a plain widget then
// passes that Cancel to the parent.
void onCancel(WM_HWIN h, WM_MESSAGE* msg, ListBoxObj& r) {
  if (r.savedSel != r.sel) {
    select(h, r.savedSel, false);
    WM_InvalidateWindow(h);
    stepped(h);
    return;
  }
  const bool enterToOpen = has(r, LISTBOXEX_MASK_ENTER_TO_OPEN);
  r.open = 0;
  if (enterToOpen)
    WM_InvalidateWindow(h);
  else
    forward(h, msg);
}

// Up, Down and the knob: one item back or on.
void onStep(WM_HWIN h, WM_MESSAGE* msg, ListBoxObj& r, int key) {
  // A closed Enter-to-open widget does not step: the key goes to the parent.
  if (has(r, LISTBOXEX_MASK_ENTER_TO_OPEN) && !r.open) {
    forward(h, msg);
    return;
  }
  if (has(r, LISTBOXEX_MASK_CHOICE)) {
    if (key == keys::kUp)
      key = keys::kDown;
    else if (key == keys::kDown)
      key = keys::kUp;
  }
  // Up and knob-down step back, Down and knob-up step on. At item 0, Up gives 0 again, and at the
  // last item select limits the target, so neither counts as a step.
  const bool back = key == keys::kUp || key == keys::kKnobDown;
  const int before = r.sel;
  const int to = back ? std::max(0, before - 1) : before + 1;
  select(h, to, false);
  const ListBoxObj* after = obj(h);
  // The record is looked up again after select. Only a real change is written to the attribute and
  // reported.
  if (after != nullptr && after->sel != before) stepped(h);
}

void onKey(WM_HWIN h, WM_MESSAGE* msg, int key) {
  ListBoxObj* r = obj(h);
  // True while an Enter-to-open widget is open: Left, Right and soft keys are then swallowed so
  // the choice stays in the widget.
  const bool openWithBit5 = has(*r, LISTBOXEX_MASK_ENTER_TO_OPEN) && r->open;
  switch (key) {
    case keys::kEnter:
      onEnter(h, msg, *r);
      return;
    case keys::kBack:
      close(h);
      forward(h, msg);
      return;
    case keys::kLeft:
    case keys::kRight:
      if (openWithBit5) return;
      // Leaving with Left or Right commits the current selection as the saved one before the key
      // goes to the parent.
      r->savedSel = r->sel;
      close(h);
      forward(h, msg);
      return;
    case keys::kUp:
    case keys::kDown:
    case keys::kKnobDown:
    case keys::kKnobUp:
      onStep(h, msg, *r, key);
      return;
    // This key is consumed and does nothing.
    case keys::kSign:
      return;
    case keys::kCancel:
      onCancel(h, msg, *r);
      return;
    default:
      // A soft key closes the widget unless it is an open Enter-to-open one. Every other key not
      // handled above goes to the parent.
      if (keys::isSoftKey(key)) {
        if (openWithBit5) return;
        close(h);
      }
      forward(h, msg);
  }
}

// Gaining the focus saves the selection; losing it shows the saved one again, without
// writing it to the attribute.
void onFocus(WM_HWIN h, bool gained) {
  ListBoxObj* r = obj(h);
  // Losing the focus only moves the selection back; it does not write the attribute or report 160.
  if (gained)
    r->savedSel = r->sel;
  else if (r->savedSel != r->sel)
    select(h, r->savedSel, false);
}

// Message 144: the attribute is read again; a value outside 0 to the item count is
// ignored.
void onAttributeChanged(WM_HWIN h) {
  const int v = readAttribute(h);
  const ListBoxObj* r = obj(h);
  // A value equal to the item count passes this test and select limits it to the last item, so 5
  // items and a value of 5 select item 4.
  if (r == nullptr || v < 0 || v > r->scroll.NumItems || v == r->sel) return;
  // updateSaved is true, so the value read becomes the saved selection, and it is not written
  // back.
  select(h, v, true);
}

void onChildNotification(WM_HWIN h, const WM_MESSAGE* msg) {
  ListBoxObj* r = obj(h);
  // Only value changes from the attached scroll bar move the first visible item, but every child
  // notification repaints.
  if (msg->data.v == WM_NOTIFICATION_VALUE_CHANGED && msg->source == SCROLLBAR_GetAttached(h))
    r->scroll.v = SCROLLBAR_GetValue(msg->source);
  WM_InvalidateWindow(h);
}

}  // namespace

void LISTBOXEX__Callback(WM_MESSAGE* msg) {
  const WM_HWIN h = msg->target;
  // Messages for a window without a list box record are dropped here, so the handlers below may
  // use obj(h) unchecked.
  if (!WIDGET_HandleActive(h, msg) || obj(h) == nullptr) return;
  switch (msg->id) {
    case WM_PAINT:
      listbox::paint(h);
      return;
    case WM_KEY:
      // Only a non-negative key code from widgets::pressedKey is handled.
      if (const int key = widgets::pressedKey(msg); key >= 0) onKey(h, msg, key);
      return;
    case WM_SET_FOCUS:
      onFocus(h, msg->data.v != 0);
      return;
    case msgs::kAttrChanged:
      onAttributeChanged(h);
      return;
    case WM_NOTIFY_CLIENTCHANGE:
      WIDGET__SetScrollState(h, &obj(h)->scroll);
      return;
    case WM_NOTIFY_PARENT:
      onChildNotification(h, msg);
      return;
    default:
      WM_DefaultProc(msg);
  }
}

WM_HWIN LISTBOXEX_CreateAsChild(const char* const* items, int x0, int y0, int xsize, int ysize, short hParent, int id,
                                int flags) {
  ListBoxObj defaults{};
  // The item list is kept by pointer. The forward bit is among the defaults so that unused keys
  // reach the parent from the start.
  defaults.mask = LISTBOXEX_MASK_INSIDE_BORDER | LISTBOXEX_MASK_FORWARD_KEYS;
  defaults.border = 1;
  defaults.items = items;
  std::copy(std::begin(kBkDefaults), std::end(kBkDefaults), defaults.bk);
  std::copy(std::begin(kTextDefaults), std::end(kTextDefaults), defaults.text);
  defaults.font = defaultFont.get();
  const WM_HWIN h = widgets::create(x0, y0, xsize, ysize, hParent, flags, LISTBOXEX__Callback, id,
                                    widgets::kInputState, listbox::kType, defaults, &describe);
  // Count and page size are set after creation because visibleLines reads the window's rectangle.
  if (ListBoxObj* r = obj(h)) {
    r->scroll.NumItems = countItems(items);
    r->scroll.PageSize = visibleLines(h, r->font);
  }
  return h;
}

WM_HWIN LISTBOXEX_Create(const char* const* items, int x0, int y0, int xsize, int ysize, int id, int flags) {
  return LISTBOXEX_CreateAsChild(items, x0, y0, xsize, ysize, 0, id, flags);
}

WM_HWIN LISTBOXEX_CreateIndirect(const GUI_WIDGET_CREATE_INFO_struct* info, short hParent, int x0, int y0,
                                 WM_CALLBACK) {
  if (info == nullptr) return 0;
  // The creation info's position is taken relative to (x0, y0), and the widget is made without
  // items.
  const WM_HWIN h = LISTBOXEX_CreateAsChild(nullptr, x0 + info->x0, y0 + info->y0, info->xSize, info->ySize, hParent,
                                            info->Id, info->Flags);
  // Clearing the state word leaves this widget disabled and unable to take the focus.
  if (WIDGET* header = WIDGET__GetHeader(h)) header->State = 0;
  return h;
}

void LISTBOXEX_SetItems(short h, const char* const* items) {
  ListBoxObj* r = obj(h);
  if (r == nullptr) return;
  // The selection is not limited to the new list. itemText gives null for an index beyond it.
  r->items = items;
  r->scroll.NumItems = countItems(items);
  r->scroll.PageSize = visibleLines(h, r->font);
  WM_InvalidateWindow(h);
}

void LISTBOXEX_SetFont(short h, const GUI_FONT* font) {
  ListBoxObj* r = obj(h);
  if (r == nullptr || font == nullptr) return;
  r->font = font;
  r->scroll.PageSize = visibleLines(h, font);
  WM_InvalidateWindow(h);
}

void LISTBOXEX_SetMask(short h, unsigned short mask) {
  ListBoxObj* r = obj(h);
  if (r == nullptr) return;
  r->mask = mask | LISTBOXEX_MASK_FORWARD_KEYS;
  // itemWidth only grows, taking the maximum with its old value. A text 50 pixels wide gives 54,
  // and a later shorter list keeps the wider value.
  if (r->mask & kOneLineForms) {
    // The widget's font is made current for the measuring only; the previous font is restored
    // afterwards.
    const GUI_FONT* previous = GUI_SetFont(r->font);
    for (int i = 0; i < r->scroll.NumItems; ++i)
      r->itemWidth = std::max(r->itemWidth, GUI_GetStringWidth(r->items[i]) + 4);
    GUI_SetFont(previous);
  }
  WM_InvalidateWindow(h);
}

void LISTBOXEX_SetSeparatorMarkers(short h, const unsigned short* items, int count) {
  ListBoxObj* r = obj(h);
  if (r == nullptr) return;
  // At most kMaxSeparators indices are kept, and a null array keeps none.
  const int n = items == nullptr ? 0 : std::clamp(count, 0, listbox::kMaxSeparators);
  std::copy(items, items + n, r->separators);
  r->separatorCount = static_cast<std::uint16_t>(n);
  WM_InvalidateWindow(h);
}

void LISTBOXEX_SetBorderSize(short h, int size) { widgets::store(h, obj(h), &ListBoxObj::border, size); }

void LISTBOXEX_SetTextColor(short h, int slot, unsigned long colour) {
  if (ListBoxObj* r = obj(h); r != nullptr && widgets::setSlot(r->text, slot, static_cast<GUI_COLOR>(colour)))
    WM_InvalidateWindow(h);
}

void LISTBOXEX_SetBkColor(short h, int slot, unsigned long colour) {
  if (ListBoxObj* r = obj(h); r != nullptr && widgets::setSlot(r->bk, slot, static_cast<GUI_COLOR>(colour)))
    WM_InvalidateWindow(h);
}

int LISTBOXEX_GetSel(short h) {
  const ListBoxObj* r = obj(h);
  return r == nullptr ? 0 : r->sel;
}

int LISTBOXEX_IsOpen(short h) {
  const ListBoxObj* r = obj(h);
  return r != nullptr && r->open != 0 ? 1 : 0;
}

void LISTBOXEX_SetSel(short h, int index) {
  select(h, index, true);
  // select saves the index only when it changes; this line also makes an unchanged selection the
  // saved one.
  if (ListBoxObj* r = obj(h)) r->savedSel = r->sel;
}

// A step beyond the last item is limited by select, and LISTBOXEX_DecSel stops at 0.
void LISTBOXEX_IncSel(short h) { LISTBOXEX_SetSel(h, LISTBOXEX_GetSel(h) + 1); }

void LISTBOXEX_DecSel(short h) { LISTBOXEX_SetSel(h, std::max(0, LISTBOXEX_GetSel(h) - 1)); }

void LISTBOXEX_SetExternCtrl(short h, int attrId, WidgetSetter setter, WidgetGetter getter) {
  ListBoxObj* r = obj(h);
  if (r == nullptr) return;
  r->attrId = static_cast<std::uint16_t>(attrId);
  r->setter = setter;
  r->getter = getter;
  // Without a getter the read gives the current selection, so binding then changes nothing.
  // Nothing is written back, and no code 4 goes out unless the index changes.
  LISTBOXEX_SetSel(h, readAttribute(h));
}

const GUI_FONT* LISTBOXEX_SetDefaultFont(const GUI_FONT* font) { return defaultFont.set(font); }
const GUI_FONT* LISTBOXEX_GetDefaultFont() { return defaultFont.get(); }
