/*
 * Serves up to kNumSlots remote interfaces from the main thread. Each poll() turn inspects every
 * selected slot under m_mutex, deletes closed interfaces, and runs one waiting message per
 * interface outside the lock through the command callback, writing the answer back. A message
 * carrying a binary-block header runs its earlier commands first. receiveBinDat then waits on the
 * event while the interface's thread feeds the active buffer through prepareBuffer and
 * writeBlockToBuffer, and eob or abortBuffer finishes it. Stop and restart requests made while
 * RI_IN_POLL is set only set control flags; they are carried out at the turn's end, with the
 * restarts noted in m_restarts.
 */
#include "firmware/remote/CRemIntf.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <exception>
#include <ostream>
#include <string_view>
#include <thread>

#include "firmware/foundation/Log.h"
#include "firmware/remote/CBinaryBlockFormat.h"
#include "firmware/remotecore/CLanSyncLock.h"
#include "platform/clock.h"

// Null until init() creates the singleton, and null again after close(); GetInstance() returns it
// as it stands.
CRemIntf* CRemIntf::m_pRemIntf = nullptr;

namespace {

// A 32-bit code as an unsigned value for hexadecimal log output.
unsigned long Hex32(long code) { return static_cast<unsigned long>(static_cast<uint32_t>(code)); }

const char* NameOf(const CIntf* intf) { return intf != nullptr ? intf->GetName() : "??"; }

// Sets RI_IN_POLL for one turn and clears it on every way out, unless the end of the
// turn has already cleared the flags.
class PollTurnFlag {
 public:
  // While this flag is set, exchangeInterface, Shutdown and non-deferred Restart only record
  // RI_RESTART or RI_STOP instead of stopping interfaces under the running turn.
  explicit PollTurnFlag(std::atomic<uint32_t>& flags) : m_flags(flags) {
    m_flags.fetch_or(CRemIntf::RI_IN_POLL);
  }
  // Runs when pollTurn returns or throws, so an exception caught in poll() still leaves the flag
  // cleared; after the turn's own store(0) it clears nothing more.
  ~PollTurnFlag() { m_flags.fetch_and(~CRemIntf::RI_IN_POLL); }
  PollTurnFlag(const PollTurnFlag&) = delete;
  PollTurnFlag& operator=(const PollTurnFlag&) = delete;

 private:
  std::atomic<uint32_t>& m_flags;
};

// Clears the session a poll turn serves when the turn's step ends, so a closed session
// is not taken from under it.
class ProcessingMark {
 public:
  // Built after the locked step of a loop iteration has set m_processing, and lives to the end of
  // that iteration, a break included.
  ProcessingMark(std::mutex& mutex, CIntf*& processing) : m_mutex(mutex), m_processing(processing) {}
  // Clearing under m_mutex pairs with addLocked, which never hands the slot of m_processing to a
  // new session, so the session served outside the lock is not closed and deleted meanwhile.
  ~ProcessingMark() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_processing = nullptr;
  }
  ProcessingMark(const ProcessingMark&) = delete;
  ProcessingMark& operator=(const ProcessingMark&) = delete;

 private:
  std::mutex& m_mutex;
  CIntf*& m_processing;
};

// The data keyword of the command that carries a block, and where it sends the block.
struct BlockRoute {
  // Matched case-insensitively inside the carrying command, in table order, and the first keyword
  // found wins; "TRAC" therefore also matches longer forms such as "TRACE:DATA".
  const char* keyword;
  // Index into m_buffers; 0 and 1 are the only values used here and in the fallback.
  int buffer;            // element of the buffer array
  int dataType;          // setDataBufferType
  // Passed with kDwlModeRemote to setDwlDatParams before the block; receiveBinDat sets kDdtNone
  // again afterwards.
  unsigned short dwlType;  // 0: none set before the block
};

// A block whose command matches none of these goes to element 1 as a table command, with data type
// 0.
constexpr BlockRoute kRoutes[] = {
    {"DIG:DATA", 0, 1, CRemIntf::kDdtDigOutData},
    {"DIGITAL:DATA", 0, 1, CRemIntf::kDdtDigOutData},
    {"TRAC", 0, 0, CRemIntf::kDdtArbWave},
    {"FIRM:DATA", 1, 1, 0},
    {"FIRMWARE:DATA", 1, 1, 0},
};

// Case-insensitive search; npos when absent.
std::size_t FindNoCase(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return std::string_view::npos;
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    bool match = true;
    // Only the text is upper-cased, so `word` must already be upper case, as every kRoutes keyword
    // is; "trac:data" matches "TRAC" at 0.
    for (std::size_t k = 0; k < word.size() && match; ++k) {
      match = std::toupper(static_cast<unsigned char>(text[i + k])) ==
              static_cast<unsigned char>(word[k]);
    }
    if (match) return i;
  }
  return std::string_view::npos;
}

}  // namespace

// ---- singleton -----------------------------------------------------------------------

