#pragma once
// The command link between two coupled instruments. It sends 68-byte command records
// through its device (the serial link) and, once per main-loop turn, takes one received
// block from the device, turns the records it holds into command records and hands them
// to the executor through its callback; a non-empty answer goes back as one block.
//
// A record on the line: bytes 0-1 the command id (little-endian; a fast id 1500-1596 or
// any command id; both top bits of byte 1 set mark a query), byte 2 reserved, byte 3 the
// flag (the command's origin: 2 forwarded by a master, which also locks the front panel
// for remote use, 3 the synchronisation dump, 5 a synchronisation step), bytes 4-67 the
// eight 8-byte values exactly as a command record holds them.
//
// Everything runs on the main thread. One instance exists (init/close).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/foundation/TCQUEUEOF.h"
#include "firmware/remotecore/CIntf.h"
#include "firmware/remotecore/ICouplingLink.h"

class CCoupling : public ICouplingLink {
 public:
  // Executes a queue of commands and writes the answers (joined by ";") into `answer`;
  // `flag` 1 asks it to skip the hardware update when the last command has origin 3.
  using tCallback = std::int32_t (*)(TCQUEUEOF<CEXE_CMD>& commands, signed char* answer, std::uint32_t answerSize,
                                     std::uint8_t flag);

  static constexpr std::size_t kOffId = 0;
  static constexpr std::size_t kOffFlag = 3;
  static constexpr std::size_t kOffValues = 4;
  static constexpr std::uint8_t kFlagLockPanel = 2;
  // Byte 1 of a query record has both top bits set.
  static constexpr std::uint8_t kQueryBits = 0xC0;
  static constexpr unsigned long kBlockSize = 256;
  // Empty device states read() accepts before it gives up.
  static constexpr int kReadTries = 100;

  // The instance, created on the first call and registered as the instrument's
  // coupling link.
  static CCoupling* init();
  // Deletes the instance (and its registration); nothing when there is none.
  static void close();

  CCoupling() = default;
  ~CCoupling() override = default;
  CCoupling(const CCoupling&) = delete;
  CCoupling& operator=(const CCoupling&) = delete;

  // Null: -1. Otherwise keeps the device, calls its Init and returns 0; whether Init
  // opened the device's port is kept for isOpen.
  int setDevice(CIntf* device);
  // A device whose Init succeeded.
  bool isOpen() const override { return m_pDevice != nullptr && m_deviceOpen; }
  void setCallback(tCallback callback) { m_callback = callback; }
  // `len` 0: 0; without a device -1; else the device's Write.
  long write(const unsigned char* data, unsigned long len);
  // One record through write(): true when the device sent all of it (IF_SUCCESS).
  bool writeRecord(const std::uint8_t (&record)[kRecordSize]) override;
  // One receive turn: 0, or -1 without a device.
  int poll();
  // True when the last poll executed a block (the loop then turns again at once).
  bool lastPollHadWork() const { return m_worked; }
  // Executes `count` records of `records`; the callback's result, -1 without one.
  int sendToParser(const char* records, char* answer, unsigned int answerSize, int count);
  // Waits (100 empty device states, 1 microsecond apart) for a received block and reads
  // it: its length, 0 without a device or for `len` 0, -1 after the wait.
  long read(unsigned char* data, unsigned long len);

 private:
  static std::unique_ptr<CCoupling> m_pCoupling;

  CIntf* m_pDevice = nullptr;
  bool m_deviceOpen = false;
  tCallback m_callback = nullptr;
  bool m_worked = false;
};
