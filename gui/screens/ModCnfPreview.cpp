// The modulation screen's pictures: the preview of carrier and modulating signal, and
// the constellation of the PSK and QAM types.
#include <array>

#include "gui/screens/ModCnfState.h"
#include "gui/screens/ModTraces.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/WavePreview.h"
#include "platform/guikit/GUI.h"

using namespace modcnf;

namespace {

// Both preview waves are loaded at this one position, so the modulating signal is drawn over the
// carrier.
constexpr int kModPreviewX = 115;
constexpr int kModPreviewY = 27;
constexpr std::uint16_t kModSignalOptions = 0x1108;  // the second, thick trace
constexpr GUI_COLOR kModDot = 0xFFFFFF;
constexpr GUI_COLOR kModUserDot = 0x00FFFF;

struct ModDot {
  std::int8_t x, y;
};

// The PSK symbols (5 x 5 squares from x + 5, y + 8).
constexpr std::array<ModDot, 2> kPskBinary = {{{0, 42}, {84, 42}}};
// Drawn for PSK types 2 to 6; types 0, 1, 5 and 6 add kPskBinary, 5 and 6 add kPskVertical, 6 adds
// kPskSixteen: 2, 4, 8 or 16 dots.
constexpr std::array<ModDot, 4> kPskQuad = {{{12, 12}, {72, 12}, {12, 72}, {72, 72}}};
constexpr std::array<ModDot, 2> kPskVertical = {{{42, 0}, {42, 84}}};
constexpr std::array<ModDot, 8> kPskSixteen = {
    {{26, 3}, {58, 3}, {3, 26}, {81, 26}, {3, 58}, {81, 58}, {26, 81}, {58, 81}}};
// Drawn alone, in kModUserDot, when the PSK type is kPskUser; the standard sets are then skipped.
constexpr std::array<ModDot, 8> kPskUserDots = {
    {{0, 42}, {84, 42}, {1, 32}, {29, 2}, {65, 6}, {79, 22}, {12, 72}, {72, 72}}};

// The QAM grids: the offsets of the symbols along one axis.
constexpr std::array<std::int8_t, 4> kQam16 = {2, 20, 43, 61};
constexpr std::array<std::int8_t, 4> kQam16Rows = {0, 18, 39, 57};
// For the user QAM type, extra columns on each kQam16Rows row: 11 lies between columns 2 and 20,
// 52 between 43 and 61.
constexpr std::array<std::int8_t, 2> kQamUserColumns = {11, 52};
// For the user QAM type, a row drawn 9 px below rows 0 and 39, holding the kQam16 columns and both
// user columns.
constexpr std::array<std::int8_t, 6> kQamUserRow = {2, 11, 20, 43, 52, 61};

// GUI_FillRect takes inclusive corners, hence the minus one: size 5 at (10, 20) fills 10..14 by
// 20..24.
void _ModCnf_Square(int x, int y, int size) { GUI_FillRect(x, y, x + size - 1, y + size - 1); }

template <std::size_t N>
void _ModCnf_Dots(const std::array<ModDot, N>& dots, int x0, int y0) {
  for (const ModDot& d : dots) _ModCnf_Square(x0 + d.x, y0 + d.y, 5);
}

// The offset of symbol `index` of `count` in a row: `pitch` apart, `gap` more after the
// first half.
constexpr int _ModCnf_GridOffset(int index, int count, int pitch, int gap) {
  // With 8 symbols, pitch 6, gap 17: index 3 gives 18 and index 4 gives 24 + 17 = 41, a wide space
  // between the halves.
  return index * pitch + (index >= count / 2 ? gap : 0);
}

// A direction (0 up, 1 down), turned round when the start frequency is above the stop
// frequency.
int _ModCnf_DirectionDown(std::uint16_t direction, std::uint16_t startAttr, std::uint16_t stopAttr) {
  int down = readWhole(direction) != 0 ? 1 : 0;
  S_GenAtt start{}, stop{};
  // The turn needs both reads to succeed and both values to be doubles, else the direction alone
  // decides; direction up, start 5e6, stop 1e6 gives down.
  if (HW_GetValue(startAttr, &start) == 0 && HW_GetValue(stopAttr, &stop) == 0 &&
      start.Tag() == kGenAttDouble && stop.Tag() == kGenAttDouble &&
      start.Value<double>() > stop.Value<double>())
    down ^= 1;
  return down;
}

}  // namespace

int _ModCnf_IsSweepDown() { return _ModCnf_DirectionDown(kAttSweepDirection, kAttSweepStart, kAttSweepStop); }

int _ModCnf_IsChirpDown() { return _ModCnf_DirectionDown(kAttChirpDirection, kAttChirpStart, kAttChirpStop); }