CRemIntf* CRemIntf::init(tSendToParserFn callback, CBuffer** buffers) {
  // A function-local mutex, so two first calls from different threads still create one instance;
  // close() does not take it.
  static std::mutex initMutex;
  std::lock_guard<std::mutex> lock(initMutex);
  // The arguments of any later call are ignored.
  if (m_pRemIntf == nullptr) m_pRemIntf = new CRemIntf(callback, buffers);
  return m_pRemIntf;
}

void CRemIntf::close() {
  CRemIntf* p = m_pRemIntf;
  // The destructor takes m_mutex and runs doShutdown, so every interface is signalled and closed,
  // and TCP sessions are deleted, before the pointer is forgotten.
  delete p;
  m_pRemIntf = nullptr;
}

CRemIntf* CRemIntf::GetInstance() { return m_pRemIntf; }

CRemIntf::CRemIntf(tSendToParserFn callback, CBuffer** buffers)
    : m_buffers(buffers), m_callback(callback) {}

CRemIntf::~CRemIntf() {
  std::lock_guard<std::mutex> lock(m_mutex);
  doShutdown();
}

// ---- external operations -------------------------------------------------------------

void CRemIntf::setExternalAPIs(const tREMINTR_APIList_struct* list) {
  // A null list installs the all-null defaults, which turns every wrapper below into a no-op.
  m_api = list != nullptr ? *list : tREMINTR_APIList_struct{};
}

void CRemIntf::setDeviceAPIs(const tREMINTR_DevAPIList_struct* list) {
  m_devApi = list != nullptr ? *list : tREMINTR_DevAPIList_struct{};
}

uint16_t CRemIntf::getDevBitsOpts(uint16_t mask) const {
  return m_devApi.getDevBitsOpts != nullptr ? m_devApi.getDevBitsOpts(mask) : 0;
}

void CRemIntf::lockSystem() {
  if (m_api.lockSystem) m_api.lockSystem();
}

void CRemIntf::unlockSystem() {
  if (m_api.unlockSystem) m_api.unlockSystem();
}

void CRemIntf::setError(int type, unsigned long err) {
  if (m_api.reportError) {
    // The unsigned code is narrowed to 32 bits and sign-extended, so 0xFFFFFFFF is reported as -1.
    m_api.reportError(static_cast<unsigned short>(type), static_cast<long>(static_cast<int32_t>(err)));
  }
}

void CRemIntf::RedrowGuiLxiStatus() {
  // Redraws only while the LXI interface type is selected and the function is installed.
  if ((getSelectedInterface() & IFC_TYPE_LXI) != 0 && m_devApi.redrawLxiStatus) m_devApi.redrawLxiStatus();
}

// ---- registration --------------------------------------------------------------------

int CRemIntf::add(CIntf* intf) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return addLocked(intf);
}

