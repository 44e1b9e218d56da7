#pragma once
// The fields of the setup screens that show all their fields at once (run mode, outputs,
// markers, ...): numeric EDITEX fields bound to their attribute and LISTBOXEX choice
// lists, created from a screen's layout table, and the focus moving among them with the
// arrow keys and the knob. A field that is hidden or disabled never takes the focus.
#include <cstddef>
#include <cstdint>
#include <span>

#include "gui/screens/ScreenCore.h"
#include "gui/shell/MessageBox.h"
#include "gui/shell/WidgetFrame.h"

namespace screens {

enum class FieldKind : std::uint8_t { kNumber, kChoice };

// One field of a layout: the numeric fields take their attribute from the screen's
// attribute table (by their id), the lists carry theirs with the type tag it is written with.
struct FieldSpec {
  FieldKind kind;
  std::int16_t x, y, w;
  std::uint16_t attr;                // a list's attribute (0: the screen decides)
  std::uint8_t tag;                  // a list's type tag: 2 one byte, 4 16 bits
  const char* const* choices;        // a list's texts, null-terminated
};

inline constexpr int kSetupFieldHeight = 15;
inline constexpr int kFirstNumberId = 256;
inline constexpr int kFirstChoiceId = 272;
inline constexpr int kSetupChoiceFlags = 2;
inline constexpr std::uint16_t kSetupChoiceMask = 0x30;  // choice box, Enter opens and commits

// A numeric field of a setup screen: the widget's own colours with an orange focused
// background, the 13-pixel bold font, text alignment 13, border 1, the option mask and
// knob step (0: the widget's own), bound to the attribute through the attribute bridge.
WM_HWIN createSetupNumber(const ScreenCore& s, int x, int y, int w, int id, int maxLen, std::uint16_t attr,
                          std::uint16_t mask, int knobStep);
// The same bound through the screen's own setter and formatter (GUI-local ids).
WM_HWIN createSetupNumber(const ScreenCore& s, int x, int y, int w, int id, int maxLen, std::uint16_t attr,
                          std::uint16_t mask, int knobStep, WidgetSetter setter, WidgetFormatter formatter);
// A choice list of a setup screen: the widget's own colours with an orange focused
// background, mask 0x30, the row selected.
WM_HWIN createSetupChoice(const ScreenCore& s, const char* const* texts, int x, int y, int w, int id, int flags,
                          int row);

// Shown and enabled.
bool fieldUsable(WM_HWIN field);
void enableField(WM_HWIN field, bool enabled);
// The knob: the next usable field after `from` (forward) or before it, wrapping around;
// `from` when no other is usable.
int knobTarget(std::span<const WM_HWIN> fields, int from, bool forward);
// The index of a field, -1 for none of them; the field of an index, 0 outside.
int fieldIndexOf(std::span<const WM_HWIN> fields, WM_HWIN h);
WM_HWIN fieldAt(std::span<const WM_HWIN> fields, int i);
// The arrow keys and the knob, which move the focus among the fields.
bool isFocusKey(int key);
// The user channel of a channel key 1 to 4, 0 for another key.
int channelOfKey(int key);
// A key the screen left to the shared steps: the arrows and the knob to `moveFocus`, the
// channel keys to `channelKey` (with the channel), every other key to the shared protocol.
void setupScreenKey(ScreenCore& s, const ScreenDesc& desc, WM_MESSAGE* msg, void (*moveFocus)(int key),
                    void (*channelKey)(int channel));
// The answer (122) to a box of a setup screen with always-shown fields: the box deleted,
// the work area and the client invalidated, `focus` focused, then the MOD or DIG question
// goes on with OK. Answers the answer record (null when there is none).
const MESSAGEBOX_ANSWER* answerSetupBox(ScreenCore& s, const ScreenDesc& desc, const WM_MESSAGE* msg, WM_HWIN focus);
// A flash parameter of the instrument as text (`size` bytes, always terminated); empty
// when it cannot be read.
void readFlashText(char letter, char* out, std::size_t size);
// The setup screens' paint: a text in the current font and `colour` at a position, and a
// titled frame in the shared blue on the setup screens' light grey.
inline constexpr GUI_COLOR kSetupBackground = 0xD3D3D3;
void drawSetupText(const char* text, int x, int y, GUI_COLOR colour = kBlack);
void drawSetupFrame(const char* title, int x, int y, int w, int h);

// Deletes the fields and clears their handles.
void deleteSetupFields(std::span<WM_HWIN> fields);

}  // namespace screens
