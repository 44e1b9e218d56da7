// The drive manager's life, its poll of the USB port, the mount table and the optical
// drive. Files and folders on the drive: CUsbFlashDriveFiles.cpp.
#include "firmware/storage/CUsbFlashDrive.h"

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

#include "firmware/foundation/GccWarnings.h"
#include "firmware/foundation/Log.h"
#include "firmware/foundation/ke_util.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/instrument_paths.h"
#include "platform/optical_drive.h"
#include "platform/system_time.h"
#include "platform/usb_port.h"

#include "firmware/storage/UsbDriveLog.h"

CUsbFlashDrive* CUsbFlashDrive::m_pUsbFlashDrive = nullptr;
CUsbFlashDrive* gb_pUsbFlashDrive = nullptr;

// The ids are single bits, 1, 2 and 4, so a mask can select several types; the default
// m_catalogMask of 1 selects "wav".
const CUsbFlashDrive::FileType CUsbFlashDrive::m_pFileTypes[3] = {
    {1, "wav", "BIN"},
    {2, "asc", "ASC"},
    {4, "tfs", "STAT"},
};

namespace {

constexpr int kMassStorageClass = 8;
constexpr int kOpticalSubClass = 2;
constexpr int kScsiSubClass = 6;
constexpr int kOpticalVendor = 0x0644;
constexpr int kOpticalProduct = 0x1011;
// A system file is read as text of at most this many characters.
constexpr std::size_t kEntryChars = 16;
// Matches the size of m_devName: a longer device name is cut to 31 characters plus the terminator.
constexpr std::size_t kDevNameMax = 32;

}  // namespace

CUsbFlashDrive* CUsbFlashDrive::init() {
  // Made only on the first call; after close() the next call makes a new manager.
  if (m_pUsbFlashDrive == nullptr) m_pUsbFlashDrive = new CUsbFlashDrive();
  return m_pUsbFlashDrive;
}

void CUsbFlashDrive::close() {
  delete m_pUsbFlashDrive;
  m_pUsbFlashDrive = nullptr;
}

// Host paths are resolved once here, and every later poll reads the same files.
CUsbFlashDrive::CUsbFlashDrive() : CLoadFile(0), m_mountPoint(platform::usb_port::kStickMountPoint) {
  using namespace platform::usb_port;
  m_host.authorized = platform::instrumentPath(kAuthorized);
  m_host.interfaceClass = platform::instrumentPath(kInterfaceClass);
  m_host.interfaceSubClass = platform::instrumentPath(kInterfaceSubClass);
  m_host.vendorId = platform::instrumentPath(kVendorId);
  m_host.productId = platform::instrumentPath(kProductId);
  m_host.mountTable = platform::instrumentPath(kMountTable);
  m_host.stickMount = platform::instrumentPath(kStickMountPoint);
  m_host.opticalMount = platform::instrumentPath(kOpticalMountPoint);
  resetDriveAttribute();
  setSystemTime();
}

CUsbFlashDrive::~CUsbFlashDrive() { closeOpticalDrive(); }

const std::string& CUsbFlashDrive::mountHostPath() const {
  // Compares the text of m_mountPoint, so any pointer holding the optical mount point's text
  // selects the optical host path.
  return std::strcmp(m_mountPoint, platform::usb_port::kOpticalMountPoint) == 0 ? m_host.opticalMount
                                                                                 : m_host.stickMount;
}

int CUsbFlashDrive::readEntryValue(const std::string& hostFile, int& value, bool hex) {
  const int fd = ::open(hostFile.c_str(), O_RDONLY | O_CLOEXEC);
  // Returns 0 only when the file cannot be opened or read. It returns 1 even when the text holds
  // no number, and `value` then keeps its old value.
  if (fd < 0) return 0;
  // The buffer is zero-filled and one character longer than the read, so sscanf always sees a
  // terminated string.
  char text[kEntryChars + 1] = {};
  const ssize_t n = ::read(fd, text, kEntryChars);
  ::close(fd);
  if (n < 0) return 0;
  int v = 0;
  if (std::sscanf(text, hex ? "%x" : "%d", &v) == 1) value = v;
  return 1;
}

int CUsbFlashDrive::getSystemEntryValue(const char* file, int& value, bool hex) {
  // Only an absolute instrument path is accepted; a null or relative one gives 0.
  if (file == nullptr || file[0] != '/') return 0;
  return readEntryValue(platform::instrumentPath(file), value, hex);
}

