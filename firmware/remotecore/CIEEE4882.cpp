/*
 * Keeps the IEEE-488.2 registers in one function-local static instance. The setters check a value
 * before storing it. Error rows add their class bit to the ESR, and CalcSTB combines the ESR, the
 * ESE and the caller's queue flags into the status byte.
 */
#include "firmware/remotecore/CIEEE4882.h"

#include "firmware/foundation/ErrorTable.h"

CIEEE4882* CIEEE4882::GetInstance() {
  static CIEEE4882 instance;
  return &instance;
}

bool CIEEE4882::SetESEReg(uint16_t v) {
  if (v > 255) return false;
  m_ese.store(v);
  return true;
}

bool CIEEE4882::SetSREReg(uint16_t v) {
  if (v > 255 || (v & kStbMasterSummary) != 0) return false;
  m_sre.store(v);
  return true;
}

int CIEEE4882::OnAddErrQueue(uint16_t row) {
  const int cls = ClassifyError(row);
  switch (cls) {
    case 1: m_esr.fetch_or(kEsrCommandError); break;
    case 2: m_esr.fetch_or(kEsrExecutionError); break;
    case 3: m_esr.fetch_or(kEsrDeviceError); break;
    default: break;
  }
  return cls;
}

uint8_t CIEEE4882::CalcSTB(bool errQueueEmpty, bool messageAvailable) const {
  uint8_t stb = 0;
  if (!errQueueEmpty) stb |= kStbErrorQueue;
  if (messageAvailable) stb |= kStbMessageAvailable;
  if ((m_esr.load() & m_ese.load()) != 0) stb |= kStbEventStatus;
  // Tested after the other bits are set, so SRE can select any of them: SRE 0x20 with ESR AND ESE
  // non-zero gives 0x20|0x40 = 0x60.
  if ((stb & m_sre.load()) != 0) stb |= kStbMasterSummary;
  return stb;
}
