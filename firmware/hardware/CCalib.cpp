/*
 * Holds the factory calibration block in two CCalib_buffer copies, 0 stored and 1 working, with
 * status choosing the one in use (0 selects stored). readCalibValues fills both copies from the
 * EEPROM at kEepromBase. writeCalibValues copies the working buffer over the stored one and writes
 * it all, and writeCurrentCalibValue writes only the current point's bytes. setCalibValue checks a
 * value against the kRules row of the current point, stores it at the block offset from
 * calibArrayinf, and passes it to applyPoint. applyPoint sends it to the image's trimmer trains,
 * outputs, delay lines and sample clock, or to the connected programmer or pods. The clkxComp
 * table is recomputed from the buffer in use after each read and full write.
 */
#include "firmware/hardware/CCalib.h"

#include <algorithm>
#include <optional>

#include "firmware/foundation/Log.h"
#include "firmware/hardware/CCalibDefaults.h"
#include "firmware/hardware/CMicroWireEeprom.h"
#include "firmware/hardware/CSerialGeneric.h"
#include "firmware/instrument/CImageInstr.h"

namespace {

using calib_layout::entryOfChannel;
using calib_layout::kKindNone;
using calib_layout::kKindPerChannel;
using calib_layout::kKindPerPart;

// What setting a point does at once.
enum class EPointAction : std::uint8_t {
  Refused,          // check point without a value
  Trimmer0Part0,    // trimmer 0 of part 0's trimmer train
  OffsetTrimmer1,   // offset trimmer 1 of the channel
  PreampTrimmer,    // preamplifier trimmer of the channel
  AmplCalib,        // amplitude calibration byte of the channel's output
  OffsetTrimmer2,   // offset trimmer 2 of the channel
  PartTrimmer,      // position 1 of part 0's train or position 0 of part 1's
  SkewZero,         // zero point of the part's inter-channel skew line
  ClkComp,          // clock-compensation correction of a band
  MarkerZero,       // zero point of the part's marker line
  Trimmer1Part1,    // position 1 of part 1's trimmer train
  CoupleSkewZero,   // zero point of part 1's coupled-skew line
  CoupledClock,     // part 0 clock (500 + v) MHz, both parts re-programmed coupled
  PodDelay,         // delay of one bit of a digital pod
  PodReset,         // both pods back to uncalibrated levels, nothing stored
  DigitalClock,     // part 0 clock v MHz, part 0 and the digital bank re-programmed
};

// A row admits v only when min <= v <= max; the default row, Refused with min 0 and max -1, admits
// no value.
struct SPointRule {
  EPointAction action = EPointAction::Refused;
  std::int16_t min = 0;
  std::int16_t max = -1;
};

// Builds the table at compile time, with row p - 1 for point p. set fills an inclusive range of
// points, and the calls below cover points 1 to 67 without a gap.
constexpr std::array<SPointRule, 67> makeRules() {
  std::array<SPointRule, 67> r{};
  auto set = [&r](int first, int last, EPointAction a, std::int16_t lo, std::int16_t hi) {
    for (int p = first; p <= last; ++p) r[static_cast<std::size_t>(p - 1)] = {a, lo, hi};
  };
  set(1, 1, EPointAction::Trimmer0Part0, 0, 255);
  set(2, 2, EPointAction::OffsetTrimmer1, 0, 255);
  set(3, 4, EPointAction::PreampTrimmer, 0, 255);
  set(5, 6, EPointAction::AmplCalib, 0, 255);
  set(7, 14, EPointAction::OffsetTrimmer2, 0, 255);
  set(15, 17, EPointAction::Refused, 0, -1);
  set(18, 18, EPointAction::PartTrimmer, 0, 255);
  set(19, 19, EPointAction::SkewZero, -256, 256);
  set(20, 30, EPointAction::ClkComp, -256, 256);
  set(31, 31, EPointAction::MarkerZero, -256, 256);
  set(32, 32, EPointAction::Refused, 0, -1);
  set(33, 33, EPointAction::Trimmer1Part1, 0, 255);
  set(34, 34, EPointAction::CoupleSkewZero, -256, 256);
  set(35, 36, EPointAction::CoupledClock, 0, 600);
  set(37, 64, EPointAction::PodDelay, 0, 255);
  set(65, 66, EPointAction::PodReset, -32768, 32767);
  set(67, 67, EPointAction::DigitalClock, 100, 2300);
  return r;
}

constexpr std::array<SPointRule, 67> kRules = makeRules();

}  // namespace

CCalib::CCalib() = default;

