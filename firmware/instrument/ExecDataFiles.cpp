// Waveform, table and update files on the USB drive (:LOAD and :SAVE): a file of the
// drive folder streamed into arbitrary memory, handed to a table's owner or staged as an
// update package; the active segment's samples or a table written into a file.
//
// Names stay inside the drive folder: no "..", no absolute name, no backslash and no
// control character, every component opened without following a link. A save writes a
// new file beside the old one and renames it over the name only when it is complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "firmware/instrument/ErrorRows.h"
#include "firmware/foundation/DataDownloadType.h"
#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/foundation/StringUtils.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/CTableBuffer.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/LanAccGuard.h"
#include "firmware/storage/CFpgaProgrammer.h"
#include "firmware/storage/CFwUpdater.h"
#include "firmware/storage/DriveFiles.h"
#include "firmware/storage/UpdatePackage.h"
#include "firmware/wavemem/DWM_MODE.h"
#include "platform/instrument_paths.h"

namespace {

using instrument_rows::kRowIllegalValue;
constexpr std::uint16_t kRowOpen = 69;
constexpr std::uint16_t kRowWrite = 70;
constexpr std::uint16_t kRowSizeRange = 71;
using instrument_rows::kRowSystemUpdateFailed;
constexpr std::uint16_t kRowRead = 100;
constexpr std::uint16_t kRowSave = 101;
using instrument_rows::kRowUndefined;
using instrument_rows::kRowNotApplicable;

constexpr int kStatusFirmwareStaged = 100;

// The drive's folder, under the instrument root.
constexpr const char* kDriveDir = "/media/disk/";
// errno reported for a file that ends before its size.
constexpr long kErrShortRead = 5;
// Words per block of a waveform load, points per chunk of a waveform save.
constexpr std::size_t kBlockWords = 1024;
constexpr std::uint32_t kChunkPoints = 1024;
constexpr std::uint32_t kGroupPoints = 16;
// Status bits of a segment whose data holds marker bits.
constexpr std::uint16_t kSegMarker1 = 0x4000;
constexpr std::uint16_t kSegMarker2 = 0x8000;
constexpr std::size_t kCopyChunk = 64 * 1024;

// The name as the commands take it: trimmed, one pair of surrounding quotes removed.
std::string PreparedName(const char* fileName) {
  std::string name = fileName != nullptr ? fileName : "";
  StringUtils::Trim(name);
  if (name.size() > 1 && (name.front() == '\'' || name.front() == '"') && name.back() == name.front()) {
    name = name.substr(1, name.size() - 2);
  }
  return name;
}

// A name that stays below the drive folder: relative, no "..", no backslash, no
// control character.
bool StaysOnDrive(const std::string& name) {
  return name.front() != '/' && name.find('\\') == std::string::npos && drive_paths::IsSafe(name);
}

// One load or save: the file's names, its kind and the first failure.
struct FileOp {
  explicit FileOp(const char* f) : func(f) {}
  const char* func;
  DataDownloadType kind = DDT_NONE;
  std::string name;     // below the drive folder
  std::string path;     // the instrument path, for the log
  std::string folder;   // the drive folder on the host
  std::uint16_t row = 0;
  long line = 0;
  long errNb = 0;
  bool queue = true;  // false when the row was queued where it arose

