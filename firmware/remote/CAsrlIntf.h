#pragma once
// The serial port "/dev/ttyAM1" (under the instrument root) as the byte transport of the
// coupling link between two instruments: 57600 baud, 8 data bits, no parity, raw.
// Everything on the line is a definite-length block ("#", digit n, n digits of length,
// the bytes); Write frames one block, and GetState reads what the port holds and
// reassembles the received blocks, each payload (shorter than 256 bytes) one queued
// message. Reception runs on the caller's thread (the coupling link's poll on the main
// thread); the interface is not registered with the interface manager.
//
// A received payload is never dropped for a full queue: while the queue is full the
// bytes stay on the port (and in the raw buffer) until the reader has taken a message.
//
// A broken partner cannot hold the link: a header announcing more bytes than the receive
// buffer holds is refused as soon as it is complete, and a block that has not completed
// kFrameTimeMs after its "#" came is dropped once the line is found silent; both are
// logged, and reception goes on at the next "#".
// With a wake-up function set, a small watcher thread raises it whenever the port has
// input, so a main loop sleeping when idle comes at once.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "firmware/foundation/COSThread.h"
#include "firmware/remote/CBinaryBlockFormat.h"
#include "platform/port_ready_watch.h"
#include "firmware/remotecore/CIntf.h"
#include "firmware/remotecore/CIntfMsgQueue.h"

class CAsrlIntf final : public CIntf, public COSThread, public CBinaryBlockFormat {
 public:
  static constexpr const char* kPortPath = "/dev/ttyAM1";
  static constexpr int kQueueSize = 20;
  static constexpr unsigned long kBufferSize = 256;
  // Most bytes one Write frames.
  static constexpr unsigned long kMaxWrite = 1023;
  // Receive states.
  enum : int { kWaitHash = 0, kHeader = 1, kPayload = 2 };
  // The time a block may take from its "#" to its last byte. At 57600 baud a byte takes
  // 10 bit times (start, 8 data, stop), 0.17 ms: a 68-byte record with its 4-byte header
  // crosses the line in 12.5 ms, the longest block taken (a 256-byte payload, 261 bytes
  // with the header) in 45 ms, and the longest frame any instrument writes (1023 bytes,
  // 1029 with the header) in 179 ms. A sender writes a whole frame at once, so a block
  // still incomplete after 500 ms, ten times the longest block, has been abandoned by its
  // sender; the margin covers a partner that is slow to hand its frame to the line.
  static constexpr std::uint64_t kFrameTimeMs = 500;

  CAsrlIntf();
  ~CAsrlIntf() override;

  // CIntf
  int32_t Init() override;
  int32_t Write(const char* data, unsigned long size) override;
  long Read(char* buf, unsigned long size) override;
  uint32_t GetState() override;
  uint16_t GetType() const override { return IFC_TYPE_ASRL; }
  const char* GetName() const override { return "ASRL"; }
  int32_t Close() override;
  int32_t SetBuffer(unsigned long) override { return 0; }
  int32_t CancelBinDatMode(int) override { return -1; }
  void SignalTimeToExit() override { SetTimeToExit(); }

  // The function raised when the port has input (null: none). Takes effect at the next
  // Init.
  void setReadyNotify(platform::PortReadyWatch::tWakeFn wake) { m_wake = wake; }
  bool isOpen() const { return m_port >= 0; }
  // Messages waiting (tests and logs).
  int queuedCount() const { return m_queue.count(); }

 protected:
  // Present for the thread base; Init never starts it.
  void ThreadMain() override;

 private:
  // Port to raw buffer to reassembly, then the time bound of an incomplete block. 0.
  int doRead();
  // The block begun kFrameTimeMs ago or earlier is not complete and the line is silent:
  // it is dropped, with a log line.
  void dropIncompleteFrame(std::uint64_t elapsedMs);
  // One received byte into the reassembly with the receive state `state`.
  void store(unsigned char byte, int& state);
  // The payload is complete: queued when it fits, else dropped and logged.
  void payloadComplete();
  // Writes the whole frame; false when the port refused it.
  bool writeAll(const unsigned char* data, std::size_t len);
  int32_t writeFailed(int32_t code, long line);

  int m_port = -1;
  std::atomic<bool> m_crashed{false};
  std::mutex m_portMutex;
  CIntfMsgQueue m_queue{kQueueSize};
  long m_blockSize = 0;
  unsigned char m_payload[kBufferSize] = {};
  unsigned long m_payloadCount = 0;
  int m_state = kWaitHash;
  // When the "#" of the block being received was read (the clock's milliseconds).
  std::uint64_t m_frameStartMs = 0;
  unsigned char m_raw[kBufferSize] = {};
  unsigned long m_rawCount = 0;
  platform::PortReadyWatch::tWakeFn m_wake = nullptr;
  platform::PortReadyWatch m_watch;
};
