#pragma once
// The IEEE-488.2 status registers of the remote interfaces: the standard event status
// register (ESR), its enable register (ESE), the service request enable register (SRE),
// and the status byte computed from them.
//
// The executor reads and writes them on the main thread, but error rows are also added
// from interface threads; each register is therefore an atomic value, so every operation
// here is safe on any thread.
#include <atomic>
#include <cstdint>

class CIEEE4882 {
 public:
  // ESR bits.
  static constexpr uint16_t kEsrOperationComplete = 0x01;
  static constexpr uint16_t kEsrRequestControl = 0x02;
  static constexpr uint16_t kEsrQueryError = 0x04;
  static constexpr uint16_t kEsrDeviceError = 0x08;
  static constexpr uint16_t kEsrExecutionError = 0x10;
  static constexpr uint16_t kEsrCommandError = 0x20;
  static constexpr uint16_t kEsrUserRequest = 0x40;
  static constexpr uint16_t kEsrPowerOn = 0x80;
  // Status byte bits.
  static constexpr uint8_t kStbErrorQueue = 0x04;
  static constexpr uint8_t kStbMessageAvailable = 0x10;
  static constexpr uint8_t kStbEventStatus = 0x20;
  static constexpr uint8_t kStbMasterSummary = 0x40;

  // The process-wide registers, created on first use.
  static CIEEE4882* GetInstance();

  // ESE and SRE 0, ESR power-on (0x80).
  CIEEE4882() = default;
  virtual ~CIEEE4882() = default;
  CIEEE4882(const CIEEE4882&) = delete;
  CIEEE4882& operator=(const CIEEE4882&) = delete;

  uint16_t GetESEReg() const { return m_ese.load(); }
  // Stores v when v <= 255 (true); false and no change otherwise.
  bool SetESEReg(uint16_t v);
  uint16_t GetSREReg() const { return m_sre.load(); }
  // Stores v when v <= 255 and bit 6 (0x40) is clear (true); false and no change otherwise.
  bool SetSREReg(uint16_t v);
  // The ESR; reading clears it.
  uint16_t GetESRReg() { return m_esr.exchange(0); }

  void OnCommandCLS() { m_esr.store(0); }
  void OnCommandOPC() { m_esr.fetch_or(kEsrOperationComplete); }
  void OnQueryErr() { m_esr.fetch_or(kEsrQueryError); }
  void OnUserRequest() { m_esr.fetch_or(kEsrUserRequest); }
  void OnControlRequest() { m_esr.fetch_or(kEsrRequestControl); }
  // Sets the ESR bit of the row's error class (1 command 0x20, 2 execution 0x10,
  // 3 device-dependent 0x08; class 0 nothing). Returns the class.
  int OnAddErrQueue(uint16_t row);

  // The status byte: 0x04 when the error queue is not empty, 0x10 when a message is
  // available, 0x20 when ESR AND ESE is not 0, then 0x40 when that byte AND SRE is not 0.
  uint8_t CalcSTB(bool errQueueEmpty, bool messageAvailable) const;

 private:
  std::atomic<uint16_t> m_ese{0};
  std::atomic<uint16_t> m_sre{0};
  std::atomic<uint16_t> m_esr{kEsrPowerOn};
};
