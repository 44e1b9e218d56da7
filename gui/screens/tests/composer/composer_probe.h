#pragma once
// The wave composer on the screen rig: the arbitrary-waveform screen opened, the composer
// opened from its soft-key column as a user does it, and what the tests read back of the
// composer's windows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gui/screens/tests/arbgen/arbgen_probe.h"

namespace composer_test {

using arbgen_test::AttCall;
using arbgen_test::Backend;
using arbgen_test::ScreenRig;
using arbgen_test::Widget;
using screen_rig::u16;
using screen_rig::u32;
using screen_rig::u8;

inline constexpr const char* kTitle = "Wave Composer window";

inline constexpr std::uint16_t kShape = 1179;
inline constexpr std::uint16_t kPoints = 1180;
inline constexpr std::uint16_t kLow = 1181;
inline constexpr std::uint16_t kHigh = 1182;
inline constexpr std::uint16_t kSineCycles = 1183;
inline constexpr std::uint16_t kUpdate = 1195;
inline constexpr std::uint16_t kMethod = 1218;
inline constexpr std::uint16_t kDeleteAll = 1222;
inline constexpr std::uint16_t kSegment = 1224;
inline constexpr std::uint16_t kSampleClock = 1055;

// Widget ids of the composer.
inline constexpr int kShapeList = 272;
inline constexpr int kPointsField = 256;
inline constexpr int kDisplayList = 273;
inline constexpr int kParam1 = 259;
inline constexpr int kParam2 = 260;
inline constexpr int kLowField = 257;
inline constexpr int kHighField = 258;
inline constexpr int kDisplayValue = 528;
inline constexpr int kProgress = 529;

inline constexpr int kCancel = 8, kEnter = 13, kHome = 15, kUp = 17, kDown = 19;
inline constexpr int kSoft1 = 32, kSoft2 = 33, kSoft3 = 34, kSoft4 = 35;

// Every composer attribute as a fresh instrument answers it (the fake's copy).
inline const std::vector<std::uint16_t>& composerAttributes() {
  static const std::vector<std::uint16_t> ids = {1179, 1180, 1181, 1182, 1183, 1184, 1185, 1186, 1187, 1188,
                                                 1189, 1190, 1191, 1192, 1193, 1194, 1195, 1218};
  return ids;
}

// The arbitrary mode with the composer's attributes (on the fake, copied from a fresh
// instrument), before start().
inline void useComposer(ScreenRig& rig) {
  arbgen_test::useArbitraryMode(rig);
  if (rig.fake()) rig.fw().seedFrom(*dev_GetFwApi(), composerAttributes(), {});
}

// The arbitrary-waveform screen with the header; the fourth soft key beside "Wave
// Composer" once the column has scrolled, pressed.
inline void openComposer(ScreenRig& rig) {
  arbgen_test::startWithHeader(rig);
  rig.keys({kDown, kDown, kDown, kDown, kSoft3});
  rig.runUntilIdle();
}

// The composer's windows (children of its client), the newest with the id.
inline std::optional<Widget> composerWidget(const ScreenRig& rig, int id) {
  return funcgen_test::childOf(rig, kTitle, id);
}

inline bool composerOpen(const ScreenRig& rig) { return funcgen_test::clientOf(rig, kTitle).has_value(); }

// The id of the composer widget with the focus, -1 when the focus is elsewhere.
inline int focusedId(const ScreenRig& rig) {
  const auto f = rig.focused();
  const auto client = funcgen_test::clientOf(rig, kTitle);
  return f && client && f->parent == client->handle ? f->id : -1;
}

// The texts drawn since the log was last cleared that begin with `prefix`, in order.
inline std::vector<std::string> drawnTexts(const ScreenRig& rig, const std::string& prefix) {
  std::vector<std::string> out;
  for (const GuiText& t : rig.texts())
    if (t.text.rfind(prefix, 0) == 0) out.push_back(t.text);
  return out;
}

// The values written to an attribute, in order.
inline std::vector<double> written(const ScreenRig& rig, std::uint16_t id) {
  std::vector<double> out;
  for (const AttCall& c : const_cast<ScreenRig&>(rig).fw().sets(id)) out.push_back(c.number());
  return out;
}

}  // namespace composer_test
