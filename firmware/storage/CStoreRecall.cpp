// The archive operations' frame: store, restore, delete and the reading of an archive's
// info. The folders and the cell change: CStoreRecallDirs.cpp; the info file:
// CStoreRecallInfo.cpp; the content: CStoreRecallContent.cpp.
#include "firmware/storage/CStoreRecall.h"

#include <sys/stat.h>
#include <sys/statfs.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "firmware/foundation/CError.h"
#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/FileUtils.h"
#include "firmware/foundation/Log.h"
#include "firmware/foundation/StringUtils.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/instrument/ErrorRows.h"
#include "firmware/remotecore/CLanSyncLock.h"
#include "firmware/scpi/CInvParserTable.h"
#include "firmware/storage/SetupOpInf.h"
#include "firmware/storage/StoreRecallGuard.h"
#include "platform/instrument_paths.h"

using namespace instrument_rows;

bool CStoreRecall::m_bFirstTimeInitialized = false;

namespace {

// Waits for the LAN access lock, in ms: store and restore ask for 10 s, delete for 5 s.
constexpr long kStoreLanMs = 10000;
constexpr long kDeleteLanMs = 5000;

// The LAN access lock of one operation: released only when obtained.
class LanAccess {
 public:
  // Asks at most once per operation; a lock that is not obtained leaves m_held false, the
  // operation goes on without it, and the destructor then releases nothing.
  void take(long ms) {
    if (!m_held) m_held = CLanSyncLock::GetInstance()->LockLanAcc(ms, CLanSyncLock::kLockLevelSetup) == 0;
  }
  ~LanAccess() {
    if (m_held) CLanSyncLock::GetInstance()->UnlockLanAcc();
  }

 private:
  bool m_held = false;
};

using store_recall::Fail;

// Null means ::statfs is used; setStatfsForTest replaces the free-space query for every object.
CStoreRecall::StatfsFn g_statfs = nullptr;

std::string CellName(unsigned short cell) { return "SETUP" + std::to_string(cell); }

bool IsHostDir(const std::string& host) { return CPathUtils::GetFileState(host, CPathUtils::FS_DIR) != 0; }

// An archive moved away for a recall, moved back unless the recall succeeded (and only
// when nothing has taken its place meanwhile).
class PutBack {
 public:
  void arm(std::string from, std::string to) {
    m_from = std::move(from);
    m_to = std::move(to);
  }
  void disarm() { m_from.clear(); }
  ~PutBack() {
    struct stat st {};
    // Nothing is moved back once disarmed, or when any entry, even a dangling link, already stands
    // at the original place; a rename back that fails is not logged.
    if (m_from.empty() || ::lstat(m_to.c_str(), &st) == 0) return;
    if (std::rename(m_from.c_str(), m_to.c_str()) == 0) {
      LOG_WRN("CStoreRecall::%s() (line %d): the archive is kept: '%s'.\n", "Restore", __LINE__, m_to.c_str());
    }
  }

 private:
  std::string m_from;
  std::string m_to;
};

}  // namespace

void CStoreRecall::setStatfsForTest(StatfsFn fn) { g_statfs = fn; }

CStoreRecall::CStoreRecall() : m_pInvParserTable(&CInvParserTable::GetInstance()) {}

CStoreRecall::~CStoreRecall() { Reset(); }

// Runs `body` inside the common frame: the archive lock (a try-lock), the monitor, the
// failure rows and their log lines, the end steps.
template <typename Body>
std::uint16_t CStoreRecall::Frame(const char* opName, std::uint16_t defaultRow, IProgressMonitor* monitor,
                                  Body&& body) {
  // A try-lock: an operation started while another holds the archive lock is rejected at once
  // rather than queued, and this includes the info reads behind a cell's status.
  std::unique_lock lock(m_archiveLock, std::try_to_lock);
  if (!lock.owns_lock()) return kRowRejected;
  m_pMonitor = monitor;
  m_waveBytesTotal = 0;
  m_waveBytesDone = 0;
  std::uint16_t row = 0;
  {
    // The LAN lock's scope ends after the error and end reports, so it is released before the
    // archive lock, which goes at the return.
    LanAccess lan;
    row = store_recall::Guarded(opName, defaultRow, [&] { return body(lan); });
    // The error report precedes the end report, and the monitor is cleared afterwards so that
    // reports outside a frame see no monitor.
    if (row != 0) ReportOprErr(row);
    ReportOprEnd();
    m_pMonitor = nullptr;
  }
  return row;
}

