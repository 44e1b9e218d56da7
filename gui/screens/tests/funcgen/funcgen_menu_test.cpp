// The standard-waveform screen's soft keys and fields by shape, horizontal unit and
// output coupling: which items show, in which order, with which attribute, and where
// the labels of their fields stand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/screens/tests/funcgen/funcgen_probe.h"

namespace funcgen_test {
namespace {

// One soft key as the menu should show it; the id is the attribute its field reads, and the list
// of nonzero ids is compared in order with the reads the screen makes when it opens.
struct Item {
  std::string text;
  std::uint16_t id;  // 0: the shape item, which has no field
};

// One instrument state to set before start; the three values together pick the expected menu,
// fields and labels.
struct Case {
  std::uint16_t shape;
  std::uint16_t hunit;     // 1 frequency, 2 period
  std::uint16_t coupling;  // 0 DC, 1 HV, 2 LDC
};

// Builds the test name from the shape, unit and coupling, e.g. shape 3, hunit 2, coupling 2 gives
// "RampPeriodLDC"; any hunit other than 2 reads as Frequency.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  static const char* const shapes[] = {"Sine", "Triangle", "Square", "Ramp", "Sinc",
                                       "Gaussian", "Exponential", "Noise", "DC"};
  static const char* const couplings[] = {"DC", "HV", "LDC"};
  return std::string(shapes[info.param.shape]) + (info.param.hunit == 2 ? "Period" : "Frequency") +
         couplings[info.param.coupling];
}

// What the screen shows for a case, written out from the screen's description.
std::vector<Item> expectedItems(const Case& c) {
  std::vector<Item> items = {{"Wave\nShape", 0}};
  // DC has only the shape item and its level, with no frequency, amplitude or offset.
  if (c.shape == 8) {
    items.push_back({"DC Level", 1094});
    return items;
  }
  items.push_back(c.hunit == 2 ? Item{"Period", 4003} : Item{"Frequency", 1054});
  // The amplitude's attribute depends on the coupling: 0 gives 1066, 1 gives 1068, 2 gives 1070.
  const std::uint16_t amplitude = c.coupling == 0 ? 1066 : c.coupling == 1 ? 1068 : 1070;
  items.push_back({"Amplitude", amplitude});
  items.push_back({"Offset", 1074});
  // Shapes 7 (noise) and 8 add nothing here; 8 has already returned.
  switch (c.shape) {
    case 0: items.push_back({"Phase", 1085}); break;
    case 1: items.push_back({"Phase", 1086}); break;
    case 2: items.push_back({"DCycle", 1087}); break;
    case 3:
      items.push_back({"Rise Time", 1089});
      items.push_back({"Fall Time", 1090});
      items.push_back({"Delay", 1088});
      break;
    case 4: items.push_back({"#Cycles", 1091}); break;
    case 5: items.push_back({"Exponent", 1092}); break;
    case 6: items.push_back({"Exponent", 1093}); break;
    default: break;
  }
  return items;
}

std::vector<Label> expectedLabels(const Case& c) {
  if (c.shape == 8) return {{"DC LEVEL:", 87, 152}};
  // With coupling LDC the shape rows move 12 pixels lower, e.g. PHASE at y 47 instead of 35.
  const int low = c.coupling == 2 ? 12 : 0;
  std::vector<Label> l;
  switch (c.shape) {
    case 0:
    case 1: l.push_back({"PHASE:", 239, 35 + low}); break;
    case 2: l.push_back({"DCYCLE:", 227, 35 + low}); break;
    case 3:
      l.push_back({"RISE TIME:", 115, 35 + low});
      l.push_back({"FALL TIME:", 115, 48 + low});
      l.push_back({"DELAY:", 115, 61 + low});
      break;
    case 4: l.push_back({"#CYCLES:", 237, 35 + low}); break;
    // The two exponent labels ignore the LDC shift and differ only in x.
    case 5: l.push_back({"EXP:", 261, 35}); break;
    case 6: l.push_back({"EXP:", 220, 35}); break;
    default: break;
  }
  l.push_back({c.hunit == 2 ? "PER:" : "FREQ:", 87, 152});
  l.push_back({"AMPL:", 231, 152});
  l.push_back({"OFFS:", 231, 168});
  return l;
}

class FuncGenMenu : public ::testing::TestWithParam<Case> {};

// Builds 9 shapes by 2 units by 3 couplings, 54 cases in all; the couplings run in the order 0, 2,
// 1.
std::vector<Case> allCases() {
  std::vector<Case> cases;
  for (std::uint16_t shape = 0; shape < 9; ++shape)
    for (const std::uint16_t hunit : {1, 2})
      for (const std::uint16_t coupling : {0, 2, 1}) cases.push_back({shape, hunit, coupling});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ShapeUnitCoupling, FuncGenMenu, ::testing::ValuesIn(allCases()), caseName);

TEST_P(FuncGenMenu, ItemsFieldsAndLabelsFollowTheState) {
  const Case c = GetParam();
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  // The state must be in the fake table before start, because the screen reads it when it opens.
  rig.fw().set(kShape, screen_rig::u16(c.shape));
  rig.fw().setShared(kHUnit, screen_rig::u8(static_cast<std::uint8_t>(c.hunit)));
  rig.fw().set(kOutputCoupling, screen_rig::u16(c.coupling));
  rig.start();

  const std::vector<Item> items = expectedItems(c);
  std::vector<std::string> texts;
  std::vector<std::uint16_t> ids;
  for (const Item& i : items) {
    texts.push_back(i.text);
    // The shape item is skipped: it has no field, so it makes no read.
    if (i.id != 0) ids.push_back(i.id);
  }
  EXPECT_EQ(fieldAttributes(rig.calls()), ids);

  // Every field's value stands 2 pixels after its label in the 6x9 font (6 per cell).
  const std::vector<Label> expected = expectedLabels(c);
  EXPECT_EQ(labels(rig, kLabelGreen), expected);
  const std::vector<Widget> statics = screenStatics(rig);
  for (const Label& l : expected) {
    // For example, "PHASE:" at x 239 has 6 characters, so its value field starts at 239 + 36 + 2 =
    // 277.
    const int valueX = l.x + 6 * static_cast<int>(l.text.size()) + 2;
    EXPECT_TRUE(std::any_of(statics.begin(), statics.end(),
                            [&](const Widget& w) { return w.x0 == valueX && w.y0 == l.y && w.y1 == l.y + 7; }))
        << "no value field after " << l;
  }
  // The sample clock: a grey label and a grey field, except for DC.
  const std::vector<Label> grey = labels(rig, kGrey);
  const bool clockLabel = std::find(grey.begin(), grey.end(), Label{"SCLK:", 87, 168}) != grey.end();
  EXPECT_EQ(clockLabel, c.shape != 8);
  EXPECT_EQ(std::any_of(statics.begin(), statics.end(), [](const Widget& w) { return w.x0 == 119 && w.y0 == 168; }),
            c.shape != 8);
  // The static fields are the listed fields plus the sample clock's field, which DC lacks.
  EXPECT_EQ(statics.size(), ids.size() + (c.shape != 8 ? 1u : 0u));

  // Compared last, because menuTexts turns the knob to scroll the menu.
  EXPECT_EQ(menuTexts(rig), texts);
}

}  // namespace
}  // namespace funcgen_test
