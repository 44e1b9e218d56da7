#pragma once
// The instrument as a GPIB (IEEE-488) device at a primary address from 1 to 30, on the
// board "gpib0" of the GPIB user library (platform/gpib on a PC).
//
// The worker thread "GpibIntf" waits for the board's device events and does all bus
// traffic: addressed to listen it reads what the controller sends (one GPIB message ends
// with the read that carries END, a trailing line feed stays in it; a long message comes
// in several reads) and queues it; a message the interface refuses (too long) is dropped
// whole, up to its END. A message that carries a definite-length block is queued with its
// header, and once the main thread has prepared the manager's buffer (SetBuffer) the
// block's bytes are streamed into it. A block may come in several writes of the
// controller; a line feed with END (the controller's message terminator) before the
// block's count ends the block short, and so does the manager's no-progress time-out: the
// manager reports it, and what the controller sends next is a new message;
// addressed to talk it sends the pending answer; a device clear drops the pending answer,
// the queued messages and a block in progress. The main thread takes the messages through
// the manager and places answers with Write, which raises the message-available bit of the
// serial-poll status byte until the answer has been sent.
//
// Locks, taken in this order when nested: the output mutex, then the library mutex, which
// is held around each call into the GPIB library (never while waiting for the queue, the
// main thread or the output). The queue and the block state have their own.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "firmware/foundation/COSThread.h"
#include "firmware/remote/CBinaryBlockFormat.h"
#include "firmware/remotecore/CIntf.h"
#include "firmware/remotecore/CIntfMsgQueue.h"

class CRemIntf;

class CGpibIntf final : public CIntf, public CBinaryBlockFormat, public COSThread {
 public:
  static constexpr int kQueueSize = 20;
  static constexpr long kReadSize = 32768;
  static constexpr std::size_t kCacheMax = 512;
  static constexpr unsigned long kOutputSize = 1024;
  static constexpr int kDefaultAddress = 4;
  // Message available: the status byte while an answer waits.
  static constexpr unsigned char kMsgAvailable = 0x10;

  // `address` 1-30 (4 otherwise); `callback` is kept and never called. `manager` null:
  // the manager singleton.
  CGpibIntf(int address, int (*callback)(), CRemIntf* manager = nullptr);
  ~CGpibIntf() override;

  // CIntf
  int32_t Init() override;
  int32_t Write(const char* data, unsigned long len) override;
  long Read(char* buf, unsigned long size) override;
  uint32_t GetState() override;
  uint16_t GetType() const override { return IFC_TYPE_GPIB; }
  const char* GetName() const override { return "GPIB"; }
  int32_t Close() override;
  int32_t SetBuffer(unsigned long size) override;
  int32_t CancelBinDatMode(int seconds) override;
  void SignalTimeToExit() override;

  // 0, or -1 when outside 1-30 (the address stays) or the open board refused it (the
  // board is then taken off-line). Takes effect at once on an open board.
  int SetPrimaryAddress(int address);
  int GetPrimaryAddress() const { return m_address.load(); }
  // The serial-poll status byte of the board (when open). 0.
  int SetServiceRequestByte(unsigned char value);
  // The text of a GPIB library error number; "??" for others.
  static const char* iberrToStr(int err);

  // The receive mode of the worker thread (RECV_...), for logs and tests.
  int GetReceiveMode() const { return m_mode.load(); }

 protected:
  void ThreadMain() override;

 private:
  // Receive modes beyond the header state machine's: the bytes of a block that cannot be
  // received are consumed and dropped, never read as text; the rest of a refused message
  // is dropped up to its END.
  static constexpr int kRecvDiscard = 4;
  static constexpr int kRecvDropMessage = 5;

  // One poll step: 0, or -1 while the board is closed.
  int WaitForEvent(char* buf, long size, int& mode);
  // The steps of a read's bytes, chosen by the receive mode; 0 or -1.
  int receive(const char* data, long len, int& mode);
  int receivingAsciiStream(const char* data, long len, int& mode);
  int receivingBinaryBlockHeader(const char* data, long len, int& mode);
  int receivingBinaryStream(const char* data, long len, int& mode);
  int discardBlock(const char* data, long len, int& mode);
  // The header is complete: queue the header message, wait for SetBuffer, stream `rest`.
  int headerComplete(const char* rest, long len, int& mode);
  // A malformed header: reported once, the rest of the message dropped.
  int badHeader(int& mode);
  // The message being received is refused: what is left of it, up to its END, is dropped.
  void refuseMessage(int& mode);
  // The read ends the controller's message with a line feed and END (`last` is its last byte).
  bool terminatedAt(const char* last) const { return m_readEnd && *last == '\n'; }
  // From now on the block's `left` bytes are dropped.
  int startDiscard(long left, const char* rest, long len, int& mode);
  // Queues the cache as one message; 0 or -1.
  int queueCache();
  // 0, -1 (exit) or -3 (too long).
  int enqueue(const char* text, unsigned long len);
  void deviceClear(int& mode);
  void takeCancelRequest(int& mode);
  void sendAnswer();
  void reportError(int32_t code);
  // Waits up to the board's time-out or until the exit flag is set.
  void pause();
  // Takes the board off-line and forgets it.
  void boardOffline(const char* func, int line);

  CRemIntf* m_pManager;
  [[maybe_unused]] int (*m_callback)();  // kept, never called
  std::atomic<int> m_board{-1};
  std::atomic<int> m_address{kDefaultAddress};
  std::atomic<bool> m_crashed{false};

  std::mutex m_libMutex;
  std::mutex m_outMutex;
  std::condition_variable m_outCv;  // an answer was placed, or exit
  std::string m_output;

  CIntfMsgQueue m_queue{kQueueSize};

  std::mutex m_binMutex;
  std::condition_variable m_binCv;  // block state or cancel request changed, or exit
  uint8_t m_binState = 0;           // 0 none, 1 buffer prepared, 2 streaming
  bool m_cancelRequest = false;

  std::mutex m_exitMutex;
  std::condition_variable m_exitCv;

  // Worker thread only.
  std::string m_cache;
  long m_discardLeft = 0;
  bool m_readEnd = true;  // the current read carried END with its last byte
  std::atomic<int> m_mode{RECV_ASCII};
};
