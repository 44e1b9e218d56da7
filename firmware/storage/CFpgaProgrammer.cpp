/*
 * Programs FPGA configuration images from an update package into SPI flash banks, showing progress
 * on the boot progress bar. Update accepts a file only if it ends in ".fpga" and passes
 * CheckUpdatePackage. It then unpacks it into a fresh directory under the writable "/tmp/" path
 * and checks that every known image there can be read whole and fits the flash; only then does it
 * program each image through Program, with up to kTries attempts. Program reads the file into
 * m_image, writes it to the bank whose slot carries the id, and reads it back to compare. It calls
 * Reload on a match and BulkErase on a mismatch. Banks are placed in slots through AddSpiFlash,
 * and init and close manage the single instance.
 */
#include "firmware/storage/CFpgaProgrammer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/IGuiCtrl.h"
#include "firmware/storage/SafeUnpack.h"
#include "firmware/storage/UpdatePackage.h"
#include "platform/instrument_paths.h"

namespace {

// These are positions on the 0..100 range that Update sets: 10 once the package is accepted, 30
// before the write and 70 before the verify.
constexpr int kBarUnpack = 10;
constexpr int kBarWrite = 30;
constexpr int kBarVerify = 70;
// Where the packages are unpacked (each into its own fresh directory).
constexpr const char* kUnpackParent = "/tmp/";
constexpr const char* kUnpackPrefix = "fpga-";
constexpr std::string_view kPackageSuffix = ".fpga";

// The boot progress bar, when the GUI controller has one.
IProgressCtrl* progressBar() { return gb_pGUICtrl != nullptr ? gb_pGUICtrl->getProgressBarObject() : nullptr; }

void barPos(int position, int colour) {
  if (IProgressCtrl* bar = progressBar()) bar->setPos(position, colour);
}

void barEnd(int colour) {
  if (IProgressCtrl* bar = progressBar()) bar->setPos(bar->getUpper(), colour);
}

// An open image file, closed when it goes.
class ImageFile {
 public:
  // O_NOFOLLOW makes the open fail when the last path part is a symbolic link; a null path leaves
  // the descriptor at -1, so open() is false.
  explicit ImageFile(const char* path) : m_fd(path != nullptr ? ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1) {}
  ~ImageFile() {
    if (m_fd >= 0) ::close(m_fd);
  }
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;
  bool open() const { return m_fd >= 0; }
  // The size of a regular file, -1 for anything else.
  long size() const {
    struct stat st {};
    // Devices, FIFOs and other non-regular files give -1, which validImageSize refuses.
    return ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long>(st.st_size) : -1;
  }
  // Reads exactly n bytes from the start.
  bool readAll(std::uint8_t* to, long n) const {
    long done = 0;
    while (done < n) {
      // Each read starts at offset done, independent of the file position. EINTR is retried, and
      // an early end of file (0) or an error fails the whole read.
      const ssize_t r = ::pread(m_fd, to + done, static_cast<std::size_t>(n - done), done);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      done += r;
    }
    return true;
  }

 private:
  int m_fd;
};

// Sizes of 0 and -1 are refused, as is anything larger than the flash.
bool validImageSize(long size) { return size >= 1 && size <= static_cast<long>(CSpiFlash::kFlashBytes); }

// An image is programmed only when it can be read whole and fits the flash.
int checkImage(const std::string& path) {
  const ImageFile f(path.c_str());
  if (!f.open()) return CFpgaProgrammer::kErrOpenImage;
  const long size = f.size();
  if (!validImageSize(size)) return CFpgaProgrammer::kErrImageLength;
  // With nothrow, a failed allocation gives an error code instead of an exception. The buffer only
  // proves the file can be read whole and is then dropped; Program reads the file again.
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
  if (!buffer) return CFpgaProgrammer::kErrNoMemory;
  return f.readAll(buffer.get(), size) ? 0 : CFpgaProgrammer::kErrReadImage;
}

bool isRegularFile(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link named like an image does not count as an image
  // file.
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Logs the top-level entries of the unpacked package that are no image: they are ignored.
void logIgnoredEntries(const std::string& dir) {
  std::error_code ec;
  // Errors while listing go to ec and silently end the loop.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    bool image = false;
    for (const auto& img : CFpgaProgrammer::kImages) image = image || name == img.file;
    // An entry is logged when its name is no image name, or when it carries an image name but is
    // not a regular file.
    if (!image || !isRegularFile(entry.path().string())) {
      LOG_INF("CFpgaProgrammer::%s() (line %d): entry '%s' of the package is ignored.\n", "Update", __LINE__,
              name.c_str());
    }
  }
}

// The package unpacked into a fresh directory, removed when it goes.
class UnpackedPackage {
 public:
  explicit UnpackedPackage(std::string dir) : m_dir(std::move(dir)) {}
  ~UnpackedPackage() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing, so a failed removal is only logged.
    std::filesystem::remove_all(m_dir, ec);
    if (ec) LOG_ERR("CFpgaProgrammer::%s() (line %d): failed to remove '%s'.\n", "Update", __LINE__, m_dir.c_str());
  }
  UnpackedPackage(const UnpackedPackage&) = delete;
  UnpackedPackage& operator=(const UnpackedPackage&) = delete;
  std::string path(const char* name) const { return m_dir + "/" + name; }
  const std::string& dir() const { return m_dir; }

