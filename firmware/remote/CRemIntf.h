#pragma once
// The remote-interface manager: the one object through which the main thread serves the
// remote interfaces. Up to six interfaces are registered (the LAN manager, GPIB and
// USB-TMC device interfaces and the TCP sessions that the servers accept); the main loop
// calls poll() once per turn, which removes closed sessions, executes one waiting
// message per interface through the command callback, writes the answer back and routes
// binary blocks into the receive buffers. Worker threads only register sessions, queue
// messages, stream block data and request restarts.
//
// Locks: the manager mutex guards the slots, the mask and the control flags; the buffer
// mutex guards the block transfer. They are never nested and never held while a message
// executes or a block is received. Restart and stop requests made while a poll turn runs
// are carried out at the end of the turn.
//
// Restarts: Restart() and a switch of the selected interfaces stop and start every
// interface. An interface that needs a restart itself (its worker thread ended, it could
// not leave binary-data mode) is restarted alone at the end of the turn, so the others,
// the open TCP sessions among them, go on being served.
//
// Events: every change a waiter may care about (a queued message, a closed session, a
// block's progress or end, a restart request) raises the manager's event. The main loop
// may sleep in waitForEvent() when a turn found no work, and the block wait sleeps on it
// instead of spinning.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

#include "firmware/instrument/CBuffer.h"
#include "firmware/remotecore/CIntf.h"
#include "firmware/remotecore/IntfCodes.h"

// The command callback: executes one SCPI message and leaves the answer, NUL-terminated,
// in `answer` (of `answerSize` bytes). The result is the executor's status (100 a firmware
// image was staged, 101 the FPGA images were programmed).
using tSendToParserFn = long (*)(const char* message, char* answer, unsigned long answerSize);

// Operations installed by start-up (the device API): lock the front panel for remote
// use, unlock it, report an interface error to the remote error queue. Each may be null.
struct tREMINTR_APIList_struct {
  long (*lockSystem)() = nullptr;
  long (*unlockSystem)() = nullptr;
  void (*reportError)(unsigned short intfType, long err) = nullptr;
};

// Further device-API operations the manager uses around blocks and for the main loop.
// Each may be null.
struct tREMINTR_DevAPIList_struct {
  // Download type and mode announced for the next block (dev_SetDwlDatParams).
  long (*setDwlDatParams)(unsigned short type, unsigned short mode) = nullptr;
  // Busy symbol while a block is received (dev_DrawGuiHGSymbol, dev_EraseGuiHGSymbol).
  long (*drawBusySymbol)() = nullptr;
  long (*eraseBusySymbol)() = nullptr;
  // Redraw of the LXI status symbol (dev_RedrawGuiLxiStatus).
  long (*redrawLxiStatus)() = nullptr;
  // Called (from any thread) whenever the manager's event is raised, so that a main
  // loop waiting on an event of its own wakes up.
  void (*wakeMainLoop)() = nullptr;
  // The device-option bits of `mask` that are set (GetDevBitsOpts).
  uint16_t (*getDevBitsOpts)(uint16_t mask) = nullptr;
  // The names of the device-option bits: 32 entries of 32 bytes (GetDevOptsDesc).
  void (*getDevOptsDesc)(void* buffer) = nullptr;
  // Front panel during a firmware download: enabled (1) or disabled (0), the logo screen
  // and the progress bar (null without a front panel).
  long (*setGuiMode)(long mode) = nullptr;
  void (*drawLogo)(uint16_t picture, uint8_t flags) = nullptr;
  void (*progressRange)(int lower, int upper) = nullptr;
  void (*progressPos)(int position, int colour) = nullptr;
  void (*progressBorder)(int colour) = nullptr;
  int (*progressUpper)() = nullptr;
  int (*progressPosition)() = nullptr;
  // Queues an error row (dev_AddError).
  void (*addError)(unsigned short row) = nullptr;
};

