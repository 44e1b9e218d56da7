#pragma once
// The layout of the PC control's panel: the key rectangles, the hit test that turns a
// mouse point into a panel key code, the repaint rectangle of each key and the state of
// the key held by the mouse (idle: code 0, index -1, not pressed; held after a hit on a
// key, with the knob-held flag for the knob zones; idle again on the button-up).
#include <array>
#include <cstdint>
#include <memory>

#include "pc/control/PanelKeyTable.h"

namespace pc {

// The base the control's view knows the layout by.
class CArrowsCtrl {
 public:
  virtual ~CArrowsCtrl() = default;
};

class CLayout : public CArrowsCtrl {
 public:
  using KeyRects = std::array<KeyRect, kPanelKeyCount>;

  // Fills the 41 rectangles (replacing earlier ones) and the LCD rectangle for the
  // layout size. The picture's geometry is fixed: every size gets the rectangles the
  // control's own size, 855 x 345, gets.
  void BuildKeyRects(std::int32_t width, std::int32_t height);

  // Sets key code, pressed and key index from the point: the first of rectangles 0 to 36
  // holding it (edges included), else the arrow map, else no key (code 0, index -1).
  // Without rectangles no key is found.
  void HitTest(int x, int y);

  // The repaint rectangle of key `index`: its rectangle, widened by its code so that it
  // covers the pressed key's frame. False (and `rect` untouched) for an index outside
  // 0 to 40 or before the rectangles exist.
  bool GetKeyRect(int index, KeyRect& rect) const;

  // The button-up: back to idle. The knob-held flag is the control's to clear.
  void ReleaseKey();
  void SetKnobHeld(bool held) { m_knobHeld = held; }

  std::int32_t Width() const { return m_width; }
  std::int32_t Height() const { return m_height; }
  std::int32_t KeyCode() const { return m_keyCode; }
  bool Pressed() const { return m_pressed; }
  std::int32_t KeyIndex() const { return m_keyIndex; }
  const KeyRect& LcdRect() const { return m_lcd; }
  bool KnobHeld() const { return m_knobHeld; }
  bool HasKeyRects() const { return m_rects != nullptr; }
  // The rectangle of key `index` as built (the table's); the rectangles must exist.
  const KeyRect& TableRect(std::size_t index) const { return (*m_rects)[index]; }

 private:
  std::int32_t m_width = kLayoutWidth;
  std::int32_t m_height = kLayoutHeight;
  std::int32_t m_keyCode = 0;
  bool m_pressed = false;
  std::int32_t m_keyIndex = -1;
  KeyRect m_lcd{};
  bool m_knobHeld = false;
  std::unique_ptr<KeyRects> m_rects;
};

// The image shown while the key at `index` is held; for the knob zones the knob-held
// flag chooses between the two images. -1 for an index without a key.
int GetKeyImageId(int index, const CLayout& layout);

}  // namespace pc