// calNb holds the point index, so 1 makes point 2 current; status 0 makes inUse() select the
// stored buffer.
void CCalib::init() {
  calNb = 1;
  status = 0;
}

// n counts from 1 and calNb from 0: setCalNb(5) sets calNb to 4 and returns 1, and a second
// setCalNb(5) returns 0.
std::uint16_t CCalib::setCalNb(std::uint16_t n) {
  if (n == 0 || n > kPoints) return 2;
  if (n - 1 == calNb) return 0;
  calNb = static_cast<std::uint16_t>(n - 1);
  return 1;
}

std::uint16_t CCalib::readCalibValues() {
  // The 0xFF fill makes any byte the read leaves untouched count as blank.
  std::array<std::uint8_t, CCalib_buffer::kSize> scratch{};
  scratch.fill(0xFF);
  CMicroWireEeprom eeprom(CMicroWireEeprom::kPortRegister);
  eeprom.EEPROMReadByteBuff(kEepromBase, scratch.data(), static_cast<std::uint32_t>(scratch.size()));

  // The status is judged right after the read. Each branch below ends with both buffers equal, so
  // the working values start as a copy of the stored ones.
  m_eepromFaulty = !eeprom.ok();
  if (m_eepromFaulty) {
    // A chip that does not answer reads like a blank one; writing the defaults over it
    // would erase the factory calibration once it answers again.
    LOG_ERR("CCalib::%s() (line=%d): the EEPROM does not answer; running on the default calibration, "
            "nothing written.\n",
            __func__, __LINE__);
    calBuffer[0] = CCalib_buffer::kDefaultFill;
    calBuffer[1] = calBuffer[0];
  } else if (std::any_of(scratch.begin(), scratch.end(), [](std::uint8_t b) { return b != 0xFF; })) {
    calBuffer[0] = CCalib_buffer(scratch);
    calBuffer[1] = calBuffer[0];
  } else {
    LOG_INF("CCalib::%s() (line=%d): blank calibration block; writing the defaults.\n", __func__, __LINE__);
    calBuffer[0] = CCalib_buffer::kDefaultFill;
    calBuffer[1] = calBuffer[0];
    eeprom.EEPROMWriteByteBuff(kEepromBase, calBuffer[0].bytes().data(),
                               static_cast<std::uint32_t>(CCalib_buffer::kSize));
    // A failed default write is only logged; the function still returns 0, with the defaults in
    // both buffers.
    if (!eeprom.ok()) {
      LOG_ERR("CCalib::%s() (line=%d): the EEPROM did not take the default calibration (status 0x%x).\n", __func__,
              __LINE__, unsigned{eeprom.status()});
    }
  }
  computeClkxCompensation(0);
  computeClkxCompensation(1);
  return 0;
}

std::uint16_t CCalib::writeCalibValues() {
  // The copy comes before the write, so the stored buffer holds the working values even when the
  // EEPROM refuses them.
  calBuffer[0] = calBuffer[1];
  CMicroWireEeprom eeprom(CMicroWireEeprom::kPortRegister);
  eeprom.EEPROMWriteByteBuff(kEepromBase, calBuffer[0].bytes().data(), static_cast<std::uint32_t>(CCalib_buffer::kSize));
  // The compensation is recomputed before the status check, so it follows the new values in either
  // outcome.
  computeClkxCompensation(0);
  computeClkxCompensation(1);
  if (!eeprom.ok()) {
    LOG_ERR("CCalib::%s() (line=%d): the EEPROM did not take the calibration block (status 0x%x).\n", __func__,
            __LINE__, unsigned{eeprom.status()});
    return kStoreFailed;
  }
  return 0;
}

std::uint16_t CCalib::writeCurrentCalibValue(std::uint16_t c) {
  const SCalibPointLayout& l = calibArrayinf[calNb];
  // Points of kind kKindNone have no bytes, so they succeed without writing anything.
  if (l.kind == kKindNone) return 0;
  const auto at = entryOfChannel(l, c);
  if (!at) {
    LOG_ERR("CCalib::%s() (line=%d): invalid channel %u for point %u.\n", __func__, __LINE__, unsigned{c},
            unsigned{calNb} + 1u);
    return kRowIllegalArgument;
  }
  const auto v = static_cast<std::uint16_t>(getCalibValues(c, calNb));
  const auto a = static_cast<std::uint16_t>(kEepromBase + *at);
  CMicroWireEeprom eeprom(CMicroWireEeprom::kPortRegister);
  // The low byte goes to the entry's EEPROM address, and for 2-byte entries the high byte goes to
  // the next one; a block byte 20 lands at EEPROM bytes 30 and 31.
  eeprom.EEPROMWriteByte(a, static_cast<std::uint8_t>(v & 0xFF));
  if (l.size == 2) eeprom.EEPROMWriteByte(static_cast<std::uint16_t>(a + 1), static_cast<std::uint8_t>(v >> 8));
  if (!eeprom.ok()) {
    LOG_ERR("CCalib::%s() (line=%d): the EEPROM did not take point %u (status 0x%x).\n", __func__, __LINE__,
            unsigned{calNb} + 1u, unsigned{eeprom.status()});
    return kStoreFailed;
  }
  return 0;
}