  void fail(std::uint16_t r, long l, long err) {
    if (row != 0) return;
    row = r;
    line = l;
    errNb = err;
  }
};

// Opens the file of `op` and measures it; false with the row set.
bool OpenSized(FileOp& op, UniqueFd& fd, long& size) {
  fd = drive_files::OpenForReading(op.folder, op.name);
  if (!fd.valid()) {
    op.fail(kRowOpen, __LINE__, errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    // Only a plain file has a size to load.
    op.fail(kRowRead, __LINE__, errno != 0 ? errno : EINVAL);
    fd.reset();
    return false;
  }
  const off_t end = ::lseek(fd.get(), 0, SEEK_END);
  if (end < 0 || ::lseek(fd.get(), 0, SEEK_SET) != 0) {
    op.fail(kRowRead, __LINE__, errno);
    fd.reset();
    return false;
  }
  size = static_cast<long>(end);
  return true;
}

// Copies the open file into a fresh staging file (mode 0600, never through a link);
// false with the row set (the staging file then removed).
bool StageCopy(FileOp& op, int from, const char* stagingFile, std::string& hostPath) {
  hostPath = platform::instrumentPathForWrite(stagingFile);
  ::unlink(hostPath.c_str());
  UniqueFd to(::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!to.valid()) {
    op.fail(kRowUndefined, __LINE__, errno);
    return false;
  }
  std::vector<unsigned char> buf(kCopyChunk);
  bool ok = true;
  for (;;) {
    const long n = drive_files::ReadFull(from, buf.data(), buf.size());
    if (n < 0) {
      op.fail(kRowUndefined, __LINE__, errno);
      ok = false;
      break;
    }
    if (n == 0) break;
    const unsigned char* at = buf.data();
    std::size_t left = static_cast<std::size_t>(n);
    while (ok && left > 0) {
      const ssize_t w = ::write(to.get(), at, left);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        op.fail(kRowUndefined, __LINE__, w < 0 ? errno : ENOSPC);
        ok = false;
      } else {
        at += w;
        left -= static_cast<std::size_t>(w);
      }
    }
    if (!ok || static_cast<std::size_t>(n) < buf.size()) break;
  }
  if (::close(to.release()) != 0 && ok) {
    op.fail(kRowUndefined, __LINE__, errno);
    ok = false;
  }
  if (!ok) ::unlink(hostPath.c_str());
  return ok;
}

// The 16 words of one channel of a memory group as a file's sample words (little-endian
// bytes): the 14-bit sample in the upper bits, AND mask.
void AppendGroup(std::vector<unsigned char>& out, const std::uint16_t* words, std::uint16_t mask) {
  for (std::uint32_t k = 0; k < kGroupPoints; ++k) {
    const auto w = static_cast<std::uint16_t>(((words[k] & 0x3FFFu) << 2) & mask);
    out.push_back(static_cast<unsigned char>(w & 0xFF));
    out.push_back(static_cast<unsigned char>(w >> 8));
  }
}

}  // namespace

// ---- the frame shared by load and save ----------------------------------------------------

namespace {

// Prepares the arguments; false when they are refused (row 18 queued and logged).
bool PrepareFileOp(CInstrument& instr, FileOp& op, std::uint16_t option, const char* fileName) {
  op.name = PreparedName(fileName);
  op.kind = FileCmdOptToDDT(option);
  if (op.kind >= kDataDownloadTypeCount || op.name.empty() || !StaysOnDrive(op.name)) {
    instr.AddError(kRowIllegalValue);
    LOG_ERR("CInstrument::%s() (line %d): invalid argument cmdOpts=%u, filePath=\"%s\".\n", op.func, __LINE__,
            static_cast<unsigned>(option), fileName != nullptr ? op.name.c_str() : "null");
    return false;
  }
  op.path = StringUtils::MakeDirPath(kDriveDir) + op.name;
  op.folder = platform::instrumentPath(kDriveDir);
  return true;
}

// Runs body between the busy symbol and the LAN access lock, then ends the operation:
// the lock released, the failure logged, the busy symbol erased and the row queued once.
template <typename Body>
int RunFileOp(CInstrument& instr, FileOp& op, Body&& body) {
  int result = 0;
  dev_DrawGuiHGSymbol();
  errno = 0;
  LanAccGuard lan;
  try {
    result = body(lan);
  } catch (const std::exception& e) {
    LOG_ERR("CImageInstr::%s() (line %d): %s.\n", op.func, __LINE__, e.what());
    op.fail(kRowUndefined, __LINE__, 0);
  } catch (...) {
    LOG_ERR("CImageInstr::%s() (line %d): unknown exception.\n", op.func, __LINE__);
    op.fail(kRowUndefined, __LINE__, 0);
  }
  lan.release();
  if (op.row != 0) {
    LOG_WRN("CImageInstr::%s() (line %d): %s at line %ld, errNb=%ld, ddt=%s, filePath=\"%s\".\n", op.func,
            __LINE__, GetErrMsgStr(op.row), op.line, op.errNb, DataDwlTypeToStr(op.kind), op.path.c_str());
  }
  dev_EraseGuiHGSymbol();
  if (op.row != 0 && op.queue) instr.AddError(op.row);
  return result;
}

}  // namespace

