#pragma once
// The installed-options record of the instrument image: arbitrary-memory size option
// (0 = 16M, 1 = 32M, 2 = 64M points), digital-data output option (0 not fitted, 1
// fitted) and main-board revision (0 = B, 1 = B with a suffix, 2 = C, 3 = D), read from
// the EEPROM at every initialisation of the image. The options can be set (0 and 1
// only: 64M comes only from the EEPROM) and written through to the EEPROM.
#include <cstdint>

class CDevOpts {
 public:
  enum ArbMemOpt : std::int32_t { ARBMEM_16M = 0, ARBMEM_32M = 1, ARBMEM_64M = 2 };
  enum DigDatOpt : std::int32_t { DIG_OPT_NO = 0, DIG_OPT_YES = 1 };
  enum MainBoardRev : std::uint16_t { MAIN_BOARD_B = 0, MAIN_BOARD_B1 = 1, MAIN_BOARD_C = 2, MAIN_BOARD_D = 3 };

  // Error rows.
  static constexpr std::uint16_t kRowSettingsConflict = 16;
  static constexpr std::uint16_t kRowFlashRead = 104;
  static constexpr std::uint16_t kRowFlashWrite = 105;

  CDevOpts() = default;
  virtual ~CDevOpts() = default;

  // Reads both options and the revision; 104 when an option read failed, else 0.
  std::uint16_t Init();
  std::uint16_t RdArbMemOptFromEprom();
  std::uint16_t RdDigDatOptFromEprom();
  std::uint16_t RdmainBoardRev() { return GetMainBoardRev(&m_mainBoardRev); }
  static std::uint16_t GetMainBoardRev(std::uint16_t* rev);
  std::uint16_t GetMainBoardRev() const { return m_mainBoardRev; }

  // 0 unchanged, 1 changed, 2 out of range (only 0 and 1 are accepted). With write the
  // option goes to the EEPROM also when unchanged; when that write fails the record goes
  // back to the value it had (the EEPROM still holds it) and the result stays.
  std::uint16_t SetArbMemOpt(std::uint16_t opt, bool write);
  std::uint16_t SetDigDatOpt(std::uint16_t opt, bool write);
  // True when the last of those two setters asked for the EEPROM write and it failed.
  bool LastOptStoreFailed() const { return m_lastOptStoreFailed; }
  std::uint16_t WrArbMemOptToEprom();
  std::uint16_t WrDigDatOptToEprom();

  std::int32_t GetArbMemOpt() const { return m_arbMemOpt; }
  std::uint32_t GetArbMemCapacity() const;
  std::int32_t GetDigDatOpt() const { return m_digDatOpt; }

 private:
  std::int32_t m_arbMemOpt = ARBMEM_16M;
  std::uint16_t m_mainBoardRev = MAIN_BOARD_C;
  std::int32_t m_digDatOpt = DIG_OPT_NO;
  bool m_lastOptStoreFailed = false;
};
