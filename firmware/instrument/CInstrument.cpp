/*
 * Sets up the command executor's image and waveform units, records error rows in two queues and
 * manages the per-part update requests. The queue is picked by sender & 1 and touched only under
 * m_errMutex. The status registers are told of a row after the lock is released, and only for a
 * non-zero row. init resets the sender, queues and requests, initialises the image under the LAN
 * lock and runs one hardware update; it logs any exception instead of passing it on.
 */
#include "firmware/instrument/CInstrument.h"

#include <array>
#include <cstring>
#include <exception>

#include "firmware/foundation/Log.h"
#include "firmware/foundation/build_info.h"
#include "firmware/foundation/ke_util.h"
#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/CImageFuncModeUnits.h"
#include "firmware/instrument/LanAccGuard.h"
#include "firmware/remotecore/CIEEE4882.h"

CInstrument* gb_pCInstrument = nullptr;

CInstrument::CInstrument()
    : m_qualifiers([this]() { return GetArbMemCapacity(); }),
      m_image(std::make_unique<CImageInstr>()),
      m_errBuff{&m_remErrBuff, &m_guiErrBuff},
      m_readSerial(ReadEepromSerial),
      m_readOptions(ReadEepromOptions),
      m_buildTime(GetFwBuildDateTimeStr) {
  // The units take the image by reference, so they are built only after m_image exists; they stay
  // the function-mode target until connectFuncModeUnits picks others.
  m_imageUnits = std::make_unique<CImageFuncModeUnits>(*m_image);
  m_funcModeUnits = m_imageUnits.get();
}

CInstrument::~CInstrument() = default;

void CInstrument::init(bool rebuildStdWaves) {
  m_currSender = SENDER_REMOTE;
  {
    std::lock_guard<std::mutex> lock(m_errMutex);
    m_remErrBuff.Clear();
    m_guiErrBuff.Clear();
  }
  m_guiInfo.Reset();
  m_dwlParms.Reset();
  resetUpdateFlags();
  try {
    {
      // The LAN lock is held only while the image initialises, not during the update below.
      LanAccGuard lan;
      m_image->init(0);
    }
    if (rebuildStdWaves) {
      SetStdWaveUpdateFlags();
      raiseBoth(UPD_DUMMY_WAVE);
    }
    // A power-up setup that could not be recalled is reported after the start.
    if (const std::uint16_t row = m_image->m_storeManag.PwrUpRecall(); row != 0) AddError(row);
    updateHw();
  } catch (const std::exception& e) {
    LOG_ERR_AT("CInstrument::", "%s.\n", e.what());
  } catch (...) {
    LOG_ERR("CInstrument::%s() (line %d):unknown exception.\n", __func__, __LINE__);
  }
}

void CInstrument::reinitImage() {
  {
    LanAccGuard lan;
    m_image->init(0);
  }
  SetStdWaveUpdateFlags();
}

void CInstrument::AddError(long row) { AddErrorFor(m_currSender, row); }

void CInstrument::AddErrorFor(sender_t sender, long row) {
  std::uint16_t recorded = 0;
  {
    std::lock_guard<std::mutex> lock(m_errMutex);
    // Index 0 is the 50-row remote queue and index 1 the 10-row front-panel queue; any sender
    // value maps to one of them.
    IErrBuff& q = *m_errBuff[sender & 1];
    q.Append(row);
    // The recorded row is read under the same lock, so another thread's append cannot replace it
    // before the notification.
    recorded = q.LastAdded();
  }
  if (row != 0) CIEEE4882::GetInstance()->OnAddErrQueue(recorded);
}

bool CInstrument::AddErrorForOnce(sender_t sender, long row) {
  std::uint16_t recorded = 0;
  {
    std::lock_guard<std::mutex> lock(m_errMutex);
    IErrBuff& q = *m_errBuff[sender & 1];
    // The duplicate test and the append happen under one lock, so two threads cannot both pass the
    // test for the same row.
    if (q.LastAdded() == ErrBuffNormalizeRow(row)) return false;
    q.Append(row);
    recorded = q.LastAdded();
  }
  if (row != 0) CIEEE4882::GetInstance()->OnAddErrQueue(recorded);
  return true;
}

