// Two-phase PSK through the whole command path (the interface manager with its symbol
// block, the translator, the executor, the modulation unit and its hop engine) into the
// simulated waveform memory. The segment is read back and every symbol's phase is fitted
// against one continuous carrier that starts at the segment's first point and goes on
// through the segment's repetition, as the output plays it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "firmware/remote/tests/RemoteFakes.h"
#include "firmware/remote/tests/withexec/ExecRig.h"

namespace {

using remote_test::FakeIntf;

constexpr double kPi = 3.14159265358979323846;
constexpr double kBaud = 4.1e5;
constexpr double kMid = 2047.0;
constexpr double kPhaseTol = 5.0;  // degrees: the phase-gap tolerance of the keying

// Amplitude and phase (degrees) of x[n] ~ A sin(w n + phase) + c over [from, to), by least
// squares of a sin + b cos + c.
struct Fit {
  double ampl;
  double phase;
};
Fit FitCarrier(const std::vector<double>& x, std::size_t from, std::size_t to, double w) {
  double m[3][3] = {}, r[3] = {};
  for (std::size_t n = from; n < to; ++n) {
    const double f[3] = {std::sin(w * static_cast<double>(n)), std::cos(w * static_cast<double>(n)), 1.0};
    for (int i = 0; i < 3; ++i) {
      r[i] += f[i] * x[n];
      for (int j = 0; j < 3; ++j) m[i][j] += f[i] * f[j];
    }
  }
  auto det = [](const double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const double d = det(m);
  double coef[2];
  for (int k = 0; k < 2; ++k) {  // Cramer's rule for a and b
    double mk[3][3];
    std::memcpy(mk, m, sizeof mk);
    for (int i = 0; i < 3; ++i) mk[i][k] = r[i];
    coef[k] = det(mk) / d;
  }
  return {std::hypot(coef[0], coef[1]), std::atan2(coef[1], coef[0]) * 180.0 / kPi};
}

double AngleDiff(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d <= -180.0) d += 360.0;
  return d;
}

class PskPhaseExecTest : public remote_test::ExecRig {
 protected:
  std::string query(const char* text) {
    char answer[256] = {};
    SendToParser(text, answer, sizeof answer);
    return answer;
  }
  // The symbol list as a block of the table command, through an interface.
  void sendSymbols(const std::vector<unsigned char>& symbols) {
    FakeIntf intf(m_manager.get(), IFC_TYPE_GPIB);
    char header[32];
    std::snprintf(header, sizeof header, ":PSK:DATA #2%02zu", symbols.size());
    intf.messages = {header};
    intf.blockData.assign(symbols.begin(), symbols.end());
    EXPECT_EQ(m_manager->processFifoCmd(&intf), 0);
  }
  // The codes of the modulation unit's one segment on user channel 1 (words 16-31 of each
  // memory unit, after the lead-in unit), as the output plays them.
  std::vector<double> segmentCodes() {
    CImageInstr& img = gb_pCInstrument->image();
    std::uint16_t firstSeg = 0;
    img.m_modulat[0].GetArbMemProps(nullptr, &firstSeg, nullptr, nullptr, nullptr);
    const CRAMSegEntry* e = img.m_segInf[0].GetRamSegEntry(firstSeg);
    if (e == nullptr || e->getLength() == 0) return {};
    const std::uint32_t len = e->getLength();
    const std::vector<std::uint16_t> words = m_rig.fpga.memoryUnits(0, e->getStartAdd(), len / 16 + 1);
    std::vector<double> codes(len);
    for (std::uint32_t p = 0; p < len; ++p) codes[p] = words[32 * (p / 16 + 1) + 16 + p % 16];
    return codes;
  }
};

// Carriers of 12.5, about 12.9 and 13 cycles per symbol, three phase pairs, and lists with
// runs of equal bits and with a change at every symbol (an odd count: both ends alike).
TEST_F(PskPhaseExecTest, EverySymbolHoldsItsPhaseAgainstOneContinuousCarrier) {
  const double carriers[] = {12.5 * kBaud, 5.3e6, 13.0 * kBaud};
  const double phasePairs[][2] = {{0.0, 180.0}, {37.0, 161.0}, {90.0, 270.0}};
  const std::vector<std::vector<unsigned char>> lists = {{0, 1, 1, 0, 1, 0, 0, 0, 1, 1},
                                                         {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}};
  for (const double carrier : carriers) {
    for (const auto& levels : phasePairs) {
      for (const auto& symbols : lists) {
        char settings[256];
        std::snprintf(settings, sizeof settings,
                      "*RST;:FUNC:MODE MOD;:MOD:TYPE PSK;:PSK:TYPE PSK;:MOD:CARR %.6g;:PSK:PHAS %g;"
                      ":PSK:PHAS:SHIF %g;:PSK:BAUD %g",
                      carrier, levels[0], levels[1], kBaud);
        char name[96];
        std::snprintf(name, sizeof name, "carrier %.6g, phases %g/%g, %zu symbols", carrier, levels[0], levels[1],
                      symbols.size());
        SCOPED_TRACE(name);
        query(settings);
        sendSymbols(symbols);
        ASSERT_EQ(query(":SYST:ERR?"), "0, No error");

        const CModulatGenUnit& unit = gb_pCInstrument->image().m_modulat[0];
        ASSERT_FALSE(unit.IsSequencerUsed());  // short designs: one segment played over and over
        const std::vector<double> seg = segmentCodes();
        ASSERT_FALSE(seg.empty());
        const double sclk = unit.GetSclk();
        ASSERT_GT(sclk, 0.0);
        // The list may be laid out more than once in the segment; each symbol lasts 1 / baud
        // within the rate tolerance.
        const double perList = static_cast<double>(symbols.size()) * sclk / kBaud;
        const std::size_t copies = static_cast<std::size_t>(std::lround(static_cast<double>(seg.size()) / perList));
        ASSERT_GE(copies, 1u);
        const std::size_t nSym = copies * symbols.size();
        const double span = static_cast<double>(seg.size()) / static_cast<double>(nSym);
        EXPECT_NEAR(span * kBaud / sclk, 1.0, 0.02);

        // Two plays of the segment against one carrier at the set frequency.
        std::vector<double> played(seg);
        played.insert(played.end(), seg.begin(), seg.end());
        for (double& v : played) v -= kMid;
        const double w = 2.0 * kPi * carrier / sclk;
        std::string found;
        bool wrong = false;
        for (std::size_t k = 0; k < 2 * nSym; ++k) {
          const double margin = 0.1 * span + 2.0;
          const auto from = static_cast<std::size_t>(std::ceil(static_cast<double>(k) * span + margin));
          const auto to = static_cast<std::size_t>(std::floor(static_cast<double>(k + 1) * span - margin));
          const Fit f = FitCarrier(played, from, to, w);
          const double level = levels[symbols[k % symbols.size()] & 1];
          found += (k ? ", " : "") + std::to_string(std::lround(std::fmod(f.phase + 360.0, 360.0)));
          if (std::fabs(AngleDiff(f.phase, level)) > kPhaseTol || f.ampl < 0.95 * kMid) wrong = true;
        }
        EXPECT_FALSE(wrong) << "phases of two plays: " << found;
      }
    }
  }
}

TEST_F(PskPhaseExecTest, ADesignThatCannotBeMadeIsRefusedWithItsError) {
  query("*RST;:FUNC:MODE MOD;:MOD:TYPE PSK;:PSK:TYPE PSK;:MOD:CARR 5.3e6;:PSK:PHAS 37;:PSK:PHAS:SHIF 161;"
        ":PSK:BAUD 4.1e5");
  sendSymbols({0, 1, 1, 0, 1, 0, 0, 0, 1, 1});
  ASSERT_EQ(query(":SYST:ERR?"), "0, No error");
  const std::vector<double> before = segmentCodes();
  ASSERT_FALSE(before.empty());
  // A 1 GHz carrier leaves cycles of two samples at most, too short to lay these phases
  // out: the settings conflict is reported and the segment that was there stays.
  query(":MOD:CARR 1e9");
  EXPECT_EQ(query(":SYST:ERR?"), "-725, modulations settings conflict");
  EXPECT_EQ(segmentCodes(), before);
}

}  // namespace
