/*
 * Turns an output's amplitude and offset data into writes on the part's control train. The offset
 * trimmer is written first, from calibration block bytes, and then the attenuator and DAC numbers
 * in the order picked by the data's attnChange code. Firmware channels 0 and 1 use the part-A
 * train and 2 and 3 the part-B train; higher channels are ignored.
 */
#include "firmware/hardware/CoutputHard.h"

#include "firmware/hardware/COutput.h"
#include "firmware/hardware/CSerialGeneric.h"
#include "firmware/hardware/OutputTables.h"
#include "firmware/instrument/CImageInstr.h"

namespace {
// Calibration points 7..14 keep their per-channel bytes from 21 with step 8, so byte k of channel
// c is at 21 + 8c + k.
constexpr std::uint16_t kTrimmerBlockBase = 21;  // eight trimmer bytes per channel
}

void CoutputHard::writeAmplOffsNumbers(_SHARD_AMPL_OFFS_DATA_* d, std::uint16_t c, CImageInstr* image) {
  if (c > 3) return;
  const ICalibData& cal = image->calib();
  const auto base = static_cast<std::uint16_t>(kTrimmerBlockBase + 8 * c);
  std::uint16_t value;
  const std::uint16_t point = cal.getCalNb();
  // While point 6..13 is being calibrated, its own byte is used. For example, channel 1 at point 9
  // reads byte 21 + 8 + 3 = 32.
  if (cal.getStatus() == 1 && point >= 6 && point <= 13) {
    // Calibrating an offset level: the point's own byte.
    value = cal.getBlockByte(static_cast<std::uint16_t>(base + point - 6));
  } else {
    const std::uint8_t r = d->offsRange;
    // Range r pairs bytes r-1 and r, except ranges 0 and 6, which pass byte r twice. For example,
    // range 3 reads base+2 and base+3.
    const std::uint16_t low = (r == 0 || r == 6) ? r : static_cast<std::uint16_t>(r - 1);
    value = COutput::computeOffsTrimmerVal(d->hardOffs, r, cal.getBlockByte(static_cast<std::uint16_t>(base + low)),
                                           cal.getBlockByte(static_cast<std::uint16_t>(base + r)));
  }
  updateOffsetCalibTrimmer(value, c, 2, 0, image);
  // Code 2 sends the attenuator before the DAC numbers and code 3 after them. Code 1 sends only
  // the DAC numbers, and any other code sends neither.
  switch (d->attnChange) {
    case 2:
      sendAttenuator(d->attnStep, c, image);
      updateSerialTrain(d->amplDacNb, d->offsDacNb, c, 1, image);
      break;
    case 3:
      updateSerialTrain(d->amplDacNb, d->offsDacNb, c, 1, image);
      sendAttenuator(d->attnStep, c, image);
      break;
    case 1: updateSerialTrain(d->amplDacNb, d->offsDacNb, c, 1, image); break;
    default: break;
  }
  // Cleared so that a later call without a new change writes only the trimmer.
  d->attnChange = 0;
}

void CoutputHard::sendAttenuator(std::uint8_t step, std::uint16_t c, CImageInstr* image) {
  CSerialSmallTrain attn;
  attn.setSerData(static_cast<std::uint8_t>(step * 2), &image->m_serialCsReg, output_tables::AttnStrobeAddr[c & 3], 6,
                  2, 1);
}

void CoutputHard::updateOffsetCalibTrimmer(std::uint16_t value, std::uint16_t c, std::uint16_t trimmer,
                                           std::uint8_t send, CImageInstr* image) {
  if (c > 3) return;
  const bool firstOfPart = c == 0 || c == 2;
  // Trimmer 1 gives selector 0 or 2 and any other trimmer gives 1 or 3. The first channel of each
  // part (0 or 2) takes the lower value of the pair.
  const std::uint16_t selector = static_cast<std::uint16_t>((firstOfPart ? 0 : 2) + (trimmer == 1 ? 0 : 1));
  if (c < 2) {
    image->m_trainPartA.setTrimCalib(value, selector, send);
  } else {
    image->m_trainPartB.setTrimCalib(value, selector, send);
  }
}

void CoutputHard::updateSerialTrain(std::uint16_t ampl, std::uint16_t offs, std::uint16_t c, std::uint8_t send,
                                    CImageInstr* image) {
  // The train names its outputs by user channel: firmware channels 0, 1, 2, 3 are user
  // channels 2, 1, 4, 3.
  switch (c) {
    case 0: image->m_trainPartA.updateAmplitudeOffsetCh2(ampl, offs, send); break;
    case 1: image->m_trainPartA.updateAmplitudeOffsetCh1(ampl, offs, send); break;
    case 2: image->m_trainPartB.updateAmplitudeOffsetCh4(ampl, offs, send); break;
    case 3: image->m_trainPartB.updateAmplitudeOffsetCh3(ampl, offs, send); break;
    default: break;
  }
}