std::uint16_t CInstrument::GetLastAddedError() const { return GetLastCmdError(m_currSender); }

std::uint16_t CInstrument::GetLastCmdError(sender_t sender) const {
  std::lock_guard<std::mutex> lock(m_errMutex);
  return m_errBuff[sender & 1]->LastAdded();
}

int CInstrument::GetErrorCount(sender_t sender) const {
  std::lock_guard<std::mutex> lock(m_errMutex);
  return m_errBuff[sender & 1]->Count();
}

void CInstrument::resetUpdateFlags() {
  m_updFlag[0].clearAll();
  m_updFlag[1].clearAll();
  m_updRequestsSeen[0].clearAll();
  m_updRequestsSeen[1].clearAll();
}

SUPDATE_FLAG CInstrument::requestsSinceReset(std::uint16_t part) const {
  // Part numbers wrap by their low bit, so part 2 reads part 0 and part 3 reads part 1.
  SUPDATE_FLAG f = m_updRequestsSeen[part & 1u];
  for (std::size_t b = 0; b < SUPDATE_FLAG::kBytes; ++b) f.bytes[b] |= m_updFlag[part & 1u].bytes[b];
  return f;
}

void CInstrument::raiseBoth(SUpdateRequest r) {
  m_updFlag[0].raise(r);
  m_updFlag[1].raise(r);
}

void CInstrument::SetStdWaveUpdateFlags() {
  for (auto& std : m_image->m_stdWave) std.addUpdateFlags(CStdWaveManag::kRebuildCh0 | CStdWaveManag::kRebuildCh1);
  raiseBoth(UPD_STD_WAVE);
  raiseBoth(UPD_AMPL_OFFS_CH0);
  raiseBoth(UPD_AMPL_OFFS_CH1);
}

void CInstrument::SetUpdateFlagsAfterRecall() {
  static constexpr std::array<std::uint8_t, 8> kAfterRecall = {0xD0, 0x7E, 0x20, 0x47,
                                                               0x42, 0x08, 0x03, 0x00};
  // The same fixed pattern overwrites both parts' requests, so any request pending before the
  // recall is dropped.
  for (auto& f : m_updFlag) f.bytes = kAfterRecall;
  Csettings& s = m_image->m_settings;
  s.setMustUpRef(0, 1);
  s.setMustUpRef(1, 1);
  s.setMustUpSclk(0, 1);
  s.setMustUpSclk(1, 1);
}

// Ids 1288 to 1290 and 2120 to 2122 share the letters A, N and G in pairs; every other id gives 0.
char CInstrument::CmdCodeToFlashCode(std::uint16_t id) {
  switch (id) {
    case 1288:
    case 2120:
      return 'A';
    case 1289:
    case 2121:
      return 'N';
    case 1290:
    case 2122:
      return 'G';
    case 1291:
      return 'B';
    case 1292:
      return 'H';
    default:
      return 0;
  }
}

std::uint16_t CInstrument::GetDevState(char* buf, std::uint32_t size) const {
  const std::uint16_t fw = GetFwStatusErr();
  const std::uint16_t leds = m_image->m_parallel.getOutputLedsState();
  const std::uint8_t rec[4] = {static_cast<std::uint8_t>(fw & 0xFF), static_cast<std::uint8_t>(fw >> 8),
                               static_cast<std::uint8_t>(leds & 0xFF),
                               static_cast<std::uint8_t>(leds >> 8)};
  // With a null buffer, size 0 is passed so nothing is written and 115 results. Otherwise n must
  // stay below size: for example, an 8-character text fits a size of 9.
  const std::uint32_t n = base64_encode(rec, sizeof rec, buf, buf != nullptr ? size : 0);
  return n < size && buf != nullptr ? 0 : 115;
}