int CRemIntf::addOrWait(CIntf* intf, const std::function<bool()>& giveUp, bool waiting) {
  for (;;) {
    // try_to_lock means the thread never blocks on m_mutex, whose holder may be a poll turn
    // waiting for this very thread to exit. It retries every millisecond until giveUp() says to
    // stop.
    std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
    if (lock.owns_lock()) {
      int ending = 0;
      const int r = addLocked(intf, &ending);
      // Each ending session's slot is for one waiting session: the others are refused.
      if (r != 0 && ending > m_slotWaiters.load() - (waiting ? 1 : 0)) {
        if (!waiting) ++m_slotWaiters;
        return 1;
      }
      // A waiter that was registered or refused leaves the count.
      if (waiting) --m_slotWaiters;
      return r;
    }
    // Consulted only while the mutex is busy.
    if (giveUp()) {
      if (waiting) --m_slotWaiters;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int CRemIntf::addLocked(CIntf* intf, int* ending) {
  if (ending != nullptr) *ending = 0;
  for (auto& slot : m_slots) {
    // First pass: any empty slot.
    if (slot == nullptr) {
      slot = intf;
      return 0;
    }
  }
  // This second pass runs only when every slot is taken, so no slot here is null. A closed TCP
  // session gives up its slot, unless it is the one a poll turn is serving.
  for (auto& slot : m_slots) {
    if (slot != m_processing && slot->GetType() == IFC_TYPE_TCPIP && (slot->GetState() & IFC_CLOSED) != 0) {
      CIntf* closed = slot;
      slot = intf;
      // The new session is in the slot before the old one is closed and deleted, all under
      // m_mutex.
      closed->Close();
      delete closed;
      return 0;
    }
  }
  // Counted only when the caller asks and no slot could be given.
  if (ending != nullptr) {
    *ending = static_cast<int>(std::count_if(std::begin(m_slots), std::end(m_slots), [](CIntf* slot) {
      return slot->GetType() == IFC_TYPE_TCPIP && slot->IsEnding();
    }));
  }
  return -1;
}

// The first parameter is unused; the type must match exactly, not as a bit test.
CIntf* CRemIntf::find(CIntf* /*from*/, int type) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (CIntf* slot : m_slots) {
    if (slot != nullptr && slot->GetType() == type) return slot;
  }
  return nullptr;
}

int CRemIntf::freeSlots() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(std::count(std::begin(m_slots), std::end(m_slots), nullptr));
}

void CRemIntf::SignalTimeToExit() {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (CIntf* slot : m_slots) {
    if (slot != nullptr) slot->SignalTimeToExit();
  }
}

std::string CRemIntf::getRemIntfInfoStr() {
  // Empty slots are skipped and names are joined with ", "; with no interface registered, the text
  // ends after the prefix.
  std::string text = "Remote Interfaces: ";
  std::lock_guard<std::mutex> lock(m_mutex);
  bool first = true;
  for (CIntf* slot : m_slots) {
    if (slot == nullptr) continue;
    if (!first) text += ", ";
    text += slot->GetName();
    first = false;
  }
  return text;
}

std::ostream& operator<<(std::ostream& os, CRemIntf& remIntf) {
  return os << remIntf.getRemIntfInfoStr() << '\n';
}

// ---- start, stop, restart ------------------------------------------------------------

int32_t CRemIntf::initInterface(CIntf* intf) {
  int32_t r = IF_SUCCESS;
  try {
    // Exceptions from Init become IF_FAILED, so one failing interface does not keep doStartup from
    // initialising the rest.
    r = intf->Init();
    if (r != IF_SUCCESS) {
      LOG_WRN("CRemIntf::%s() (line=%d): %s initialization error %s.\n", "doStartup", __LINE__, intf->GetName(),
              GetIntfErrDesc(r));
    }
  } catch (const std::exception& e) {
    LOG_ERR("CRemIntf::%s() (line=%d): %s.\n", "doStartup", __LINE__, e.what());
    r = IF_FAILED;
  } catch (...) {
    LOG_ERR("CRemIntf::%s() (line=%d): unknown exception.\n", "doStartup", __LINE__);
    r = IF_FAILED;
  }
  return r;
}

int32_t CRemIntf::doStartup() {
  int32_t first = IF_SUCCESS;
  for (CIntf* slot : m_slots) {
    if (slot == nullptr || (slot->GetType() & m_selected) == 0) continue;
    const int32_t r = initInterface(slot);
    // Every selected interface is initialised, but the first non-success code is what is returned:
    // results SUCCESS, A, B give A.
    if (first == IF_SUCCESS) first = r;
  }
  return first;
}

void CRemIntf::requestRestartOf(CIntf* intf) {
  if (intf == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An interface noted twice before the turn's end is restarted once.
    if (std::find(m_restarts.begin(), m_restarts.end(), intf) == m_restarts.end()) m_restarts.push_back(intf);
  }
  // The event wakes a main loop sleeping in waitForEvent, so the restart happens at the end of the
  // next turn.
  signalEvent();
}

void CRemIntf::restartRequested() {
  std::vector<CIntf*> restarts;
  // Swapping empties the list before the restarts run, so a request made during them waits for the
  // next turn.
  restarts.swap(m_restarts);
  for (CIntf* intf : restarts) {
    // A session may have ended since it was noted.
    if (std::find(std::begin(m_slots), std::end(m_slots), intf) == std::end(m_slots)) continue;
    // Marks the turn as having had work, so the main loop turns again without waiting.
    m_turnHadWork = true;
    if (intf->GetType() == IFC_TYPE_TCPIP) {
      intf->SignalTimeToExit();  // a session is not started again: it ends
      continue;
    }
    LOG_INF_AT("CRemIntf::", "restarting the interface %s.\n", intf->GetName());
    intf->SignalTimeToExit();
    intf->Close();
    // An interface that is no longer selected stays closed until a startup selects it.
    if ((intf->GetType() & m_selected) != 0) initInterface(intf);
  }
}

int32_t CRemIntf::doShutdown() {
  // Pending single restarts are dropped, since the full shutdown is either followed by doStartup
  // or leaves everything stopped.
  m_restarts.clear();  // every interface starts again, or none
  for (CIntf* slot : m_slots) {
    if (slot != nullptr) slot->SignalTimeToExit();
  }
  // Every interface is signalled before any is closed, which gives their threads 100 microseconds
  // to notice.
  platform::sleepUs(100);
  // TCP sessions are unregistered and deleted. The other interfaces stay in their slots, closed,
  // so doStartup can initialise them again.
  for (CIntf*& slot : m_slots) {
    if (slot == nullptr) continue;
    if (slot->GetType() == IFC_TYPE_TCPIP) {
      CIntf* session = slot;
      // The slot is cleared before Close, so the session is no longer reachable through m_slots
      // while it closes.
      slot = nullptr;
      session->Close();
      delete session;
    } else {
      slot->Close();
    }
  }
  // Every shutdown resets the LAN sync lock and unlocks the front panel.
  CLanSyncLock::GetInstance()->Reset();
  unlockSystem();
  return IF_SUCCESS;
}

int32_t CRemIntf::startup() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return doStartup();
}

