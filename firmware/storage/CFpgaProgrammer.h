#pragma once
// Programs FPGA images into the configuration flashes. The programmer owns up to four
// flash objects (one per SPI controller bank); an update takes a signed package of FPGA
// images, unpacks it into a fresh private directory and programs "ch1.bit" into bank 0
// and "ch2.bit" into bank 0x40, each erased, written, read back and reloaded, with up to
// three tries per image. Progress goes to the boot progress bar of the GUI controller
// when there is one. Main thread only.
#include <array>
#include <cstdint>
#include <memory>

#include "firmware/storage/CSpiFlash.h"
#include "firmware/storage/ISpiRegisters.h"

class CFpgaProgrammer {
 public:
  // Result codes (0 = success).
  static constexpr int kErrWorkDir = -1;
  static constexpr int kErrNoBank = -2;
  static constexpr int kErrUnknownBank = -3;
  static constexpr int kErrNoWindow = -4;
  static constexpr int kErrTimeout = -5;
  static constexpr int kErrNoMemory = -10;
  static constexpr int kErrOpenImage = -11;
  static constexpr int kErrOpenBackup = -12;
  static constexpr int kErrImageLength = -13;
  static constexpr int kErrReadImage = -14;
  static constexpr int kErrWriteBackup = -15;
  static constexpr int kErrVerify = -16;
  static constexpr int kErrExtension = -17;
  static constexpr int kErrUnpack = -18;

  // Progress colours.
  static constexpr int kColourNormal = 168;
  static constexpr int kColourFailure = 5;
  static constexpr int kColourBorder = 255;

  // Where a package from a drive is staged before Update, under the instrument root.
  static constexpr const char* kUpdateFile = "/tmp/RV5730D-update.fpga";

  static constexpr int kSlots = 4;
  static constexpr int kTries = 3;
  // What an FPGA package may hold when unpacked.
  static constexpr std::uint64_t kMaxUnpackEntries = 64;
  static constexpr std::uint64_t kMaxUnpackBytes = 16ull * 1024 * 1024;

  struct Image {
    const char* file;
    int bankId;
    std::uint32_t address;
  };
  static constexpr std::array<Image, 2> kImages = {{{"ch1.bit", 0x00, 0}, {"ch2.bit", 0x40, 0}}};

  // Creates (once) or destroys the singleton; close deletes the registered flash objects.
  static CFpgaProgrammer* init();
  static void close();
  static inline CFpgaProgrammer* m_pFpgaProgrammer = nullptr;

  // Stores the flash in the first free slot and owns it: 0, or -1 when all slots are
  // used (the object is then deleted).
  int AddSpiFlash(std::unique_ptr<CSpiFlash> flash);
  // Deletes the flash of that bank id: 0, or -1 when there is none.
  int RemoveSpiFlash(int id);
  int getSpiFlashIndexById(int id) const;

  // Reads length bytes at the address and compares them with data. A missing flash, a
  // failed read or a comparison buffer that cannot be allocated compare unequal.
  bool isEqual(CSpiFlash* flash, const std::uint8_t* data, long length, long address) const;
  // Reads the range into a new file (mode 0600, not through a link).
  int Backup(int id, const char* file, long length, long address);
  // Erases, writes, verifies and reloads one image file into the flash of the bank id.
  int Program(int id, const char* file, long address);
  // Installs a signed FPGA package (a file named "*.fpga").
  int Update(const char* file);

 private:
  CFpgaProgrammer() = default;
  CSpiFlash* flashById(int id) const;

  std::array<std::unique_ptr<CSpiFlash>, kSlots> m_slots;
  std::unique_ptr<std::uint8_t[]> m_image;
  std::int32_t m_imageSize = 0;
};

// The program's FPGA programmer (null while there is none) and the register sets of its
// two banks (element 0 bank 0, element 1 bank 0x40).
extern CFpgaProgrammer* gb_pFpgaProgrammer;
extern std::array<std::unique_ptr<ISpiRegisters>, 2> gb_pSpiRegisters;
