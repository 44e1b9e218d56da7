/*
 * Drives a GPIB device interface. A worker thread waits for board events, holding m_libMutex
 * around every library call, and reads controller messages. It splits them into text, queued in
 * m_queue for the main thread, and definite-length blocks, whose bytes go straight to the
 * manager's buffer once the main thread has called SetBuffer. The main thread's Write places one
 * answer in m_output and sets the status byte; the worker sends it when addressed to talk. The
 * block handshake runs through m_binState (0 idle, 1 buffer ready, 2 receiving) under m_binMutex,
 * and CancelBinDatMode or a device clear ends it. Init starts all this; Close stops the thread and
 * takes the board offline.
 */
#include "firmware/remote/CGpibIntf.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <string_view>
#include <vector>

#include "firmware/foundation/CScpiQuoteState.h"
#include "firmware/foundation/Log.h"
#include "firmware/remote/CRemIntf.h"
#include "platform/clock.h"
#include "platform/gpib/gpib.h"

namespace gpib = platform::gpib;

namespace {

constexpr int kMinAddress = 1;
constexpr int kMaxAddress = 30;
// Device clear, listener and talker addressed, and time-out. A time-out ends the wait with none of
// the first three set, so the worker loop checks the exit flag again.
constexpr int kEventMask = gpib::DCAS | gpib::LACS | gpib::TACS | gpib::TIMO;

struct ErrText {
  int err;
  const char* text;
};
constexpr ErrText kErrTexts[] = {
    {0, "EDVR: system call failed"},
    {1, "ECIC: no controller-in-charge"},
    {2, "ENOL: no listeners (can't write)"},
    {3, "EADR: addressing error (on i/o operation)"},
    {4, "EARG: invalid argument(s)"},
    {5, "ESAC: no system controller"},
    {6, "EABO: aborted read or write"},
    {7, "ENEB: interface-board improperly configured"},
    {8, "EDMA: DMA error"},
    {10, "EOIP: asynchronous i/o operation in progress"},
    {11, "ECAP: operation not supported"},
    {12, "EFSO: File system error"},
    {14, "EBUS: write command bytes to bus timed-out"},
    {15, "ESTB: serial poll status byte(s) have been lost"},
    {16, "ESRQ: serial poll request service line is stuck"},
    {20, "ETAB:  ibevent() / FindLstn() / FindRQS() failed"},
};

// The status and error number of one library call, read under the library mutex.
struct CallResult {
  int sta;
  int err;
  long count;
  bool failed() const { return (sta & gpib::ERR) != 0; }
};

// Reads iberr and ibcntl right after the call. Callers hold m_libMutex, so no other thread's call
// can overwrite these globals in between.
CallResult Result(int sta) { return {sta, gpib::iberr, gpib::ibcntl}; }

}  // namespace

const char* CGpibIntf::iberrToStr(int err) {
  for (const ErrText& e : kErrTexts) {
    if (e.err == err) return e.text;
  }
  return "??";
}

CGpibIntf::CGpibIntf(int address, int (*callback)(), CRemIntf* manager)
    : m_pManager(manager != nullptr ? manager : CRemIntf::init(nullptr, nullptr)), m_callback(callback) {
  m_output.reserve(kOutputSize);
  m_cache.reserve(kCacheMax + 1);
  // No board exists yet, so this only stores the address; Init applies it.
  SetPrimaryAddress(address);
}

CGpibIntf::~CGpibIntf() { Close(); }

// ---- start and stop ------------------------------------------------------------------

