/*
 * Turns mouse, wheel and keyboard events into panel key codes for the link's queue, using the
 * layout's hit test and held-key state. It also marks the affected key or the knob for repaint.
 */
#include "pc/control/PanelInput.h"

#include "gui/shell/KeyCodes.h"
#include "pc/control/Trace.h"

namespace pc {
namespace {

bool isKnob(std::int32_t code) { return code == keys::kKnobUp || code == keys::kKnobDown; }

}  // namespace

void PanelInput::invalidateKey(int index) {
  KeyRect rect{};
  if (m_layout.GetKeyRect(index, rect)) m_view.Invalidate(rect);
}

void PanelInput::OnLButtonDown(int x, int y) {
  m_layout.HitTest(x, y);
  const std::int32_t code = m_layout.KeyCode();
  // Code 0: the click hit no key.
  if (code == 0) return;
  // Knob zones queue a key at once and repaint the whole knob while it is held.
  if (isKnob(code)) {
    m_layout.SetKnobHeld(true);
    m_view.Invalidate(kKnobRect);
    m_link.PostKey(static_cast<std::uint32_t>(code));
    return;
  }
  invalidateKey(m_layout.KeyIndex());
  // The power key is only shown as pressed here; it acts on release.
  if (code != keys::kPower) m_link.PostKey(static_cast<std::uint32_t>(code));
}

void PanelInput::OnLButtonUp(int, int) {
  // The key comes from the last button-down, whatever the release position.
  const std::int32_t code = m_layout.KeyCode();
  if (code == 0) return;
  if (isKnob(code)) {
    m_layout.SetKnobHeld(false);
    m_layout.ReleaseKey();
    m_view.Invalidate(kKnobRect);
    return;
  }
  const int index = m_layout.KeyIndex();
  m_layout.ReleaseKey();
  invalidateKey(index);
  if (code != keys::kPower) return;
  // The power key toggles according to the state at release: running stops, stopped starts.
  const bool on = m_link.IsOn();
  write_trace("INF: %s (line %d): power-%s.\n", "PanelController::OnLButtonUp", __LINE__, on ? "off" : "on");
  if (on) {
    m_link.Stop();
  } else {
    m_link.Start();
  }
}

void PanelInput::OnMouseHWheel(int delta) {
  // A delta of 240 queues two knob-up keys, -360 three knob-down keys, and ±100 none. Queuing
  // stops at the first key the link refuses.
  const int steps = delta / kWheelDelta;  // truncated toward zero
  const std::uint32_t key = steps > 0 ? keys::kKnobUp : keys::kKnobDown;
  for (int i = 0; i < (steps > 0 ? steps : -steps); ++i) {
    if (!m_link.PostKey(key)) return;
  }
}

bool PanelInput::OnSetCursor(bool overClient) const { return overClient && m_layout.Pressed(); }

bool PanelInput::OnKeyDown(std::uint32_t virtualKey, const PcKeyState& state) {
  const int code = TranslatePcKey(virtualKey, state);
  if (code == 0) return false;
  // The keystroke counts as consumed even when the queue refuses it.
  m_link.PostKey(static_cast<std::uint32_t>(code));
  return true;
}

}  // namespace pc