 private:
  std::string m_dir;
};

}  // namespace

CFpgaProgrammer* gb_pFpgaProgrammer = nullptr;
std::array<std::unique_ptr<ISpiRegisters>, 2> gb_pSpiRegisters;

// ---- singleton and slots ------------------------------------------------------------------

CFpgaProgrammer* CFpgaProgrammer::init() {
  if (m_pFpgaProgrammer == nullptr) m_pFpgaProgrammer = new CFpgaProgrammer();
  return m_pFpgaProgrammer;
}

void CFpgaProgrammer::close() {
  delete m_pFpgaProgrammer;
  m_pFpgaProgrammer = nullptr;
}

int CFpgaProgrammer::AddSpiFlash(std::unique_ptr<CSpiFlash> flash) {
  // Takes the first empty slot. When all slots are full, the result is -1 and the flash object is
  // destroyed along with the parameter.
  for (auto& slot : m_slots) {
    if (!slot) {
      slot = std::move(flash);
      return 0;
    }
  }
  return -1;
}

int CFpgaProgrammer::RemoveSpiFlash(int id) {
  const int index = getSpiFlashIndexById(id);
  if (index < 0) return -1;
  // Destroys the flash object and frees its slot for AddSpiFlash.
  m_slots[static_cast<std::size_t>(index)].reset();
  return 0;
}

int CFpgaProgrammer::getSpiFlashIndexById(int id) const {
  for (std::size_t i = 0; i < m_slots.size(); ++i) {
    // If two slots carry the same id, the first one is used.
    if (m_slots[i] && m_slots[i]->GetId() == id) return static_cast<int>(i);
  }
  return -1;
}

CSpiFlash* CFpgaProgrammer::flashById(int id) const {
  const int index = getSpiFlashIndexById(id);
  return index < 0 ? nullptr : m_slots[static_cast<std::size_t>(index)].get();
}

// ---- flash contents -----------------------------------------------------------------------

bool CFpgaProgrammer::isEqual(CSpiFlash* flash, const std::uint8_t* data, long length, long address) const {
  if (flash == nullptr || data == nullptr || length < 0 || length > static_cast<long>(CSpiFlash::kFlashBytes)) {
    return false;
  }
  // The buffer has one spare byte. A length of 0 reads nothing and compares equal if Read
  // succeeds.
  std::unique_ptr<std::uint8_t[]> readBack(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(length) + 1]);
  if (!readBack) return false;  // nothing was compared
  // A failed Read counts as a mismatch, which Program answers with BulkErase.
  if (flash->Read(static_cast<std::uint32_t>(address), readBack.get(), static_cast<int>(length)) != 0) return false;
  return std::memcmp(readBack.get(), data, static_cast<std::size_t>(length)) == 0;
}

int CFpgaProgrammer::Backup(int id, const char* file, long length, long address) {
  CSpiFlash* flash = flashById(id);
  if (flash == nullptr) return kErrUnknownBank;
  // A length out of range is reported as kErrNoMemory.
  if (length < 0 || length > static_cast<long>(CSpiFlash::kFlashBytes)) return kErrNoMemory;
  std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(length) + 1]);
  if (!data) return kErrNoMemory;
  // Read's own non-zero code is returned as it is.
  if (const int r = flash->Read(static_cast<std::uint32_t>(address), data.get(), static_cast<int>(length))) return r;
  // The file is readable only by its owner. An existing file is truncated, and a symbolic link is
  // refused.
  const int fd = file != nullptr ? ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
  if (fd < 0) return kErrOpenBackup;
  long done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd, data.get() + done, static_cast<std::size_t>(length - done));
    if (n < 0 && errno == EINTR) continue;
    // A zero return or an error ends the loop; the file stays partly written and the result is
    // kErrWriteBackup.
    if (n <= 0) break;
    done += n;
  }
  const bool closed = ::close(fd) == 0;
  // The result of close is checked as well, since a write error can first show up there.
  return done == length && closed ? 0 : kErrWriteBackup;
}