int32_t CGpibIntf::Init() {
  // A worker left running by an earlier Init is stopped first.
  if (ThreadState() == kOSThreadStartedSuccessfully) {
    LOG_WRN("CGpibIntf::%s() (line %d): worker thread state is %d\n", __func__, __LINE__, ThreadState());
    Close();
  }
  // A board left online from before is taken offline so ibfind starts afresh.
  if (m_board.load() >= 0) boardOffline(__func__, __LINE__);
  CallResult r;
  int board;
  {
    std::lock_guard<std::mutex> lock(m_libMutex);
    board = gpib::ibfind("gpib0");
    r = Result(gpib::ibsta);
  }
  if (r.failed() || board < 0) {
    LOG_ERR("CGpibIntf::%s() (line=%d): ibfind('%s') err: %s.\n", __func__, __LINE__, "gpib0", iberrToStr(r.err));
    return IF_FAILED;
  }
  m_board.store(board);
  {
    std::lock_guard<std::mutex> lock(m_libMutex);
    r = Result(gpib::ibrsc(board, 0));
  }
  if (r.failed()) {
    LOG_ERR("CGpibIntf::%s() (line=%d): ibrsc() err: %s.\n", __func__, __LINE__, iberrToStr(r.err));
    boardOffline(__func__, __LINE__);
    return IF_FAILED;
  }
  // Applies the stored address now that a board exists.
  SetPrimaryAddress(m_address.load());
  {
    std::lock_guard<std::mutex> lock(m_outMutex);
    m_output.clear();
  }
  {
    // All receive state is reset before the thread starts, so the worker begins in ASCII with no
    // stale block or cancel request.
    std::lock_guard<std::mutex> lock(m_binMutex);
    m_cancelRequest = false;
    m_binState = 0;
  }
  m_cache.clear();
  m_discardLeft = 0;
  // True means the previous read ended a message, so the first bytes start a new one.
  m_readEnd = true;
  m_mode.store(RECV_ASCII);
  resetHeader();
  const long started = StartThread(kOSThreadPriorityNormal, 10000);
  if (started < 0) {
    LOG_ERR("CGpibIntf::%s() (line=%d): StartThread()=%ld.\n", __func__, __LINE__, started);
    boardOffline(__func__, __LINE__);
    return IF_FAILED;
  }
  return IF_SUCCESS;
}

int32_t CGpibIntf::Close() {
  // Signalled before StopThread, so every wait of the worker (queue, condition variables, pause)
  // ends.
  SignalTimeToExit();
  StopThread(1000);
  // exchange(-1) makes Close and boardOffline take the board offline only once; every later call
  // sees -1.
  const int board = m_board.exchange(-1);
  if (board >= 0) {
    std::lock_guard<std::mutex> lock(m_libMutex);
    const CallResult r = Result(gpib::ibonl(board, 0));
    if (r.failed()) LOG_ERR("CGpibIntf::%s() (%d): ibonl() err: %s\n", __func__, __LINE__, iberrToStr(r.err));
  }
  return IF_SUCCESS;
}

void CGpibIntf::boardOffline(const char* func, int line) {
  const int board = m_board.exchange(-1);
  if (board < 0) return;
  std::lock_guard<std::mutex> lock(m_libMutex);
  const CallResult r = Result(gpib::ibonl(board, 0));
  if (r.failed()) LOG_ERR("CGpibIntf::%s() (line %d): ibonl() err: %s\n", func, line, iberrToStr(r.err));
}

void CGpibIntf::SignalTimeToExit() {
  SetTimeToExit();
  m_queue.wakeUp();
  // Locking and releasing each mutex means a waiter that has checked IsTimeToExit under it, but
  // not yet slept, cannot miss the notify that follows.
  for (std::mutex* m : {&m_binMutex, &m_outMutex, &m_exitMutex}) std::lock_guard<std::mutex> lock(*m);
  m_binCv.notify_all();
  m_outCv.notify_all();
  m_exitCv.notify_all();
}

void CGpibIntf::pause() {
  std::unique_lock<std::mutex> lock(m_exitMutex);
  // Used after a failed wait, so a broken board is not polled in a tight loop.
  m_exitCv.wait_for(lock, std::chrono::milliseconds(gpib::kBoardTimeoutMs), [&] { return IsTimeToExit(); });
}

// ---- address and status byte ---------------------------------------------------------

int CGpibIntf::SetPrimaryAddress(int address) {
  if (address < kMinAddress || address > kMaxAddress) {
    LOG_ERR("CGpibIntf::%s(pad=%d) (line %d): argument out of range.\n", __func__, address, __LINE__);
    return -1;
  }
  m_address.store(address);
  const int board = m_board.load();
  // Without a board the address is only stored.
  if (board < 0) return 0;
  CallResult r;
  {
    std::lock_guard<std::mutex> lock(m_libMutex);
    r = Result(gpib::ibpad(board, address));
  }
  if (r.failed()) {
    LOG_ERR("CGpibIntf::%s(pad=%d) (%d): ibpad() err: %s.\n", __func__, address, __LINE__, iberrToStr(r.err));
    // A failed ibpad takes the board offline: WaitForEvent then returns -1 and Write returns
    // IF_FAILED until the next Init.
    boardOffline(__func__, __LINE__);
    return -1;
  }
  return 0;
}

