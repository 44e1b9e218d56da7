/*
 * Holds the selections of the store and recall commands and turns them into CStoreRecall
 * operations on the instrument image. Setters check their range and report whether the value
 * changed. The execute methods check the enable state, the image set by Init and whether the
 * target can be used, then run the archive operation, with a progress bar only when one is asked
 * for. A content kind is 0 configuration, 1 waves, 2 both or 3 empty, and OptionOf turns it into
 * the archive option one higher. m_statusList caches each cell's kind for the current target:
 * InitConfigStatusList rebuilds it at Init and after a target change, and Store and DeleteCell
 * update their own cell.
 */
#include "firmware/storage/CStoreManag.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/foundation/StringUtils.h"
#include "firmware/foundation/ke_util.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/ErrorRows.h"
#include "firmware/storage/CUsbFlashDrive.h"
#include "platform/instrument_paths.h"

using namespace instrument_rows;

namespace {

constexpr std::uint8_t kKindAll = 2;
constexpr const char* kInternalPath = "/media/storage/BACKUP/";
constexpr const char* kUsbPath = "/media/disk/";

// The archive option of a content kind: 1 configuration, 2 waves, 3 both.
strcOpt_t OptionOf(std::uint8_t kind) { return static_cast<strcOpt_t>(kind) + 1; }

}  // namespace

CStoreManag::CStoreManag() {
  Reset();
  m_storeState = 0;
  m_recallState = 0;
}

CStoreManag::~CStoreManag() { m_storeRecall.Reset(); }

const char* CStoreManag::GetStoragePath(std::uint32_t target) {
  switch (target) {
    case 0: return kInternalPath;
    case 1: return kUsbPath;
    default: return nullptr;
  }
}

std::uint16_t CStoreManag::SetPwrupMode(std::uint16_t mode) {
  if (mode > 1) return 2;
  const bool changed = m_pwrupMode != mode;
  m_pwrupMode = mode;
  return changed ? 1 : 0;
}

std::uint16_t CStoreManag::SetStoreState(std::uint16_t state) {
  if (state > 1) return 2;
  bool changed = false;
  // State 1 also forces the power-up mode to 0, and a change of either value counts: with state 1
  // already set and mode 1, SetStoreState(1) still answers 1 because the mode drops to 0.
  if (state == 1) changed = SetPwrupMode(0) == 1;
  changed = m_storeState != state || changed;
  m_storeState = state;
  return changed ? 1 : 0;
}

std::uint16_t CStoreManag::SetRecallState(std::uint16_t state) {
  if (state > 1) return 2;
  m_recallState = state;
  return 1;
}

std::uint16_t CStoreManag::SetStoreNum(int n) {
  if (n < 1 || n > 9) return 2;
  const bool changed = m_storeNum != n;
  m_storeNum = n;
  return changed ? 1 : 0;
}

std::uint16_t CStoreManag::SetRecallNum(int n) {
  if (n < 1 || n > 9) return 2;
  const bool changed = m_recallNum != n;
  m_recallNum = n;
  return changed ? 1 : 0;
}

std::uint16_t CStoreManag::SetStoreConfig(std::uint16_t kind) {
  if (kind > 2) return 2;
  // The content is kept per target and per store cell, so one cell can hold different selections
  // on the internal and the USB target; m_target and m_storeNum, set beforehand, pick the entry.
  std::uint8_t& entry = m_storeConfig[m_target][static_cast<std::size_t>(m_storeNum)];
  const bool changed = entry != kind;
  entry = static_cast<std::uint8_t>(kind);
  return changed ? 1 : 0;
}

std::uint16_t CStoreManag::SetStoreTarget(std::uint16_t target) {
  if (target > 1) return kRowIllegalArgument;
  if (const std::uint16_t row = CheckRecallTarget(target); row != 0) {
    LOG_WRN("CStoreManag::%s() (line %d): \"%s\" is not available (%s).\n", __func__, __LINE__,
            GetStoragePath(target), GetErrMsgStr(row));
    return row;
  }
  m_target = target;
  InitConfigStatusList();
  return 0;
}

std::uint32_t CStoreManag::GetStoreTarget() {
  // The USB target falls back to internal storage as soon as its drive cannot be used, and the
  // fallback is kept in m_target rather than only reported.
  if (m_target == 1 && CheckRecallTarget(1) != 0) m_target = 0;
  return m_target;
}

std::uint8_t CStoreManag::GetRecallConfig() {
  if (CheckRecallTarget(m_target) != 0) return kKindEmpty;
  return GetArchiveStatus(m_recallNum, m_target);
}

