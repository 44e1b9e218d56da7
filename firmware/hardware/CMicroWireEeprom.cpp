/*
 * Bit-bangs a serial EEPROM through m_port: put drives chip select, clock and data, and readPort
 * samples the data-out line. seepromReadWord and seepromWriteWord carry out the word commands,
 * including enabling, holding, disabling and reading back. The byte, buffer and double-word
 * helpers build on them with pauses between accesses. Every entry takes one process-wide recursive
 * lock, so helpers can call each other while holding it. Failures only set bits in m_status and
 * log, and nothing here clears m_status for good.
 */
#include "firmware/hardware/CMicroWireEeprom.h"

#include <atomic>

#include "firmware/foundation/Log.h"
#include "platform/clock.h"

namespace {
// Three-bit opcodes, sent most significant bit first by seepromWriteInf.
constexpr std::uint16_t kCmdRead = 6;    // "110"
constexpr std::uint16_t kCmdWrite = 5;   // "101"
constexpr std::uint16_t kCmdEnable = 4;  // "100" + 0xC0 / 0x00
constexpr std::uint32_t kPauseMs = 20;
constexpr std::uint32_t kWriteHoldMs = 10;
// Between the words of the word-wise buffer read.
constexpr std::uint32_t kWordPauseMs = 10;

// A dead chip is reported once until it answers again.
std::atomic<bool> g_reportedNoAnswer{false};
}  // namespace

// One mutex for every instance; it is recursive because the public helpers call other members that
// also lock.
std::recursive_mutex& CMicroWireEeprom::accessLock() {
  static std::recursive_mutex m;
  return m;
}

// A zero request still waits 1 ms.
void CMicroWireEeprom::Sleep(std::uint32_t ms) { platform::settleMs(ms == 0 ? 1 : ms); }

std::uint16_t CMicroWireEeprom::readPort() {
  std::uint16_t v = 0;
  m_port.readWord(&v);
  return v;
}

void CMicroWireEeprom::seepromWriteInf(std::uint16_t value, std::uint16_t count) {
  std::lock_guard lock(accessLock());
  // Sends count bits most significant first, each with the clock low and then high. The data bit
  // is added into bit 0 of the port word, and bit positions above 15 send 0.
  for (int k = static_cast<int>(count) - 1; k >= 0; --k) {
    const std::uint16_t d = k < 16 ? static_cast<std::uint16_t>((value >> k) & 1u) : 0;
    put(static_cast<std::uint16_t>(kCS + d));
    put(static_cast<std::uint16_t>(kCS + kSK + d));
  }
}

// The 8 bits after the opcode choose enable (0xC0) or disable (0x00); put(0) ends the command.
void CMicroWireEeprom::writeEnableCommand(std::uint16_t address) {
  std::lock_guard lock(accessLock());
  put(kCS);
  seepromWriteInf(kCmdEnable, 3);
  seepromWriteInf(address, 8);
  put(0);
}

void CMicroWireEeprom::seepromWriteEnable() { writeEnableCommand(0xC0); }

void CMicroWireEeprom::seepromWriteDisable() { writeEnableCommand(0x00); }

std::uint16_t CMicroWireEeprom::seepromReadWord(std::uint16_t wordAddress) {
  std::lock_guard lock(accessLock());
  put(kCS);
  seepromWriteInf(kCmdRead, 3);
  seepromWriteInf(wordAddress, 8);
  put(kCS);
  // The chip drives its dummy 0 now; a high line means nobody answers.
  const bool answered = (readPort() & kDO) == 0;
  std::uint16_t result = 0;
  // Sixteen clocks, most significant bit first, each bit sampled while the clock is high.
  for (std::uint16_t mask = 0x8000; mask != 0; mask = static_cast<std::uint16_t>(mask >> 1)) {
    put(kCS + kSK);
    if ((readPort() & kDO) != 0) result = static_cast<std::uint16_t>(result | mask);
    put(kCS);
  }
  put(0);
  if (!answered) {
    m_status = static_cast<std::uint16_t>(m_status | kStatusNoAnswer);
    if (!g_reportedNoAnswer.exchange(true)) {
      LOG_ERR_AT("CMicroWireEeprom::", "no answer from the EEPROM (word %u); it reads as erased.\n",
                 static_cast<unsigned>(wordAddress & 0xFF));
    }
    // An unanswered read returns 0xFFFF and logs only once until a read succeeds again.
    return 0xFFFF;
  }
  g_reportedNoAnswer.store(false);
  return result;
}