int CGpibIntf::SetServiceRequestByte(unsigned char value) {
  const int board = m_board.load();
  if (board < 0) return 0;
  std::lock_guard<std::mutex> lock(m_libMutex);
  const CallResult r = Result(gpib::ibrsv(board, value));
  if (r.failed()) {
    LOG_ERR("CGpibIntf::%s(val=%d) (line %d): ibrsv() err: %s.\n", __func__, value, __LINE__, iberrToStr(r.err));
  }
  // 0 even when ibrsv failed or no board exists.
  return 0;
}

// ---- main-thread side ----------------------------------------------------------------

int32_t CGpibIntf::Write(const char* data, unsigned long len) {
  // A null pointer with length 0 is accepted as an empty answer.
  if (data == nullptr && len != 0) return IF_ERROR_INV_PARAMETER;
  if (len == 0) return 0;
  // The answer plus its line feed must stay below kOutputSize.
  if (len + 2 > kOutputSize) return IF_ERROR_INV_LENGTH;
  if (m_board.load() < 0) return IF_FAILED;
  std::lock_guard<std::mutex> lock(m_outMutex);
  // An answer the controller has not read is replaced.
  m_output.assign(data, len);
  m_output.push_back('\n');
  // Under the output mutex, so a talker event cannot send the answer before the bit is set.
  SetServiceRequestByte(kMsgAvailable);
  m_outCv.notify_all();
  return 0;
}

long CGpibIntf::Read(char* buf, unsigned long size) {
  bool fits = true;
  const long len = m_queue.read(buf, size, &fits);
  if (!fits) {
    LOG_WRN("CGpibIntf::%s() (line=%d): bytes=%lu bufSz=%lu\n", __func__, __LINE__, static_cast<unsigned long>(len),
            size);
  }
  return len;
}

uint32_t CGpibIntf::GetState() {
  // Errors the worker queued with reportError reach the manager here, on the main thread, when
  // due.
  for (int32_t code : m_queue.takeDueErrors()) m_pManager->setError(IFC_TYPE_GPIB, static_cast<unsigned long>(code));
  uint32_t state = m_queue.hasMessage() ? IFC_RECV_MSG : 0;
  {
    std::lock_guard<std::mutex> lock(m_binMutex);
    // Block done whenever no handshake is in progress.
    if (m_binState == 0) state |= IFC_BBF_DONE;
  }
  // exchange clears the flag, so a crash is reported once.
  if (m_crashed.exchange(false)) state |= IFC_NEED_RESTART;
  return state;
}

int32_t CGpibIntf::SetBuffer(unsigned long size) {
  // The buffer is prepared before m_binState becomes 1, because the worker, woken by that state,
  // writes block bytes into it at once.
  if (m_pManager != nullptr) m_pManager->prepareBuffer(size, 1);
  {
    std::lock_guard<std::mutex> lock(m_binMutex);
    m_binState = 1;
  }
  m_binCv.notify_all();
  return 0;
}

// Asks the worker to end the block and waits, 1 ms at a time with the mutex released, until
// m_binState is 0. A negative `seconds` waits without limit. Example: with `seconds` 2 it returns
// -2 after 2000 ms, leaving the request set.
int32_t CGpibIntf::CancelBinDatMode(int seconds) {
  std::unique_lock<std::mutex> lock(m_binMutex);
  if (m_binState == 0) {
    m_cancelRequest = false;
    return 0;
  }
  m_cancelRequest = true;
  m_binCv.notify_all();
  const uint64_t start = platform::nowMs();
  while (m_binState != 0) {
    if (seconds >= 0 && platform::nowMs() - start >= static_cast<uint64_t>(seconds) * 1000) return -2;
    lock.unlock();
    platform::sleepMs(1);
    lock.lock();
  }
  return 0;
}

// ---- worker thread -------------------------------------------------------------------