std::uint8_t CStoreManag::GetArchiveStatus(int cell, std::uint32_t target) {
  SetupArchiveInfo info;
  if (m_storeRecall.ReadSetupArchiveInfo(GetStoragePath(target), static_cast<unsigned short>(cell), info, nullptr) !=
      0) {
    return kKindEmpty;
  }
  // The archive's data type is the option it was stored with (1 to 3), and one less gives the
  // kind, so dataType 3 gives kind 2. Any other type counts as empty, as does an info read that
  // fails, including one rejected because another archive operation holds the lock.
  switch (info.dataType) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    default: return kKindEmpty;
  }
}

std::uint16_t CStoreManag::CheckRecallTarget(std::uint32_t target) {
  if (target > 1) return kRowIllegalValue;
  const char* path = GetStoragePath(target);
  // The USB target needs a drive object that reports itself mounted after a poll, and a path under
  // /media/storage/ needs the internal USB disk mounted; either way the folder must then exist on
  // the host, checked with stat on its mapped path.
  if (target == 1) {
    CUsbFlashDrive* drive = CUsbFlashDrive::init();
    if (drive == nullptr) return kRowNoUsbDrive;
    drive->poll();
    if (drive->isMounted() == 0) return kRowNoUsbDrive;
  } else if (StringUtils::IsStrStartWith(path, "/media/storage/") && is_internal_usb_disk_mounted() == 0) {
    return kRowNotMounted;
  }
  struct stat st {};
  const int r = ::stat(platform::instrumentPath(path).c_str(), &st);
  if (r != 0) {
    const int err = errno;
    LOG_WRN("CStoreManag::%s() (line %d): stat('%s')=%d, errno=%d (%s).\n", __func__, __LINE__, path, r, err,
            std::strerror(err));
    return kRowNotMounted;
  }
  return 0;
}

// The bar prepared for one operation when it is to be shown, else no monitor.
IProgressMonitor* CStoreManag::BarFor(CSetupProgressBar& bar, unsigned char showBar) {
  // Without a bar no monitor is passed, so every progress report of the archive operation succeeds
  // and nothing can cancel it; with a bar, Init receives a minimum step of 10.
  if (showBar == 0) return nullptr;
  bar.Init(showBar, 10.0);
  return &bar;
}

std::uint16_t CStoreManag::Store(unsigned char showBar) {
  if (m_storeState == 1) return kRowRejected;
  if (m_pImage == nullptr) return kRowAssertion;
  if (m_target == 1) {
    if (const std::uint16_t row = CheckRecallTarget(1); row != 0) return row;
  }
  const std::uint8_t kind = m_storeConfig[m_target][static_cast<std::size_t>(m_storeNum)];
  CSetupProgressBar bar(m_pLogger);
  const std::uint16_t row = m_storeRecall.Store(*m_pImage, OptionOf(kind), GetStoragePath(m_target),
                                                static_cast<unsigned short>(m_storeNum), BarFor(bar, showBar));
  if (row == 0) {
    // The cached kind changes only after a successful store; a failed store leaves the old entry.
    m_statusList[static_cast<std::size_t>(m_storeNum)] = kind;
  } else {
    LOG_ERR("CStoreManag::%s() (line %d): %s.\n", "Store", __LINE__, GetErrMsgStr(row));
  }
  return row;
}

std::uint16_t CStoreManag::Recall(unsigned char showBar) {
  if (m_pImage == nullptr) return kRowAssertion;
  if (m_recallState == 1) return kRowRejected;
  // Nothing to restore is a failure, never a success that restored nothing: a target that
  // cannot be used (the USB target without its drive) answers why, a cell that holds no
  // archive row 43. The settings stay as they are.
  if (const std::uint16_t row = CheckRecallTarget(m_target); row != 0) return row;
  const std::uint8_t kind = GetArchiveStatus(m_recallNum, m_target);
  if (kind > 2) return kRowNotFound;
  CSetupProgressBar bar(m_pLogger);
  const std::uint16_t row = m_storeRecall.Restore(*m_pImage, OptionOf(kind), GetStoragePath(m_target),
                                                  static_cast<unsigned short>(m_recallNum), BarFor(bar, showBar));
  if (row != 0) LOG_ERR("CStoreManag::%s() (line %d): %s.\n", "Recall", __LINE__, GetErrMsgStr(row));
  return row;
}

std::uint16_t CStoreManag::DeleteCell() {
  m_statusList[static_cast<std::size_t>(m_storeNum)] = kKindEmpty;
  return DeleteArchive(m_storeNum, m_target);
}