std::int16_t CCalib::getCalibValues(std::uint16_t c, std::uint16_t n) const {
  return calibValueOfBlock(*this, c, n);
}

std::uint16_t CCalib::setCalibValue(std::int16_t v, CImageInstr* image) {
  if (image == nullptr) return kRowIllegalArgument;
  // Any non-zero active part maps to part 1.
  const std::uint16_t p = image->getFirmwareActivePart() == 0 ? 0 : 1;
  const std::uint16_t c = image->getFirmwareActiveChannel();
  const std::uint16_t chanPart = image->getfirmwareActiveChanPart();
  const std::uint16_t point = static_cast<std::uint16_t>(calNb + 1);
  const SPointRule& rule = kRules[calNb];

  // PodReset skips both the range check and the store; its only effect is the pod reset in
  // applyPoint.
  if (rule.action != EPointAction::PodReset) {
    // Rejection comes before any byte is stored or sent: for point 19, SkewZero with range
    // -256..256, a value of 300 returns kRowIllegalArgument.
    if (rule.action == EPointAction::Refused || v < rule.min || v > rule.max) return kRowIllegalArgument;
    const SCalibPointLayout& l = calibArrayinf[calNb];
    // The block offset is the layout offset plus step times the part for per-part points, or plus
    // step times the channel for per-channel points; other kinds use the offset alone.
    std::uint16_t at = l.offset;
    if (l.kind == kKindPerPart) at = static_cast<std::uint16_t>(at + l.step * p);
    if (l.kind == kKindPerChannel) {
      // Channels above 3 are refused only for per-channel points, and still before anything is
      // stored.
      if (c > 3) return kRowIllegalArgument;
      at = static_cast<std::uint16_t>(at + l.step * c);
    }
    if (l.size == 1) {
      inUse()[at] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) & 0xFF);
    } else {
      inUse().set16(at, v);
    }
  }
  applyPoint(point, v, p, c, chanPart, image);
  return 0;
}

