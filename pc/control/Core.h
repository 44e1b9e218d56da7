#pragma once
// The instrument link of the PC control: front-panel attribute writes and reads by
// command id become SCPI lines on the TCP channel to the instrument, replies become
// tagged values again; tables travel as definite-length blocks and come back line by
// line; identity fields, the hardware version, MAC and GPIB address and the LAN words are
// read the same way. One operation at a time: every public operation (but GetLanState)
// tries the lock and answers 119 ("operation rejected") when another thread holds it.
#include <atomic>
#include <cstdint>

#include "firmware/instrument/DevAttArgs.h"
#include "firmware/instrument/S_TblArgs.h"
#include "pc/control/CCommunicator.h"
#include "pc/control/CKELock.h"
#include "pc/control/IRemCtrlProc.h"
#include "pc/control/InternalAttributes.h"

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

  // A table as a block, then the instrument's error queue; the row, kept as last result.
  std::uint16_t WriteTable(const S_TblWrArgs* args);
  // A table read line by line into the caller's buffer (count and row size written back).
  std::uint16_t ReadTable(S_TblRdArgs* args);

  // Identity field of a letter (fixed texts while unbound): its length or -1.
  std::int32_t ReadFlashParam(char* buffer, char letter, std::uint32_t size);
  // The hardware version text: its length or -1.
  std::int32_t GetHwVersion(char* buffer, std::int32_t size);
  // The main-board revision from the hardware version, the text before the first "/" of
  // the hardware description ("B" 0, "B1" 1, "C" 2): 0, -1, or the length of another text.
  std::int32_t GetHwVers(std::uint16_t* revision);
  std::int32_t GetMacAddress(char* buffer, std::int32_t size);
  std::uint16_t SetGpibPrimAddress(std::uint8_t address);
  // 4 unless the instrument answers an address from 1 to 31.
  std::uint8_t GetGpibPrimAddress();

  // Reads DHCP flag, address, mask and gateway; the row.
  std::uint16_t QueryRemIntfInfo();
  // The LAN state for the GUI into the outputs that are given: the mask of those that
  // changed (1 status, 2 ip, 4 mask, 8 gateway). Takes no lock.
  std::uint32_t GetLanState(std::uint32_t* status, std::uint32_t* ip, std::uint32_t* mask, std::uint32_t* gateway);
  bool GetDhcpFlag() const { return m_dhcp != 0; }

  std::int32_t GetLastResult() const { return m_lastResult; }
  std::uint32_t GetDevState() const { return m_devState; }
  bool IsDevStateKnown() const { return m_devStateKnown; }
  bool IsLinkOk() const { return m_linkOk; }
  std::uint32_t GetDPodRdOffset() const { return m_dpodRdOffset; }
  void SetDPodRdOffset(std::uint32_t offset) { m_dpodRdOffset = offset; }

 private:
  std::uint16_t setAttribute(const S_SetAttArgs& args);
  std::uint16_t getAttribute(S_GetAttArgs& args);
  std::uint16_t writeTable(const S_TblWrArgs& args);
  // An internal attribute that the instrument serves itself, read as the instrument
  // answers it (into the result and the text when given); the row.
  std::uint16_t readInternal(const InternalRead& r, S_GenAtt* att, signed char* text, std::uint32_t textSize);
  // One query whose reply is copied as a text: its length or -1 (logged with func).
  std::int32_t queryText(const char* query, char* buffer, std::int32_t size, const char* func);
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
  std::atomic<std::uint8_t> m_dhcp{0};
  std::atomic<std::uint32_t> m_ipAddress{0};
  std::atomic<std::uint32_t> m_subnetMask{0};
  std::atomic<std::uint32_t> m_gateway{0};
};

}  // namespace pc
