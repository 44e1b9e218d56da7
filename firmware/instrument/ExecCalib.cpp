// The factory calibration commands: calibration mode, the calibration point, its value
// on the active channel, storing the values in the EEPROM; and the application restart
// time.
//
// The calibration writes are open to every client, as on the instrument: they are
// range-checked by the calibration object, every EEPROM write is verified (a failed
// store queues "Device specific error"), and each accepted store is logged.
#include <array>
#include <cstdint>

#include "firmware/instrument/ErrorRows.h"
#include "firmware/foundation/Log.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/scpi/CSwUtilRespond.h"

namespace {

enum : std::uint16_t {
  kIdSecure = 1338,
  kIdSetup = 1339,
  kIdValue = 1340,
  kIdStore = 1341,
  kIdRestart = 1342,
};

using instrument_rows::kRowOutOfRange;
using instrument_rows::kRowIllegalValue;
constexpr std::uint16_t kRowDeviceError = 19;
constexpr std::uint16_t kRowPasswordRequired = 30;
// Points 32..36 (0-based 31..35) are calibrated in part 0 whichever part is active.
constexpr std::uint16_t kFirstPart0Point = 31;
constexpr std::uint16_t kLastPart0Point = 35;
// Calibration number 30 (point 31) holds each part's marker delay calibration.
constexpr std::uint16_t kMarkerDelayNumber = 30;
constexpr std::uint16_t kMarkerDelayChannel[2] = {1, 3};  // firmware channel read per part

// The marker delay calibration v of a part onto its two marker controls: a value below
// 1 belongs to the first (negated), any other to the second; the other gets 0.
void putMarkerCalibration(std::array<CControlBits, 2>& markers, std::int16_t v) {
  if (v < 1) {
    markers[0].setCalVal(static_cast<std::int16_t>(-v));
    markers[1].setCalVal(0);
  } else {
    markers[1].setCalVal(v);
    markers[0].setCalVal(0);
  }
}

}  // namespace

bool CInstrument::doCalibCommand(ExecContext& ctx, const CEXE_CMD& cmd) {
  CImageInstr& img = *m_image;
  CCalib& cal = img.m_calib;
  switch (cmd.id) {
    case kIdSecure: {
      const std::uint8_t on = cmd.arg[0].ucVal;
      if (on > 1) {
        AddError(kRowIllegalValue);
        return true;
      }
      const std::uint8_t before = cal.getStatus();
      cal.setStatus(on);
      if (on == 1) {
        cal.setCalNb(1);
        img.setActiveChannel(1);
        m_updFlag[0].raise(UPD_CALIB);
      } else if (before == 1) {
        // Leaving calibration mode: every setting back to its default, the stored
        // calibration read again from the EEPROM.
        reinitImage();
      }
      return true;
    }
    case kIdSetup: {
      const std::uint16_t result = cal.setCalNb(cmd.arg[0].usVal);
      if (result == 2) {
        AddError(kRowOutOfRange);
      } else if (result == 1 && cal.getStatus() == 1) {
        const std::uint16_t n = cal.getCalNb();
        const std::uint16_t part = n >= kFirstPart0Point && n <= kLastPart0Point ? 0 : ctx.activePart;
        m_updFlag[part & 1].raise(UPD_CALIB);
      }
      return true;
    }
    case kIdValue:
      if (cal.getStatus() != 1) {
        AddError(kRowPasswordRequired);
      } else if (cal.setCalibValue(cmd.arg[0].sVal, &img) != 0) {
        AddError(kRowOutOfRange);
      }
      return true;
    case kIdStore: {
      if (cal.getStatus() != 1) {
        AddError(kRowPasswordRequired);
        return true;
      }
      const std::uint8_t what = cmd.arg[0].ucVal;
      if (what == 1) {
        if (cal.writeCalibValues() != 0) {  // the calibration object logged the failure
          AddError(kRowDeviceError);
          return true;
        }
        LOG_INF("CInstrument::%s() (line %d): calibration block stored.\n", "doCommand", __LINE__);
        for (std::uint16_t p = 0; p < 2; ++p) {
          putMarkerCalibration(img.m_markers[p], cal.getCalibValues(kMarkerDelayChannel[p], kMarkerDelayNumber));
        }
      } else if (what == 0) {
        const std::uint16_t c = img.getFirmwareActiveChannel();
        const std::uint16_t result = cal.writeCurrentCalibValue(c);
        if (result == CCalib::kStoreFailed) {
          AddError(kRowDeviceError);
        } else if (result != 0) {
          AddError(result);
        } else if (CCalib::calibArrayinf[cal.getCalNb()].kind != calib_layout::kKindNone) {  // else nothing to write
          LOG_INF("CInstrument::%s() (line %d): calibration point %u of firmware channel %u stored: %d.\n",
                  "doCommand", __LINE__, static_cast<unsigned>(cal.getCalNb() + 1u), static_cast<unsigned>(c),
                  static_cast<int>(cal.getCalibValues(c)));
        }
      } else {
        AddError(kRowIllegalValue);
      }
      return true;
    }
    case kIdRestart:
      dev_SetAppRestartTime(cmd.arg[0].lVal);
      return true;
    default:
      return false;
  }
}

bool CInstrument::doCalibQuery(ExecContext&, const CEXE_CMD& cmd, QueryOut& out) {
  const CImageInstr& img = *m_image;
  const CCalib& cal = img.m_calib;
  switch (cmd.id) {
    case kIdSecure:
      out.take(CSwUtil::GetBoolRespond(cmd.id, static_cast<std::uint8_t>(cal.getStatus() == 1), out.buf, out.len,
                                       out.att()));
      return true;
    case kIdSetup:
      out.take(CSwUtil::GetUIntRespond(static_cast<std::uint16_t>(cal.getCalNb() + 1), out.buf, out.len, out.att()));
      return true;
    case kIdValue:
      out.take(CSwUtil::GetSIntRespond(cal.getCalibValues(img.getFirmwareActiveChannel()), out.buf, out.len, out.att()));
      return true;
    case kIdRestart:
      out.take(CSwUtil::GetS32Respond(static_cast<std::int32_t>(dev_GetAppRestartTime()), out.buf, out.len, out.att()));
      return true;
    default:
      return false;
  }
}
