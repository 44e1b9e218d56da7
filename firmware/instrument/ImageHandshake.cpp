// The set-device handshake with a coupled instrument: both instruments re-program their
// coupled parts one after the other and enable their trigger paths in a fixed exchange
// of the records 1500 (set-device), 1501 (enable) and 1506 (fast-offset exchange). The
// executor handles the partner's records; these tables handle this instrument's side.
#include "firmware/instrument/CImageInstr.h"
#include "firmware/instrument/ImageUpdateSteps.h"

namespace image_update {

namespace {

constexpr std::uint16_t kCmdSetDevice = 1500;
constexpr std::uint16_t kCmdEnable = 1501;
constexpr std::uint16_t kCmdOffsetExchange = 1506;
constexpr std::uint8_t kFromMaster = 2;
constexpr std::uint8_t kFromSlave = 5;
constexpr std::uint16_t kStatusMaster = 1;
constexpr std::uint16_t kStatusSlave = 2;
constexpr std::uint16_t kDeviceCoupled = 3;

}  // namespace

void coupledSetDevice(CImageInstr& img, SUPDATE_FLAG& flags) {
  CXInstCouple& x = img.m_xInstCouple;
  const std::uint16_t s = x.getStatus();
  const std::uint16_t step = x.getSetDeviceSituationFlag();
  if (s != kStatusMaster && s != kStatusSlave) {
    img.m_settings.setDevice(&img, kDeviceCoupled);
    return;
  }
  if (s == kStatusMaster && step == 0) {
    x.sendIntCmd(kCmdSetDevice, 0.0, kFromMaster);
    img.m_settings.setDevice(&img, kDeviceCoupled);
    x.setSetDeviceSituationFlag(4);
    if (x.getReceiveEnableCmdFlag() == 1) flags.raise(UPD_XINST_ENABLE);
  } else if (s == kStatusSlave && step == 0) {
    // The slave re-programs when the master's set-device arrives.
    x.sendIntCmd(kCmdSetDevice, 0.0, kFromSlave);
  } else if (s == kStatusMaster && step == 2) {
    img.m_settings.setDevice(&img, kDeviceCoupled);
    x.setSetDeviceSituationFlag(4);
  } else if (s == kStatusSlave && step == 1) {
    img.m_settings.setDevice(&img, kDeviceCoupled);
    x.sendIntCmd(kCmdEnable, 0.0, kFromSlave);
    x.setSetDeviceSituationFlag(3);
  } else if ((s == kStatusMaster && (step == 4 || step == 6)) || (s == kStatusSlave && (step == 3 || step == 7))) {
    // A handshake is under way and has written the parts already: the settings that
    // changed since are written by a handshake of their own once this one has ended
    // (the update after the last record of the exchange finds the request).
    flags.raise(UPD_COUPLED_SET_DEVICE);
  }
}

void xinstEnableStep(CImageInstr& img) {
  CXInstCouple& x = img.m_xInstCouple;
  if (x.getReceiveEnableCmdFlag() != 1) return;
  const std::uint16_t s = x.getStatus();
  const std::uint16_t step = x.getSetDeviceSituationFlag();
  if (s == kStatusMaster && step == 4) {
    img.m_parallel.permitTrigger(img.m_devOpts.GetDigDatOpt());
    img.m_settings.sendEnable(&img);
    x.setReceiveEnableCmdFlag(0);
    x.setSetDeviceSituationFlag(6);
    x.sendIntCmd(kCmdEnable, 0.0, kFromMaster);
  } else if (s == kStatusSlave && step == 3) {
    x.setReceiveEnableCmdFlag(0);
    x.setSetDeviceSituationFlag(7);
    x.sendIntCmd(kCmdOffsetExchange, 0.0, kFromSlave);
  }
}

}  // namespace image_update
