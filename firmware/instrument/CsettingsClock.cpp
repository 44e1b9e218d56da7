// The sample-clock path of a part made to agree with the clock it runs at (clock range,
// clock-compensation line, compensation registers, external and coupled clock sources)
// and the moves of the skew and compensation delay lines.
#include "firmware/instrument/CImageInstr.h"
#include "firmware/instrument/SettingsBankSteps.h"

namespace {

using settings_steps::followsPartner;

constexpr std::uint16_t kFirstClkxPoint = 20;  // clock-compensation points of bands 1 to 11
constexpr std::uint16_t kLastClkxPoint = 30;
constexpr std::uint16_t kCoupledClockLow = 35;  // clock bounds of the coupled compensation
constexpr std::uint16_t kCoupledClockHigh = 36;
constexpr std::uint16_t kDigitalClockPoint = 67;
constexpr std::uint16_t kBandsPerPart = 12;
constexpr std::uint16_t kSkewZeroPoint = 18;  // point 19, 0-based

}  // namespace

// Programs the clock-compensation path of one part for sample clock f. It writes the range value
// first. It then writes either the line value of the calibration point being adjusted or a line
// value interpolated for the band, and last the compensation registers 0 to 2.
void Csettings::setCLKXComp(std::uint16_t part, double f, CImageInstr* image) {
  try {
    // Any part number maps to 0 or 1 here, so part 2 acts on part 0 and part 3 on part 1.
    const std::uint16_t p = part & 1;
    CparalleleInfProg& par = image->m_parallel;
    const ICalibData& cal = image->calib();
    _SSCLK_RANGE_ range;
    // searchSclkRanges fills in the range value, the band index and the fraction inside that band
    // for f; every later step reads this record.
    CSclk::searchSclkRanges(f, &range, image);
    par.writeSclkComp(p, range.cs10RangeVal);

    const std::uint8_t status = cal.getStatus();
    const auto point = static_cast<std::uint16_t>(cal.getCalNb() + 1);
    // The calibration point number is the 0-based getCalNb() plus one. Example: getCalNb() = 24
    // gives point 25, which is within 20..30. Band is then 25 - 19 = 6, the value comes from
    // calibration row 2*p at index 24, and the basis index is 12*p + 6.
    if (status != 0 && point >= kFirstClkxPoint && point <= kLastClkxPoint) {
      // The point being adjusted sets the line; the registers stay.
      const std::uint16_t band = point - (kFirstClkxPoint - 1);
      const std::int16_t v = cal.getCalibValues(static_cast<std::uint16_t>(2 * p), point - 1);
      sendHWCLKXComp(p, CCalib::computeDelayNumbers(v, CCalib::clkxCompValBasis[kBandsPerPart * p + band],
                                                    CCalib::calibFactor[band]),
                     image);
      // This early return leaves registers 0 to 2 untouched while a clock-compensation point is
      // being adjusted.
      return;
    }
    // The line value is taken between the stored values of the band and the next band, weighted by
    // bandFraction. This makes it continuous as f crosses band edges.
    const int low = cal.getClkxCompINT(p, range.bandIndex);
    const int high = cal.getClkxCompINT(p, range.bandIndex + 1);
    sendHWCLKXComp(p,
                   CDelays::computeDelayComp(static_cast<std::int16_t>(low), static_cast<std::int16_t>(high),
                                             range.bandFraction, 0),
                   image);

    // The compensation registers, whatever the part.
    const bool digital = image->m_devOpts.GetDigDatOpt() != CDevOpts::DIG_OPT_NO;
    // Only calibration status 1 zeroes registers at the coupled points 35/36 and the digital point
    // 67. The line step above only asks for a nonzero status.
    const bool calibrating = status == 1;
    // m_clkComp is recomputed for f just before it is read, and only on the branches that use it.
    auto analog = [&]() -> const CCompensation& {
      image->m_clkComp.computeCompensationValue(f);
      return image->m_clkComp;
    };
    // With the parts coupled (state 1), both analog registers take the computed values, except at
    // calibration points 35/36, where both are zeroed.
    if (image->m_couple.getState() == 1) {
      if (calibrating && (point == kCoupledClockLow || point == kCoupledClockHigh)) {
        par.setHWCompensation(0, 0);
        par.setHWCompensation(1, 0);
      } else {
        const CCompensation& c = analog();
        par.setHWCompensation(0, c.getCompensationValue(0));
        par.setHWCompensation(1, c.getCompensationValue(1));
      }
    } else if (digital) {
      // Not coupled but with the digital option, only register 0 carries the analog value.
      par.setHWCompensation(0, analog().getCompensationValue(0));
      par.setHWCompensation(1, 0);
    } else {
      par.setHWCompensation(0, 0);
      par.setHWCompensation(1, 0);
    }
    // Register 2 exists only with the digital-data option; without it, nothing more is written.
    if (!digital) return;
    if (calibrating && point == kDigitalClockPoint) {
      par.setHWCompensation(2, 0);
    } else {
      image->m_clkCompDig.computeCompensationValueDig(f);
      par.setHWCompensation(2, image->m_clkCompDig.getCompensationValue(0));
    }
  } catch (...) {
    // Every exception, including one from an earlier write, ends the call here after it is
    // reported. Any registers written before the failure keep their new values.
    reportFailure("setCLKXComp", __LINE__, image);
  }
}

