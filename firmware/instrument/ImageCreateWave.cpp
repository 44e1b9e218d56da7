// Computed waveforms: a generator unit of a part designs its wave and writes it into the
// part's arbitrary memory; the amplitude and offset the design needs go to the outputs.
#include <array>

#include "firmware/instrument/ErrorRows.h"
#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/hardware/OutputTables.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/waveunits/CWavGenUnit.h"

namespace {

using instrument_rows::kRowSettingsConflict;
using instrument_rows::kRowUndefined;
constexpr std::uint8_t kSegTableMode = 1;

// Design channel i of part p: firmware channel {1, 0, 3, 2}[2p + i], user channel 2p + i + 1.
constexpr std::array<std::uint16_t, 4> kDesignFirmwareChannel = {1, 0, 3, 2};

}  // namespace

std::uint16_t CImageInstr::CreateWave(SUPDATE_FLAG* flags, std::uint16_t part, std::uint16_t userChannel,
                                      std::uint16_t /*kind*/, CWavGenUnit& unit) {
  std::uint16_t row = 0;
  try {
    const std::uint16_t p = part & 1;
    const std::uint8_t runFlag = m_operatingMode[p].getInitContState() == 0 ? 1 : 0;
    const std::uint16_t fw = static_cast<std::uint16_t>(2 * getFirmwareActivePart() + getfirmwareActiveChanPart());
    const std::uint16_t amplType = m_output[fw & 3].getVoltLimit();
    if (unit.IsRebuildNeeded(amplType, runFlag)) {
      row = unit.CreateWave(userChannel, *this, amplType, runFlag, kSegTableMode);
    }
    if (row != 0) {
      m_userExtWave.resetTempInf();
      return row;
    }
    if (flags != nullptr) flags->raise(UPD_SET_DEVICE);
    std::array<float, 4> ampl{};
    std::array<float, 4> offs{};
    const std::uint8_t mask = unit.ShouldSetOutputSettings(ampl.data(), offs.data());
    row = static_cast<std::uint16_t>(NormalizeErrCode(UpdateDevOutputSettings(p, ampl.data(), offs.data(), mask)));
  } catch (...) {
    reportCaughtException("CImageInstr", "CreateWave", __LINE__, nullptr);
    // A failure is never reported as success.
    if (row == 0) row = kRowUndefined;
  }
  return row;
}

std::uint16_t CImageInstr::UpdateDevOutputSettings(std::uint16_t part, float* ampl, float* offs, std::uint8_t mask) {
  std::uint16_t row = 0;
  try {
    const std::uint16_t p = part & 1;
    for (std::uint16_t i = 0; i < 2; ++i) {
      const std::uint8_t b = (mask >> (2 * i)) & 3;
      if (b == 0) continue;
      const std::uint16_t c = kDesignFirmwareChannel[2 * p + i];
      const std::uint16_t u = static_cast<std::uint16_t>(2 * p + i + 1);
      COutput& out = m_output[c];
      const std::uint8_t m = out.getVoltLimit() & 3;
      // Designs are in the user's units; in voltage-limit modes 2 and 3 the output's
      // hardware amplitude is twice the user's.
      const float hardScale = m >= 2 ? 2.0f : 1.0f;
      if ((b & 1) == 0) ampl[i] = out.hardData().hardAmpl / hardScale;
      if ((b & 2) == 0) offs[i] = out.hardData().hardOffs;
      const std::uint8_t k = out.getVoltLimitCal();
      if (ampl[i] < output_tables::MinAmpl[m] || ampl[i] > output_tables::MaxAmpl[m]) {
        row = kRowSettingsConflict;
        LOG_ERR("CImageInstr::%s() (line=%d): ampl=%0.2f is out of range [%0.2f:%0.2f] (part=%u, usrChan=%u).\n",
                "UpdateDevOutputSettings", __LINE__, static_cast<double>(ampl[i]),
                static_cast<double>(output_tables::MinAmpl[m]), static_cast<double>(output_tables::MaxAmpl[m]),
                static_cast<unsigned>(p), static_cast<unsigned>(u));
        continue;
      }
      out.setHardAmpOffsData(ampl[i] * hardScale, offs[i], k, amplCalByte(c));
      WriteAmplOffsNumbers(c);
    }
  } catch (...) {
    reportCaughtException("CImageInstr", "UpdateDevOutputSettings", __LINE__, nullptr);
    if (row == 0) row = kRowUndefined;
  }
  return row;
}