std::uint16_t CStoreRecall::Store(CImageInstr& image, strcOpt_t option, const char* path, unsigned short cell,
                                  IProgressMonitor* monitor) {
  return Frame("Store", kRowStoreFailed, monitor, [&](LanAccess& lan) -> std::uint16_t {
    // This first start report goes out before the wave size is known, with a total of 0; the
    // second one, sent once the size is counted, is the one whose refusal aborts the store.
    ReportOprStart(0, option, cell);
    ReportOprSubProc(0, 10);
    lan.take(kStoreLanMs);
    if (const std::uint16_t r = ValidateArchivDir(path); r != 0) Fail(r, __LINE__);
    ReportSubProcProg(20);
    if (option == 2 || option == 3) m_waveBytesTotal = CalcWaveLenToStore(image);
    ReportSubProcProg(80);

    const std::string name = CellName(cell);
    const std::string hostTarget = StringUtils::MakeDirPath(platform::instrumentPath(path));
    RecoverCells(hostTarget);
    const std::string old = hostTarget + name;
    // A cell folder that still has content is left for ReplaceCell.
    if (CPathUtils::GetFileState(old, 0xA3) != 0) std::remove(old.c_str());  // a file or an empty folder only

    struct statfs fs {};
    if ((g_statfs != nullptr ? g_statfs : &::statfs)(hostTarget.c_str(), &fs) != 0) Fail(kRowMassStorage, __LINE__, std::strerror(errno));
    // Free space is the blocks available to the caller times the fragment size. The space required
    // is 1.2 times twice the wave bytes, plus 10000: 1,000,000 wave bytes need 2,410,000 bytes,
    // and a configuration-only store needs just 10000.
    const double available = static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize);
    const double required = 1.2 * (2.0 * m_waveBytesTotal) + 10000.0;
    if (available < required) Fail(kRowSizeOutOfRange, __LINE__);

    if (const std::uint16_t r = CreateTempDir(path, IsInInternUsb(path)); r != 0) Fail(r, __LINE__);
    if (!ReportOprStart(0, option, cell)) Fail(kRowAborted, __LINE__);

    const std::string date = StringUtils::GetCurrTimeStr(nullptr);
    SetDefSampleFormats();
    if (cell == 0) SetUsrSampleFormat(GetDacSampleFormat());
    m_archiveInfo.SetDefault();
    m_archiveInfo.sampleFormat = GetUsrSampleFormat();
    // The archive records the option itself, and GetArchiveStatus later reads it back as the data
    // type.
    m_archiveInfo.dataType = option;

    std::uint16_t row = 0;
    if (ReportOprSubProc(10, 90)) row = m_contentWriter ? m_contentWriter(m_workDir) : StoreContent(image, option, date);
    if (row == 0 && IsCanceled()) row = kRowAborted;
    if (row != 0) Fail(row, __LINE__);
    row = WriteArchiveInfo(m_archiveInfo, name.c_str(), date.c_str());
    if (row == 0 && !ReportOprSubProc(90, 100)) row = kRowAborted;
    if (row != 0) Fail(row, __LINE__);
    // The cell is replaced only once the content and the archive info are both written.
    ReplaceCell(m_workDir, hostTarget, name);
    LOG_INF("End of CStoreRecall::%s() (line %d): %s.\n", "Store", __LINE__, GetErrMsgStr(0));
    return 0;
  });
}

std::uint16_t CStoreRecall::StoreContent(CImageInstr& image, strcOpt_t option, const std::string& date) {
  switch (option) {
    case 0: return 0;
    case 1: return DoStoreConfig(image, date);
    case 2: return DoStoreWave(image, date);
    case 3: {
      const std::uint16_t row = DoStoreWave(image, date);
      return row != 0 ? row : DoStoreConfig(image, date);
    }
    default: return kRowAssertion;
  }
}