void Csettings::sendHWCLKXComp(std::uint16_t part, std::int16_t number, CImageInstr* image) {
  try {
    image->m_clkCompDelay[part & 1].sendHwValue(number, image);
  } catch (...) {
    reportFailure("sendHWCLKXComp", __LINE__, image);
  }
}

void Csettings::setSclkExternal(std::uint16_t part, CImageInstr* image) {
  try {
    // Only part 0 takes an external clock here; any other part number returns with nothing
    // changed.
    if (part != 0) return;
    // The DDS of part 0 is powered down, and its mode record is set to 0 so the check is not
    // repeated.
    if (image->m_dds.getDDSPowerMode(0) != 0) {
      image->m_parallel.setDDSPowerDown(0);
      image->m_dds.setDDSPowerMode(0, 0);
    }
    const bool slave = followsPartner(image->m_xInstCouple.getStatus());
    CSerialTrain1PartA& train = image->m_trainPartA;
    // Source code 2 takes the partner's clock when following, and 1 takes the external input.
    train.setSclkSource(slave ? 2 : 1, 0);
    // Part A takes the divider row one below the value searchSclkDivider returns, while
    // setSclkSlave passes that value to part B unchanged. The leader also passes the raster
    // divider index.
    const std::uint16_t row = static_cast<std::uint16_t>(CSclk::searchSclkDivider(m_sclk[0]) - 1);
    if (slave) {
      train.setSclkDivider(row, 1);
    } else {
      train.setSclkDivider(row, image->m_sampleClock.getRasterDividerIndex(), 1);
    }
    // The compensation follows part 0's clock value m_sclk[0].
    setCLKXComp(0, m_sclk[0], image);
  } catch (...) {
    reportFailure("setSclkExternal", __LINE__, image);
  }
}

void Csettings::setSclkSlave(CImageInstr* image) {
  try {
    CSerialTrain1PartB& train = image->m_trainPartB;
    // Part B always takes source code 2 and part 0's clock, and its compensation is set as part 1.
    train.setSclkSource(2, 0);
    train.setSclkDivider(CSclk::searchSclkDivider(m_sclk[0]), 1);
    setCLKXComp(1, m_sclk[0], image);
  } catch (...) {
    reportFailure("setSclkSlave", __LINE__, image);
  }
}

void Csettings::setXinstSkew(std::uint16_t /*part*/, CImageInstr* image) {
  try {
    CDelays& line = image->m_xInstSkewDelay;
    // The skew line is moved from a zero reference of 0 by the coupling skew.
    line.sendNewDelay(CDelays::computeDelayNumber(std::int16_t{0}, image->m_xInstCouple.getSKew()), 0, image);
  } catch (...) {
    reportFailure("setXinstSkew", __LINE__, image);
  }
}

void Csettings::setHwXInstCoupleBits(CImageInstr* image) {
  try {
    CXInstCouple& x = image->m_xInstCouple;
    // The offset is set from part 0's clock before the status is read.
    x.setOffset_0(m_sclk[0]);
    const std::uint16_t status = x.getStatus();
    // Statuses 1 and 3 reset CS0D6 and resend the skew; every other status sets CS0D6 and leaves
    // the skew line as it was. F4 is reset in both cases.
    if (status == 1 || status == 3) {
      image->m_parallel.resetCS0D6(0);
      image->m_trainPartA.resetF4();
      setXinstSkew(0, image);
    } else {
      image->m_parallel.setCS0D6(0);
      image->m_trainPartA.resetF4();
    }
  } catch (...) {
    reportFailure("setHwXInstCoupleBits", __LINE__, image);
  }
}

void Csettings::setDelayClkx(std::uint16_t part, CImageInstr* image) {
  try {
    CDelays& line = image->m_clkCompDelay[part & 1];
    // The line is resent at its current integer delay, so this repeats the last move on the
    // hardware.
    line.sendNewDelay(line.getDelayInt(), 0, image);
  } catch (...) {
    reportFailure("setDelayClkx", __LINE__, image);
  }
}

void Csettings::setInterChanSkewVal(std::uint16_t part, CImageInstr* image) {
  try {
    const std::uint16_t p = part & 1;
    // The zero reference is calibration row 1 for part 0 and row 3 for part 1, at index 18. The
    // line's double delay is applied from there.
    const std::int16_t zero = image->calib().getCalibValues(p == 0 ? 1 : 3, kSkewZeroPoint);
    CDelays& line = image->m_skewDelay[p];
    line.sendNewDelay(CDelays::computeDelayNumber(zero, line.getDelayDouble()), 0, image);
  } catch (...) {
    reportFailure("setInterChanSkewVal", __LINE__, image);
  }
}