int32_t CRemIntf::startup(unsigned short mask) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Bits outside the six interface types are dropped, so 0x1ff becomes 0x3f.
  m_selected = mask & kAllInterfaces;
  return doStartup();
}

int32_t CRemIntf::exchangeInterface(unsigned short mask) {
  int32_t result = IF_SUCCESS;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    LOG_INF_AT("CRemIntf::", "mask=0x%02x, m_ctlFlags=0x%02x.\n", mask, m_ctlFlags.load());
    // Inside a poll turn the interfaces cannot be stopped under it, so the new mask and RI_RESTART
    // are recorded and the turn's end shuts down and starts again with that mask.
    if ((m_ctlFlags.load() & RI_IN_POLL) != 0) {
      m_ctlFlags.fetch_or(RI_RESTART);
      m_selected = mask & kAllInterfaces;
    } else {
      // Outside a turn: stop everything, take the new mask, start again. RI_RESTART is cleared
      // only when both steps succeeded.
      result = doShutdown();
      m_selected = mask & kAllInterfaces;
      if (result == IF_SUCCESS) result = doStartup();
      if (result == IF_SUCCESS) m_ctlFlags.fetch_and(~RI_RESTART);
    }
  }
  LOG_INF_AT("CRemIntf::", "ret_val=%s.\n", GetIntfErrDesc(result));
  return result;
}

int32_t CRemIntf::Shutdown() {
  int32_t result = IF_SUCCESS;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if ((m_ctlFlags.load() & RI_IN_POLL) != 0) {
      m_ctlFlags.fetch_or(RI_STOP);
    } else {
      result = doShutdown();
      // Clears every control flag, a pending RI_RESTART included.
      m_ctlFlags.store(0);
    }
  }
  if (result != IF_SUCCESS) LOG_ERR_AT("CRemIntf::", "ret_val=%s.\n", GetIntfErrDesc(result));
  return result;
}

int32_t CRemIntf::Restart(bool deferred) {
  int32_t result = IF_SUCCESS;
  if (deferred) {
    // A request only: no mutex, so a worker thread never waits for a running shutdown.
    m_ctlFlags.fetch_or(RI_RESTART);
    // The flag is carried out at the end of a poll turn, which the event wakes. A later
    // non-deferred restart outside a turn, or Shutdown, also clears it.
    signalEvent();
    return result;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if ((m_ctlFlags.load() & RI_IN_POLL) != 0) {
      m_ctlFlags.fetch_or(RI_RESTART);
    } else {
      result = doShutdown();
      if (result == IF_SUCCESS) {
        // Cleared before starting, so a failed doStartup leaves no restart pending.
        m_ctlFlags.fetch_and(~RI_RESTART);
        result = doStartup();
      }
    }
  }
  if (result != IF_SUCCESS) LOG_ERR_AT("CRemIntf::", "ret_val=%s.\n", GetIntfErrDesc(result));
  return result;
}

unsigned short CRemIntf::getSelectedInterface() const { return m_selected.load(); }

// ---- poll ----------------------------------------------------------------------------

long CRemIntf::poll() {
  long result = 0;
  try {
    RedrowGuiLxiStatus();
    // Exceptions from the turn are logged and swallowed; result keeps whatever the turn had set
    // before the throw.
    pollTurn(result);
  } catch (const std::exception& e) {
    LOG_ERR_AT("CRemIntf::", "exception (%s).\n", e.what());
  } catch (...) {
    LOG_ERR_AT("CRemIntf::", "unknown exception.\n");
  }
  return result;
}

