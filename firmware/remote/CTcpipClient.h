#pragma once
// One accepted TCP connection of the SCPI servers: the raw SCPI socket (port 5025) or
// the prompt session (port 5024, all three identification texts given).
//
// The session's thread only receives: it waits in poll() on the socket and on a wake-up
// descriptor, splits the byte stream into messages ended by CR or LF, queues them for the
// main thread (a full queue makes it wait; no message is lost) and, for a message that
// carries a definite-length block, queues the text with the header, waits until the
// main thread has prepared the manager's buffer (SetBuffer) and streams the block's
// bytes into it. Once a valid header of N bytes was seen, exactly N bytes are taken as
// block data: when the block cannot be received (cancelled, refused) they are consumed
// and dropped, never read as text. The main thread writes the answers (Write).
//
// A peer that resets the connection, or a send that fails or stalls, ends only this
// session. A send waits at most kSendStallLimitMs for a client that does not read.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "firmware/foundation/COSThread.h"
#include "firmware/remote/CBinaryBlockFormat.h"
#include "firmware/remotecore/CIntf.h"
#include "firmware/remotecore/CQueue.h"

class CRemIntf;

// Keepalive settings handed to every new session: on (0 off), probes, idle seconds,
// interval seconds.
struct __keepalive__ {
  int32_t on = 1;
  int32_t count = 5;
  int32_t idle = 120;
  int32_t interval = 20;
};

class CTcpipClient final : public CIntf, public COSThread, public CBinaryBlockFormat {
 public:
  static constexpr int kQueueSize = 8;
  static constexpr std::size_t kCacheMax = 512;
  static constexpr std::size_t kRecvChunk = 3008;
  // Receive size while the bytes of a binary block stream in.
  static constexpr std::size_t kBlockRecvChunk = 64 * 1024;
  // Longest wait for a client that takes no data before the answer is given up and the
  // session ended.
  static constexpr uint64_t kSendStallLimitMs = 2000;

  // `manager` null: the manager singleton. With a socket other than -1 the keepalive
  // record is applied and the session started (a prompt session sends its banner).
  CTcpipClient(int sock, const char* manufacturer, const char* model, const char* serial,
               const __keepalive__* keepalive, CRemIntf* manager = nullptr);
  ~CTcpipClient() override;

  // CIntf
  int32_t Init() override;
  int32_t Write(const char* data, unsigned long len) override;
  long Read(char* buf, unsigned long size) override;
  uint32_t GetState() override;
  uint16_t GetType() const override { return IFC_TYPE_TCPIP; }
  const char* GetName() const override { return "TCPIP"; }
  int32_t Close() override;
  int32_t SetBuffer(unsigned long size) override;
  int32_t CancelBinDatMode(int seconds) override;
  void SignalTimeToExit() override;
  // The peer has closed or reset the connection (whether or not the session's thread has
  // seen it yet), or the session has ended.
  bool IsEnding() override;

  bool isPromptEnabled() const { return m_promptEnabled; }
  int getId() const { return m_id; }
  const char* getBanner() const { return m_banner.c_str(); }

  int setKeepaliveOption(int on, int count, int idle, int interval);
  int getKeepaliveOption(int& on, int& count, int& idle, int& interval) const;
  void showKeepaliveOption() const;

 protected:
  void ThreadMain() override;

 private:
  enum RecvMode : int { kText = RECV_ASCII, kHeader = RECV_BBF_HEADER, kData = RECV_BBF_DATA, kDiscard = 4 };

  int AttachSelfAsLanUser(long msTimeout, int watchdogSec);
  int DetachSelfAsLanUser(bool keepUnlessWanted);
  void Wake();
  // Processes one received chunk in the current receive mode.
  void consume(const char* data, std::size_t len);
  std::size_t consumeText(const char* data, std::size_t len);
  std::size_t consumeHeader(const char* data, std::size_t len);
  std::size_t consumeData(const char* data, std::size_t len);
  std::size_t consumeDiscard(const char* data, std::size_t len);
  // The header is complete: queue the header message and wait for SetBuffer.
  void headerComplete();
  // Takes a pending cancel request (thread side).
  bool takeCancelRequest();
  // Queues one message, waiting while the queue is full. 0, -1 (exit), -3 too long.
  int enqueue(const char* text, std::size_t len);
  void queueLine();
  void reportError(int32_t code);
  int doWrite(const char* data, std::size_t len);
  void endFromMainThread();
  void closeSocket();
  void cleanup();

  const int m_id;
  int m_socket;
  bool m_promptEnabled = false;
  std::string m_prompt;
  std::string m_banner;
  CRemIntf* m_pManager;
  int m_wakeFd = -1;

  CQueue m_queue{kQueueSize};
  std::mutex m_queueMutex;
  std::condition_variable m_queueCv;  // room in the queue, or exit
  int m_queuedCount = 0;
  int m_readCount = 0;  // messages taken by Read
  // Errors found by the receive thread, each with the number of messages queued before
  // it: reported from GetState once the main thread has read (and so executed) those
  // messages, so an error lands in the error queue in the order of the byte stream.
  std::vector<std::pair<int, int32_t>> m_pendingErrors;

  std::mutex m_stateMutex;  // also guards closing m_socket against IsEnding
  bool m_closed = false;

  std::mutex m_binMutex;
  std::condition_variable m_binCv;  // binary state or cancel request changed
  uint8_t m_binState = 0;           // 0 none, 1 buffer prepared, 2 streaming
  bool m_cancelRequest = false;

  bool m_writeFailed = false;  // main thread: the connection is given up

  // Receive thread only.
  std::string m_cache;
  int m_recvMode = kText;
  CScpiQuoteState m_quotes;
  bool m_pendingHash = false;
  bool m_skipLine = false;
  long m_discardLeft = 0;
  int m_lanUser = 0;
  long m_lastCommSec = 0;
};
