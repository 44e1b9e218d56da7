#pragma once
// Small register steps shared by the re-programming sequences of the settings cache:
// bits of a bank register changed and written, registers rewritten from their shadow,
// bits pulsed, and the rules that several sequences read alike.
#include <cstdint>
#include <initializer_list>

#include "firmware/hardware/CparalleleInfProg.h"
#include "firmware/hardware/CSclk.h"
#include "firmware/wavemem/BankReg.h"

namespace settings_steps {

constexpr std::uint16_t kDigitalBank = 2;
// The segment number that marks a jump in the sequencer's segment table.
constexpr std::uint16_t kSegJumpMarker = 33013;
// The lowest external sample clock (Hz).
constexpr double kMinExtSclk = 75e6;
// The wait after a trigger or sequence step of the re-programming (ms).
constexpr std::uint32_t kTriggerMs = 10;
// A part whose coupling status (2 or 4) makes it follow its partner's clock.
constexpr bool followsPartner(std::uint16_t status) { return status == 2 || status == 4; }

// Bank register offsets and bits the sequences touch directly.
constexpr std::uint16_t kR00 = 0x00;
constexpr std::uint16_t kR08 = 0x08;
constexpr std::uint16_t kR10 = 0x10;
constexpr std::uint16_t kR14 = 0x14;
constexpr std::uint16_t kR1C = 0x1C;
constexpr std::uint16_t kR20 = 0x20;
constexpr std::uint16_t kR24 = 0x24;
constexpr std::uint16_t kR28 = 0x28;
constexpr std::uint16_t kR2C = 0x2C;
constexpr std::uint16_t bit(unsigned n) { return static_cast<std::uint16_t>(1u << n); }

inline void setBit(CparalleleInf& p, std::uint16_t bank, std::uint16_t offset, std::uint16_t mask) {
  CCntrlReg& r = bankReg(p, bank, offset);
  r.setBits(mask);
  r.writeWord();
}
inline void clearBit(CparalleleInf& p, std::uint16_t bank, std::uint16_t offset, std::uint16_t mask) {
  CCntrlReg& r = bankReg(p, bank, offset);
  r.clearBits(mask);
  r.writeWord();
}
// The shadow written unchanged.
inline void rewrite(CparalleleInf& p, std::uint16_t bank, std::uint16_t offset) { bankReg(p, bank, offset).writeWord(); }
// `times` pulses of a bit: written set, then clear; the shadow ends with the bit clear.
inline void pulse(CparalleleInf& p, std::uint16_t bank, std::uint16_t offset, std::uint16_t mask, int times = 1) {
  CCntrlReg& r = bankReg(p, bank, offset);
  for (int i = 0; i < times; ++i) {
    r.setBits(mask);
    r.writeWord();
    r.clearBits(mask);
    r.writeWord();
  }
}
// One software trigger (a pulse of the trigger-slope bit of +0x00).
inline void softwareTrigger(CparalleleInf& p, std::uint16_t bank) { pulse(p, bank, kR00, bit(5)); }
// The sequencer restart of step 24: +0x10 bit 8, then +0x1C bit 0.
inline void restartPulses(CparalleleInf& p, std::uint16_t bank) {
  pulse(p, bank, kR10, bit(8));
  pulse(p, bank, kR1C, bit(0));
}
inline void forBanks(std::initializer_list<std::uint16_t> banks, auto&& step) {
  for (const std::uint16_t b : banks) step(b);
}

// Steps 16 to 18 on each bank: +0x2C and +0x20 rewritten; +0x2C once more while the
// sequencer plays one segment the plain way, else segment jump mode 2; +0x08 bit 0 cleared.
inline void jumpSetup(CparalleleInfProg& p, const auto& banks, std::uint16_t seqMode, std::uint16_t advMode) {
  for (const std::uint16_t b : banks) {
    rewrite(p, b, kR2C);
    rewrite(p, b, kR20);
  }
  for (const std::uint16_t b : banks) {
    if (seqMode < 12 && advMode == 2) {
      rewrite(p, b, kR2C);
    } else {
      p.setHwSegmJumpMode(b, 2, 1);
    }
  }
  for (const std::uint16_t b : banks) clearBit(p, b, kR08, bit(0));
}

// Whether a bank gets its part's trigger-delay number for operating-mode code `mode`:
// codes 7 and 8 only; main-board revision B (codes 0 and 1) always, later revisions
// only with a non-zero delay count, except code 7 when `code7Always`.
constexpr bool wantsTrigDelay(std::uint16_t boardRev, std::uint16_t mode, std::uint32_t delayCount,
                              bool code7Always) {
  if (mode != 7 && mode != 8) return false;
  if (boardRev <= 1) return true;
  if (mode == 7 && code7Always) return true;
  return delayCount != 0;
}
constexpr bool isIntTimerSource(std::uint16_t source) { return source >= 10 && source <= 16; }
constexpr std::uint16_t kRetriggerSource = 17;
constexpr std::uint16_t kDigitalTrigSource = 18;
constexpr std::uint16_t kDelaySelector = 2;  // trigger delay and re-trigger numbers
// Operating modes whose +0x24 bit 14 is cleared at the start, and those keeping +0x00 bit 14.
constexpr bool clearsR24Bit14(std::uint16_t mode) { return mode == 1 || mode == 2 || mode == 12; }
constexpr bool keepsR00Bit14(std::uint16_t mode) { return mode == 9 || mode == 10; }
// The sequencer is restarted (step 24) unless it plays one segment the plain way.
constexpr bool restartsSequencer(std::uint16_t seqMode, std::uint16_t advMode) { return seqMode > 11 || advMode != 2; }

// The DDS reference selection: 3 with the internal reference oscillator.
inline std::uint16_t ddsReference(const CSclk& c) { return c.getRefOsc() == 0 ? CSclk::kInternalRef : c.getDDSrefVal(); }

}  // namespace settings_steps