long CRemIntf::pollTurn(long& result) {
  PollTurnFlag inPoll(m_ctlFlags);
  int release = 0;
  m_turnHadWork = false;
  for (int i = 0; i < kNumSlots; ++i) {
    uint32_t state = 0;
    CIntf* current = nullptr;
    uint32_t flags;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      CIntf* slot = m_slots[i];
      // Only selected interface types are looked at; others keep state 0 and are passed over.
      if (slot != nullptr && (slot->GetType() & m_selected) != 0) {
        state = slot->GetState();
        // A pending stop or restart ignores every slot's state, so nothing is served and the loop
        // breaks below.
        if ((m_ctlFlags.load() & (RI_RESTART | RI_STOP)) != 0) state = 0;
      }
      // IFC_BBF_DONE alone does not count as work.
      if ((state & ~IFC_BBF_DONE) != 0) m_turnHadWork = true;
      if (state != 0) {
        if ((state & IFC_CLOSED) != 0) {
          slot->Close();
          delete slot;
          m_slots[i] = nullptr;
          // 1 asks for the front panel to be unlocked at the turn's end. It stays -1 if a TCP
          // session already had state, and a later TCP session sets -1 over it.
          if (release == 0) release = 1;
          // With state 0 the deleted slot is not touched again below.
          state = 0;
        } else if ((state & IFC_STOP_ALL_TCPIP_CLIENTS) != 0) {
          LOG_INF_AT("CRemIntf::", "Received IFC_STOP_ALL_TCPIP_CLIENTS request.\n");
          // Every TCP session is told to exit, the requesting one included; no message is served
          // from this slot in this turn.
          for (CIntf* other : m_slots) {
            if (other != nullptr && (other->GetType() & IFC_TYPE_TCPIP) != 0) other->SignalTimeToExit();
          }
        } else {
          current = slot;
          // Published under the lock, so addLocked does not reuse this slot while the session is
          // served outside it.
          m_processing = current;
          if (slot->GetType() == IFC_TYPE_TCPIP) release = -1;
        }
      }
      flags = m_ctlFlags.load();
    }
    ProcessingMark processing(m_mutex, m_processing);
    // flags were read under the lock in this iteration, so a request recorded by another thread
    // ends the loop here and is carried out after it.
    if ((flags & (RI_STOP | RI_RESTART)) != 0) {
      LOG_INF_AT("CRemIntf::", "Received %s request.\n", (flags & RI_STOP) ? "RI_STOP" : "RI_RESTART");
      break;
    }
    // A staged firmware image ends the turn at once, and poll() reports it.
    if ((state & IFC_RECV_FIRMWARE) != 0) {
      result = IF_SUCCESS_RECV_FIRMWARE;
      LOG_INF_AT("CRemIntf::", "Received FW Update from %s.\n", NameOf(current));
      break;
    }
    if ((state & IFC_NEED_RESTART) != 0) {
      LOG_WRN_AT("CRemIntf::", "interface %s needs restart.\n", NameOf(current));
      // The restart is only noted here. restartRequested performs it at this turn's end, unless a
      // stop or a full restart is pending.
      requestRestartOf(current);
    } else if ((state & (IFC_RECV_MSG | IFC_RECV_MSG2)) != 0 && current != nullptr) {
      // result keeps the status of the last handled message across slots; each interface gets at
      // most one message per turn.
      result = processFifoCmd(current);
      if (result == IF_SUCCESS_RECV_FIRMWARE || result == IF_SUCCESS_FPGA_UPDATED) {
        LOG_INF_AT("CRemIntf::", "Received %s Update from %s.\n",
                   result == IF_SUCCESS_RECV_FIRMWARE ? "FW" : "FPGA", NameOf(current));
        break;
      }
      if (result != 0) {
        // Hex32 shows a negative code as its 32-bit pattern, so -1 appears as 0xffffffff.
        LOG_WRN_AT("CRemIntf::", "processFifoCmd()=0x%02lx (%s).\n", Hex32(result), GetIntfErrDesc(result));
      }
    }
  }
  // The end of the turn runs under m_mutex, so requests from other threads wait until the
  // shutdown, the restart or the single restarts are done.
  std::lock_guard<std::mutex> lock(m_mutex);
  const uint32_t flags = m_ctlFlags.load();
  if ((flags & (RI_STOP | RI_RESTART)) != 0) m_turnHadWork = true;
  if ((flags & RI_STOP) != 0) {
    LOG_INF_AT("CRemIntf::", "shutting down the remote interface(s).\n");
    doShutdown();
    // store(0) also clears RI_IN_POLL, before PollTurnFlag's destructor runs.
    m_ctlFlags.store(0);
  } else if ((flags & RI_RESTART) != 0) {
    LOG_INF_AT("CRemIntf::", "restarting the remote interface(s).\n");
    doShutdown();
    doStartup();
    m_ctlFlags.store(0);
  } else {
    restartRequested();
    // The panel is unlocked only when a session was deleted in this turn and no TCP session had
    // state.
    if (release == 1) unlockSystem();
  }
  return result;
}