void CGpibIntf::ThreadMain() {
  OnStartThreadRoutine("GpibIntf");
  std::vector<char> buf(static_cast<std::size_t>(kReadSize));
  // A local copy carried across events; m_mode publishes it after each one.
  int mode = m_mode.load();
  try {
    while (!IsTimeToExit()) {
      // Nonzero means no board or a failed ibwait.
      if (WaitForEvent(buf.data(), kReadSize, mode) != 0) pause();
      // Cancel requests are taken between events, since the worker cannot act on one while blocked
      // in a wait.
      if (!IsTimeToExit()) takeCancelRequest(mode);
      m_mode.store(mode);
    }
  } catch (const std::exception& e) {
    m_crashed.store(true);
    LOG_ERR("CGpibIntf::%s() (line %d): %s.\n", __func__, __LINE__, e.what());
  } catch (...) {
    m_crashed.store(true);
    LOG_ERR("CGpibIntf::%s() (line %d):exception.\n", __func__, __LINE__);
  }
  m_mode.store(mode);
  {
    // Whatever ended the thread, the handshake is marked done, so a main thread waiting in
    // CancelBinDatMode, or for IFC_BBF_DONE, is released.
    std::lock_guard<std::mutex> lock(m_binMutex);
    m_binState = 0;
  }
  m_binCv.notify_all();
  m_pManager->signalEvent();
}

int CGpibIntf::WaitForEvent(char* buf, long size, int& mode) {
  const int board = m_board.load();
  if (board < 0) return -1;
  CallResult r;
  {
    std::lock_guard<std::mutex> lock(m_libMutex);
    r = Result(gpib::ibwait(board, kEventMask));
  }
  if (r.failed()) {
    LOG_ERR("CGpibIntf::%s() (line %d): ibwait() err: %s\n", __func__, __LINE__, iberrToStr(r.err));
    return -1;
  }
  // When several bits are set, device clear wins over listen, and listen over talk.
  if ((r.sta & gpib::DCAS) != 0) {
    {
      std::lock_guard<std::mutex> lock(m_libMutex);
      // The wait above has taken the device clear; one still pending is taken here.
      const CallResult again = Result(gpib::ibwait(board, 0));
      if ((again.sta & gpib::DCAS) != 0) gpib::ibwait(board, gpib::DCAS);
    }
    deviceClear(mode);
  } else if ((r.sta & gpib::LACS) != 0) {
    {
      std::lock_guard<std::mutex> lock(m_libMutex);
      r = Result(gpib::ibrd(board, buf, size));
    }
    if (r.failed() && r.err != gpib::EABO) {
      LOG_ERR("CGpibIntf::%s() (line %d): ibrd() err: %s\n", __func__, __LINE__, iberrToStr(r.err));
    }
    // END on the last byte closes the message. An empty read keeps the previous value.
    if (r.count > 0) m_readEnd = (r.sta & gpib::END) != 0;  // an empty read continues nothing
    if (r.count > 0 && receive(buf, r.count, mode) != 0) {
      LOG_ERR("CGpibIntf::%s() (line %d): failed to parse block (mode=%u, error=0x%02lx).\n", __func__, __LINE__,
              static_cast<unsigned>(mode), 1UL);
    }
  } else if ((r.sta & gpib::TACS) != 0) {
    sendAnswer();
  }
  return 0;
}

void CGpibIntf::sendAnswer() {
  std::unique_lock<std::mutex> lock(m_outMutex);
  // Addressed to talk before the answer is there: wait for it a little, without the
  // library mutex, so a Write can place it meanwhile.
  m_outCv.wait_for(lock, std::chrono::milliseconds(gpib::kBoardTimeoutMs),
                   [&] { return !m_output.empty() || IsTimeToExit(); });
  // On exit, or with still no answer after the wait, nothing is written.
  if (m_output.empty() || IsTimeToExit()) return;
  const int board = m_board.load();
  if (board >= 0) {
    std::lock_guard<std::mutex> lib(m_libMutex);
    // The status byte is withdrawn first: once the controller has the answer, no poll
    // shows it as waiting.
    CallResult r = Result(gpib::ibrsv(board, 0));
    if (r.failed()) LOG_ERR("CGpibIntf::%s() (line %d): ibrsv() error: %s\n", __func__, __LINE__, iberrToStr(r.err));
    r = Result(gpib::ibwrt(board, m_output.data(), static_cast<long>(m_output.size())));
    if (r.failed()) LOG_ERR("CGpibIntf::%s() (line %d): ibwrt() error: %s\n", __func__, __LINE__, iberrToStr(r.err));
  }
  // Cleared even without a board, so an answer is never sent twice.
  m_output.clear();
}

