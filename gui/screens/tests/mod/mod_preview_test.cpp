// The modulation screen's pictures: which two preview pictures each type, shape and
// direction loads, the directions turned round by a start above the stop, and the
// constellations' symbols counted on the LCD.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "gui/screens/ModTraces.h"
#include "gui/screens/tests/mod/mod_probe.h"
#include "gui/shell/WavePreview.h"
#include "platform/guikit/LCD.h"

namespace mod_test {
namespace {

using namespace modcnf;

// One row of the chooser's table: the five inputs passed to _ModCnf_ChoosePreview, then the
// carrier picture, modulation picture and carrier options it must return.
struct Choice {
  std::uint8_t type;
  int shape, modulation;
  bool down, ampDown;
  const StdPicture* carrier;
  // Null in the chirp rows, where the chooser must return no modulation picture.
  const std::uint16_t* signal;
  std::uint16_t options;
};

TEST(ModPreviewChoice, EachTypeShapeAndDirectionHasItsTwoPictures) {
  // The chirp rows expect options 16 and no signal picture; every other row expects options 8 and
  // a signal picture.
  const Choice cases[] = {
      {kOff, 0, -1, false, false, &cwFM_SINE, wfmDC.data(), 8},
      {kOff, 2, -1, false, false, &cwFM_SQ, wfmDC.data(), 8},
      {kAm, 1, 2, false, false, &cwAMsqTRI, mwAM_square.data(), 8},
      {kAm, 2, 3, false, false, &cwAMrampSQ, mwAM_ramp.data(), 8},
      {kAm, 0, 0, false, false, &cwAMsinSINE, mwAM_sine.data(), 8},
      {kFm, 1, 1, false, false, &cwFM_TRI, wfmTri.data(), 8},
      {kFm, 0, 3, false, false, &cwFM_SINE, wfmRamp.data(), 8},
      {kSweep, 0, 0, false, false, &cwSWP_SINEup, dirSwpLinU.data(), 8},
      {kSweep, 1, 0, true, false, &cwSWP_TRId, dirSwpLinD.data(), 8},
      {kSweep, 2, 1, true, false, &cwSWP_SQd, wfmExpD.data(), 8},
      {kSweep, 2, 1, false, false, &cwSWP_SQup, wfmExpU.data(), 8},
      {kChirp, 0, -1, false, false, &wfmchFrUpAmpUp, nullptr, 16},
      {kChirp, 1, -1, true, false, &wfmchFrDwnAmpUpT, nullptr, 16},
      {kChirp, 2, -1, false, true, &wfmchFrUpAmpDwnS, nullptr, 16},
      {kChirp, 0, -1, true, true, &wfmchFrDwnAmpDwn, nullptr, 16},
      {kFsk, 1, -1, false, false, &wfmcwFSKtr, mwFskH.data(), 8},
      {kFhop, 2, -1, false, false, &wfmcwFSKsq, mwFskH.data(), 8},
      {kAsk, 0, -1, false, false, &cwAsk, mwFskH.data(), 8},
      {kAhop, 1, -1, false, false, &wfmcwASKtr, mwFskH.data(), 8},
      {kPsk, 0, -1, false, false, &cwPsk, mwFskH.data(), 8},
      {kQam, 0, -1, false, false, &cwAsk, mwFskH.data(), 8},
  };
  for (const Choice& c : cases) {
    // The type is widened to int because a std::uint8_t would stream as a character, not as its
    // number.
    SCOPED_TRACE(testing::Message() << int(c.type) << "/" << c.shape << "/" << c.modulation << "/" << c.down
                                    << "/" << c.ampDown);
    const ModPreviewChoice got = _ModCnf_ChoosePreview(c.type, c.shape, c.modulation, c.down, c.ampDown);
    // Pointers are compared, so the chooser must return the table's own data, not a copy of it.
    EXPECT_EQ(got.carrier, c.carrier->data());
    EXPECT_EQ(got.modulation, c.signal);
    EXPECT_EQ(got.carrierOptions, c.options);
    // Points are checked only where a signal picture is expected: 32 for the off rows, 256 for all
    // others.
    if (c.signal != nullptr) {
      EXPECT_EQ(got.modulationPoints, c.type == kOff ? 32 : 256);
    }
  }
}

// The trace a picture makes in the preview, loaded as the screen loads it.
std::vector<std::uint16_t> traceOf(const std::uint16_t* picture, std::uint16_t options, int slot) {
  // The load replaces the trace in the shared WFM state. Callers must therefore read the screen's
  // own trace from that slot before calling this.
  WFM_LoadWave(picture, 256, options, 115, 27);
  const WFMPT& t = WFM_GetState().traces[slot];
  // The y values are copied out, so a later load cannot change the returned vector.
  return {t.y, t.y + t.count};
}
std::vector<std::uint16_t> shownTrace(int slot) {
  const WFMPT& t = WFM_GetState().traces[slot];
  return {t.y, t.y + t.count};
}

TEST(ModPreviewLoad, AStartAboveTheStopTurnsTheSweepAndChirpDirectionRound) {
  struct Case {
    std::vector<std::string> commands;
    const StdPicture* carrier;
    const StdPicture* signal;  // null: the carrier alone, with the short grid
    // The value m_ModCnf.sweepDown must hold after start-up.
    std::uint8_t down;
  };
  // The third case is DOWN with the start above the stop, and it expects 0, so the two reversals
  // cancel. The fourth is a chirp set UP but turned down, with a triangle carrier and no signal
  // picture.
  const Case cases[] = {
      {{":MOD:TYPE SWE", ":SWE:DIR UP", ":SWE:FREQ:STAR 1e6", ":SWE:FREQ:STOP 5e6"},
       &cwSWP_SINEup,
       &dirSwpLinU,
       0},
      {{":MOD:TYPE SWE", ":SWE:DIR UP", ":SWE:FREQ:STAR 5e6", ":SWE:FREQ:STOP 1e6"},
       &cwSWP_SINEd,
       &dirSwpLinD,
       1},
      {{":MOD:TYPE SWE", ":SWE:DIR DOWN", ":SWE:FREQ:STAR 5e6", ":SWE:FREQ:STOP 1e6", ":SWE:SPAC LOG",
        ":MOD:CARR:FUNC SQU"},
       &cwSWP_SQup,
       &wfmExpU,
       0},
      {{":MOD:TYPE CHIR", ":CHIR:FREQ:DIR UP", ":CHIR:FREQ:STAR 80e6", ":CHIR:FREQ:STOP 40e6",
        ":MOD:CARR:FUNC TRI"},
       &wfmchFrDwnAmpUpT,
       nullptr,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands.back());
    // A fresh tree and rig for each case keeps the settings of one case out of the next.
    found3::TempTree root;
    ScreenRig rig(root.dir(), Backend::kInstrument);
    rig.scpi(":FUNC:MODE MOD");
    for (const std::string& command : c.commands)
      EXPECT_EQ(rig.scpi(command + ";:SYST:ERR?").rfind("0", 0), 0u);
    rig.startWithHeader();
    rig.runUntilIdle();
    EXPECT_EQ(m_ModCnf.sweepDown, c.down);
    const std::uint16_t options = WFM_GetState().options;
    // Both traces are taken before traceOf reloads these same slots for the comparison.
    const std::vector<std::uint16_t> carrier = shownTrace(kWfmTraceMain);
    const std::vector<std::uint16_t> signal = shownTrace(kWfmTraceSync);
    if (c.signal == nullptr) {
      EXPECT_EQ(options, 16);
      EXPECT_EQ(carrier, traceOf(c.carrier->data(), 16, kWfmTraceMain));
    } else {
      // With a signal picture, the screen's options are 0x1108. The carrier is still expected to
      // match its picture loaded with options 8.
      EXPECT_EQ(options, 0x1108);
      EXPECT_EQ(carrier, traceOf(c.carrier->data(), 8, kWfmTraceMain));
      EXPECT_EQ(signal, traceOf(c.signal->data(), 0x1108, kWfmTraceSync));
    }
  }
}

// Symbols: 4-connected areas of one colour index inside the constellation picture.
struct Symbols {
  // The number of separate areas found.
  int count = 0;
  int size = 0;  // pixels of the last one
};
// This is a flood fill with an explicit stack over the 103 by 103 square whose corner is (150,29).
// Areas that cross the square's edge are cut at it.
Symbols countSymbols(const ScreenRig& rig, int index) {
  constexpr int kX = 150, kY = 29, kSize = 103;
  // Zero-initialised. A pixel is marked when it joins an area, so each area is counted once.
  std::array<bool, kSize * kSize> seen{};
  Symbols out;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (seen[y * kSize + x] || rig.pixel(kX + x, kY + y) != index) continue;
      ++out.count;
      // The size is reset for every new area, so only the last area in row-major scan order keeps
      // its size.
      out.size = 0;
      std::vector<std::pair<int, int>> todo{{x, y}};
      // Pixels are marked when pushed rather than when popped, so none is pushed twice.
      seen[y * kSize + x] = true;
      while (!todo.empty()) {
        const auto [px, py] = todo.back();
        todo.pop_back();
        ++out.size;
        // Only the four edge neighbours are followed, so pixels that touch only at a corner count
        // as separate symbols.
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int nx = px + dx, ny = py + dy;
          if (nx < 0 || ny < 0 || nx >= kSize || ny >= kSize || seen[ny * kSize + nx]) continue;
          if (rig.pixel(kX + nx, kY + ny) != index) continue;
          seen[ny * kSize + nx] = true;
          todo.emplace_back(nx, ny);
        }
      }
    }
  }
  return out;
}