long CRemIntf::processFifoCmd(CIntf* intf) {
  long status = 0;
  try {
    // The panel is locked for each message. It is unlocked by receiveBinDat when the session
    // closes or needs a restart, by doShutdown, or at the end of a turn that deleted a closed
    // session.
    lockSystem();
    m_cmd[0] = '\0';
    m_answer[0] = '\0';
    const long length = intf->Read(m_cmd, kMsgSize);
    // Forces a terminator even when the message filled the whole buffer.
    m_cmd[kMsgSize - 1] = '\0';
    // The message is text for the callback, which reads up to its first NUL, while the
    // interface framed it (and any block header in it) on all its bytes: a NUL byte is
    // read as a space, which keeps every byte where the interface saw it and, like NUL,
    // is no digit, quote or separator, so both find the same block header.
    if (length > 0 && static_cast<unsigned long>(length) < kMsgSize) {
      std::replace(m_cmd, m_cmd + length, '\0', ' ');
    }
    const std::string_view text(m_cmd);
    // npos for plain commands; otherwise the offset of the block header's '#'.
    const std::size_t hash = FindBlockHeader(text);
    if (hash == std::string_view::npos) {
      // Without a callback the answer stays empty; Write is called even then, with length 0.
      if (m_callback) status = m_callback(m_cmd, m_answer, kMsgSize);
      m_answer[kMsgSize - 1] = '\0';
      intf->Write(m_answer, std::strlen(m_answer));
    } else {
      // The announced byte count of the block, read from its header by CBinaryBlockFormat.
      const long length = hdrtol(m_cmd + hash);
      // The data keyword is looked for only in the command that carries the block.
      const std::size_t cmdStart = FindCommandStart(text, hash);
      // Only the carrying command is searched, so a keyword in an earlier command does not choose
      // the route.
      const std::string_view command = text.substr(cmdStart, hash - cmdStart);
      const BlockRoute* route = nullptr;
      for (const BlockRoute& r : kRoutes) {
        if (FindNoCase(command, r.keyword) != std::string_view::npos) {
          route = &r;
          break;
        }
      }
      CBuffer* buffer = nullptr;
      if (route != nullptr) {
        if (route->dwlType != 0 && m_devApi.setDwlDatParams) {
          m_devApi.setDwlDatParams(route->dwlType, kDwlModeRemote);
        }
        buffer = m_buffers != nullptr ? m_buffers[route->buffer] : nullptr;
        if (buffer != nullptr) buffer->setDataBufferType(route->dataType);
        // When the data command comes first, this empties m_cmd and no callback runs.
        m_cmd[cmdStart] = '\0';  // the commands before the data command run first
      } else {
        buffer = m_buffers != nullptr ? m_buffers[1] : nullptr;
        if (buffer != nullptr) buffer->setDataBufferType(0);
        m_cmd[hash + 1] = '\0';  // a table command: its header followed by "#"
      }
      setActIOBuff(buffer);
      // The callback's status is not kept in this branch; the block's outcome becomes the status.
      if (m_callback && m_cmd[0] != '\0') m_callback(m_cmd, m_answer, kMsgSize);
      m_answer[kMsgSize - 1] = '\0';
      // A header announcing zero or fewer bytes receives nothing: the buffer is only dropped and
      // the status stays 0.
      if (length < 1) {
        LOG_WRN_AT("CRemIntf::", "binary-data header with length %ld.\n", length);
        setActIOBuff(nullptr);
      } else {
        status = receiveBinDat(intf, static_cast<unsigned long>(length));
      }
      // The answer is sent only after a block that ended with status 0.
      if (m_answer[0] != '\0' && status == 0) intf->Write(m_answer, std::strlen(m_answer));
    }
  } catch (const std::exception& e) {
    LOG_ERR_AT("CRemIntf::", "%s.\n", e.what());
    // An earlier error code survives an exception.
    if (status == 0) status = IF_FAILED;
  } catch (...) {
    LOG_ERR_AT("CRemIntf::", "unknown exception.\n");
    if (status == 0) status = IF_FAILED;
  }
  if (status != 0) LOG_INF_AT("CRemIntf::", "errCode=0x%02lx (%s).\n", Hex32(status), GetIntfErrDesc(status));
  return status;
}

// ---- binary blocks -------------------------------------------------------------------

long CRemIntf::hdrtol(const char* header) { return CBinaryBlockFormat::hdrtol(header); }

