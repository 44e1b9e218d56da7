// The device API's update functions: a firmware or FPGA package handed over whole is
// staged in its file under the root's "/tmp/" and checked before anything uses it. An
// FPGA package is installed at once by the FPGA programmer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>

#include "firmware/instrument/ErrorRows.h"
#include "firmware/foundation/Log.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/storage/CFpgaProgrammer.h"
#include "firmware/storage/CFwUpdater.h"
#include "firmware/storage/UpdatePackage.h"
#include "platform/instrument_paths.h"

namespace {

using instrument_rows::kRowSystemUpdateFailed;
constexpr int kStatusFirmwareStaged = 100;
constexpr int kStatusFpgaUpdated = 101;
// The FPGA package, under the instrument root.
constexpr const char* kFpgaUpdateFile = CFpgaProgrammer::kUpdateFile;

enum class StageStep { Done, Open, Write, Close };

// Writes the package to hostPath: created or truncated, not through a link, mode 0600
// (nothing executes the file itself). A failed write or close is logged for func; a
// failed open is left to the caller, whose line names the file.
StageStep stageFile(const char* func, const std::string& hostPath, const void* data, unsigned long size) {
  const int fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return StageStep::Open;
  ::fchmod(fd, 0600);
  const auto* at = static_cast<const unsigned char*>(data);
  unsigned long left = data != nullptr ? size : 0;
  while (left > 0) {
    const ssize_t n = ::write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      LOG_ERR("%s() (line %d) failed to write data to file\n", func, __LINE__);
      return StageStep::Write;
    }
    at += n;
    left -= static_cast<unsigned long>(n);
  }
  if (::close(fd) != 0) {
    LOG_ERR("%s() (line %d) failed to close file (disk full).\n", func, __LINE__);
    return StageStep::Close;
  }
  return StageStep::Done;
}

}  // namespace

extern "C" {

int dev_PrepareFwUpdate(const void* data, unsigned long size) {
  if (data == nullptr) size = 0;
  int result = -1;
  try {
    const std::string path = platform::instrumentPathForWrite(CFwUpdater::kFirmwareFile);
    const StageStep step = stageFile(__func__, path, data, size);
    if (step == StageStep::Open) {
      LOG_ERR("%s() (line %d) failed to open \"%s\" for writing\n", __func__, __LINE__, CFwUpdater::kFirmwareFile);
    } else if (step == StageStep::Done && CheckStagedUpdatePackage(path, UpdatePackageKind::Firmware)) {
      result = kStatusFirmwareStaged;
    }
    if (result != kStatusFirmwareStaged) ::unlink(path.c_str());
  } catch (const std::exception& e) {
    LOG_ERR("%s() (line %d): %s.\n", __func__, __LINE__, e.what());
  } catch (...) {
    LOG_ERR("%s() (line %d): unknown exception.\n", __func__, __LINE__);
  }
  if (result != kStatusFirmwareStaged) {
    dev_AddError(kRowSystemUpdateFailed);
    return -1;
  }
  return result;
}

int dev_PrepareFpgaUpdate(const void* data, unsigned long size) {
  if (data == nullptr) size = 0;
  int result = -1;
  if (gb_pFpgaProgrammer == nullptr) {
    LOG_ERR("%s() (line %d): no FPGA programmer.\n", __func__, __LINE__);
    dev_AddError(kRowSystemUpdateFailed);
    return -1;
  }
  try {
    const std::string path = platform::instrumentPathForWrite(kFpgaUpdateFile);
    bool staged = false;
    if (size == 0) {
      // The package was put in place before (from the USB drive).
      const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) {
        LOG_ERR("%s() (line=%d) failed to open '%s' for reading\n", __func__, __LINE__, kFpgaUpdateFile);
      } else {
        ::close(fd);
        staged = true;
      }
    } else {
      const StageStep step = stageFile(__func__, path, data, size);
      if (step == StageStep::Open) {
        LOG_ERR("%s() (line=%d) failed to open '%s' for writing\n", __func__, __LINE__, kFpgaUpdateFile);
      }
      staged = step == StageStep::Done;
    }
    if (staged && gb_pFpgaProgrammer->Update(path.c_str()) == 0) result = kStatusFpgaUpdated;
    // The package has served or failed: nothing of it stays.
    ::unlink(path.c_str());
  } catch (const std::exception& e) {
    LOG_ERR("%s() (line %d): %s.\n", __func__, __LINE__, e.what());
  } catch (...) {
    LOG_ERR("%s() (line %d): unknown exception.\n", __func__, __LINE__);
  }
  if (result != kStatusFpgaUpdated) {
    dev_AddError(kRowSystemUpdateFailed);
    return -1;
  }
  return result;
}

}  // extern "C"