TEST(ModConstellation, SymbolCountsSizesAndColoursOfEveryPskAndQamType) {
  const int white = static_cast<int>(LCD_Color2Index_8666(0xFFFFFF));
  const int user = static_cast<int>(LCD_Color2Index_8666(0x00FFFF));
  struct Case {
    std::string commands;
    int whites, users, size;
  };
  // The expected size shrinks as the count grows: 25 pixels for every PSK case, 16 for 16QAM, 9
  // for 64QAM and 1 for 256QAM. QAM USER expects 16 white areas and 20 in the user colour.
  const Case cases[] = {
      {":MOD:TYPE PSK;:PSK:TYPE BPSK", 2, 0, 25},   {":MOD:TYPE PSK;:PSK:TYPE QPSK", 4, 0, 25},
      {":MOD:TYPE PSK;:PSK:TYPE OQPSK", 4, 0, 25},  {":MOD:TYPE PSK;:PSK:TYPE DQPSK", 4, 0, 25},
      {":MOD:TYPE PSK;:PSK:TYPE 8PSK", 8, 0, 25},   {":MOD:TYPE PSK;:PSK:TYPE 16PSK", 16, 0, 25},
      {":MOD:TYPE PSK;:PSK:TYPE USER", 0, 8, 25},   {":MOD:TYPE QAM;:QAM:TYPE 16QAM", 16, 0, 16},
      {":MOD:TYPE QAM;:QAM:TYPE 64QAM", 64, 0, 9},  {":MOD:TYPE QAM;:QAM:TYPE 256QAM", 256, 0, 1},
      {":MOD:TYPE QAM;:QAM:TYPE USER", 16, 20, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    found3::TempTree root;
    ScreenRig rig(root.dir(), Backend::kInstrument);
    startModulation(rig, {c.commands});
    const Symbols w = countSymbols(rig, white);
    const Symbols u = countSymbols(rig, user);
    EXPECT_EQ(w.count, c.whites);
    EXPECT_EQ(u.count, c.users);
    // The size is checked on the white areas when any are expected, and otherwise on the
    // user-colour ones. For example, PSK USER has 0 whites, so it checks the user areas (25).
    EXPECT_EQ((c.whites > 0 ? w : u).size, c.size);
  }
}

TEST(ModConstellation, QpskSymbolsStandOnTheDiagonalsAndNoneOnTheAxis) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  startModulation(rig, {":MOD:TYPE PSK", ":PSK:TYPE QPSK"});
  // The query confirms the type was accepted before the pixels are read.
  EXPECT_EQ(rig.scpi(":PSK:TYPE?"), "QPSK");
  const int white = static_cast<int>(LCD_Color2Index_8666(0xFFFFFF));
  // These are the four top-left corners, 60 apart in each direction. Each must start a solid 5 by
  // 5 white block, with non-white just left of the corner and just past the block's bottom-right
  // pixel.
  for (const auto& [x, y] : {std::pair{167, 49}, {227, 49}, {167, 109}, {227, 109}}) {
    for (int dy = 0; dy < 5; ++dy)
      for (int dx = 0; dx < 5; ++dx) EXPECT_EQ(rig.pixel(x + dx, y + dy), white) << x << "," << y;
    EXPECT_NE(rig.pixel(x - 1, y), white);
    EXPECT_NE(rig.pixel(x + 5, y + 5), white);
  }
  // Both points lie at y 81, midway between the symbol centres at 51 and 111. They sit left and
  // right of the symbols, where no symbol may stand.
  for (const auto& [x, y] : {std::pair{155, 79}, {239, 79}}) EXPECT_NE(rig.pixel(x + 2, y + 2), white);
  const std::vector<GuiText> shown = rig.shownTexts();
  // A text counts only if its string, exact position and grey colour all match.
  const auto letter = [&](const char* text, int x, int y) {
    return std::any_of(shown.begin(), shown.end(), [&](const GuiText& t) {
      return t.text == text && t.x == x && t.y == y && t.colour == kGrey;
    });
  };
  EXPECT_TRUE(letter("Q", 189, 27));
  EXPECT_TRUE(letter("I", 247, 69));
}

}  // namespace
}  // namespace mod_test
