// The modulation screen's soft-key menu of every type and its summary panel: the entries
// and label masks by type, PSK and QAM type and carrier state and output coupling; the
// value labels, captions and frames of every row of the panel's layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "gui/screens/tests/mod/mod_probe.h"

namespace mod_test {
namespace {

// A marker in the id lists, replaced before comparison by 1066 for DC coupling or 1072 for LHV.
// ASK and AHOP have 1153 and 1164 in that slot, so they expect no amplitude label.
constexpr std::uint16_t A = 0xFFFF;  // the amplitude of the output coupling

// The commands are sent before the screen starts. ids is the expected menu entry order; labelMask
// is the expected modcnf label mask.
struct MenuCase {
  const char* name;
  std::vector<std::string> commands;
  std::vector<std::uint16_t> ids;
  std::uint16_t labelMask;
};

// Id 9001 marks an entry that leads to a submenu (checked against pSubMenu). PSK USER and QAM USER
// carry two of them.
const MenuCase kMenus[] = {
    {"off", {":MOD:TYPE OFF"}, {1119, 1120, 1121, A, 1074}, 0x0200},
    {"am", {":MOD:TYPE AM"}, {1119, 1123, 1125, 1124, 1120, 1121, A, 1074}, 0x1602},
    {"fm", {":MOD:TYPE FM"}, {1119, 1127, 1120, 1126, 1128, 1129, 1121, A, 1074}, 0x1E02},
    {"sweep", {":MOD:TYPE SWE"}, {1119, 1134, 1133, 1130, 1131, 1132, 1135, 1121, A, 1074}, 0x1E06},
    {"chirp",
     {":MOD:TYPE CHIR"},
     {1119, 1141, 1140, 1143, 1142, 1138, 1139, 1136, 1137, 1144, 1121, A, 1074},
     0x1F1E},
    {"fsk", {":MOD:TYPE FSK"}, {1119, 9001, 1120, 1146, 1147, 1148, 1121, A, 1074}, 0x1C00},
    {"ask", {":MOD:TYPE ASK"}, {1119, 9001, 1120, 1150, 1151, 1152, 1121, 1153, 1074}, 0x1A00},
    {"fhop", {":MOD:TYPE FHOP"}, {1119, 9001, 1155, 1156, 1159, 1121, A, 1074}, 0x1800},
    {"ahop", {":MOD:TYPE AHOP"}, {1119, 9001, 1120, 1160, 1161, 1121, 1164, 1074}, 0x1804},
    {"psk_plain_carrier_off",
     {":MOD:TYPE PSK", ":PSK:TYPE PSK", ":PSK:CARR:STAT OFF"},
     {1119, 1165, 9001, 1120, 1166, 1167, 1170, 1169, A, 1074},
     0x1D00},
    {"psk_plain_carrier_on",
     {":MOD:TYPE PSK", ":PSK:TYPE PSK", ":PSK:CARR:STAT ON"},
     {1119, 1165, 9001, 1120, 1166, 1167, 1170, 1169, A, 1074},
     0x1D00},
    {"bpsk_carrier_on",
     {":MOD:TYPE PSK", ":PSK:TYPE BPSK", ":PSK:CARR:STAT ON"},
     {1119, 1165, 9001, 1171, 1120, 1170, 1169, A, 1074},
     0x1800},
    {"bpsk_carrier_off",
     {":MOD:TYPE PSK", ":PSK:TYPE BPSK", ":PSK:CARR:STAT OFF"},
     {1119, 1165, 9001, 1171, 1170, 1169, A, 1074},
     0x1800},
    {"psk_user",
     {":MOD:TYPE PSK", ":PSK:TYPE USER", ":PSK:CARR:STAT OFF"},
     {1119, 1165, 9001, 9001, 1171, 1170, 1169, A, 1074},
     0x1800},
    {"qam16_carrier_off",
     {":MOD:TYPE QAM", ":QAM:TYPE 16QAM", ":QAM:CARR:STAT OFF"},
     {1119, 1173, 9001, 1174, 1175, 1177, A, 1074},
     0x1800},
    {"qam_user_carrier_off",
     {":MOD:TYPE QAM", ":QAM:TYPE USER", ":QAM:CARR:STAT OFF"},
     {1119, 1173, 9001, 9001, 1174, 1175, 1177, A, 1074},
     0x1800},
};

// Each of the 16 menu cases runs under both couplings, giving 32 tests named like "am_DC" or
// "fsk_LHV".
class ModMenu : public ::testing::TestWithParam<std::tuple<MenuCase, const char*>> {};

INSTANTIATE_TEST_SUITE_P(Types, ModMenu,
                         ::testing::Combine(::testing::ValuesIn(kMenus), ::testing::Values("DC", "LHV")),
                         [](const ::testing::TestParamInfo<std::tuple<MenuCase, const char*>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

TEST_P(ModMenu, EntriesAndLabelMaskFollowTheTypeAndTheCoupling) {
  const auto& [c, coupling] = GetParam();
  // Any coupling other than DC uses amplitude id 1072.
  const std::uint16_t amplitude = std::string(coupling) == "DC" ? 1066 : 1072;
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  // Coupling, mode and type are all set before startWithHeader, so the screen is built from them
  // at start.
  rig.scpi(std::string(":OUTP:COUP ") + coupling);
  rig.scpi(":FUNC:MODE MOD");
  for (const std::string& command : c.commands) rig.scpi(command);
  rig.startWithHeader();
  rig.runUntilIdle();

  std::vector<std::uint16_t> expected = c.ids;
  // E.g. "off" under LHV expects {1119, 1120, 1121, 1072, 1074}.
  std::replace(expected.begin(), expected.end(), A, amplitude);
  EXPECT_EQ(menuIds(), expected);
  EXPECT_EQ(modcnf::m_ModCnf.labelMask, c.labelMask);
  // Only the table entries lead on (the MENU marks them).
  for (std::size_t i = 0; i < modcnf::m_ModCnf.menuCount; ++i) {
    const MENU& item = modcnf::m_ModCnf.menu[i];
    EXPECT_EQ(item.pSubMenu != nullptr, item.Id == 9001) << i;
    EXPECT_EQ(item.NumSubItems, 0u);
  }
  const auto menu = screenWidget(rig, kMenuId);
  ASSERT_TRUE(menu);
  // The MENU widget must hold as many entries as the expected list.
  EXPECT_EQ(menu->field("count"), static_cast<int>(expected.size()));
  // The amplitude label shows the coupling's amplitude.
  const bool hasAmplitude = std::find(expected.begin(), expected.end(), amplitude) != expected.end();
  EXPECT_EQ(std::any_of(modcnf::m_ModCnf.labels.begin(), modcnf::m_ModCnf.labels.end(),
                        [&](const modcnf::ModLabel& l) { return l.attr == amplitude && l.handle != 0; }),
            hasAmplitude);
}

// --- The panel's layout --------------------------------------------------------------

struct Place {
  // One label's attribute, origin and width. The ordering and equality let the label lists be
  // sorted and compared regardless of creation order, and operator<< prints mismatches readably.
  std::uint32_t attr;
  int x, y, width;
  bool operator<(const Place& o) const {
    return std::tie(attr, x, y, width) < std::tie(o.attr, o.x, o.y, o.width);
  }
  bool operator==(const Place&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Place& p) {
  return os << p.attr << "@" << p.x << "," << p.y << " w" << p.width;
}

struct Caption {
  std::string text;
  int x, y;
  std::uint32_t colour;
  // Sorted by row, then column, then text, i.e. reading order.
  bool operator<(const Caption& o) const { return std::tie(y, x, text) < std::tie(o.y, o.x, o.text); }
  bool operator==(const Caption&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Caption& c) {
  // The colour prints in hex and the stream returns to decimal after it.
  return os << '"' << c.text << "\"@" << c.x << "," << c.y << " " << std::hex << c.colour << std::dec;
}

// A panel frame is checked only through its title, expected in grey 7 pixels right of x on row y.
struct Frame {
  const char* title;
  int x, y, w, h;
};

// The labels list covers only records with a nonzero width. Frame titles are added to the captions
// before comparison.
struct LayoutCase {
  const char* name;
  std::vector<std::string> commands;
  std::vector<Place> labels;
  std::vector<Caption> captions;  // green unless given
  std::vector<Frame> frames;
};

constexpr std::uint32_t G = kGreen;
// Y names the grey used for the section captions such as "SHIFT KEYS:".
constexpr std::uint32_t Y = kGrey;

// A place with attribute 0 is a label record without an attribute id that still has a width and a
// place of its own.
const LayoutCase kLayouts[] = {
    {"off",
     {":MOD:TYPE OFF"},
     {{1120, 215, 133, 92}, {1066, 119, 133, 54}, {1074, 119, 146, 60}},
     {{"CW:", 196, 133, G}, {"AMPL:", 87, 133, G}, {"OFFS:", 87, 146, G}},
     {}},
    {"am",
     {":MOD:TYPE AM"},
     {{1123, 125, 133, 25},
      {1125, 233, 133, 74},
      {1124, 233, 146, 74},
      {1120, 215, 172, 92},
      {1066, 119, 159, 54},
      {1074, 119, 172, 60}},
     {{"SHAPE:", 87, 133, G},
      {"AMPL:", 87, 159, G},
      {"OFFS:", 87, 172, G},
      {"DEPTH:", 195, 133, G},
      {"FREQ:", 195, 146, G},
      {"CW:", 195, 172, G}},
     {{"MODULATION", 189, 123, 124, 30}}},
    {"fm",
     {":MOD:TYPE FM"},
     {{1127, 125, 127, 25},
      {1120, 216, 127, 92},
      {1126, 216, 140, 92},
      {1128, 216, 153, 92},
      {1129, 223, 166, 85},
      {1066, 119, 153, 54},
      {1074, 119, 166, 60}},
     {{"SHAPE:", 87, 127, G},
      {"AMPL:", 87, 153, G},
      {"OFFS:", 87, 166, G},
      {"CW:", 191, 127, G},
      {"DEV:", 191, 140, G},
      {"MOD:", 191, 153, G},
      {"MARK:", 191, 166, G}},
     {{"FREQUENCY", 184, 117, 128, 56}}},
    {"sweep",
     {":MOD:TYPE SWE"},
     {{1134, 119, 130, 25},
      {1133, 119, 143, 25},
      {1130, 218, 130, 92},
      {1131, 218, 143, 92},
      {1132, 240, 159, 92},
      {1135, 240, 172, 92},
      {1066, 119, 159, 54},
      {1074, 119, 172, 60}},
     {{"TYPE:", 87, 130, G},
      {"DIR:", 87, 143, G},
      {"AMPL:", 87, 159, G},
      {"OFFS:", 87, 172, G},
      {"START:", 181, 130, G},
      {"STOP:", 181, 143, G},
      {"TIME:", 195, 159, G},
      {"MARKER:", 195, 172, G}},
     {{"FREQUENCY", 176, 120, 136, 29}}},
    {"chirp",
     {":MOD:TYPE CHIR"},
     {{1141, 119, 114, 25},
      {1140, 119, 126, 25},
      {1143, 119, 138, 25},
      {1142, 119, 150, 25},
      {1138, 217, 114, 92},
      {1139, 217, 126, 92},
      {1136, 217, 138, 92},
      {1137, 217, 150, 92},
      {1144, 217, 162, 92},
      {1066, 119, 161, 54},
      {1074, 119, 174, 60}},
     {{"TYPE:", 87, 114, G},
      {"DIR:", 87, 126, G},
      {"TYPE:", 87, 138, G},
      {"DIR:", 87, 150, G},
      {"AMPL:", 87, 162, G},
      {"OFFS:", 87, 174, G},
      {"START:", 179, 114, G},
      {"STOP:", 179, 126, G},
      {"WIDTH:", 179, 138, G},
      {"REPET:", 179, 150, G},
      {"DEPTH:", 179, 162, G}},
     {}},
    {"fsk",
     {":MOD:TYPE FSK"},
     {{1120, 221, 143, 92},
      {1146, 221, 156, 92},
      {1147, 221, 172, 92},
      {1148, 130, 143, 24},
      {0, 278, 120, 24},
      {1066, 119, 156, 54},
      {1074, 119, 172, 60}},
     {{"MARKER:", 87, 143, G},
      {"AMPL:", 87, 156, G},
      {"OFFS:", 87, 172, G},
      {"CW:", 182, 143, G},
      {"SHIFT:", 182, 156, G},
      {"BAUD:", 188, 172, G},
      {"SHIFT KEYS:", 208, 120, Y}},
     {{"FREQUENCY", 177, 133, 136, 29}}},
    {"ask",
     {":MOD:TYPE ASK"},
     {{1120, 225, 133, 92},
      {1150, 245, 156, 60},
      {1151, 245, 169, 60},
      {1153, 130, 130, 24},
      {0, 278, 120, 24},
      {1152, 119, 143, 72},
      {1074, 119, 169, 60}},
     {{"MARKER:", 87, 130, G},
      {"BAUD:", 87, 143, G},
      {"OFFS:", 87, 169, G},
      {"CW:", 207, 133, G},
      {"START:", 207, 156, G},
      {"SHIFT:", 207, 169, G},
      {"SHIFT KEYS:", 208, 120, Y}},
     {{"AMPLITUDE", 201, 146, 112, 29}}},
    {"fhop",
     {":MOD:TYPE FHOP"},
     {{1155, 227, 156, 84},
      {1156, 227, 169, 84},
      {1159, 130, 143, 24},
      {0, 278, 130, 24},
      {1066, 119, 156, 54},
      {1074, 119, 169, 60}},
     {{"MARKER:", 87, 143, G},
      {"AMPL:", 87, 156, G},
      {"OFFS:", 87, 169, G},
      {"TYPE:", 189, 156, G},
      {"FIXED:", 189, 169, G},
      {"HOP STEPS:", 213, 130, Y}},
     {{"DWELL TIME", 183, 146, 129, 29}}},
    {"ahop",
     {":MOD:TYPE AHOP"},
     {{1120, 106, 143, 92},
      {1160, 247, 156, 64},
      {1161, 247, 169, 64},
      {1164, 130, 130, 24},
      {0, 278, 130, 24},
      {1074, 119, 169, 60}},
     {{"MARKER:", 87, 130, G},
      {"OFFS:", 87, 169, G},
      {"CW:", 87, 143, G},
      {"TYPE:", 209, 156, G},
      {"FIXED:", 209, 169, G},
      {"HOP STEPS:", 213, 130, Y}},
     {{"DWELL TIME", 203, 144, 109, 32}}},
    {"psk_plain",
     {":MOD:TYPE PSK", ":PSK:TYPE PSK"},
     {{1120, 225, 120, 92},
      {1166, 245, 143, 60},
      {1167, 245, 156, 60},
      {1170, 239, 172, 72},
      {1169, 130, 146, 24},
      {0, 167, 133, 24},
      {1066, 119, 159, 54},
      {1074, 119, 172, 60}},
     {{"CW:", 207, 120, G},
      {"MARKER:", 87, 146, G},
      {"BAUD:", 207, 172, G},
      {"AMPL:", 87, 159, G},
      {"OFFS:", 87, 172, G},
      {"START:", 207, 143, G},
      {"SHIFT:", 207, 156, G},
      {"DATA SYMBOLS:", 87, 133, Y}},
     {{"PHASE", 201, 133, 112, 29}}},
    {"bpsk_carrier_on",
     {":MOD:TYPE PSK", ":PSK:TYPE BPSK", ":PSK:CARR:STAT ON"},
     {{1120, 225, 159, 92},
      {1170, 239, 172, 72},
      {1169, 130, 146, 24},
      {0, 287, 146, 24},
      {1066, 119, 159, 54},
      {1074, 119, 172, 60}},
     {{"CW:", 207, 159, G},
      {"MARKER:", 87, 146, G},
      {"RATE:", 207, 172, G},
      {"AMPL:", 87, 159, G},
      {"OFFS:", 87, 172, G},
      {"DATA SYMBOLS:", 207, 146, Y}},
     {}},
    {"bpsk_carrier_off",
     {":MOD:TYPE PSK", ":PSK:TYPE BPSK", ":PSK:CARR:STAT OFF"},
     {{1171, 227, 159, 92},
      {1170, 239, 172, 72},
      {1169, 130, 146, 24},
      {0, 287, 146, 24},
      {1066, 119, 159, 54},
      {1074, 119, 172, 60}},
     {{"CW:", 207, 159, G},
      {"MARKER:", 87, 146, G},
      {"RATE:", 207, 172, G},
      {"AMPL:", 87, 159, G},
      {"OFFS:", 87, 172, G},
      {"DATA SYMBOLS:", 207, 146, Y}},
     {}},
    {"qam_carrier_on",
     {":MOD:TYPE QAM", ":QAM:CARR:STAT ON"},
     {{1120, 223, 159, 92},
      {1175, 223, 172, 80},
      {1177, 130, 146, 24},
      {0, 271, 146, 24},
      {1066, 119, 159, 54},
      {1074, 119, 172, 60}},
     {{"MARKER:", 87, 146, G},
      {"CW:", 192, 159, G},
      {"RATE:", 192, 172, G},
      {"AMPL:", 87, 159, G},
      {"OFFS:", 87, 172, G},
      {"DATA SYMBOLS:", 192, 146, Y}},
     {}},
    {"qam_carrier_off",
     {":MOD:TYPE QAM", ":QAM:CARR:STAT OFF"},
     {{1174, 223, 159, 92},
      {1175, 223, 172, 80},
      {1177, 130, 146, 24},
      {0, 271, 146, 24},
      {1066, 119, 159, 54},
      {1074, 119, 172, 60}},
     {{"MARKER:", 87, 146, G},
      {"CW:", 192, 159, G},
      {"RATE:", 192, 172, G},
      {"AMPL:", 87, 159, G},
      {"OFFS:", 87, 172, G},
      {"DATA SYMBOLS:", 192, 146, Y}},
     {}},
};

// 14 layout cases, one test each, named after the case.
class ModLayout : public ::testing::TestWithParam<LayoutCase> {};

INSTANTIATE_TEST_SUITE_P(Rows, ModLayout, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(ModLayout, LabelsCaptionsAndFramesStandWhereTheLayoutPutsThem) {
  const LayoutCase& c = GetParam();
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  // The mode and type commands go in before start, as in the menu test.
  rig.scpi(":FUNC:MODE MOD");
  for (const std::string& command : c.commands) rig.scpi(command);
  rig.startWithHeader();
  rig.runUntilIdle();

  std::vector<Place> labels;
  for (const modcnf::ModLabel& l : modcnf::m_ModCnf.labels) {
    // Zero-width records are skipped: they get no widget check and are left out of the comparison.
    if (l.width == 0) continue;
    EXPECT_NE(l.handle, 0) << l.attr;
    labels.push_back({l.attr, l.x, l.y, l.width});
    // Each label is a STATIC of its record's place, 8 rows high.
    const auto w = rig.widget(600 + static_cast<int>(&l - modcnf::m_ModCnf.labels.data()));
    ASSERT_TRUE(w);
    // The rectangle is inclusive: {1120, 215, 133, 92} must span x 215..306 and y 133..140.
    EXPECT_EQ(std::tie(w->x0, w->y0, w->x1, w->y1), std::make_tuple(l.x, l.y, l.x + l.width - 1, l.y + 7));
  }
  std::vector<Place> expected = c.labels;
  // Both lists are sorted so the comparison does not depend on the order labels were created.
  std::sort(labels.begin(), labels.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(labels, expected);

  // Captions and frame titles (a frame's title stands 7 pixels into its top line): the
  // 6x9 texts in green or grey of the panel (the constellation's axis letters aside).
  std::vector<Caption> expectedCaptions = c.captions;
  // E.g. the AM frame "MODULATION" at 189,123 gives a grey caption at 196,123.
  for (const Frame& f : c.frames) expectedCaptions.push_back({f.title, f.x + 7, f.y, kGrey});
  std::vector<Caption> captions;
  for (const GuiText& t : rig.shownTexts()) {
    // Only 6x9 text inside the panel's area is kept: x at least 80 and y from 100 up to 185.
    if (t.font != "GUI_Font6x9" || t.x < 80 || t.y < 100 || t.y >= 186) continue;
    if (t.colour != kGreen && t.colour != kGrey) continue;
    // A text at a value label's exact origin is that label's value, not a caption.
    if (std::any_of(labels.begin(), labels.end(), [&](const Place& p) { return p.x == t.x && p.y == t.y; }))
      continue;  // a value label's own text
    captions.push_back({t.text, t.x, t.y, t.colour});
    // Every caption is drawn on a black background.
    EXPECT_EQ(t.bkColour, 0x000000u) << t.text;
  }
  std::sort(captions.begin(), captions.end());
  // After sorting, equal captions sit side by side, so a caption shown more than once counts once.
  captions.erase(std::unique(captions.begin(), captions.end()), captions.end());
  std::sort(expectedCaptions.begin(), expectedCaptions.end());
  EXPECT_EQ(captions, expectedCaptions);
}

}  // namespace
}  // namespace mod_test