long CRemIntf::receiveBinDat(CIntf* intf, unsigned long length) {
  long status = 0;
  uint32_t state = 0;
  const int type = intf->GetType();
  if (m_devApi.drawBusySymbol) m_devApi.drawBusySymbol();
  // Reset before SetBuffer. The count feeds the progress clock and the final completeness check.
  // Status -1 stays the result unless prepareBuffer runs, so a block whose buffer was never
  // prepared ends with -1.
  setRecvBinBlockSz(0);
  setIOBuffStatus(-1);
  try {
    const int32_t r = intf->SetBuffer(length);
    // A failure here ends the block without waiting; the state is still read for the closed and
    // restart checks below.
    if (r != IF_SUCCESS) {
      status = r;
      setError(type, static_cast<unsigned long>(r));
      LOG_ERR_AT("CRemIntf::", "%s SetBuffer(binDatSz=%lu)=0x%04lx (%s).\n", intf->GetName(), length,
                 Hex32(r), GetIntfErrDesc(r));
      state = intf->GetState();
    } else {
      uint64_t progressMs = platform::nowMs();
      unsigned long lastSize = 0;
      for (;;) {
        // The sequence is taken before the checks, so an event raised between them and the wait
        // makes the wait return at once instead of being missed.
        const uint64_t seq = eventSeq();
        const unsigned long size = getRecvBinBlockSz();
        const uint64_t now = platform::nowMs();
        // Any change of the received count restarts the no-progress clock, so a block stalls only
        // after kBlockNoProgressMs with no new bytes, however long it takes in total.
        if (size != lastSize) {
          progressMs = now;
          lastSize = size;
        }
        state = intf->GetState();
        // Checked first: an interface that needs a restart fails the block even if its last bytes
        // arrived.
        if ((state & IFC_NEED_RESTART) != 0) {
          status = IF_FAILED;
          setError(type, static_cast<unsigned long>(IF_FAILED));
          break;
        }
        if (now - progressMs > kBlockNoProgressMs) {
          LOG_WRN_AT("CRemIntf::", "TIMEOUT (%ld sec).\n", static_cast<long>((now - progressMs) / 1000));
          status = IF_FAILED;
          setError(type, static_cast<unsigned long>(IF_FAILED));
          if ((state & IFC_CLOSED) == 0) {
            // Waits up to kCancelWaitSec; a nonzero result marks the interface for a restart,
            // which is handled below.
            const int32_t c = intf->CancelBinDatMode(kCancelWaitSec);
            if (c != 0) {
              state |= IFC_NEED_RESTART;
              LOG_WRN_AT("CRemIntf::", "%s CancelBinDatMode()=%ld (%s).\n", intf->GetName(),
                         static_cast<long>(c), c == -2 ? "timeout" : "failed");
            }
          }
          break;
        }
        if ((state & IFC_CLOSED) != 0) {
          LOG_WRN_AT("CRemIntf::", "communication was terminated!.\n");
          break;
        }
        // Closed is tested before done. A session that delivered everything and then closed still
        // leaves here, and the completeness test below ends its block.
        if ((state & IFC_BBF_DONE) != 0) break;
        // Sleeps at most 20 ms, or until a piece or another event arrives.
        waitEventAfter(seq, 20);
      }
    }
    // Every announced byte arrived and nothing failed: the block is ended, also when
    // the connection closed right after it. Any other way out abandons it.
    const unsigned long received = getRecvBinBlockSz();
    if (status == 0 && (state & IFC_NEED_RESTART) == 0 && received == length) {
      eob();
    } else {
      // A block that ends as its session goes may show its end before the session's
      // close: look once more, so a closed session leaves no report behind.
      if (status == 0 && (state & IFC_CLOSED) == 0) state |= intf->GetState() & IFC_CLOSED;
      if (status == 0 && (state & (IFC_CLOSED | IFC_NEED_RESTART)) == 0) {
        // A block that ended short; the client learns of it once, also when its target
        // had refused it (that refusal is the target's own row).
        LOG_WRN_AT("CRemIntf::", "%s block ended after %lu of %lu bytes.\n", intf->GetName(), received,
                   length);
        status = IF_ERROR_INV_LENGTH;
        setError(type, static_cast<unsigned long>(IF_ERROR_INV_LENGTH));
      }
      // Every incomplete block is abandoned, whether or not an error is reported for it.
      abortBuffer();
    }
    if ((state & IFC_NEED_RESTART) != 0) {
      if (type == IFC_TYPE_TCPIP) {
        intf->SignalTimeToExit();  // only that session ends
      } else {
        requestRestartOf(intf);  // only that interface starts again
      }
      LOG_WRN_AT("CRemIntf::", "interface %s needs restart.\n", intf->GetName());
    }
    // The buffer's own status is consulted only when the transfer itself reported nothing.
    if (status == 0) status = getIOBuffStatus();
  } catch (const std::exception& e) {
    LOG_ERR_AT("CRemIntf::", "%s.\n", e.what());
    if (status == 0) status = IF_FAILED;
    // After eob or an earlier abortBuffer the active buffer is already gone, so this does nothing.
    abortBuffer();
  } catch (...) {
    LOG_ERR_AT("CRemIntf::", "unknown exception.\n");
    if (status == 0) status = IF_FAILED;
    abortBuffer();
  }
  if (status < 0) LOG_WRN_AT("CRemIntf::", "ended, status=%s.\n", GetIntfErrDesc(status));
  // The download type is reset on every way out.
  if (m_devApi.setDwlDatParams) m_devApi.setDwlDatParams(kDdtNone, kDwlModeRemote);
  if (m_devApi.eraseBusySymbol) m_devApi.eraseBusySymbol();
  // Otherwise the panel stays locked after the block.
  if ((state & (IFC_CLOSED | IFC_NEED_RESTART)) != 0) unlockSystem();
  return status;
}

long CRemIntf::prepareBuffer(unsigned long size, bufmode_t mode) {
  std::lock_guard<std::mutex> lock(m_bufMutex);
  // Each prepare restarts the received count.
  m_recvBlockSize = 0;
  if (m_pIoBuffer == nullptr) {
    // The status is recorded too, so writeBlockToBuffer skips every piece and receiveBinDat
    // returns this code.
    m_ioBuffStatus = IF_ERR_NO_IO_BUF;
    LOG_ERR("CRemIntf::%s() (line=%d): m_pIoBuffer is null!\n", __func__, __LINE__);
    return IF_ERR_NO_IO_BUF;
  }
  // Marked before PrepareBuffer, so even a failed prepare is later aborted rather than ended.
  m_ioBufferPrepared = true;
  m_ioBuffStatus = m_pIoBuffer->PrepareBuffer(size, mode);
  return 0;
}