// ---- load -----------------------------------------------------------------------------------

int CInstrument::LoadDataFromFile(std::uint16_t option, const char* fileName) {
  FileOp op("LoadDataFromFile");
  if (!PrepareFileOp(*this, op, option, fileName)) return 0;
  SetDwlDatParams(op.kind, DAT_SRC_PC);
  return RunFileOp(*this, op, [&](LanAccGuard& lan) -> int {
    UniqueFd fd;
    long size = 0;
    if (!OpenSized(op, fd, size)) return 0;
    switch (op.kind) {
      case DDT_ARB_WAVE:
      case DDT_DIG_OUT_DATA: {
        // The odd last byte of a file is no word and is not read.
        const unsigned long words = static_cast<unsigned long>(size) / 2;
        StartWrArbMem(words, 0);
        std::vector<std::uint16_t> block(kBlockWords);
        for (unsigned long done = 0; done < words;) {
          const std::size_t n = std::min<unsigned long>(kBlockWords, words - done);
          const long got = drive_files::ReadFull(fd.get(), block.data(), n * sizeof(std::uint16_t));
          if (got != static_cast<long>(n * sizeof(std::uint16_t))) {
            op.fail(kRowRead, __LINE__, got < 0 ? errno : kErrShortRead);
            break;
          }
          WrArbMemBlock(block.data(), n);
          done += n;
        }
        fd.reset();
        // The message's hardware update follows.
        DoEndWrArbMem(true);
        return 0;
      }
      case DDT_UPDATE_FIRMWARE: {
        std::string staged;
        const bool copied = StageCopy(op, fd.get(), CFwUpdater::kFirmwareFile, staged);
        fd.reset();
        if (!copied) return 0;
        lan.release();
        if (CheckStagedUpdatePackage(staged, UpdatePackageKind::Firmware)) return kStatusFirmwareStaged;
        // The refused package is gone; the instrument goes on serving.
        op.fail(kRowSystemUpdateFailed, __LINE__, 0);
        return 0;
      }
      case DDT_UPDATE_FPGA: {
        std::string staged;
        const bool copied = StageCopy(op, fd.get(), CFpgaProgrammer::kUpdateFile, staged);
        fd.reset();
        if (!copied) return 0;
        // The programmer checks the package and queues its own row.
        const int result = dev_PrepareFpgaUpdate(nullptr, 0);
        ::unlink(staged.c_str());
        lan.release();
        return result;
      }
      default: {
        CTableBuffer* table = GetTableBuffer();
        const unsigned long capacity = table != nullptr ? table->getBuffSize() : 0;
        if (static_cast<unsigned long>(size) > capacity) {
          op.fail(kRowSizeRange, __LINE__, EFBIG);
          return 0;
        }
        unsigned char* memory = table != nullptr ? table->getBuff() : nullptr;
        if (table != nullptr) table->Reset();
        const long got = size > 0 ? drive_files::ReadFull(fd.get(), memory, static_cast<std::size_t>(size)) : 0;
        fd.reset();
        if (got != size) {
          op.fail(kRowRead, __LINE__, got < 0 ? errno : kErrShortRead);
          return 0;
        }
        // The table's owner queues its own row when it refuses the table.
        WriteTableData(op.kind, GetUserActiveChannel(), DAT_SRC_PC, memory, static_cast<std::uint32_t>(size), true);
        return 0;
      }
    }
  });
}

// ---- save -----------------------------------------------------------------------------------

