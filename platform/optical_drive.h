#pragma once
// The USB optical drive "/dev/sr0" and the unmounting of its disc: opening the drive,
// its status request, eject and tray close, and the (forced) unmount. The instrument's
// board does these with open(), the CD-ROM requests and umount2(); a PC has no such
// drive, so its form answers "no drive" unless a test scripts one.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class IOpticalDrive {
 public:
  // Status of a drive with a usable disc (CDS_DISC_OK).
  static constexpr int kDiscOk = 4;

  virtual ~IOpticalDrive() = default;
  // Opens the drive read-only and non-blocking: a handle, or -1 with errno set.
  virtual int open() = 0;
  virtual void close(int handle) = 0;
  // The drive status of an open drive, or -1.
  virtual int status(int handle) const = 0;
  virtual bool eject(int handle) const = 0;
  virtual bool closeTray(int handle) const = 0;
  // Unmounts the file system at hostPath, forced when `force`: 0, or the errno.
  virtual int unmount(const std::string& hostPath, bool force) = 0;
};

// The PC's drive: none, until a test scripts one.
class SimOpticalDrive final : public IOpticalDrive {
 public:
  int open() override;
  void close(int handle) override;
  int status(int handle) const override;
  bool eject(int handle) const override;
  bool closeTray(int handle) const override;
  int unmount(const std::string& hostPath, bool force) override;

  // Test hooks: a drive on the port (open succeeds), its status, and the errno of the next
  // plain and forced unmounts (0 succeeds).
  void setPresent(bool present);
  void setStatus(int status);
  void scriptUnmount(int plainErrno, int forcedErrno);
  struct UnmountCall {
    std::string hostPath;
    bool force = false;
  };
  std::vector<UnmountCall> unmounts() const;
  int openCount() const;
  bool isOpen() const;

 private:
  mutable std::mutex mutex_;
  bool present_ = false;
  bool open_ = false;
  int status_ = -1;
  int openCount_ = 0;
  int plainErrno_ = 0;
  int forcedErrno_ = 0;
  std::vector<UnmountCall> unmounts_;
};

// The drive in force (the PC's until replaced); setOpticalDrive(nullptr) restores it.
IOpticalDrive& opticalDrive();
void setOpticalDrive(IOpticalDrive* drive);

}  // namespace platform