long CRemIntf::writeBlockToBuffer(const unsigned char* data, unsigned long len) {
  long result = 0;
  {
    std::lock_guard<std::mutex> lock(m_bufMutex);
    if (m_pIoBuffer == nullptr) {
      result = IF_ERR_NO_IO_BUF;
    } else if (m_ioBuffStatus == 0) {
      m_ioBuffStatus = m_pIoBuffer->WriteBlockToBuffer(data, len);
    }
    // Counted even when not written, so the size check and the progress clock in receiveBinDat
    // still see the bytes.
    m_recvBlockSize += len;
  }
  // Raised outside the buffer mutex; it wakes receiveBinDat's wait.
  signalEvent();
  return result;
}

long CRemIntf::eob() {
  std::lock_guard<std::mutex> lock(m_bufMutex);
  CBuffer* buffer = m_pIoBuffer;
  const bool prepared = m_ioBufferPrepared;
  // The buffer is detached before it is ended, so a piece arriving later finds none.
  m_pIoBuffer = nullptr;
  m_ioBufferPrepared = false;
  if (buffer == nullptr) {
    LOG_WRN_AT("CRemIntf::", "pIoBuffer=NULL.\n");
    return IF_ERR_NO_IO_BUF;
  }
  // A buffer that was never prepared is only detached.
  if (!prepared) return 0;
  if (m_ioBuffStatus == 0) {
    m_ioBuffStatus = buffer->EndOfBuffer();
  } else {
    buffer->AbortBuffer();  // its prepare or a piece failed: the first failure stays the status
  }
  return 0;
}

void CRemIntf::abortBuffer() {
  std::lock_guard<std::mutex> lock(m_bufMutex);
  CBuffer* buffer = m_pIoBuffer;
  const bool prepared = m_ioBufferPrepared;
  m_pIoBuffer = nullptr;
  m_ioBufferPrepared = false;
  if (buffer != nullptr && prepared) buffer->AbortBuffer();
}

void CRemIntf::setIOBuffStatus(long status) {
  // Every block-state accessor takes the buffer mutex, because interface threads write this state
  // while the main thread reads it.
  std::lock_guard<std::mutex> lock(m_bufMutex);
  m_ioBuffStatus = status;
}

long CRemIntf::getIOBuffStatus() const {
  std::lock_guard<std::mutex> lock(m_bufMutex);
  return m_ioBuffStatus;
}

void CRemIntf::setRecvBinBlockSz(unsigned long size) {
  std::lock_guard<std::mutex> lock(m_bufMutex);
  m_recvBlockSize = size;
}

void CRemIntf::addRecvBinBlockSz(unsigned long size) {
  std::lock_guard<std::mutex> lock(m_bufMutex);
  m_recvBlockSize += size;
}

unsigned long CRemIntf::getRecvBinBlockSz() const {
  std::lock_guard<std::mutex> lock(m_bufMutex);
  return m_recvBlockSize;
}

void CRemIntf::setActIOBuff(CBuffer* buffer) {
  std::lock_guard<std::mutex> lock(m_bufMutex);
  // A newly set buffer counts as unprepared, so eob and abortBuffer touch it only after
  // prepareBuffer has run.
  m_pIoBuffer = buffer;
  m_ioBufferPrepared = false;
}

CBuffer* CRemIntf::getActIOBuff() const {
  std::lock_guard<std::mutex> lock(m_bufMutex);
  return m_pIoBuffer;
}

CBuffer* CRemIntf::exchActIOBuff(CBuffer* buffer) {
  std::lock_guard<std::mutex> lock(m_bufMutex);
  CBuffer* previous = m_pIoBuffer;
  m_pIoBuffer = buffer;
  m_ioBufferPrepared = false;
  return previous;
}

// ---- events --------------------------------------------------------------------------

void CRemIntf::signalEvent() {
  {
    std::lock_guard<std::mutex> lock(m_eventMutex);
    // A counter rather than a flag: waiters compare it with the value they saw, so several signals
    // before a wait make one wake-up and none is lost.
    ++m_eventSeq;
  }
  m_eventCv.notify_all();
  // Called after the notify, outside m_eventMutex.
  if (m_devApi.wakeMainLoop) m_devApi.wakeMainLoop();
}

uint64_t CRemIntf::eventSeq() const {
  std::lock_guard<std::mutex> lock(m_eventMutex);
  return m_eventSeq;
}

void CRemIntf::waitEventAfter(uint64_t seq, uint32_t ms) {
  std::unique_lock<std::mutex> lock(m_eventMutex);
  // Returns early only when the counter has moved past seq; a timeout returns silently.
  m_eventCv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_eventSeq != seq; });
}

bool CRemIntf::waitForEvent(uint32_t ms) {
  std::unique_lock<std::mutex> lock(m_eventMutex);
  const bool raised =
      m_eventCv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_eventSeq != m_mainSeenSeq; });
  // Records the value seen even on a timeout, so the next call waits only for newer events.
  m_mainSeenSeq = m_eventSeq;
  return raised;
}