std::uint16_t CStoreRecall::Restore(CImageInstr& image, strcOpt_t option, const char* path, unsigned short cell,
                                    IProgressMonitor* monitor) {
  return Frame("Restore", kRowRestoreFailed, monitor, [&](LanAccess& lan) -> std::uint16_t {
    // Declared first in the body, so it is destroyed after every later step, including a step that
    // ends the body early.
    PutBack putBack;
    ReportOprStart(1, option, cell);
    ReportOprSubProc(0, 10);
    lan.take(kStoreLanMs);
    const std::string name = CellName(cell);
    const std::string hostTarget = StringUtils::MakeDirPath(platform::instrumentPath(path != nullptr ? path : ""));
    // Only cell 0 under the internal storage is the power-up archive: its folder is validated and
    // it is moved away below, while other cells are read where they are.
    const bool powerUp = cell == 0 && IsInInternUsb(path);
    if (powerUp) {
      if (const std::uint16_t r = ValidateArchivDir(path); r != 0) Fail(r, __LINE__);
    }
    RecoverCells(hostTarget);
    m_workDir = hostTarget + name;
    if (!IsHostDir(m_workDir)) Fail(kRowInvalidPath, __LINE__);
    InfoFileSeen seen;
    if (const std::uint16_t r = ReadArchiveInfo(m_archiveInfo, &seen); r != 0) Fail(r, __LINE__);
    // A damaged archive is refused where it is, before anything changes.
    if (const std::uint16_t r = CheckRecallable(option, seen, name); r != 0) Fail(r, __LINE__);
    if (powerUp) {
      if (const std::uint16_t r = CreateTempDir(GetTempDirPath(), true); r != 0) Fail(r, __LINE__);
      // The power-up archive is consumed: moved away before its content is read (a
      // recall that ends the program does not run again at the next start). A recall
      // that fails puts it back.
      const std::string moved = m_workDir + name;
      // PutBack is armed only when the rename succeeded, so a failed rename leaves nothing to move
      // back, and the work folder must still be a folder at the moved path.
      if (std::rename((hostTarget + name).c_str(), moved.c_str()) == 0) putBack.arm(moved, hostTarget + name);
      m_workDir = moved;
      if (!IsHostDir(m_workDir)) Fail(kRowInvalidPath, __LINE__);
    }
    SetUsrSampleFormat(static_cast<std::uint8_t>(m_archiveInfo.sampleFormat));
    ReportSubProcProg(20);
    if (option == 2 || option == 3) m_waveBytesTotal = CalcWaveLenToRecall(image);
    ReportSubProcProg(80);
    if (!ReportOprStart(1, option, cell)) Fail(kRowAborted, __LINE__);

    std::uint16_t row = 0;
    if (ReportOprSubProc(10, 90)) {
      if (option > 3) Fail(kRowAssertion, __LINE__);
      // Bit 1 of the option selects waves and bit 0 the configuration: option 3 does both, 1 only
      // the configuration, 2 only waves. Both resets run before either recall, and the
      // configuration is recalled even after the waves failed, with the first failing row kept.
      const bool waves = (option & 2) != 0;
      const bool config = (option & 1) != 0;
      if (waves) ResetWave(image);
      if (config) ResetConfig(image);
      if (waves) row = DoRecallWave(image);
      if (config) {
        const std::uint16_t c = DoRecallConfig(image);
        if (row == 0) row = c;
      }
    }
    if (row == 0 && IsCanceled()) row = kRowAborted;
    if (row != 0) Fail(row, __LINE__);
    // From here the recall counts as done: the archive is not moved back, and for the power-up
    // cell the internal temp folder is cleared.
    putBack.disarm();
    if (powerUp) ClearInternTempDir(false);
    ReportOprSubProc(90, 100);
    LOG_INF("End of CStoreRecall::%s() (line %d): %s.\n", "Restore", __LINE__, GetErrMsgStr(0));
    return 0;
  });
}

std::uint16_t CStoreRecall::DeleteSetupArchive(const char* path, unsigned short cell, IProgressMonitor* monitor) {
  return Frame("DeleteSetupArchive", kRowDeleteFailed, monitor, [&](LanAccess& lan) -> std::uint16_t {
    if (!ReportOprStart(3, 0, cell) || !ReportOprSubProc(50, 100)) Fail(kRowAborted, __LINE__);
    const std::string hostTarget = StringUtils::MakeDirPath(platform::instrumentPath(path != nullptr ? path : ""));
    RecoverCells(hostTarget);
    std::vector<std::string> found;
    std::uint16_t row = ListCandidates(hostTarget, CellName(cell), &found);
    // The LAN lock is taken only when there is something to delete.
    if (!found.empty()) lan.take(kDeleteLanMs);
    for (const std::string& entry : found) {
      // Every candidate is deleted even after one fails, and the row of the last failure is the
      // one reported; an empty cell whose listing succeeded answers 0.
      if (const std::uint16_t r = CPathUtils::DeleteFileOrDir(hostTarget + entry); r != 0) row = r;
    }
    if (row != 0) Fail(row, __LINE__, std::strerror(errno));
    return 0;
  });
}