void CGpibIntf::deviceClear(int& mode) {
  {
    // Output mutex before library mutex, the same order as in Write and sendAnswer, so the threads
    // cannot lock each other out.
    std::lock_guard<std::mutex> lock(m_outMutex);
    m_output.clear();
    const int board = m_board.load();
    if (board >= 0) {
      std::lock_guard<std::mutex> lib(m_libMutex);
      gpib::ibrsv(board, 0);  // no answer waits any more
    }
  }
  // Queued messages, the partial text, the header and any block being skipped are dropped, and the
  // handshake is ended.
  m_queue.clear();
  m_cache.clear();
  resetHeader();
  m_discardLeft = 0;
  m_readEnd = true;
  {
    std::lock_guard<std::mutex> lock(m_binMutex);
    m_binState = 0;
    m_cancelRequest = false;
  }
  m_binCv.notify_all();
  if (mode != RECV_ASCII) {
    LOG_WRN("CGpibIntf::%s() (line=%d): Canceling Binary-Data Mode.\n", __func__, __LINE__);
  }
  mode = RECV_ASCII;
  // Wakes the manager so it sees the emptied queue and the finished handshake.
  m_pManager->signalEvent();
}

void CGpibIntf::takeCancelRequest(int& mode) {
  {
    std::lock_guard<std::mutex> lock(m_binMutex);
    if (!m_cancelRequest) return;
    m_cancelRequest = false;
    m_binState = 0;
  }
  m_binCv.notify_all();
  if (mode == RECV_BBF_DATA) {
    // The block has ended without its bytes (the manager's time-out): what the controller
    // sends next is a new message. The rest of a message still being sent is dropped.
    LOG_WRN("CGpibIntf::%s() (line=%d): Canceling Binary-Data Mode.\n", __func__, __LINE__);
    m_discardLeft = 0;
    // If the current read carried END the message is over. Otherwise later reads are dropped until
    // one has END.
    mode = m_readEnd ? RECV_ASCII : kRecvDropMessage;
  } else if (mode == RECV_BBF_HEADER) {
    mode = RECV_ASCII;
  }
  m_pManager->signalEvent();
}

// ---- receive steps -------------------------------------------------------------------

int CGpibIntf::receive(const char* data, long len, int& mode) {
  switch (mode) {
    case RECV_BBF_HEADER: return receivingBinaryBlockHeader(data, len, mode);
    case RECV_BBF_DATA: return receivingBinaryStream(data, len, mode);
    case kRecvDiscard: return discardBlock(data, len, mode);
    case kRecvDropMessage:
      if (m_readEnd) mode = RECV_ASCII;  // the refused message ends with this read
      return 0;
    // RECV_ASCII and any unknown mode parse as text.
    default: return receivingAsciiStream(data, len, mode);
  }
}

// Drops the message: its cached text and header now, its remaining reads until END through
// kRecvDropMessage.
void CGpibIntf::refuseMessage(int& mode) {
  m_cache.clear();
  resetHeader();
  mode = m_readEnd ? RECV_ASCII : kRecvDropMessage;
}

int CGpibIntf::receivingAsciiStream(const char* data, long len, int& mode) {
  mode = RECV_ASCII;
  // The block starts where the manager will look for it: the first '#' followed by a
  // digit outside quoted strings.
  const std::size_t hash = FindBlockHeader(std::string_view(data, static_cast<std::size_t>(len)));
  const long text = hash == std::string_view::npos ? len : static_cast<long>(hash);
  // The cache plus this text must stay below kCacheMax. An oversized message is refused whole,
  // never truncated.
  if (m_cache.size() + static_cast<std::size_t>(text) >= kCacheMax) {
    LOG_ERR("CGpibIntf::%s() (line %d): CACHE Buffer overflow!\n", __func__, __LINE__);
    reportError(IF_ERROR_INV_LENGTH);
    refuseMessage(mode);  // nothing of it runs, the reads up to its END included
    return -1;
  }
  m_cache.append(data, static_cast<std::size_t>(text));
  if (hash != std::string_view::npos) {
    resetHeader();
    mode = RECV_BBF_HEADER;
    // The text before the '#' stays in m_cache, and headerComplete queues it together with the
    // header as one message.
    return receivingBinaryBlockHeader(data + hash, len - text, mode);
  }
  // The message is complete with END; without it the next read goes on with it.
  return m_readEnd ? queueCache() : 0;
}