int CUsbFlashDrive::poll() {
  int authorized = 0;
  // An unreadable authorization entry counts as no device. The mounted state is cleared and an
  // open optical descriptor is closed, once per detach.
  if (readEntryValue(m_host.authorized, authorized, false) == 0) {
    if (m_mounted != 0 || m_driveKind != kKindNone) {
      const bool optical = m_driveKind == kKindOptical;
      if (m_mounted != 0) resetDriveAttribute();
      if (optical) closeOpticalDrive();
      UFD_INF("USB %s drive disconnected.\n", optical ? "CD-ROM" : "flash");
      m_driveKind = kKindNone;
    }
    return 0;
  }
  // The device is classified once per attach; later turns skip to the mount check.
  if (m_driveKind == kKindNone) {
    int cls = 0;
    // Another class is looked at again on the next turn.
    if (readEntryValue(m_host.interfaceClass, cls, false) == 0 || cls != kMassStorageClass) return 0;
    int sub = 0;
    int vendor = 0;
    int product = 0;
    readEntryValue(m_host.interfaceSubClass, sub, false);
    bool optical = sub == kOpticalSubClass;
    // A SCSI-subclass device counts as optical only for the one vendor and product pair; every
    // other mass-storage device is treated as a stick.
    if (!optical && sub == kScsiSubClass) {
      readEntryValue(m_host.vendorId, vendor, true);
      readEntryValue(m_host.productId, product, true);
      optical = vendor == kOpticalVendor && product == kOpticalProduct;
    }
    if (optical) {
      // A drive that would not open is tried again a second later, not on every turn.
      if (platform::nowMs() < m_nextOpticalOpenMs) return -1;
      if (openOpticalDrive() < 0) {
        m_nextOpticalOpenMs = platform::nowMs() + kOpticalRetryMs;
        return -1;
      }
      m_driveKind = kKindOptical;
    } else {
      m_driveKind = kKindStick;
    }
  }
  // Until the system's mount shows in the table, every turn with authorized > 0 rescans it. The
  // optical turn runs only when this branch was not taken.
  if (authorized > 0 && m_mounted == 0 && isMounted() != 0) {
    m_mounted = 1;
    UFD_INF("Attached USB %s drive.\n", isOpticalDriveAttached() ? "CD-ROM" : "flash");
  } else if (isOpticalDriveAttached()) {
    opticalTurn();
  }
  return 0;
}

// Mounts a ready disc that is not yet mounted; m_mounted is set on a later poll, when the mount
// table shows it. A mounted disc whose status is no longer ready is unmounted. Only EBUSY leads to
// a forced second try.
void CUsbFlashDrive::opticalTurn() {
  const int status = getOpticalDriveStatus();
  if (status < 0) return;
  if (m_mounted == 0 && status == platform::IOpticalDrive::kDiscOk) {
    const platform::Argv argv = {"mount", platform::usb_port::kOpticalDevice, m_host.opticalMount, "-o",
                                 "ro,noauto,unhide,utf8", "-t", "iso9660"};
    const int r = platform::CommandRunner::instance().run(argv);
    if (r < 0) UFD_WRN("system('%s')=%d\n", platform::describeArgv(argv).c_str(), r);
  } else if (m_mounted != 0 && status != platform::IOpticalDrive::kDiscOk) {
    platform::IOpticalDrive& drive = platform::opticalDrive();
    const int err1 = drive.unmount(m_host.opticalMount, false);
    if (err1 == EBUSY) {
      const int err2 = drive.unmount(m_host.opticalMount, true);
      if (err2 != 0) {
        UFD_WRN("failed to unmount dev='%s', err1=%d (%s), err2=%d (%s).\n", platform::usb_port::kOpticalDevice,
                err1, std::strerror(err1), err2, std::strerror(err2));
      }
    }
    // Clears m_mounted while m_driveKind stays optical, so the descriptor stays open for the next
    // disc.
    resetDriveAttribute();
    UFD_INF("USB CD-ROM tray opened\n");
  }
}

