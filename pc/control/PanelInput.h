#pragma once
// The control's mouse, wheel and keyboard without a window system: a click on a key of
// the panel picture, the knob, the horizontal wheel, a PC keystroke and the power key.
// Coordinates are the panel's (the control's client coordinates). Keys are queued when
// pressed; the power key acts when released, starting a stopped link and stopping a
// running one. All of it runs on the window thread.
#include <cstdint>

#include "pc/control/CLayout.h"
#include "pc/control/IPanelView.h"
#include "pc/control/PcKeys.h"

namespace pc {

// What the input needs of the link: the key queue and the power key's start and stop.
class IPanelLink {
 public:
  virtual ~IPanelLink() = default;
  virtual bool PostKey(std::uint32_t key) = 0;
  virtual bool IsOn() = 0;
  virtual bool Start() = 0;
  virtual bool Stop() = 0;
};

class PanelInput {
 public:
  // One wheel notch.
  static constexpr int kWheelDelta = 120;

  PanelInput(CLayout& layout, IPanelView& view, IPanelLink& link) : m_layout(layout), m_view(view), m_link(link) {}

  void OnLButtonDown(int x, int y);
  // Acts on the key of the last button-down, wherever the button comes up.
  void OnLButtonUp(int x, int y);
  void OnMouseHWheel(int delta);
  // The hand cursor (true) over the client area while a key is held.
  bool OnSetCursor(bool overClient) const;
  // Whether the keystroke was consumed: it has a panel code (queued, accepted or not).
  bool OnKeyDown(std::uint32_t virtualKey, const PcKeyState& state);

 private:
  void invalidateKey(int index);

  CLayout& m_layout;
  IPanelView& m_view;
  IPanelLink& m_link;
};

}  // namespace pc
