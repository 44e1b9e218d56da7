// Keys, stepping, typing and drawing of the field entry controls.
#include "gui/shell/FieldEntry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gui/shell/KeyCodes.h"
#include "gui/shell/WidgetMessages.h"

namespace field_entry {

namespace {

// Two fields give 16 bits each. Field n starts at bit 16·n.
int fieldBits(const Kind& kind) { return 32 / kind.fields; }
int leftmost(const Kind& kind) { return kind.fields - 1; }

std::uint32_t withField(const Kind& kind, std::uint32_t value, int n, int v) {
  const int bits = fieldBits(kind);
  // For example, two fields, value 0x00030007, n 1, v 9: the mask is 0xFFFF0000 and the result is
  // 0x00090007. Bits of v above the field width are cut off.
  const std::uint32_t mask = ((std::uint32_t{1} << bits) - 1) << (bits * n);
  return (value & ~mask) | ((static_cast<std::uint32_t>(v) << (bits * n)) & mask);
}

bool typing(const Fields& f) { return *f.typedCount > 0; }

void dropTyped(const Fields& f) {
  *f.typedCount = 0;
  f.typed[0] = '\0';
}

// The cursor goes back to the leftmost field and the control closes.
void close(const Kind& kind, const Fields& f) {
  *f.cursor = static_cast<std::int16_t>(leftmost(kind));
  *f.edit = 0;
}

// The typed digits as a number; at most nine digits are ever typed.
long typedNumber(const Fields& f) {
  long n = 0;
  // onKey's capacity check keeps typedCount below typedCapacity. typedNumber reads the stored
  // characters back by subtracting '0'.
  for (int i = 0; i < *f.typedCount; ++i) n = n * 10 + (f.typed[i] - '0');
  return n;
}

// A number within the maximum replaces the cursor field and the cursor moves one field
// to the right, from the rightmost to the leftmost; a larger one is dropped. Either
// way the typed digits are gone.
void commit(const Kind& kind, WM_HWIN h, const Fields& f) {
  const long n = typedNumber(f);
  // With maximum 1007, typing 1010 is dropped and the cursor stays. On success the cursor runs
  // from 1 to 0, then wraps back to 1.
  if (n <= f.maximum) {
    *f.value = withField(kind, *f.value, *f.cursor, static_cast<int>(n));
    *f.cursor = static_cast<std::int16_t>(*f.cursor == 0 ? leftmost(kind) : *f.cursor - 1);
  }
  dropTyped(f);
  WM_InvalidateWindow(h);
}

// Every change, of the cursor field as of a value, repaints and notifies code 5.
void step(const Kind& kind, WM_HWIN h, const Fields& f, int key) {
  // Stepping and cursor moves wait until typed digits are committed or cancelled.
  if (typing(f)) return;
  if (key == keys::kLeft || key == keys::kRight) {
    // Fields are numbered from the right, so Left raises the cursor index. At either end the move
    // is ignored; there is no wrap as in commit.
    const int to = *f.cursor + (key == keys::kLeft ? 1 : -1);
    if (to < 0 || to > leftmost(kind)) return;
    *f.cursor = static_cast<std::int16_t>(to);
  } else {
    // Up and kKnobDown add upStep. Down and kKnobUp subtract it.
    const int by = key == keys::kUp || key == keys::kKnobDown ? kind.upStep : -kind.upStep;
    const int v = field(kind, *f.value, *f.cursor);
    // With maximum 1007, Up at 1007 does nothing. Down stops at stepLow, e.g. at 1.
    if (by > 0 ? v >= f.maximum : v <= kind.stepLow) return;
    *f.value = withField(kind, *f.value, *f.cursor, v + by);
  }
  WM_InvalidateWindow(h);
  WM_NotifyParent(h, WM_NOTIFICATION_VALUE_CHANGED);
}

void enter(const Kind& kind, WM_HWIN h, WM_MESSAGE* msg, const Fields& f) {
  const bool enterToEdit = (*f.mask & kMaskEnterToEdit) != 0;
  // A closed Enter-to-edit control only opens. Otherwise the value is accepted: saved takes it, so
  // a later Cancel returns here.
  if (enterToEdit && !*f.edit) {
    *f.edit = 1;
  } else {
    close(kind, f);
    *f.saved = *f.value;
  }
  // Also without Enter-to-edit: the cursor went back to the leftmost field.
  WM_InvalidateWindow(h);
  // Without Enter-to-edit the Enter key itself goes to the parent. With it, the parent hears only
  // on closing, through kEditDone carrying a pointer to the value.
  if (!enterToEdit)
    WM_SendToParent(h, msg);
  else if (!*f.edit)
    widgets::sendPointerToParent(h, msgs::kEditDone, f.value);
}

void cancel(const Kind& kind, WM_HWIN h, WM_MESSAGE* msg, const Fields& f) {
  // While digits are typed, the first Cancel only drops them; the value is untouched.
  if (typing(f)) {
    dropTyped(f);
    WM_InvalidateWindow(h);
    return;
  }
  // Without Enter-to-edit, Cancel restores saved, closes and forwards the key.
  if (!(*f.mask & kMaskEnterToEdit)) {
    close(kind, f);
    *f.value = *f.saved;
    WM_InvalidateWindow(h);
    WM_SendToParent(h, msg);
    return;
  }
  if (!*f.edit) {
    if (kind.closedCancelForwards) WM_SendToParent(h, msg);
    return;
  }
  // An open control with a changed value is restored. With cancelRestoreStaysOpen it stays open,
  // and a second Cancel, with value now equal to saved, closes it.
  if (*f.value != *f.saved) {
    *f.value = *f.saved;
    if (!kind.cancelRestoreStaysOpen) close(kind, f);
  } else {
    close(kind, f);
  }
  WM_InvalidateWindow(h);
}

void onKey(const Kind& kind, WM_HWIN h, WM_MESSAGE* msg, int key) {
  Fields f{};
  if (!kind.lookup(h, &f) || !widgets::enabled(h)) return;  // a disabled control swallows every key
  const bool enterToEdit = (*f.mask & kMaskEnterToEdit) != 0;
  if (key >= keys::kDigit0 && key <= keys::kDigit9) {
    // A digit is taken only while editing is allowed, below the digit limit, and with room left
    // for the terminator: a 10-byte buffer takes 9 digits.
    if ((!enterToEdit || *f.edit) && *f.typedCount < f.digits && *f.typedCount + 1 < f.typedCapacity) {
      f.typed[(*f.typedCount)++] = static_cast<char>(key);
      f.typed[*f.typedCount] = '\0';
      WM_InvalidateWindow(h);
    }
    return;
  }
  switch (key) {
    case keys::kEnter:
    // kUnitNone only commits typed digits; it never opens or closes the control.
    case keys::kUnitNone:
      if (typing(f))
        commit(kind, h, f);
      else if (key == keys::kEnter)
        enter(kind, h, msg, f);
      return;
    case keys::kCancel:
      cancel(kind, h, msg, f);
      return;
    case keys::kBack:
      // Back during typing is swallowed. Otherwise it closes without restoring and is forwarded.
      if (typing(f)) return;
      if (*f.edit) {
        *f.edit = 0;
        WM_InvalidateWindow(h);  // an open control shows closed again
      }
      WM_SendToParent(h, msg);
      return;
    case keys::kLeft:
    case keys::kUp:
    case keys::kRight:
    case keys::kDown:
    case keys::kKnobDown:
    case keys::kKnobUp:
      // A closed Enter-to-edit control passes arrow and knob keys on to its parent instead of
      // stepping.
      if (enterToEdit && !*f.edit)
        WM_SendToParent(h, msg);
      else
        step(kind, h, f, key);
      return;
    default:
      // Soft and mode keys reach the parent unless an Enter-to-edit control is open.
      if ((keys::isSoftKey(key) || keys::isModeKey(key)) && !(enterToEdit && *f.edit))
        WM_SendToParent(h, msg);
      return;  // any other key is swallowed
  }
}

void paint(const Kind& kind, WM_HWIN h) {
  Fields f{};
  if (!kind.lookup(h, &f)) return;
  const GUI_COLOR(&text)[kColourSlots] = f.look->text;
  const GUI_COLOR(&bk)[kColourSlots] = f.look->bk;
  const bool focus = widgets::focused(h);
  const bool on = widgets::enabled(h);
  const bool enterToEdit = (*f.mask & kMaskEnterToEdit) != 0;
  // The open look needs focus as well; an unfocused open control draws as closed.
  const bool open = enterToEdit && focus && *f.edit;
  GUI_SetFont(f.look->font);
  GUI_SetTextAlign(GUI_TA_LEFT | GUI_TA_TOP);
  GUI_SetDrawMode(GUI_DRAWMODE_NORMAL);
  GUI_RECT client;
  WM_GetClientRect(h, &client);
  // The whole client is cleared in the border colour. The inner rectangle, inset one pixel, is
  // then cleared again, leaving a one-pixel ring.
  if (f.look->border != 0) {
    GUI_SetBkColor(open ? bk[2] : bk[0]);
    GUI_ClearRect(client.x0, client.y0, client.x1, client.y1);
  }
  // A focused closed control shows inverted: bk[2] behind, bk[1] as the text colour.
  if (enterToEdit && focus && !*f.edit) {
    GUI_SetBkColor(bk[2]);
    GUI_SetColor(bk[1]);
  } else if (open || on) {
    GUI_SetBkColor(bk[1]);
    GUI_SetColor(text[0]);
  } else {
    GUI_SetBkColor(bk[3]);
    GUI_SetColor(text[3]);
  }
  GUI_ClearRect(client.x0 + 1, client.y0 + 1, client.x1 - 1, client.y1 - 1);

  // For example, with '5' 8 pixels wide and fieldWidthDigits 5, a field is 41 pixels wide.
  const int width = kind.fieldWidthDigits * GUI_GetCharWidth('5') + 1;
  const int line = GUI_GetLineDistance();
  // For example, a client 20 pixels high with a 14-pixel line gives y = 3.
  const int y = (client.y1 - client.y0 + 1 - line) / 2;
  const bool highlight = on && focus && (!enterToEdit || *f.edit);
  int x = f.look->border + 2;
  // Fields are drawn from the leftmost down to field 0, so field 0 ends up rightmost.
  for (int n = leftmost(kind); n >= 0; --n) {
    char shown[16];
    if (n == *f.cursor && typing(f))
      std::snprintf(shown, sizeof shown, "%s", f.typed);
    else
      std::snprintf(shown, sizeof shown, "%d", field(kind, *f.value, n));
    int at = x;
    if (static_cast<int>(std::strlen(shown)) < f.digits + kind.centredBelowExtra)
      at += std::max(0, (width - GUI_GetStringWidth(shown)) / 2);
    if (highlight && n == *f.cursor) {
      // Typed digits show in bk[2] on bk[1]; a stepped cursor field shows in text[4] on bk[4].
      GUI_SetBkColor(typing(f) ? bk[1] : bk[4]);
      GUI_ClearRect(x, y, x + width - 1, y + line - 1);
      GUI_SetColor(typing(f) ? bk[2] : text[4]);
      GUI_DispStringAt(shown, at, y);
      // The normal colours return for the fields and separators that follow.
      GUI_SetBkColor(bk[1]);
      GUI_SetColor(text[0]);
    } else {
      GUI_DispStringAt(shown, at, y);
    }
    // No separator follows field 0. Each separator advances x by the field width, the separator
    // width and 1.
    if (n != 0) {
      GUI_DispStringAt(kind.separator, x + width, y);
      x += width + GUI_GetStringWidth(kind.separator) + 1;
    }
  }
}

}  // namespace

WM_HWIN createIndirect(CreateAsChild create, const GUI_WIDGET_CREATE_INFO_struct* info, short hParent, int x0,
                       int y0) {
  // A null creation record creates nothing and answers handle 0.
  if (info == nullptr) return 0;
  return create(x0 + info->x0, y0 + info->y0, info->xSize, info->ySize, hParent, info->Id, info->Flags);
}

int field(const Kind& kind, std::uint32_t value, int n) {
  const int bits = fieldBits(kind);
  // For example, two fields, value 0x00030007, n 1: (value >> 16) & 0xFFFF = 3.
  return static_cast<int>((value >> (bits * n)) & ((std::uint32_t{1} << bits) - 1));
}

std::string describeState(const Kind& kind, WM_HWIN h) {
  Fields f{};
  if (!kind.lookup(h, &f)) return {};
  return "cursor=" + std::to_string(*f.cursor) + " edit=" + std::to_string(*f.edit) + " typed=\"" + f.typed +
         "\"";
}

void handleMessage(const Kind& kind, WM_MESSAGE* msg) {
  const WM_HWIN h = msg->target;
  Fields f{};
  // Messages the kit's widget handling consumes, and windows that are not this control's type, go
  // no further.
  if (!WIDGET_HandleActive(h, msg) || !kind.lookup(h, &f)) return;
  switch (msg->id) {
    case WM_PAINT:
      paint(kind, h);
      return;
    case WM_KEY:
      // Only non-negative key values reach onKey.
      if (const int key = widgets::pressedKey(msg); key >= 0) onKey(kind, h, msg, key);
      return;
    default:
      WM_DefaultProc(msg);
  }
}

std::uint32_t value(const Kind& kind, WM_HWIN h) {
  Fields f{};
  return kind.lookup(h, &f) ? *f.value : 0;
}

void setValue(const Kind& kind, WM_HWIN h, std::uint32_t value) {
  Fields f{};
  // Setting the same value does nothing: no notification, and typed digits stay.
  if (!kind.lookup(h, &f) || *f.value == value) return;
  *f.value = *f.saved = value;
  dropTyped(f);
  WM_InvalidateWindow(h);
  WM_NotifyParent(h, WM_NOTIFICATION_VALUE_CHANGED);
}

void setMask(const Kind& kind, WM_HWIN h, std::uint16_t mask) {
  Fields f{};
  if (!kind.lookup(h, &f)) return;
  *f.mask = mask;
  WM_InvalidateWindow(h);
}

void setFont(const Kind& kind, WM_HWIN h, const GUI_FONT* font) {
  Fields f{};
  if (!kind.lookup(h, &f) || font == nullptr) return;
  f.look->font = font;
  WM_InvalidateWindow(h);
}

void setTextColor(const Kind& kind, WM_HWIN h, int slot, GUI_COLOR colour) {
  Fields f{};
  // A repaint happens only when setSlot reports true.
  if (kind.lookup(h, &f) && widgets::setSlot(f.look->text, slot, colour)) WM_InvalidateWindow(h);
}

void setBkColor(const Kind& kind, WM_HWIN h, int slot, GUI_COLOR colour) {
  Fields f{};
  if (kind.lookup(h, &f) && widgets::setSlot(f.look->bk, slot, colour)) WM_InvalidateWindow(h);
}

}  // namespace field_entry
