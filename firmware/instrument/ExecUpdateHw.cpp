// The hardware update after each message and front-panel change: every pending request
// of both parts, under the LAN access lock, with the interface threads let in between
// the steps.
#include <exception>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/LanAccGuard.h"
#include "platform/clock.h"

namespace {
constexpr long kRowUndefinedError = 115;
}  // namespace

void CInstrument::updateHw() {
  updateParts();
  // A failure the image caught (in a reset, a re-programming or an update step) is
  // reported once, so a half-done operation does not pass as success.
  if (m_image->m_failureMark.take()) AddError(kRowUndefinedError);
}

void CInstrument::updateParts() {
  for (std::uint16_t part = 0; part < 2; ++part) {
    for (std::size_t b = 0; b < SUPDATE_FLAG::kBytes; ++b) m_updRequestsSeen[part].bytes[b] |= m_updFlag[part].bytes[b];
  }
  LanAccGuard lan;
  Csettings& settings = m_image->m_settings;
  for (std::uint16_t part = 0; part < 2; ++part) {
    try {
      int passes = 0;
      for (;;) {
        if (m_watchUpdatePass) m_watchUpdatePass(part, m_updFlag[part]);
        const std::uint16_t result = m_image->doUpdateHardware(&m_updFlag[part], part);
        if (result == UPD_RESULT_DONE) break;
        switch (result) {
          case UPD_RESULT_COUPLED_SET_DEVICE:
            m_updFlag[1].raise(UPD_COUPLED_SET_DEVICE);
            break;
          case UPD_RESULT_COUPLED_BUS_TRIGGER:
            m_updFlag[1].raise(UPD_BUS_TRIGGER);
            break;
          case UPD_RESULT_COUPLE_OFFSET:
            m_updFlag[1].raise(UPD_COUPLE_OFFSET);
            break;
          case UPD_RESULT_CALIB_COUPLED:
            for (std::uint16_t p = 0; p < 2; ++p) {
              m_updFlag[p].raise(UPD_AMPL_OFFS_CH0);
              m_updFlag[p].raise(UPD_AMPL_OFFS_CH1);
              m_updFlag[p].raise(UPD_USER_WAVE);
              settings.setMustUpRef(p, 1);
              settings.setMustUpSclk(p, 1);
            }
            m_updFlag[1].raise(UPD_COUPLED_SET_DEVICE);
            break;
          case UPD_RESULT_CALIB_DIGITAL:
            m_updFlag[0].raise(UPD_AMPL_OFFS_CH0);
            m_updFlag[0].raise(UPD_AMPL_OFFS_CH1);
            m_updFlag[0].raise(UPD_DIGITAL_WAVE);
            settings.setMustUpRef(0, 1);
            settings.setMustUpSclk(0, 1);
            break;
          case UPD_RESULT_COUPLED_MANUAL_TRIGGER:
            m_updFlag[1].raise(UPD_MANUAL_TRIGGER);
            break;
          case UPD_RESULT_CALIB_DIGITAL_COMP:
            m_updFlag[0].raise(UPD_AMPL_OFFS_CH0);
            m_updFlag[0].raise(UPD_AMPL_OFFS_CH1);
            m_updFlag[0].raise(UPD_USER_WAVE);
            m_updFlag[0].raise(UPD_DIGITAL_WAVE);
            settings.setMustUpRef(0, 1);
            settings.setMustUpSclk(0, 1);
            break;
          default:
            AddError(result);
            break;
        }
        if (++passes >= kMaxUpdatePasses) {
          // A pass that keeps answering without clearing its request would never end.
          LOG_ERR_AT("CInstrument::", "part %u still busy after %d passes (last result 0x%04x).\n",
                     static_cast<unsigned>(part), passes, static_cast<unsigned>(result));
          AddError(117);
          break;
        }
        if (lan.held()) {
          lan.release();
          platform::sleepMs(1);
          lan.take();
        }
      }
    } catch (const std::exception& e) {
      LOG_ERR("CInstrument::%s() (line %d): exception while updating part %u: %s.\n", __func__, __LINE__,
              static_cast<unsigned>(part), e.what());
      return;
    } catch (...) {
      LOG_ERR("CInstrument::%s() (line %d): unknown exception while updating part %u.\n", __func__,
              __LINE__, static_cast<unsigned>(part));
      return;
    }
  }
}
