/*
 * Builds the panel's key rectangles from the fixed key table, maps a mouse point to a key and
 * widens a key's rectangle into the area a repaint must cover. Hit testing checks the key
 * rectangles first, then the arrow map for the arrow keys. HitTest, GetKeyRect and GetKeyImageId
 * all read the state that BuildKeyRects and SetKnobHeld leave. Before BuildKeyRects runs, no key
 * is hit and no rectangle is given.
 */
#include "pc/control/CLayout.h"

#include <algorithm>

#include "pc/control/ArrowMap.h"

namespace pc {
namespace {

// The arrow images are 91 pixels square from the rectangle's top left corner.
constexpr int kArrowImageSize = 91;

// The repaint rectangle of a key from its table rectangle: grown by its code so that it
// covers the frame of the key's pressed image.
KeyRect GrowForRepaint(KeyRect r, int code) {
  // Each case grows the table rectangle by one pixel on the sides where that key's pressed image
  // has its frame. The arrows instead get the full image height or width from their top left
  // corner, and both knob codes share the knob rectangle.
  switch (code) {
    case keys::kBack:
      --r.left, ++r.right, ++r.bottom;
      break;
    case keys::kSoft3:
      --r.top;
      break;
    case keys::kPower:
      --r.left, --r.top, ++r.right, ++r.bottom;
      break;
    case keys::kBackspace: case keys::kCancel: case keys::kEnter: case keys::kPoint: case keys::kDigit0:
    case keys::kDigit0 + 1: case keys::kDigit0 + 2: case keys::kDigit0 + 4: case keys::kDigit0 + 5:
    case keys::kDigit0 + 7: case keys::kDigit0 + 8: case keys::kUnitMega: case keys::kUnitNone:
    case keys::kUnitKilo: case keys::kUnitMilli:
      --r.left, --r.top, ++r.right;
      break;
    case keys::kSign: case keys::kDigit0 + 3: case keys::kDigit0 + 6: case keys::kDigit0 + 9:
      --r.left, --r.top;
      break;
    case keys::kUp:
      r.bottom = r.top + kArrowImageSize;
      break;
    case keys::kLeft:
      r.right = r.left + kArrowImageSize;
      break;
    case keys::kKnobUp: case keys::kKnobDown:
      r = kKnobRect;
      break;
    default:
      break;
  }
  return r;
}

}  // namespace

void CLayout::BuildKeyRects(std::int32_t width, std::int32_t height) {
  m_width = width;
  m_height = height;
  auto rects = std::make_unique<KeyRects>();
  // Copies each table rectangle in table order, so rectangle i is key i of the table.
  std::transform(kPanelKeys.begin(), kPanelKeys.end(), rects->begin(), [](const PanelKey& k) { return k.rect; });
  m_rects = std::move(rects);
  m_lcd = kLcdRect;
}

void CLayout::HitTest(int x, int y) {
  // Clearing first means a point that hits nothing leaves the layout idle rather than still
  // holding the previous key.
  ReleaseKey();
  if (!m_rects) return;
  for (std::size_t i = 0; i < kFirstArrowIndex; ++i) {
    if ((*m_rects)[i].Contains(x, y)) {
      m_keyCode = kKeyCodes[i];
      m_keyIndex = static_cast<std::int32_t>(i);
      m_pressed = true;
      return;
    }
  }
  if (const std::uint8_t zone = ArrowMapAt(x, y); zone != kNoArrow) {
    // The subtraction counts zones from 1, so zone 1 is index kFirstArrowIndex and zone 3 is
    // kFirstArrowIndex + 2.
    const std::size_t index = kFirstArrowIndex + zone - 1;
    m_keyCode = kKeyCodes[index];
    m_keyIndex = static_cast<std::int32_t>(index);
    m_pressed = true;
  }
}

bool CLayout::GetKeyRect(int index, KeyRect& rect) const {
  if (index < 0 || index >= static_cast<int>(kPanelKeyCount) || !m_rects) return false;
  const std::size_t i = static_cast<std::size_t>(index);
  rect = GrowForRepaint((*m_rects)[i], kKeyCodes[i]);
  return true;
}

void CLayout::ReleaseKey() {
  m_keyCode = 0;
  m_pressed = false;
  m_keyIndex = -1;
}

int GetKeyImageId(int index, const CLayout& layout) {
  if (index < 0 || index >= static_cast<int>(kPanelKeyCount)) return -1;
  const PanelKey& key = kPanelKeys[static_cast<std::size_t>(index)];
  // While the knob is not held, the two knob zones show their idle images. Any other key, and the
  // knob while held, shows its pressed image.
  if (!layout.KnobHeld()) {
    if (key.code == keys::kKnobUp) return kKnobUpIdleImage;
    if (key.code == keys::kKnobDown) return kKnobDownIdleImage;
  }
  return key.pressedImage;
}

}  // namespace pc
