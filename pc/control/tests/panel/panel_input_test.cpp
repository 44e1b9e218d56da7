// The control's mouse, wheel and keyboard against a recording link and view: which keys
// are queued, what is repainted, which key is drawn held, and the power key's start and
// stop.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gui/shell/KeyCodes.h"
#include "pc/control/PanelInput.h"
#include "pc/control/tests/panel/BuiltLayout.h"

namespace pc::paneltest {
namespace {

// The link: keys offered (and whether taken), starts and stops. The key queue refuses
// the offer numbered `refuseAt` (0 based) and every one after it.
struct RecordingLink final : IPanelLink {
  bool PostKey(std::uint32_t key) override {
    offered.push_back(key);
    return offered.size() <= refuseAt;
  }
  bool IsOn() override { return on; }
  bool Start() override {
    calls.emplace_back("start");
    return true;
  }
  bool Stop() override {
    calls.emplace_back("stop");
    return true;
  }
  std::vector<std::uint32_t> offered;
  std::vector<std::string> calls;
  std::size_t refuseAt = 1000;
  bool on = true;
};

struct RecordingView final : IPanelView {
  void Invalidate(const KeyRect& rect) override { rects.push_back(rect); }
  void InvalidateAll() override { ++all; }
  std::vector<KeyRect> rects;
  int all = 0;
};

class PanelInputTest : public ::testing::Test {
 protected:
  KeyRect keyRect(int index) const {
    KeyRect rect{};
    EXPECT_TRUE(layout.GetKeyRect(index, rect));
    return rect;
  }
  CLayout layout = BuiltLayout();
  RecordingView view;
  RecordingLink link;
  PanelInput input{layout, view, link};
};

constexpr int kTopIndex = 0;
constexpr int kPowerIndex = [] {
  int i = 0;
  while (kPanelKeys[static_cast<std::size_t>(i)].code != keys::kPower) ++i;
  return i;
}();
constexpr KeyRect kNoRect{-1, -1, -1, -1};

// One press and its release: the point of each, the link's state, and what must follow.
struct MouseCase {
  const char* name;
  int downX, downY;
  int upX, upY;
  bool linkOn;
  std::vector<std::uint32_t> queued;
  int keyIndex;  // the key rectangle repainted on both edges; -1 for none, -2 the knob
  bool heldAfterDown;
  bool knobHeldAfterDown;
  std::vector<std::string> calls;
};

TEST_F(PanelInputTest, PressAndReleaseTable) {
  const std::vector<MouseCase> cases = {
      {"TOP", 80, 50, 80, 50, true, {keys::kBack}, kTopIndex, true, false, {}},
      {"knob left zone", 830, 70, 830, 70, true, {keys::kKnobUp}, -2, true, true, {}},
      {"knob right zone", 890, 70, 890, 70, true, {keys::kKnobDown}, -2, true, true, {}},
      {"arrow centre", 863, 179, 863, 179, true, {}, -1, false, false, {}},
      {"power, link on", 90, 280, 90, 280, true, {}, kPowerIndex, true, false, {"stop"}},
      {"power, link off", 90, 280, 90, 280, false, {}, kPowerIndex, true, false, {"start"}},
      {"power released over TOP", 90, 280, 80, 50, true, {}, kPowerIndex, true, false, {"stop"}},
  };
  for (const MouseCase& c : cases) {
    SCOPED_TRACE(c.name);
    layout = BuiltLayout();
    view = {};
    link = {};
    link.on = c.linkOn;
    const KeyRect expected = c.keyIndex == -2 ? kKnobRect : c.keyIndex >= 0 ? keyRect(c.keyIndex) : kNoRect;

    input.OnLButtonDown(c.downX, c.downY);
    EXPECT_EQ(link.offered, c.queued);
    EXPECT_EQ(layout.Pressed(), c.heldAfterDown);
    EXPECT_EQ(layout.KnobHeld(), c.knobHeldAfterDown);
    EXPECT_EQ(input.OnSetCursor(true), c.heldAfterDown);
    EXPECT_FALSE(input.OnSetCursor(false));
    EXPECT_TRUE(link.calls.empty()) << "nothing starts or stops on a button-down";
    if (c.keyIndex == -1) {
      EXPECT_TRUE(view.rects.empty());
    } else {
      EXPECT_EQ(view.rects, std::vector<KeyRect>{expected});
    }

    input.OnLButtonUp(c.upX, c.upY);
    EXPECT_EQ(link.offered, c.queued) << "nothing is queued on a button-up";
    EXPECT_FALSE(layout.Pressed());
    EXPECT_FALSE(layout.KnobHeld());
    EXPECT_EQ(layout.KeyCode(), 0);
    EXPECT_FALSE(input.OnSetCursor(true));
    EXPECT_EQ(link.calls, c.calls);
    if (c.keyIndex == -1) {
      EXPECT_TRUE(view.rects.empty());
    } else {
      EXPECT_EQ(view.rects, (std::vector<KeyRect>{expected, expected}));
    }
    EXPECT_EQ(view.all, 0);
  }
}

TEST_F(PanelInputTest, AReleaseOutsideLeavesTheKeyHeldUntilTheNextButtonUpInside) {
  input.OnLButtonDown(80, 50);
  // The button came up outside the control: no button-up reaches it.
  EXPECT_TRUE(layout.Pressed());
  EXPECT_EQ(layout.KeyIndex(), kTopIndex);
  EXPECT_TRUE(input.OnSetCursor(true));
  // The next button-up anywhere inside, here over the LCD, releases the held key.
  input.OnLButtonUp(300, 150);
  EXPECT_FALSE(layout.Pressed());
  EXPECT_FALSE(input.OnSetCursor(true));
  EXPECT_EQ(view.rects, (std::vector<KeyRect>{keyRect(kTopIndex), keyRect(kTopIndex)}));
  EXPECT_EQ(link.offered, std::vector<std::uint32_t>{keys::kBack});
  // A further button-up with nothing held does nothing.
  input.OnLButtonUp(80, 50);
  EXPECT_EQ(view.rects.size(), 2U);
  EXPECT_TRUE(link.calls.empty());
}

TEST_F(PanelInputTest, HorizontalWheelSteps) {
  struct Case {
    int delta;
    std::size_t refuseAt;
    std::vector<std::uint32_t> offered;
  };
  const std::vector<Case> cases = {
      {240, 1000, {23, 23}},
      {-119, 1000, {}},
      {119, 1000, {}},
      {-360, 1000, {22, 22, 22}},
      {-250, 1000, {22, 22}},
      // The second key is refused: the series ends there.
      {480, 1, {23, 23}},
      {0, 1000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    link = {};
    link.refuseAt = c.refuseAt;
    input.OnMouseHWheel(c.delta);
    EXPECT_EQ(link.offered, c.offered);
  }
  EXPECT_TRUE(view.rects.empty());
  EXPECT_FALSE(layout.Pressed());
}

TEST_F(PanelInputTest, KeyboardConsumesEveryKeyWithAPanelCode) {
  PcKeyState ctrl;
  ctrl.ctrl = true;
  // Ctrl+F3: the sequence mode key.
  EXPECT_TRUE(input.OnKeyDown(vk::kF1 + 2, ctrl));
  EXPECT_EQ(link.offered, std::vector<std::uint32_t>{130});
  // The letter B has no panel key: not consumed, nothing queued.
  EXPECT_FALSE(input.OnKeyDown(vk::kLetterA + 1, PcKeyState{}));
  EXPECT_EQ(link.offered.size(), 1U);
  // A refused key is still consumed.
  link.refuseAt = 0;
  EXPECT_TRUE(input.OnKeyDown(vk::kReturn, PcKeyState{}));
  EXPECT_EQ(link.offered.size(), 2U);
  EXPECT_TRUE(view.rects.empty());
}

}  // namespace
}  // namespace pc::paneltest
