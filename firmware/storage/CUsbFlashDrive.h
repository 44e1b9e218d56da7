#pragma once
// The drive on the instrument's USB host port: a memory stick (mounted by the system at
// "/media/disk") or a USB optical drive (its disc mounted here at "/media/cdrom").
// poll() follows attach and detach once per main-loop turn; the manager keeps a current
// directory on the drive, lists it as a catalogue text, creates folders, deletes files
// and loads ".wav" sample files into arbitrary-waveform memory through the
// arbitrary-memory receive buffer. Every name stays on the drive (drive_paths).
//
// Results are 0 or a drive error code (0x80000201..0x8000020A, a listing's system error
// as 0x80000264 + errno). Main thread only.
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "firmware/storage/CLoadFile.h"

class CBuffer;

class CUsbFlashDrive final : public CLoadFile {
 public:
  // Drive kinds.
  static constexpr std::uint8_t kKindNone = 0;
  static constexpr std::uint8_t kKindStick = 1;
  static constexpr std::uint8_t kKindOptical = 2;
  // Base of a system error inside a directory listing (plus errno).
  static constexpr std::uint32_t kListingErrorBase = 0x80000264u;
  // How long a failed open of the optical drive waits before the next try.
  static constexpr std::uint64_t kOpticalRetryMs = 1000;

  // File types of the catalogue and the loader.
  struct FileType {
    std::uint16_t id;
    const char* extension;
    const char* name;
  };
  static const FileType m_pFileTypes[3];

  static CUsbFlashDrive* m_pUsbFlashDrive;
  // The singleton, made on the first call.
  static CUsbFlashDrive* init();
  // Deletes the singleton.
  static void close();

  CUsbFlashDrive();
  ~CUsbFlashDrive() override;

  // The receive buffer that loaded files are streamed into (not owned).
  void setBufferInterface(CBuffer* buffer) { m_pBuffer = buffer; }

  // One main-loop turn: attach, detach, optical mounts. 0, or -1 when an optical drive
  // was seen and could not be opened.
  int poll();
  // 1 when the drive's file system is in the mount table (its figures are read then).
  int isMounted();
  void getDriveAttribute();
  void resetDriveAttribute();

  bool isOpticalDriveAttached() const { return m_driveKind == kKindOptical; }
  int openOpticalDrive();
  int getOpticalDriveStatus() const;
  bool EjectDisk() const;
  bool CloseTray() const;

  const char* getCurrentDirectory() const { return m_currDir.c_str(); }
  std::uint32_t setCurrentDirectory(const char* name);
  std::uint32_t makeDirectory(const char* name);
  std::uint32_t deleteFile(const char* name);
  // Copies nothing: 0 when a drive is mounted.
  std::uint32_t copyFile(const char* from, const char* to);
  std::uint32_t getCatalog(char* buf, long size);
  std::uint32_t loadFile(const char* name, const char* target);
  // The last loaded file's path from the drive's root, or "".
  const char* getLastLoadedFile() const { return m_lastLoaded.c_str(); }

  // The drive path of a name: from the drive's root for a name beginning with '/',
  // otherwise below the current directory; null names the current directory.
  std::string makeDrivePath(const char* name) const;
  // The host path of a name (the mount point followed by its drive path).
  std::string makePathName(const char* name) const;
  // The mode of a name on the drive (a link is not followed), or 0.
  mode_t getFileMode(const char* name) const;
  // The size of a name on the drive, or -1.
  long long getFileSize(const char* name) const;
  // Whether `name`'s extension (after its first '.') is one of the types selected by
  // `mask` (0: any name is valid); `typeName` receives the type's name when known.
  bool isValidFileType(const char* name, std::uint16_t mask, const char*& typeName) const;
  // Reads a decimal or hexadecimal number from a system file (an instrument path): 1 when
  // it could be read.
  static int getSystemEntryValue(const char* file, int& value, bool hex);
  // Sets the system clock to the firmware's build time when it reads earlier.
  static void setSystemTime();

  bool mounted() const { return m_mounted != 0; }
  std::uint8_t driveKind() const { return m_driveKind; }
  const char* deviceName() const { return m_devName; }
  const char* mountPoint() const { return m_mountPoint; }

 private:
  // The host path of an instrument path, fixed when the manager is made.
  struct HostPaths {
    std::string authorized, interfaceClass, interfaceSubClass, vendorId, productId, mountTable, stickMount,
        opticalMount;
  };
  // The table's type of the text after the first '.' of `name`, or null.
  static const FileType* findFileType(const char* name);
  static int readEntryValue(const std::string& hostFile, int& value, bool hex);
  const std::string& mountHostPath() const;
  bool driveReady() const { return m_totalBlocks != 0; }
  void closeOpticalDrive();
  void opticalTurn();

  std::uint8_t m_mounted = 0;
  int m_opticalFd = -1;
  const char* m_mountPoint;
  std::uint32_t m_totalBlocks = 0;
  std::uint32_t m_availBlocks = 0;
  std::uint32_t m_blockSize = 0;
  std::string m_currDir;
  std::uint16_t m_catalogMask = 1;
  CBuffer* m_pBuffer = nullptr;
  std::string m_lastLoaded;
  std::string m_mountLine;  // work buffer of the mount table
  char m_devName[32] = {};
  std::uint8_t m_driveKind = kKindNone;
  HostPaths m_host;
  std::uint64_t m_nextOpticalOpenMs = 0;
};

extern CUsbFlashDrive* gb_pUsbFlashDrive;