void CMicroWireEeprom::seepromWriteWord(std::uint16_t wordAddress, std::uint16_t value) {
  std::lock_guard lock(accessLock());
  seepromWriteEnable();
  put(kCS);
  seepromWriteInf(kCmdWrite, 3);
  seepromWriteInf(wordAddress, 8);
  seepromWriteInf(value, 16);
  // Chip select stays high through the 10 ms hold before it drops.
  Sleep(kWriteHoldMs);
  put(0);
  seepromWriteDisable();
  // The read-back checks the write. An unanswered read-back returns 0xFFFF, so it also counts as
  // not taken unless 0xFFFF was written.
  const std::uint16_t back = seepromReadWord(wordAddress);
  if (back != value) {
    m_status = static_cast<std::uint16_t>(m_status | kStatusWriteNotTaken);
    LOG_ERR_AT("CMicroWireEeprom::", "word %u reads back 0x%04X after writing 0x%04X.\n",
               static_cast<unsigned>(wordAddress & 0xFF), static_cast<unsigned>(back), static_cast<unsigned>(value));
  }
}

std::uint16_t CMicroWireEeprom::EEPROMReadByte(std::uint16_t byteAddress, std::uint8_t* out) {
  std::lock_guard lock(accessLock());
  // The even byte address itself is the word address, and an odd byte is the word's high half:
  // byte 11 is the high byte of word 10.
  const std::uint16_t w = seepromReadWord(static_cast<std::uint16_t>(byteAddress & ~1u));
  if (out != nullptr) *out = static_cast<std::uint8_t>((byteAddress & 1u) != 0 ? (w >> 8) : (w & 0xFF));
  return w;
}

void CMicroWireEeprom::EEPROMReadByteBuff(std::uint16_t byteAddress, std::uint8_t* out, std::uint32_t length) {
  std::lock_guard lock(accessLock());
  // Each byte costs a whole word read and a 20 ms pause; a null out reads without storing.
  for (std::uint32_t i = 0; i < length; ++i) {
    EEPROMReadByte(static_cast<std::uint16_t>(byteAddress + i), out != nullptr ? out + i : nullptr);
    Sleep(kPauseMs);
  }
}

void CMicroWireEeprom::old_EEPROMReadByteBuff(std::uint16_t byteAddress, std::uint8_t* out, std::uint32_t length) {
  if (out == nullptr || length == 0) return;
  std::lock_guard lock(accessLock());
  std::uint32_t i = 0;
  // The word at the even address byteAddress + i into two bytes.
  const auto readPair = [&] {
    const std::uint16_t w = seepromReadWord(static_cast<std::uint16_t>(byteAddress + i));
    out[i] = static_cast<std::uint8_t>(w & 0xFF);
    out[i + 1] = static_cast<std::uint8_t>(w >> 8);
    i += 2;
  };
  // An odd start reads one byte, then pairs, then a last single byte when length is even. Address
  // 11 with length 4 reads byte 11, word 12, then byte 14.
  if ((byteAddress & 1u) != 0) {
    EEPROMReadByte(byteAddress, out);
    i = 1;
    for (std::uint32_t k = 0; k < (length - 1) / 2; ++k) {
      Sleep(kWordPauseMs);
      readPair();
    }
    if (length % 2 == 0) {
      Sleep(kWordPauseMs);
      EEPROMReadByte(static_cast<std::uint16_t>(byteAddress + i), out + i);
    }
  } else {
    for (std::uint32_t k = 0; k < length / 2; ++k) {
      readPair();
      Sleep(kWordPauseMs);
    }
    if (length % 2 != 0) EEPROMReadByte(static_cast<std::uint16_t>(byteAddress + i), out + i);
  }
}