void CCalib::applyPoint(std::uint16_t point, std::int16_t v, std::uint16_t p, std::uint16_t c,
                        std::uint16_t chanPart, CImageInstr* image) {
  const auto byte = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) & 0xFF);
  switch (kRules[static_cast<std::size_t>(point - 1)].action) {
    case EPointAction::Refused: break;
    case EPointAction::Trimmer0Part0: image->m_trimmerTrain[0].setTrimmerInf(byte, 0, 1); break;
    case EPointAction::OffsetTrimmer1: image->m_outputHard.updateOffsetCalibTrimmer(byte, c, 1, 1, image); break;
    case EPointAction::PreampTrimmer: {
      CSerialSmallTrain train;
      train.setSerData(byte, &image->m_serialCsReg, PreampTrimStrobeAddr[c & 3], 8, 0, 1);
      break;
    }
    case EPointAction::AmplCalib: {
      // The output index is 2p + chanPart, kept to 0..3, so part 1 with chanPart 1 selects output
      // 3.
      const auto ch = static_cast<std::uint16_t>((2 * p + chanPart) & 3);
      COutput& out = image->m_output[ch];
      out.computeAmplOffsNumbers(byte);
      image->m_outputHard.writeAmplOffsNumbers(&out.hardData(), ch, image);
      break;
    }
    case EPointAction::OffsetTrimmer2: image->m_outputHard.updateOffsetCalibTrimmer(byte, c, 2, 1, image); break;
    case EPointAction::PartTrimmer:
      if (p == 0) {
        image->m_trimmerTrain[0].setTrimmerInf(byte, 1, 1);
      } else {
        image->m_trimmerTrain[1].setTrimmerInf(byte, 0, 1);
      }
      break;
    case EPointAction::SkewZero:
      // The delay number is computed from v on a base of 0, so v alone sets the zero of part p's
      // skew line.
      image->m_skewDelay[p].sendNewDelay(CDelays::computeDelayNumber(std::int16_t{0}, v), 0, image);
      break;
    case EPointAction::ClkComp: {
      // Points 20..30 give bands 1..11, and the base comes from part p's row of twelve: point 25
      // on part 1 uses band 6 and clkxCompValBasis[18].
      const std::uint16_t band = static_cast<std::uint16_t>(point - 19);
      setDelayClkx(computeDelayNumbers(v, clkxCompValBasis[12u * p + band], calibFactor[band]), p, image);
      break;
    }
    case EPointAction::MarkerZero:
      image->m_markerDelay[p].sendHwValue(CDelays::computeDelayNumber(std::int16_t{0}, v), image);
      break;
    case EPointAction::Trimmer1Part1: image->m_trimmerTrain[1].setTrimmerInf(byte, 1, 1); break;
    case EPointAction::CoupleSkewZero:
      image->m_coupleSkewDelay.sendNewDelay(CDelays::computeDelayNumber(std::int16_t{0}, v), 1, image);
      break;
    case EPointAction::CoupledClock:
      // v counts MHz above 500, so v = 100 programs 600e6 Hz before bank 3 is re-programmed.
      image->m_sampleClock.setSclkVal(v * 1e6 + 500e6, 0);
      setDevice(3, image);
      break;
    case EPointAction::PodDelay:
      // Points 37..50 drive bits 1..14 of pod 0, and points 51..64 drive bits 1..14 of pod 1, all
      // in mode 1.
      if (point <= 50) {
        podCalValue(byte, static_cast<std::uint8_t>(point - 36), 1, 0);
      } else {
        podCalValue(byte, static_cast<std::uint8_t>(point - 50), 1, 1);
      }
      break;
    case EPointAction::PodReset:
      podCalValue(0, 1, 0, 0);
      podCalValue(0, 1, 0, 1);
      break;
    case EPointAction::DigitalClock:
      // Here v is the clock itself in MHz, so v = 1000 programs 1e9 Hz before bank 0 is
      // re-programmed.
      image->m_sampleClock.setSclkVal(v * 1e6, 0);
      setDevice(0, image);
      break;
  }
}

// Without a connected programmer nothing is re-programmed and nothing reports it; podCalValue
// behaves the same way for the pods.
void CCalib::setDevice(std::uint16_t bank, CImageInstr* image) const {
  if (m_programmer != nullptr) m_programmer->setDevice(image, bank);
}

void CCalib::podCalValue(std::uint16_t value, std::uint8_t bit, std::uint8_t mode, std::uint16_t pod) {
  if (m_pods != nullptr) m_pods->setCalValue(value, bit, mode, pod);
}

// Parts above 1 are ignored, and the table comes from whichever buffer status selects.
void CCalib::computeClkxCompensation(std::uint16_t p) {
  if (p > 1) return;
  clkxComp[p] = calib_layout::clkxCompOfBlock(inUse().bytes(), p);
}

int CCalib::getClkxCompINT(std::uint16_t p, std::uint16_t band) const {
  if (p >= 2 || band >= 12) return 0;
  return clkxComp[p][band];
}

std::int16_t CCalib::computeDelayNumbers(std::int16_t v, std::int16_t base, double factor) {
  // The compensation n is divided by CDelays::kCalibUnit and rounded half away from zero into a
  // delay-line number.
  const std::int16_t n = setClkcComp(v, base, factor);
  return calib_layout::roundHalfAway(n / CDelays::kCalibUnit);
}

void CCalib::setDelayClkx(std::int16_t number, std::uint16_t p, CImageInstr* image) const {
  CDelays& line = image->m_clkCompDelay[p & 1];
  // The hardware is set first and the number recorded after, so the line's delay number matches
  // what was sent.
  line.sendHwValue(number, image);
  line.setDelayNb(number);
}

void CCalib::writeAmplBaseLineTrimmerValue(std::uint16_t c, std::uint16_t sel, CImageInstr* image) const {
  // These checks keep both the strobe index and block byte 1 + 3c + sel in range; for example, c =
  // 2 with sel = 1 reads block byte 8.
  if (c > 3 || sel < 1 || sel > 2) {
    LOG_ERR("CCalib::%s() (line=%d): invalid channel %u or selector %u.\n", __func__, __LINE__, unsigned{c},
            unsigned{sel});
    return;
  }
  CSerialSmallTrain train;
  train.setSerData(inUse()[1u + 3u * c + sel], &image->m_serialCsReg, PreampTrimStrobeAddr[c], 8, 0, 1);
}