class CRemIntf {
 public:
  static constexpr int kNumSlots = 6;
  static constexpr unsigned long kMsgSize = 1024;
  static constexpr uint16_t kAllInterfaces = 0x3f;
  // Control flags.
  static constexpr uint32_t RI_IN_POLL = 0x1;
  static constexpr uint32_t RI_RESTART = 0x2;
  static constexpr uint32_t RI_STOP = 0x4;
  // A block without progress for longer than this is abandoned.
  static constexpr uint64_t kBlockNoProgressMs = 4000;
  // Seconds the manager gives an interface to leave binary-data mode.
  static constexpr int kCancelWaitSec = 5;
  // Download types set around blocks.
  static constexpr unsigned short kDdtNone = 0;
  static constexpr unsigned short kDdtDigOutData = 7;
  static constexpr unsigned short kDdtArbWave = 10;
  static constexpr unsigned short kDwlModeRemote = 2;

  // The singleton: created on the first call with the callback and the buffer array
  // (element 0 the arbitrary-memory buffer, element 1 the table buffer); later calls
  // return it and ignore their arguments.
  static CRemIntf* init(tSendToParserFn callback, CBuffer** buffers);
  // Deletes the singleton (shutting every interface down) and forgets it.
  static void close();
  static CRemIntf* GetInstance();

  CRemIntf(tSendToParserFn callback, CBuffer** buffers);
  virtual ~CRemIntf();
  CRemIntf(const CRemIntf&) = delete;
  CRemIntf& operator=(const CRemIntf&) = delete;

  void setExternalAPIs(const tREMINTR_APIList_struct* list);
  void setDeviceAPIs(const tREMINTR_DevAPIList_struct* list);
  void lockSystem();
  void unlockSystem();
  // Reports an interface error through the installed function.
  void setError(int type, unsigned long err);
  void RedrowGuiLxiStatus();
  // The device-option bits of `mask` that are set; 0 without the installed function.
  uint16_t getDevBitsOpts(uint16_t mask) const;
  // The device-API operations handed over by start-up.
  const tREMINTR_DevAPIList_struct& deviceApis() const { return m_devApi; }

  // Registers an interface in the first free slot: 0, or -1 when all are in use. With
  // every slot taken, a network session whose peer has closed gives its slot up (the
  // main loop, which frees such slots, does not poll while the start-up runs).
  int add(CIntf* intf);
  // As add(), for a new network session, from a server's worker thread that must not
  // wait for a busy manager: the manager's turn may be stopping that very thread (a LAN
  // restart inside a poll turn); -1 also once `giveUp` says so. The session may wait in
  // line for the slot of a session on its way out (CIntf::IsEnding), which comes free
  // within moments: 0 it is registered; -1 refused; 1 every slot is taken, but more
  // sessions are ending than sessions wait: the caller waits and asks again with `waiting`
  // true (or gives up with endSlotWait). A waiting session that gets 0 or -1 waits no more.
  int addOrWait(CIntf* intf, const std::function<bool()>& giveUp, bool waiting);
  void endSlotWait() { --m_slotWaiters; }
  // The first registered interface whose type equals `type`, or null.
  CIntf* find(CIntf* from, int type);
  // Slots not in use.
  int freeSlots() const;
  void SignalTimeToExit();

  int32_t startup();
  int32_t startup(unsigned short mask);
  int32_t exchangeInterface(unsigned short mask);
  int32_t Shutdown();
  int32_t Restart(bool deferred);
  unsigned short getSelectedInterface() const;
  uint32_t getCtlFlags() const { return m_ctlFlags.load(); }

  // One main-loop turn: 100 a firmware file arrived, 101 the FPGA was updated, else the
  // result of the last message handled (0 when none).
  long poll();
  // True when the last turn handled a message, a closed session or a request: the main
  // loop then turns again at once (another message may wait, and the manager's event
  // does not count them), and waits for the event only after a turn without work.
  bool lastTurnHadWork() const { return m_turnHadWork; }
  // Handles one waiting message of the interface.
  long processFifoCmd(CIntf* intf);

  // "Remote Interfaces: " and the names of the registered interfaces.
  std::string getRemIntfInfoStr();

  // Names and codes (Part of the interface core).
  static const char* IntfTypeName(unsigned short type) { return ::IntfTypeName(type); }
  static const char* GetIntfErrDesc(long code) { return ::GetIntfErrDesc(static_cast<int32_t>(code)); }
  static uint16_t IntfErrToSysErr(long code) { return ::IntfErrToSysErr(static_cast<int32_t>(code)); }