int CGpibIntf::queueCache() {
  // Only line ends (the terminator after a block): no message, not an empty command.
  if (m_cache.find_first_not_of("\r\n") == std::string::npos) {
    m_cache.clear();
    return 0;
  }
  const int r = enqueue(m_cache.data(), m_cache.size());
  if (r == CQueue::kTooLong) {
    LOG_ERR("CGpibIntf::%s() (line %d): buffLen=%d exceeds max=%d.\n", __func__, __LINE__,
            static_cast<int>(m_cache.size()), static_cast<int>(CQueue::kTextSize));
    reportError(IF_ERROR_INV_LENGTH);
  }
  m_cache.clear();
  // Any result but kOk gives -1; only kTooLong is reported to the manager.
  return r == CQueue::kOk ? 0 : -1;
}

int CGpibIntf::receivingBinaryBlockHeader(const char* data, long len, int& mode) {
  mode = RECV_BBF_HEADER;
  // A header may span reads: its state lives in the base class between calls.
  for (long i = 0; i < len; ++i) {
    const int r = setHeaderSuffixAt(data[i]);
    if (r == BBF_HDR_FAILED) {
      LOG_ERR("CGpibIntf::%s() (line %d): setHeaderSuffixAt() (i=%d) failed.\n", __func__, __LINE__,
              static_cast<int>(i));
      return badHeader(mode);
    }
    // The bytes after the header's last character are the block's first bytes.
    if (r == BBF_HDR_DETECTED) return headerComplete(data + i + 1, len - i - 1, mode);
  }
  return 0;  // the header goes on in the next read
}

int CGpibIntf::badHeader(int& mode) {
  refuseMessage(mode);
  reportError(IF_ERROR_INV_BIN_HEADER_FORMAT);
  return -1;
}

int CGpibIntf::headerComplete(const char* rest, long len, int& mode) {
  // Example: "#15" gives 5. "#0" or "#2a1" give 0, and the message is refused as a bad header.
  const long length = hdrtol(getHeaderSuffix());
  if (length == 0) {
    LOG_ERR("CGpibIntf::%s() (line %d): Bad header format.\n", __func__, __LINE__);
    return badHeader(mode);
  }
  setBinaryBlockSize(length);
  // On overflow, or below when the queue refuses the message, the block is still skipped by its
  // announced count, so its bytes are not read as commands.
  if (m_cache.size() + static_cast<std::size_t>(getHeaderLength()) > kCacheMax) {
    LOG_ERR("CGpibIntf::%s() (line %d): CACHE Buffer overflow!\n", __func__, __LINE__);
    m_cache.clear();
    reportError(IF_ERROR_INV_LENGTH);
    return startDiscard(length, rest, len, mode);
  }
  // Text and header go out as one message, for example "CMD #15", in which the manager finds the
  // block by FindBlockHeader.
  m_cache += getHeaderSuffix();
  const int q = enqueue(m_cache.data(), m_cache.size());
  if (q != CQueue::kOk) {
    if (q == CQueue::kTooLong) {
      LOG_ERR("CGpibIntf::%s() (line %d): buffLen=%d exceeds max=%d.\n", __func__, __LINE__,
              static_cast<int>(m_cache.size()), static_cast<int>(CQueue::kTextSize));
      reportError(IF_ERROR_INV_LENGTH);
    }
    m_cache.clear();
    return startDiscard(length, rest, len, mode);
  }
  m_cache.clear();
  // Wait until the main thread has taken the header and prepared the buffer. A device
  // clear meanwhile ends the wait; the next poll step takes it.
  const int board = m_board.load();
  std::unique_lock<std::mutex> lock(m_binMutex);
  // Waits for SetBuffer to set 1. A cancel request, or exit, ends the wait.
  while (m_binState == 0) {
    if (IsTimeToExit()) return 0;
    if (m_cancelRequest) {
      m_cancelRequest = false;
      lock.unlock();
      m_binCv.notify_all();
      LOG_WRN("CGpibIntf::%s() (line=%d): Canceling Binary-Data Mode.\n", __func__, __LINE__);
      return startDiscard(length, rest, len, mode);
    }
    // On a time-out the board status is polled with m_binMutex released, so SetBuffer and
    // CancelBinDatMode can go on meanwhile. If a device clear is seen, the rest of this read is
    // dropped and the next WaitForEvent takes the clear.
    if (!m_binCv.wait_for(lock, std::chrono::milliseconds(gpib::kBoardTimeoutMs),
                          [&] { return m_binState != 0 || m_cancelRequest || IsTimeToExit(); }) &&
        board >= 0) {
      lock.unlock();
      int sta;
      {
        std::lock_guard<std::mutex> lib(m_libMutex);
        sta = gpib::ibwait(board, 0);
      }
      lock.lock();
      if ((sta & gpib::DCAS) != 0 && m_binState == 0) {
        mode = RECV_ASCII;
        return 0;
      }
    }
  }
  // 2 keeps IFC_BBF_DONE off until the last byte is in.
  m_binState = 2;
  lock.unlock();
  return receivingBinaryStream(rest, len, mode);
}