int CInstrument::SaveDataInFile(std::uint16_t option, const char* fileName) {
  FileOp op("SaveDataInFile");
  if (!PrepareFileOp(*this, op, option, fileName)) return 0;
  return RunFileOp(*this, op, [&](LanAccGuard&) -> int {
    if (op.kind == DDT_DIG_OUT_DATA || op.kind == DDT_UPDATE_FIRMWARE || op.kind == DDT_UPDATE_FPGA) {
      op.fail(kRowNotApplicable, __LINE__, 0);
      return 0;
    }
    drive_files::ReplacingFile file;
    if (op.kind == DDT_ARB_WAVE) {
      CImageInstr& img = *m_image;
      const std::uint16_t channel = img.getUserActiveChannel();
      const std::uint16_t part = img.getFirmwareActivePart() & 1;
      const std::uint16_t seg = img.m_segInf[part].getActiveUserSegment();
      const CRAMSegEntry* entry = img.m_segInf[part].GetRamSegEntry(seg);
      const std::uint32_t length = entry != nullptr && entry->isDefined() ? entry->getLength() : 0;
      if (length == 0) return 0;  // nothing to save, nothing to report
      const bool combined = img.m_userExtWave.getUserDownloadMode() == DWM_COMBINED;
      const bool second = channel == 2 || channel == 4;  // the pair's first channel in memory
      const bool withFirst = combined || second;
      const bool withSecond = combined || !second;
      std::uint16_t mask = 0xFFFF;
      if (entry->GetStatusBits(kSegMarker1) != 0) mask &= static_cast<std::uint16_t>(~kSegMarker1);
      if (entry->GetStatusBits(kSegMarker2) != 0) mask &= static_cast<std::uint16_t>(~kSegMarker2);
      if (!file.Open(op.folder, op.name)) {
        op.fail(kRowOpen, __LINE__, errno);
        return 0;
      }
      std::vector<std::uint16_t> words(2 * static_cast<std::size_t>(kChunkPoints));
      std::vector<unsigned char> bytes;
      for (std::uint32_t offset = 0; offset < length;) {
        const std::uint32_t n = std::min(kChunkPoints, length - offset);
        const std::uint16_t row = img.m_dwlAdapter.ReadArbMemory(part, seg, offset, n, words.data());
        if (row != 0) {
          op.fail(row, __LINE__, 0);
          return 0;
        }
        bytes.clear();
        for (std::uint32_t g = 0; g < n / kGroupPoints; ++g) {
          const std::uint16_t* group = words.data() + 2 * kGroupPoints * g;
          if (withFirst) AppendGroup(bytes, group, mask);
          if (withSecond) AppendGroup(bytes, group + kGroupPoints, 0xFFFF);
        }
        if (!file.Write(bytes.data(), bytes.size())) {
          op.fail(kRowWrite, __LINE__, errno);
          return 0;
        }
        offset += n;
      }
    } else {
      CTableBuffer* table = GetTableBuffer();
      if (table == nullptr) {
        op.fail(kRowUndefined, __LINE__, 0);
        return 0;
      }
      table->Reset();
      std::uint32_t count = 0;
      std::uint32_t itemSize = 1;
      const std::uint16_t row =
          ReadTableData(op.kind, 0xFFFF, DAT_SRC_PC, table->getBuff(), table->getBuffSize(), &count, &itemSize);
      if (row != 0) {
        // The read queued its row already.
        op.fail(row, __LINE__, 0);
        op.queue = false;
        return 0;
      }
      const std::uint64_t bytes = std::uint64_t{count} * itemSize;
      if (bytes > table->getBuffSize()) {
        op.fail(kRowSizeRange, __LINE__, EFBIG);
        return 0;
      }
      if (!file.Open(op.folder, op.name)) {
        op.fail(kRowOpen, __LINE__, errno);
        return 0;
      }
      if (!file.Write(table->getBuff(), static_cast<std::size_t>(bytes))) {
        op.fail(kRowWrite, __LINE__, errno);
        return 0;
      }
    }
    if (!file.Commit()) op.fail(kRowSave, __LINE__, errno);
    return 0;
  });
}
