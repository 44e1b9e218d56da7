#pragma once
// The instrument link of the PC control: front-panel attribute writes and reads by
// command id become SCPI lines on the TCP channel to the instrument, replies become
// tagged values again. One operation at a time: every public operation tries the lock
// and answers 119 ("operation rejected") when another thread holds it.
#include <atomic>
#include <cstdint>

#include "firmware/instrument/DevAttArgs.h"
#include "pc/control/CCommunicator.h"
#include "pc/control/CKELock.h"
#include "pc/control/IRemCtrlProc.h"

namespace pc {

// Internal attribute ids that have no SCPI header.
inline constexpr std::uint16_t kAttRunMode = 2000;
inline constexpr std::uint16_t kAttHorizontalUnit = 2003;
inline constexpr std::uint16_t kAttIpAddress = 2120;
inline constexpr std::uint16_t kAttSubnetMask = 2121;
inline constexpr std::uint16_t kAttGateway = 2122;

class Core {
 public:
  Core() = default;
  virtual ~Core() = default;
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // Attribute write; the row is also kept as the last result.
  std::uint16_t SetAttribute(const S_SetAttArgs* args);
  // Attribute read: results and text buffer filled.
  std::uint16_t GetAttribute(S_GetAttArgs* args);
  // The run mode (0 continuous, 1 triggered, 2 gated) as tag 2.
  std::uint16_t QueryDevRunMode(S_GenAtt* result);

  // The three transactions: 0, or 124 when the channel failed (or none is bound).
  std::uint16_t DoCommand(const char* text);
  std::uint16_t DoQuery(const char* text, char* reply, std::uint32_t size);
  std::uint16_t SendBlockToDev(const void* data, std::uint32_t length);

  // One ":SYST:ERR?" as an error row.
  std::uint16_t ReadDevError();

  // Binds the link to a freshly connected channel (null: none) and the manager that owns
  // it, reads the instrument's state and reports the outcome to the GUI; the row.
  std::uint16_t Attach(CCommunicator* channel, IRemCtrlProc* manager);
  // Waits for the operation in progress, then unbinds channel and manager.
  void Detach();

  // The device-state read-back after a write of attribute `id` (0 after table writes and
  // at binding); the row.
  std::uint16_t AfterSetValue(std::uint16_t id);

  std::int32_t GetLastResult() const { return m_lastResult; }
  std::uint32_t GetDevState() const { return m_devState; }
  bool IsDevStateKnown() const { return m_devStateKnown; }
  bool IsLinkOk() const { return m_linkOk; }
  std::uint32_t GetDPodRdOffset() const { return m_dpodRdOffset; }
  void SetDPodRdOffset(std::uint32_t offset) { m_dpodRdOffset = offset; }

 private:
  std::uint16_t setAttribute(const S_SetAttArgs& args);
  std::uint16_t getAttribute(S_GetAttArgs& args);
  // Link tracking and the log line of one transaction; the row.
  std::uint16_t endTransaction(std::int32_t rc, const char* func, const char* format);
  // A GUI command message through the manager's GUI control (skipped without one).
  void sendGuiCmd(std::uint16_t id, long value);

  std::atomic<CCommunicator*> m_channel{nullptr};
  IRemCtrlProc* m_manager = nullptr;
  std::atomic<std::uint32_t> m_devState{0};
  std::atomic<std::uint32_t> m_dpodRdOffset{0};
  std::atomic<std::int32_t> m_lastResult{0};
  bool m_devStateKnown = false;
  std::atomic<bool> m_linkOk{false};
  CKELock m_lock;
  std::atomic<std::uint32_t> m_att2003{1};
};

}  // namespace pc