// The bytes of the block already in this read are skipped now. The result is always -1, so the
// caller logs a failed parse.
int CGpibIntf::startDiscard(long left, const char* rest, long len, int& mode) {
  m_discardLeft = left;
  mode = kRecvDiscard;
  discardBlock(rest, len, mode);
  return -1;
}

int CGpibIntf::discardBlock(const char* data, long len, int& mode) {
  // Example: with 100 left, a read of 40 bytes without END leaves 60. A next read of 70 drops 60
  // and parses the other 10 as text.
  const long take = std::min(len, m_discardLeft);
  m_discardLeft -= take;
  if (m_discardLeft > 0) {
    // The controller's message ends before the block's count: so does the block.
    if (len > 0 && terminatedAt(data + len - 1)) {
      m_discardLeft = 0;
      mode = RECV_ASCII;
    }
    return 0;
  }
  mode = RECV_ASCII;
  return take < len ? receivingAsciiStream(data + take, len - take, mode) : 0;
}

int CGpibIntf::receivingBinaryStream(const char* data, long len, int& mode) {
  mode = RECV_BBF_DATA;
  if (len <= 0) return 0;
  // Only the bytes still owed are taken; the max with 0 guards a count already past the size.
  // Example: size 10, 6 received, a read of 8 takes 4, and the other 4 go to the text parser.
  const long take = std::min(len, std::max(getBinaryBlockSize() - getReceivedCount(), 0L));
  if (take > 0) {
    *this += take;
    const long r = m_pManager->writeBlockToBuffer(reinterpret_cast<const unsigned char*>(data),
                                                  static_cast<unsigned long>(take));
    // Bytes the manager failed to store are still counted; its code is reported.
    if (r != 0) reportError(static_cast<int32_t>(r));
  }
  if (getReceivedCount() < getBinaryBlockSize()) {
    // A block may come in several writes of the controller; a line feed with END is its
    // message terminator, and the block ends short there (the manager reports it).
    if (!terminatedAt(data + len - 1)) return 0;
    LOG_WRN("CGpibIntf::%s() (line %d): the message ended after %ld of %ld block bytes.\n", __func__, __LINE__,
            getReceivedCount(), getBinaryBlockSize());
  }
  {
    // End of the block: 0 makes GetState report IFC_BBF_DONE again.
    std::lock_guard<std::mutex> lock(m_binMutex);
    m_binState = 0;
    m_cancelRequest = false;
  }
  m_binCv.notify_all();
  mode = RECV_ASCII;
  m_pManager->signalEvent();
  // Bytes after the block start a new message, unless the worker is exiting.
  if (take < len && !IsTimeToExit()) return receivingAsciiStream(data + take, len - take, mode);
  return 0;
}

int CGpibIntf::enqueue(const char* text, unsigned long len) {
  // The manager is woken only when a message was actually queued.
  const int r = m_queue.enqueue(text, len, [this] { return IsTimeToExit(); });
  if (r == CQueue::kOk) m_pManager->signalEvent();
  return r;
}

void CGpibIntf::reportError(int32_t code) {
  // While exiting, no error is queued and the manager is not woken.
  if (IsTimeToExit()) return;
  m_queue.addError(code);
  m_pManager->signalEvent();
}
