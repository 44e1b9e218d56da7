// The image's writers of output settings: the hardware numbers of one output.
#include "firmware/hardware/DeviceOptions.h"
#include "firmware/instrument/CImageInstr.h"

void CImageInstr::WriteAmplOffsNumbers(int channel) {
  try {
    if (channel < 0 || channel > 3) return;
    COutput& out = m_output[static_cast<std::size_t>(channel)];
    // With the new on/off algorithm an output that is off keeps its numbers until it is
    // switched on.
    if (GetDevBitsOpts(kDevOptNewOutputOnOff) != 0 && out.getOutpState() != 1) return;
    m_outputHard.writeAmplOffsNumbers(&out.hardData(), static_cast<std::uint16_t>(channel), this);
  } catch (...) {
    reportCaughtException("CImageInstr", "WriteAmplOffsNumbers", __LINE__, &m_failureMark);
  }
}
