// The identity fields that the executor reads from the board's EEPROM.
#include "firmware/hardware/CCntrlReg.h"
#include "firmware/hardware/CMicroWireEeprom.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/storage/CEpromData.h"

std::optional<std::uint32_t> CInstrument::ReadEepromSerial() {
  if (!CCntrlReg::isWindowOpen()) return std::nullopt;  // no register window, no EEPROM
  CMicroWireEeprom eeprom(CMicroWireEeprom::kPortRegister);
  std::uint32_t serial = 0xFFFFFFFFu;
  eeprom.EEPROMReadDWord(0, &serial);
  return serial;
}

std::optional<CInstrument::OptionTexts> CInstrument::ReadEepromOptions() {
  if (!CCntrlReg::isWindowOpen()) return std::nullopt;
  char mem[32] = {};
  char dig[32] = {};
  CEpromData::getArbMemSizeOption(mem, sizeof mem);
  CEpromData::getDigitalBoardOption(dig, sizeof dig);
  return OptionTexts{mem, dig};
}