  // ---- binary blocks -------------------------------------------------------------------
  static long hdrtol(const char* header);
  // Waits on the main thread until the interface has delivered the block of `length`
  // bytes, failed, closed or stalled; 0, an interface error code or the buffer's status.
  long receiveBinDat(CIntf* intf, unsigned long length);
  // Called by an interface's SetBuffer: prepares the active buffer.
  long prepareBuffer(unsigned long size, bufmode_t mode);
  // Called by an interface's thread for each piece of the block.
  long writeBlockToBuffer(const unsigned char* data, unsigned long len);
  // Ends the active buffer and leaves none: a prepared buffer whose status is 0 is ended
  // (EndOfBuffer), one whose prepare or a piece failed is abandoned (AbortBuffer).
  long eob();
  // Abandons the active buffer of a block that did not arrive complete (AbortBuffer
  // when it was prepared) and leaves none. Under the buffer mutex, like eob: a piece in
  // flight finishes first, a later one finds no buffer.
  void abortBuffer();

  void setIOBuffStatus(long status);
  long getIOBuffStatus() const;
  void setRecvBinBlockSz(unsigned long size);
  void addRecvBinBlockSz(unsigned long size);
  unsigned long getRecvBinBlockSz() const;
  void setActIOBuff(CBuffer* buffer);
  CBuffer* getActIOBuff() const;
  CBuffer* exchActIOBuff(CBuffer* buffer);

  // ---- events --------------------------------------------------------------------------
  // Raises the event (any thread).
  void signalEvent();
  // Main loop: waits up to `ms` milliseconds for an event raised since the last call;
  // true when there was one.
  bool waitForEvent(uint32_t ms);

 private:
  int32_t doStartup();
  int32_t doShutdown();
  // Notes that `intf` needs a restart of its own (any thread but the manager's holder).
  void requestRestartOf(CIntf* intf);
  // Restarts the interfaces noted since the last turn (manager mutex held): a TCP session
  // is ended, any other interface closed and started again.
  void restartRequested();
  // The initialisation of one interface, logged like the start-up's.
  int32_t initInterface(CIntf* intf);
  long pollTurn(long& result);
  uint64_t eventSeq() const;
  // Waits up to `ms` for an event after `seq`.
  void waitEventAfter(uint64_t seq, uint32_t ms);

  // `ending` (unless null) receives, when every slot is taken, the number of network
  // sessions on their way out.
  int addLocked(CIntf* intf, int* ending = nullptr);
  static CRemIntf* m_pRemIntf;

  CIntf* m_slots[kNumSlots] = {};
  // New network sessions waiting for the slot of an ending one (addOrWait).
  std::atomic<int> m_slotWaiters{0};
  CBuffer** m_buffers;
  CBuffer* m_pIoBuffer = nullptr;
  bool m_ioBufferPrepared = false;  // PrepareBuffer ran on the active buffer
  char m_cmd[kMsgSize] = {};
  char m_answer[kMsgSize] = {};
  tSendToParserFn m_callback;
  tREMINTR_APIList_struct m_api{};
  tREMINTR_DevAPIList_struct m_devApi{};
  long m_ioBuffStatus = 0;
  mutable std::mutex m_mutex;
  mutable std::mutex m_bufMutex;
  // Written under m_mutex; read without it, so the front panel can ask for it from the
  // GUI commands the manager sends while it holds the mutex (a session deleted in a poll
  // turn unlocks the panel, which redraws the interface symbol).
  std::atomic<unsigned short> m_selected{kAllInterfaces};
  unsigned long m_recvBlockSize = 0;
  std::atomic<uint32_t> m_ctlFlags{0};
  bool m_turnHadWork = false;
  CIntf* m_processing = nullptr;  // the session a poll turn serves outside the lock
  std::vector<CIntf*> m_restarts;  // interfaces that need a restart of their own (m_mutex)

  mutable std::mutex m_eventMutex;
  std::condition_variable m_eventCv;
  uint64_t m_eventSeq = 0;
  uint64_t m_mainSeenSeq = 0;
};

std::ostream& operator<<(std::ostream& os, CRemIntf& remIntf);