void CMicroWireEeprom::EEPROMWriteByte(std::uint16_t byteAddress, std::uint8_t value) {
  std::lock_guard lock(accessLock());
  const auto wordAddress = static_cast<std::uint16_t>(byteAddress & ~1u);
  const std::uint16_t earlier = m_status;
  // The status is cleared only to tell whether this read answered, then the earlier bits are put
  // back.
  m_status = 0;
  std::uint16_t w = seepromReadWord(wordAddress);
  const bool answered = (m_status & kStatusNoAnswer) == 0;
  m_status = static_cast<std::uint16_t>(m_status | earlier);
  Sleep(kPauseMs);
  if (!answered) {
    // Merging into a word that could not be read would overwrite the other byte with 0xFF.
    m_status = static_cast<std::uint16_t>(m_status | kStatusWriteNotTaken);
    LOG_ERR_AT("CMicroWireEeprom::", "byte %u not written: its word could not be read.\n",
               static_cast<unsigned>(byteAddress));
    return;
  }
  if ((byteAddress & 1u) != 0) {
    // Word 0x1234 with value 0xAB gives 0xAB34 for an odd byte and 0x12AB for an even one.
    w = static_cast<std::uint16_t>((w & 0x00FF) | (value << 8));
  } else {
    w = static_cast<std::uint16_t>((w & 0xFF00) | value);
  }
  seepromWriteWord(wordAddress, w);
  Sleep(kPauseMs);
}

void CMicroWireEeprom::EEPROMWriteByteBuff(std::uint16_t byteAddress, const std::uint8_t* data, std::uint32_t length) {
  if (data == nullptr) return;
  std::lock_guard lock(accessLock());
  // Each byte is its own read-modify-write, so two bytes of one word write that word twice.
  for (std::uint32_t i = 0; i < length; ++i) EEPROMWriteByte(static_cast<std::uint16_t>(byteAddress + i), data[i]);
}

void CMicroWireEeprom::EEPROMReadWord(std::uint16_t wordAddress, std::uint16_t* out) {
  std::lock_guard lock(accessLock());
  const std::uint16_t w = seepromReadWord(wordAddress);
  if (out != nullptr) *out = w;
  Sleep(kPauseMs);
}

void CMicroWireEeprom::EEPROMWriteWord(std::uint16_t wordAddress, std::uint16_t value) {
  std::lock_guard lock(accessLock());
  seepromWriteWord(wordAddress, value);
  Sleep(kPauseMs);
}

void CMicroWireEeprom::EEPROMReadDWord(std::uint16_t wordAddress, std::uint32_t* out) {
  std::lock_guard lock(accessLock());
  const std::uint16_t low = seepromReadWord(wordAddress);
  Sleep(kPauseMs);
  const std::uint16_t high = seepromReadWord(static_cast<std::uint16_t>(wordAddress + 1));
  if (out != nullptr) *out = low | (static_cast<std::uint32_t>(high) << 16);
}

void CMicroWireEeprom::EEPROMWriteDWord(std::uint16_t wordAddress, std::uint32_t value) {
  std::lock_guard lock(accessLock());
  seepromWriteWord(wordAddress, static_cast<std::uint16_t>(value & 0xFFFF));
  Sleep(kPauseMs);
  seepromWriteWord(static_cast<std::uint16_t>(wordAddress + 1), static_cast<std::uint16_t>(value >> 16));
  Sleep(kPauseMs);
}
