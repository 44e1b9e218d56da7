// The digital outputs screen's control rules: which controls the level and delay modes
// leave enabled, and where the arrows and the knob move the focus among them.
#include "gui/screens/DigitalOutputs.h"
#include "gui/shell/KeyCodes.h"

namespace digout {

namespace {

constexpr int kState = 0, kLevelMode = 1, kDelayMode = 2;
constexpr int kClock = 3, kHigh = 4, kLow = 5, kDelay = 6;

// The nearest enabled number at or above `from`; `fallback` when none is.
int enabledNumberUpFrom(int from, const std::array<bool, kControlCount>& enabled, int fallback) {
  for (int i = from; i >= kFirstNumber; --i)
    if (enabled[static_cast<std::size_t>(i)]) return i;
  return fallback;
}

int downFrom(int from, const std::array<bool, kControlCount>& enabled) {
  if (from < kFirstNumber) return from < kDelayMode ? from + 1 : from;
  for (int i = from + 1; i < kControlCount; ++i)
    if (enabled[static_cast<std::size_t>(i)]) return i;
  // None below: the low level and the delay stay, the clock and the high level go to the clock.
  return from == kLow || from == kDelay ? from : kClock;
}

int upFrom(int from, const std::array<bool, kControlCount>& enabled) {
  if (from < kFirstNumber) return from > kState ? from - 1 : from;
  if (from == kClock) return from;
  return enabledNumberUpFrom(from - 1, enabled, from);
}

int rightFrom(int from, const std::array<bool, kControlCount>& enabled) {
  constexpr std::array<int, 3> kBeside = {kClock, kHigh, kDelay};
  if (from >= kFirstNumber) return from;
  return enabledNumberUpFrom(kBeside[static_cast<std::size_t>(from)], enabled, from);
}

int leftFrom(int from) {
  switch (from) {
    case kClock: return kState;
    case kHigh:
    case kLow: return kLevelMode;
    case kDelay: return kDelayMode;
    default: return from;
  }
}

int knobFrom(int from, bool forward, const std::array<bool, kControlCount>& enabled) {
  for (int step = 1; step < kControlCount; ++step) {
    const int i = ((from + (forward ? step : -step)) % kControlCount + kControlCount) % kControlCount;
    if (enabled[static_cast<std::size_t>(i)]) return i;
  }
  return from;
}

}  // namespace

std::array<bool, kControlCount> enabledControls(Modes modes, bool podPresent) {
  std::array<bool, kControlCount> enabled{};
  enabled.fill(podPresent);
  enabled[kClock] = true;
  if (modes.levelSeparate) enabled[kHigh] = enabled[kLow] = false;
  if (modes.delaySeparate) enabled[kDelay] = false;
  return enabled;
}

int focusTarget(int key, int from, const std::array<bool, kControlCount>& enabled) {
  if (from < 0 || from >= kControlCount) return from;
  int to = from;
  switch (key) {
    case keys::kDown: to = downFrom(from, enabled); break;
    case keys::kUp: to = upFrom(from, enabled); break;
    case keys::kRight: to = rightFrom(from, enabled); break;
    case keys::kLeft: to = leftFrom(from); break;
    case keys::kKnobUp: return knobFrom(from, true, enabled);
    case keys::kKnobDown: return knobFrom(from, false, enabled);
    default: return from;
  }
  // A disabled control never takes the focus.
  return enabled[static_cast<std::size_t>(to)] ? to : from;
}

}  // namespace digout