// ---- programming --------------------------------------------------------------------------

int CFpgaProgrammer::Program(int id, const char* file, long address) {
  const char* name = file != nullptr ? file : "";
  LOG_INF("Beginning of CFpgaProgrammer::%s() (line %d): file=\"%s\", fid=0x%02x.\n", __func__, __LINE__, name, id);
  // Draws the border and position 0 but sets no range; Update sets 0..100.
  if (IProgressCtrl* bar = progressBar()) {
    bar->drawBorder(kColourBorder);
    bar->setPos(0, kColourNormal);
  }
  CSpiFlash* flash = flashById(id);
  // An unknown bank returns before the bar is marked as failed.
  if (flash == nullptr) return kErrUnknownBank;
  const ImageFile image(file);
  if (!image.open()) {
    LOG_ERR("CFpgaProgrammer::%s() (line %d): failed to open: \"%s\".\n", __func__, __LINE__, name);
    barEnd(kColourFailure);
    return kErrOpenImage;
  }
  int status = 0;
  const long size = image.size();
  // The previous buffer is freed at the start; the new one stays in m_image after the return,
  // until the next call.
  m_image.reset();
  m_imageSize = 0;
  if (!validImageSize(size)) {
    LOG_ERR("CFpgaProgrammer::%s() (line %d): invalid file length.\n", __func__, __LINE__);
    status = kErrImageLength;
  } else {
    LOG_INF("CFpgaProgrammer::%s() (line %d): file-size=%ld bytes.\n", __func__, __LINE__, size);
    m_image.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
    if (!m_image) {
      LOG_ERR("CFpgaProgrammer::%s() (line %d): failed to allocate buffer.\n", __func__, __LINE__);
      status = kErrNoMemory;
    } else {
      m_imageSize = static_cast<std::int32_t>(size);
    }
  }
  // Each step runs only while status is still 0, so the single barEnd and log at the end cover
  // every outcome.
  if (status == 0) {
    if (!image.readAll(m_image.get(), size)) {
      LOG_ERR("CFpgaProgrammer::%s() (line %d): file-read error.\n", __func__, __LINE__);
      status = kErrReadImage;
    } else {
      barPos(kBarWrite, kColourNormal);
      // Write's own error code becomes the status.
      status = flash->Write(static_cast<std::uint32_t>(address), m_image.get(), m_imageSize);
      if (status != 0) {
        LOG_ERR("CFpgaProgrammer::%s() (line %d): Failed to write %ld bytes to SPI-Flash[%d] (error=%d).\n", __func__,
                __LINE__, size, getSpiFlashIndexById(id), status);
      }
    }
  }
  if (status == 0) {
    barPos(kBarVerify, kColourNormal);
    // The whole image is read back from the address it was written to and compared.
    if (isEqual(flash, m_image.get(), m_imageSize, address)) {
      // Reload's result becomes the status of the programming.
      status = flash->Reload();
    } else {
      // No half-written image stays behind.
      flash->BulkErase();
      LOG_ERR("CFpgaProgrammer::%s() (line %d): failed to update SPI Flash.\n", __func__, __LINE__);
      status = kErrVerify;
    }
  }
  barEnd(status == 0 ? kColourNormal : kColourFailure);
  LOG_INF("End of CFpgaProgrammer::%s() (line %d): status=%d (%s).\n", __func__, __LINE__, status,
          status == 0 ? "ok" : "err");
  return status;
}