std::uint16_t CStoreRecall::ReadSetupArchiveInfo(const char* path, unsigned short cell, SetupArchiveInfo& info,
                                                 IProgressMonitor* monitor) {
  // Info is set to defaults before the read and again after any failure, so a caller never sees
  // half-read values alongside a nonzero row.
  info.SetDefault();
  const std::uint16_t row = Frame("ReadSetupArchiveInfo", kRowRestoreFailed, monitor,
                                  [&](LanAccess&) -> std::uint16_t {
    if (!ReportOprStart(2, 0, cell) || !ReportOprSubProc(50, 100)) Fail(kRowAborted, __LINE__);
    const std::string hostTarget = StringUtils::MakeDirPath(platform::instrumentPath(path != nullptr ? path : ""));
    std::vector<std::string> found;
    if (const std::uint16_t r = ListCandidates(hostTarget, CellName(cell), &found); r != 0) Fail(r, __LINE__);
    // An empty cell is no failure: its row is returned without an error line (every cell is
    // read at each initialisation of the image).
    if (found.empty()) return kRowNotFound;
    // Candidates are tried in the order sorted by time, and the first whose info reads wins;
    // ReadArchiveInfo reaches each candidate folder through m_workDir.
    SortFilesByTime(hostTarget, found);
    // Candidates that cannot be read are passed over and left where they are.
    for (const std::string& entry : found) {
      const std::string candidate = hostTarget + entry;
      if (IsHostDir(candidate)) {
        m_workDir = StringUtils::MakeDirPath(candidate);
        if (ReadArchiveInfo(info) == 0) return 0;
      }
      LOG_WRN("CStoreRecall::%s() (%d): failed to read archive-info from '%s'.\n", "ReadSetupArchiveInfo", __LINE__,
              (StringUtils::MakeDirPath(path != nullptr ? path : "") + entry).c_str());
    }
    Fail(kRowNotFound, __LINE__);
  });
  if (row != 0) info.SetDefault();
  return row;
}

void CStoreRecall::ResetConfig(CImageInstr& image) { image.init(5); }

bool CStoreRecall::IsEmptyOrComment(const std::string& line) {
  const std::size_t at = line.find_first_not_of(" \t\r\n\v\f");
  if (at == std::string::npos) return true;
  // A line holding only whitespace counts as empty, and "  # x" and "\t// y" are comments, while
  // "a # b" is not.
  return line[at] == '#' || line.compare(at, 2, "//") == 0;
}

bool CStoreRecall::IsInInternUsb(const char* path) {
  return path != nullptr && StringUtils::IsStrStartWith(path, "/media/storage/");
}

bool CStoreRecall::IsInExternUsb(const char* path) {
  return path != nullptr && StringUtils::IsStrStartWith(path, "/media/disk/");
}

// ---- progress reports: true without a monitor ----

bool CStoreRecall::ReportOprStart(std::int32_t type, strcOpt_t option, unsigned short cell) {
  if (m_pMonitor == nullptr) return true;
  // The start report carries the current wave total, which is 0 on the first start of an operation
  // and the counted size on the repeated one.
  return m_pMonitor->OnStartOperation(SetupOpInf(type, static_cast<std::uint16_t>(option), cell, m_waveBytesTotal));
}

bool CStoreRecall::ReportOprSubProc(double start, double end) {
  return m_pMonitor == nullptr || m_pMonitor->OnStartSubProc(start, end);
}

bool CStoreRecall::ReportSubProcProg(double percent) {
  return m_pMonitor == nullptr || m_pMonitor->OnSubProcProg(percent);
}

bool CStoreRecall::ReportOprErr(std::uint16_t row) { return m_pMonitor == nullptr || m_pMonitor->OnOperationErr(row); }

bool CStoreRecall::ReportOprEnd() {
  // The counters are cleared before the monitor is told, so they read 0 even when the monitor
  // refuses the end.
  m_waveBytesTotal = 0;
  m_waveBytesDone = 0;
  return m_pMonitor == nullptr || m_pMonitor->OnEndOperation();
}

bool CStoreRecall::IsCanceled() { return m_pMonitor != nullptr && m_pMonitor->IsCanceled(); }