std::uint16_t CStoreManag::DeleteArchive(int cell, std::uint32_t target) {
  return m_storeRecall.DeleteSetupArchive(GetStoragePath(target), static_cast<unsigned short>(cell), nullptr);
}

std::uint16_t CStoreManag::PwrUpRecall() {
  m_target = 0;
  if (m_pImage == nullptr) return kRowAssertion;
  std::uint16_t row = 0;
  const std::string cell = std::string(kInternalPath) + "SETUP0";
  try {
    SetupArchiveInfo info;
    if (m_storeRecall.ReadSetupArchiveInfo(kInternalPath, 0, info, nullptr) != 0) {
      // No power-up archive, or one whose info file cannot be read: that one is reported.
      struct stat st {};
      // lstat finds the entry even when it is a dangling link; no entry at all means there is no
      // power-up setup, and the start goes on with 0.
      if (::lstat(platform::instrumentPath(cell).c_str(), &st) != 0) return 0;
      row = kRowNotFound;
    } else if (info.dataType == 0) {
      return 0;  // an archive of nothing
    } else {
      LOG_INF("Beginning of CStoreManag::%s() (line=%d).\n", "PwrUpRecall", __LINE__);
      // Cell 0 is always restored with option 3, both kinds, and without a progress bar.
      row = m_storeRecall.Restore(*m_pImage, 3, kInternalPath, 0, nullptr);
      LOG_INF("End of CStoreManag::%s() (line=%d): %s\n", "PwrUpRecall", __LINE__, GetErrMsgStr(row));
    }
  } catch (const std::exception& e) {
    if (row == 0) row = kRowUndefined;
    LOG_ERR("CStoreManag::%s() (line=%d): %s.\n", "PwrUpRecall", __LINE__, e.what());
  }
  // A power-up setup that is not recalled, or not whole, stays where it is: a damaged one
  // is refused before anything changes, and a recall that failed later has put it back.
  if (row != 0) {
    LOG_ERR("CStoreManag::%s() (line=%d): the power-up setup '%s' was not recalled (%s); it is kept.\n",
            "PwrUpRecall", __LINE__, cell.c_str(), GetErrMsgStr(row));
  }
  return row;
}

std::uint16_t CStoreManag::PwrDownStore() {
  const bool finished = dev_IsPowerUpInitFinished();
  std::uint16_t row = 0;
  // Cell 0 is deleted when power-up init has not finished or the power-up mode is 0, so no stale
  // setup is recalled at the next start; this path answers 0 whatever the delete returned.
  if (!finished || m_pwrupMode == 0) {
    if (!finished) {
      LOG_WRN("CStoreManag::%s() (line=%d): called during startup => reset the startup-configuration.\n", __func__,
              __LINE__);
    }
    m_storeRecall.DeleteSetupArchive(kInternalPath, 0, nullptr);
  } else if (m_pImage == nullptr) {
    row = kRowAssertion;
  } else {
    LOG_INF("CStoreManag::%s() (line=%d): Storing device-state as startup configuration.\n", __func__, __LINE__);
    CSetupProgressBar bar(m_pLogger);
    // A failed store deletes cell 0, so the next start finds no power-up setup rather than an
    // older one.
    row = m_storeRecall.Store(*m_pImage, 3, kInternalPath, 0, BarFor(bar, 1));
    if (row != 0) m_storeRecall.DeleteSetupArchive(kInternalPath, 0, nullptr);
  }
  if (row == 0) m_storeRecall.Reset();
  return row;
}

void CStoreManag::Init(CImageInstr* image, ILogger* logger) {
  m_pImage = image;
  m_pLogger = logger;
  m_storeRecall.Init(logger);
  Reset();
  InitConfigStatusList();
}

void CStoreManag::Reset() {
  m_storeNum = 1;
  m_recallNum = 1;
  m_target = 0;
  for (auto& perTarget : m_storeConfig) perTarget.fill(kKindAll);
  m_storeRecall.Reset();
}

void CStoreManag::InitConfigStatusList() {
  m_statusList.fill(kKindEmpty);
  // Cell 0 is the power-up cell: it is marked as holding both kinds, in the status list and in the
  // store content alike, without its archive being read, and only cells 1 to 9 are read from the
  // current target.
  m_storeConfig[m_target][0] = kKindAll;
  m_statusList[0] = kKindAll;
  for (int cell = 1; cell < kCells; ++cell) {
    m_statusList[static_cast<std::size_t>(cell)] = GetArchiveStatus(cell, m_target);
  }
}