int CFpgaProgrammer::Update(const char* file) {
  // The range is set to 0..100, so the kBar positions act as percentages.
  if (gb_pGUICtrl != nullptr) gb_pGUICtrl->drawLogo(3, 3);
  if (IProgressCtrl* bar = progressBar()) bar->setRange(0, 100);
  const char* shown = file != nullptr ? file : "";
  const std::string_view name = shown;
  LOG_INF("CFpgaProgrammer::%s() (line %d): file=\"%s\".\n", __func__, __LINE__, shown);
  // The match is case-sensitive and needs at least one character before the suffix: "a.fpga"
  // passes, while ".fpga" and "a.FPGA" are refused.
  if (name.size() < kPackageSuffix.size() + 1 || !name.ends_with(kPackageSuffix)) {
    barEnd(kColourFailure);
    LOG_ERR("CFpgaProgrammer::%s() (line %d): invalid file extension!\n", __func__, __LINE__);
    return kErrExtension;
  }
  // Running the steps in a lambda sends every early return through the failure bar and the closing
  // log below, and ends the UnpackedPackage's lifetime before those run.
  const int status = [&] {
    std::string parent;
    try {
      // An exception or an empty path, like a path that is not an existing directory, ends in
      // kErrWorkDir.
      parent = platform::instrumentPathForWrite(kUnpackParent);
    } catch (const std::exception&) {
      parent.clear();
    }
    std::error_code ec;
    if (parent.empty() || !std::filesystem::is_directory(parent, ec)) {
      LOG_ERR("CFpgaProgrammer::%s() (line %d): failed to create working-directory '%s'.\n", "Update", __LINE__,
              kUnpackParent);
      return kErrWorkDir;
    }
    // Nothing of a package is unpacked, let alone programmed, before its signature holds.
    const int fd = ::open(file, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      LOG_ERR("CFpgaProgrammer::%s() (line %d): failed to open '%s'.\n", "Update", __LINE__, file);
      return kErrUnpack;
    }
    // The same descriptor is later handed to SafeUnpack, so the bytes that get unpacked come from
    // the file that was checked, not from a second open of the path.
    const UpdatePackageCheck check = CheckUpdatePackage(fd, UpdatePackageKind::FpgaImages);
    if (!check.good) {
      ::close(fd);
      LOG_ERR("CFpgaProgrammer::%s() (line %d): package refused: %s.\n", "Update", __LINE__, check.reason.c_str());
      return kErrUnpack;
    }
    barPos(kBarUnpack, kColourNormal);
    // Unpacks only the payloadLength bytes into a new "fpga-" directory under the parent, within
    // the limits on entry count and total bytes.
    const UnpackResult unpacked =
        SafeUnpack(fd, check.payloadLength, parent, kUnpackPrefix, {kMaxUnpackEntries, kMaxUnpackBytes});
    ::close(fd);
    if (!unpacked.ok()) {
      LOG_ERR("CFpgaProgrammer::%s() (line %d): failed to extract '%s': %s.\n", "Update", __LINE__, file,
              unpacked.reason.c_str());
      return kErrUnpack;
    }
    const UnpackedPackage package(unpacked.directory);
    // The bar is filled once the package is unpacked; each Program call then redraws it from 0.
    barEnd(kColourNormal);
    logIgnoredEntries(package.dir());

    // Every image there is must be usable before the first flash is erased.
    bool any = false;
    // The first pass only checks. One image that cannot be programmed aborts the update with that
    // image's code before any bank is touched.
    for (const auto& img : kImages) {
      const std::string path = package.path(img.file);
      if (!isRegularFile(path)) continue;
      any = true;
      if (const int r = checkImage(path)) {
        LOG_ERR("CFpgaProgrammer::%s() (line %d): image \"%s\" cannot be programmed (error=%d).\n", "Update", __LINE__,
                img.file, r);
        return r;
      }
    }
    // A package with no image file at all gives kErrOpenImage.
    if (!any) {
      LOG_ERR("CFpgaProgrammer::%s() (line %d): the package holds no FPGA image.\n", "Update", __LINE__);
      return kErrOpenImage;
    }

    // The second pass programs in kImages order; images already programmed stay as written if a
    // later one fails.
    for (const auto& img : kImages) {
      const std::string path = package.path(img.file);
      if (!isRegularFile(path)) continue;
      int r = 0;
      for (int attempt = 0; attempt < kTries; ++attempt) {
        r = Program(img.bankId, path.c_str(), img.address);
        LOG_INF("CFpgaProgrammer::%s() (line %d): program \"%s\" (fid=0x%02x) [%s]\n", "Update", __LINE__, img.file,
                img.bankId, r == 0 ? "DONE" : "FAILED");
        // Retrying stops at once on success, or on kErrNoBank, kErrUnknownBank or kErrNoWindow.
        if (r == 0 || r == kErrNoBank || r == kErrUnknownBank || r == kErrNoWindow) break;
      }
      if (r != 0) return r;  // the second image is not tried after a failed first one
    }
    return 0;
  }();
  // Paints the failure colour over the full bar that a successful unpack left behind.
  if (status != 0) barEnd(kColourFailure);
  LOG_INF("CFpgaProgrammer::%s() (line %d): status=%ld (%s).\n", __func__, __LINE__, static_cast<long>(status),
          status == 0 ? "ok" : "err");
  return status;
}