// Bit 1 of `what` loads the carrier, bit 2 the modulating signal; `value` -1 reads the shapes from
// the attributes, any other value is the modulation choice.
void _ModCnf_LoadPreview(int what, long value) {
  ModCnfState& s = m_ModCnf;
  const std::uint8_t type = s.type;
  int shape = 0;
  // PSK, QAM and any call with a given value keep carrier shape 0.
  if (value == -1 && type != kPsk && type != kQam) shape = static_cast<int>(readWhole(kAttCarrierShape));
  int modulation = static_cast<int>(value);
  switch (type) {
    case kAm:
      if (value == -1) modulation = static_cast<int>(readWhole(kAttAmShape));
      if ((what & 2) == 0) return;  // the AM carrier only comes with its signal
      what = 3;
      break;
    case kFm:
      if (value == -1) modulation = static_cast<int>(readWhole(kAttFmShape));
      break;
    case kSweep:
      if ((what & 1) != 0) {
        s.sweepDown = static_cast<std::uint8_t>(_ModCnf_IsSweepDown());
        modulation = static_cast<int>(readWhole(kAttSweepSpacing));
        // A carrier request on a sweep re-reads direction and spacing, ignoring `value`, and
        // reloads both traces.
        what = 3;
      } else if (value == -1) {
        modulation = static_cast<int>(readWhole(kAttSweepSpacing));
      }
      break;
    case kChirp:
      // Chirp refreshes both directions on every call and loads only the carrier, whatever was
      // asked.
      s.sweepDown = static_cast<std::uint8_t>(_ModCnf_IsChirpDown());
      s.chirpAmpDown = readWhole(kAttChirpAmDirection) != 0 ? 1 : 0;
      what = 1;
      break;
    case kOff:
      what = 3;
      break;
    default:
      break;
  }
  // sweepDown and chirpAmpDown come from the shared state, so a call that does not refresh them
  // uses an earlier call's values.
  const ModPreviewChoice choice =
      _ModCnf_ChoosePreview(type, shape, modulation, s.sweepDown != 0, s.chirpAmpDown != 0);
  if ((what & 1) != 0)
    WFM_LoadWave(choice.carrier, kStdPicturePoints, choice.carrierOptions, kModPreviewX, kModPreviewY);
  if ((what & 2) != 0 && choice.modulation != nullptr)
    WFM_LoadWave(choice.modulation, choice.modulationPoints, kModSignalOptions, kModPreviewX, kModPreviewY);
}

// The background picture is blitted only when the hardware callback offers draw_block. Any type
// other than kPsk is drawn as QAM.
void _ModCnf_DrawConstellation(int x, int y, std::uint8_t type) {
  if (const HwCB* hw = GUI_GetHwCB(); hw != nullptr && hw->draw_block != nullptr)
    hw->draw_block(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), acgraph_mod,
                   kConstellationSize, kConstellationSize);
  GUI_SetColor(kModDot);
  if (type == kPsk) {
    const long psk = readWhole(kAttPskType);
    const int x0 = x + 5;
    const int y0 = y + 8;
    if (psk == kPskUser) {
      GUI_SetColor(kModUserDot);
      _ModCnf_Dots(kPskUserDots, x0, y0);
      return;
    }
    if (psk == 0 || psk == 1 || psk == 5 || psk == 6) _ModCnf_Dots(kPskBinary, x0, y0);
    if (psk >= 2 && psk <= 6) _ModCnf_Dots(kPskQuad, x0, y0);
    if (psk == 5 || psk == 6) _ModCnf_Dots(kPskVertical, x0, y0);
    if (psk == 6) _ModCnf_Dots(kPskSixteen, x0, y0);
    return;
  }
  // QAM type 1 draws an 8 x 8 grid, 2 a 16 x 16 grid; any other value draws the 4 x 4 grid, which
  // kQamUser extends.
  const long qam = readWhole(kAttQamType);
  const int y0 = y + 22;
  if (qam == 1) {
    // 3-px squares, pitch 6, 17 px more after column 3 and 16 after row 3: column 7 lands at x +
    // 18 + 42 + 17 = x + 77.
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        _ModCnf_Square(x + 16 + 2 + _ModCnf_GridOffset(c, 8, 6, 17), y0 + _ModCnf_GridOffset(r, 8, 6, 16), 3);
    return;
  }
  if (qam == 2) {
    // 1-px dots, pitch 3, 15 px more after index 7: column 15 lands at x + 19 + 45 + 15 = x + 79.
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 16; ++c)
        _ModCnf_Square(x + 19 + _ModCnf_GridOffset(c, 16, 3, 15), y0 + _ModCnf_GridOffset(r, 16, 3, 15), 1);
    return;
  }
  const int x0 = x + 16;
  for (const std::int8_t row : kQam16Rows)
    for (const std::int8_t column : kQam16) _ModCnf_Square(x0 + column, y0 + row, 4);
  if (qam != kQamUser) return;
  GUI_SetColor(kModUserDot);
  for (const std::int8_t row : kQam16Rows)
    for (const std::int8_t column : kQamUserColumns) _ModCnf_Square(x0 + column, y0 + row, 4);
  for (const std::int8_t row : {kQam16Rows[0], kQam16Rows[2]})
    for (const std::int8_t column : kQamUserRow) _ModCnf_Square(x0 + column, y0 + row + 9, 4);
}
