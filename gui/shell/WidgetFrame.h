#pragma once
// What every widget of the front panel shares: the creation record, the widget calls of
// the kit's header (enabled bit, id), the binding callbacks and the helpers each widget
// family is built from. A widget is one kit window; its record lives in the window's
// extra bytes, starting with the kit's widget header, and is looked up on every call.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "firmware/scpi/S_GenAtt.h"
#include "platform/guikit/WIDGET.h"
#include "platform/guikit/WindowTree.h"

// The kit's widget-creation record.
struct GUI_WIDGET_CREATE_INFO_struct {
  std::int16_t x0;
  std::int16_t y0;
  std::int16_t xSize;
  std::int16_t ySize;
  std::int16_t Id;
  std::int16_t Flags;
  std::int32_t Para;
};

// Binding of a widget to an instrument attribute. The getter's result is not used: it
// is int so that the attribute bridge's own getter binds as it is.
using WidgetSetter = int (*)(unsigned short attrId, S_GenAtt* value);
using WidgetGetter = int (*)(unsigned short attrId, S_GenAtt* value);
using WidgetFormatter = int (*)(unsigned short attrId, S_GenAtt* value, int size, char* text);

// 1 when the widget is enabled, else 0 (also for handle 0).
int WIDGET_IsObjActive(short h);
// The widget's id, -1 for handle 0 or a window that is no widget.
int WIDGET_GetObjID(short h);
// Set / clear the enabled bit; repaint only when it changes.
void WIDGET_Enable(short h);
void WIDGET_Disable(short h);

namespace widgets {

inline constexpr std::uint16_t kInputState = WIDGET_STATE_ENABLED | WIDGET_STATE_FOCUSSABLE;
inline constexpr std::uint16_t kLabelState = WIDGET_STATE_ENABLED;

// The record of widget `h` when it is of the named type, else null.
template <class Record>
Record* record(WM_HWIN h, const char* type) {
  const char* t = guikit::windowType(h);
  if (h == 0 || t == nullptr || std::strcmp(t, type) != 0 || !guikit::isWidget(h)) return nullptr;
  return static_cast<Record*>(WM_GetExtraData(h));
}

// Creates the window with room for the record, writes the defaults and the header.
template <class Record>
WM_HWIN create(int x0, int y0, int xsize, int ysize, WM_HWIN parent, int flags, WM_CALLBACK callback, int id,
               std::uint16_t state, const char* type, const Record& defaults, guikit::WindowDescriber describe) {
  const WM_HWIN h = WM_CreateWindowAsChild(x0, y0, xsize, ysize, parent, flags, callback, sizeof(Record));
  if (h == 0) return 0;
  std::memcpy(WM_GetExtraData(h), &defaults, sizeof(Record));
  WIDGET__Init(h, id, state, type);
  guikit::setWindowType(h, type, describe);
  WM_InvalidateWindow(h);
  return h;
}

// Stores a colour in a widget's slot table; a slot outside the table changes nothing.
template <std::size_t N>
bool setSlot(GUI_COLOR (&slots)[N], int slot, GUI_COLOR colour) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= N) return false;
  slots[slot] = colour;
  return true;
}

// Stores a value in a widget's record and repaints the widget (nothing without a record).
template <class Record, class Field, class Value>
void store(WM_HWIN h, Record* record, Field Record::*field, Value value) {
  if (record == nullptr) return;
  record->*field = static_cast<Field>(value);
  WM_InvalidateWindow(h);
}

// Stores a colour in a slot of one of a widget's colour tables and repaints the widget;
// no record or a slot outside the table changes nothing.
template <class Record, std::size_t N>
void storeSlot(WM_HWIN h, Record* record, GUI_COLOR (Record::*table)[N], int slot, GUI_COLOR colour) {
  if (record != nullptr && setSlot(record->*table, slot, colour)) WM_InvalidateWindow(h);
}

// Stores a widget's font and repaints it; a null font changes nothing.
template <class Record>
void storeFont(WM_HWIN h, Record* record, const GUI_FONT* Record::*field, const GUI_FONT* font) {
  if (font != nullptr) store(h, record, field, font);
}

// The default font of a widget type: copied into each widget's record at creation.
class DefaultFont {
 public:
  const GUI_FONT* set(const GUI_FONT* font) {
    if (font != nullptr) font_ = font;
    return font_;
  }
  const GUI_FONT* get() const { return font_; }

 private:
  const GUI_FONT* font_ = &GUI_Font13B_ASCII;
};

// The key of a key message that widgets act on (pressed count above 0), else -1.
int pressedKey(const WM_MESSAGE* msg);
// Sends the parent a message with the widget as source and a data word.
void sendToParent(WM_HWIN h, int id, long data);
// The same with a pointer as the data word.
void sendPointerToParent(WM_HWIN h, int id, const void* data);
// The enabled bit of the widget's header.
bool enabled(WM_HWIN h);
bool focused(WM_HWIN h);

}  // namespace widgets
