/*
 * Moves 16-bit words between register shadows, caller buffers and the FPGA through the one static
 * sysport handle. initMsgBasePort opens that handle and closeMsgBasePort clears it. Single-word
 * calls either write the shadow or bypass it. Block calls use flag bits to choose whether the
 * source pointer and the address advance, and whether six zero words follow.
 */
#include "firmware/hardware/CCntrlReg.h"

#include <unistd.h>

void CCntrlReg::writeWord() const { sysport_outw(m_hIO, m_value, m_addr); }

// Writes value to the shadow's address but leaves the shadow unchanged, so a later writeWord()
// sends the old word again.
void CCntrlReg::writeWord(std::uint16_t value) const { sysport_outw(m_hIO, value, m_addr); }

void CCntrlReg::writeWord(std::uint16_t address, std::uint16_t value) { sysport_outw(m_hIO, value, address); }

std::uint16_t CCntrlReg::readWord(std::uint16_t* destination) { return readWord(m_addr, destination); }

// A null destination stores the word in the shadow; with a destination the shadow is untouched.
// The word is returned either way.
std::uint16_t CCntrlReg::readWord(std::uint16_t address, std::uint16_t* destination) {
  const std::uint16_t v = sysport_inw(m_hIO, address);
  *(destination != nullptr ? destination : &m_value) = v;
  return v;
}

void CCntrlReg::writeWordBuffer(std::uint16_t address, const std::uint16_t* source, std::uint32_t byteCount,
                                std::uint16_t flags) {
  // Only a stepping source into a fixed address takes the run path. byteCount 5 gives (5 + 1) / 2
  // = 3 words, the same count the loop below writes with i = 0, 2, 4.
  if ((flags & kStepSource) != 0 && (flags & kStepAddress) == 0) {
    // A run of words into one register (a data port): one bus transaction.
    sysport_outw_run(m_hIO, source, (byteCount + 1) / 2, address);
    if ((flags & kTrailingZeros) != 0) write_stam(address);
    return;
  }
  for (std::uint32_t i = 0; i < byteCount; i += 2) {
    sysport_outw(m_hIO, *source, address);
    // Without kStepSource the first word is written byteCount / 2 times, rounded up.
    if ((flags & kStepSource) != 0) ++source;
    if ((flags & kStepAddress) != 0) address = static_cast<std::uint16_t>(address + 2);
  }
  if ((flags & kTrailingZeros) != 0) write_stam(address);
}

// Both halves go to the same address, and the address steps once per item, not once per half.
void CCntrlReg::writeWordBuffer(std::uint16_t address, const std::uint32_t* source, std::uint32_t itemCount,
                                std::uint16_t flags) {
  for (std::uint32_t i = 0; i < itemCount; ++i, ++source) {
    sysport_outw(m_hIO, static_cast<std::uint16_t>(*source & 0xFFFF), address);
    sysport_outw(m_hIO, static_cast<std::uint16_t>(*source >> 16), address);
    if ((flags & kStepAddress) != 0) address = static_cast<std::uint16_t>(address + 2);
  }
  if ((flags & kTrailingZeros) != 0) write_stam(address);
}

void CCntrlReg::readWordBuffer(std::uint16_t address, std::uint16_t* destination, std::uint32_t wordCount,
                               std::uint16_t flags) {
  const bool step = (flags & kStepSource) != 0;
  for (std::uint32_t i = 0; i < wordCount; ++i) {
    destination[i] = sysport_inw(m_hIO, address);
    if (step) address = static_cast<std::uint16_t>(address + 2);
  }
  // Unlike write_stam, these six zeros follow the stepping, so with kStepSource they land on six
  // successive addresses after the block.
  if ((flags & kTrailingZeros) != 0) {
    for (int i = 0; i < 6; ++i) {
      sysport_outw(m_hIO, 0, address);
      if (step) address = static_cast<std::uint16_t>(address + 2);
    }
  }
}

void CCntrlReg::write_stam(std::uint16_t address) {
  for (int i = 0; i < 6; ++i) sysport_outw(m_hIO, 0, address);
}

int CCntrlReg::initMsgBasePort() {
  // A second open first releases the current window.
  if (m_hIO != nullptr) closeMsgBasePort();
  const auto page = static_cast<std::uint32_t>(::sysconf(_SC_PAGESIZE));
  const int result = sysport_open(kWindowPhysical, kWindowPages * page, &m_hIO);
  initialized = 1;
  return result;
}

void CCntrlReg::closeMsgBasePort() {
  SYSPORT_HANDLE h = m_hIO;
  m_hIO = nullptr;
  initialized = 0;
  sysport_close(h);
}

bool CCntrlReg::isWindowOpen() { return m_hIO != nullptr && m_hIO->base != nullptr; }

SYSPORT_HANDLE GetSysPortHandle() { return CCntrlReg::getSysPortHandle(); }