int CUsbFlashDrive::isMounted() {
  std::ifstream in(m_host.mountTable);
  if (!in) return 0;
  const char* point = nullptr;
  // The whole table, line by line: a long table hides no mount.
  while (std::getline(in, m_mountLine)) {
    const std::string& line = m_mountLine;
    // Only lines starting with "/dev/sd" or "/dev/sr" that contain the matching mount point count.
    // The device name is the text before the mount point, cut at the first space. "/dev/sda1
    // /media/disk vfat" gives 10 characters, then "/dev/sda1".
    if (line.rfind("/dev/sd", 0) == 0 && line.find(platform::usb_port::kStickMountPoint) != std::string::npos) {
      point = platform::usb_port::kStickMountPoint;
    } else if (line.rfind("/dev/sr", 0) == 0 &&
               line.find(platform::usb_port::kOpticalMountPoint) != std::string::npos) {
      point = platform::usb_port::kOpticalMountPoint;
    } else {
      continue;
    }
    std::size_t len = line.find(point);
    if (len >= kDevNameMax) {
      UFD_WRN("device-name length (%ld) exceeds max (%u)\n", static_cast<long>(len), static_cast<unsigned>(kDevNameMax));
      len = kDevNameMax - 1;
    }
    std::memcpy(m_devName, line.data(), len);
    m_devName[len] = '\0';
    if (char* blank = std::strchr(m_devName, ' ')) *blank = '\0';
    // Set before getDriveAttribute, because mountHostPath chooses its host path from this pointer.
    m_mountPoint = point;
    getDriveAttribute();
    return 1;
  }
  return 0;
}

void CUsbFlashDrive::getDriveAttribute() {
  struct statfs fs {};
  const std::string& host = mountHostPath();
  const int r = ::statfs(host.c_str(), &fs);
  // On failure the figures keep their earlier values, zero after a reset, and driveReady stays
  // false.
  if (r != 0) {
    const int err = errno;
    UFD_WRN("statfs('%s')=%d errno=%d (%s).\n", m_mountPoint, r, err, std::strerror(err));
    return;
  }
  // Clamps 64-bit counts to 32 bits: a block count above UINT32_MAX reads as UINT32_MAX.
  auto clamp = [](unsigned long long v) { return static_cast<std::uint32_t>(v > UINT32_MAX ? UINT32_MAX : v); };
  m_totalBlocks = clamp(fs.f_blocks);
  m_availBlocks = clamp(fs.f_bavail);
  m_blockSize = clamp(static_cast<unsigned long long>(fs.f_bsize));
}

void CUsbFlashDrive::resetDriveAttribute() {
  m_mounted = 0;
  m_totalBlocks = 0;
  m_availBlocks = 0;
  m_blockSize = 0;
  // Returns to the stick mount point and the drive's root, and clears the last loaded file.
  m_mountPoint = platform::usb_port::kStickMountPoint;
  m_devName[0] = '\0';
  ARB_GCC_IGNORE_BEGIN("-Wrestrict")  // g++ 12 false positive: inlined std::string assignment
  m_currDir = "/";
  ARB_GCC_IGNORE_END
  m_lastLoaded.clear();
}

int CUsbFlashDrive::openOpticalDrive() {
  // Any earlier descriptor is closed first, so a reopen keeps only one descriptor.
  closeOpticalDrive();
  m_opticalFd = platform::opticalDrive().open();
  if (m_opticalFd < 0) {
    const int err = errno;
    UFD_ERR("open('%s') failed. errno=%d (%s).\n", platform::usb_port::kOpticalDevice, err, std::strerror(err));
    return -1;
  }
  return m_opticalFd;
}

void CUsbFlashDrive::closeOpticalDrive() {
  if (m_opticalFd >= 0) platform::opticalDrive().close(m_opticalFd);
  m_opticalFd = -1;
}

int CUsbFlashDrive::getOpticalDriveStatus() const {
  // -1 when no descriptor is open; otherwise the drive's status.
  return m_opticalFd >= 0 ? platform::opticalDrive().status(m_opticalFd) : -1;
}

// Without an open descriptor, nothing is ejected and false is returned.
bool CUsbFlashDrive::EjectDisk() const { return m_opticalFd >= 0 && platform::opticalDrive().eject(m_opticalFd); }

bool CUsbFlashDrive::CloseTray() const {
  const bool ok = m_opticalFd >= 0 && platform::opticalDrive().closeTray(m_opticalFd);
  if (!ok) UFD_ERR("failed to close '%s' tray.\n", platform::usb_port::kOpticalDevice);
  return ok;
}

void CUsbFlashDrive::setSystemTime() {
  std::time_t built = 0;
  if (ke_getCompileTime(&built) != 0 || built <= 0) return;
  // A clock that already reads later is right, or righter than the build time.
  if (std::time(nullptr) >= built) return;
  if (!platform::setSystemTime(built)) {
    const int err = errno;
    UFD_ERR("stime() failed. errno=%d (%s).\n", err, std::strerror(err));
  }
}
