// The three SCPI transactions of the link, the error read-back, link tracking and the
// binding to a channel.
#include <cstring>

#include "firmware/foundation/ErrorTable.h"
#include "pc/control/Core.h"
#include "pc/control/LinkRows.h"
#include "pc/control/Trace.h"

namespace pc {
namespace {

constexpr std::uint32_t kErrReplySize = 256;

}  // namespace

// Does nothing when there is no manager or it has no GUI control.
void Core::sendGuiCmd(std::uint16_t id, long value) {
  if (m_manager == nullptr) return;
  if (IGuiCtrl* gui = m_manager->GetGuiCtrl()) gui->sendGuiCmdMsg(id, value);
}

// Maps every failed rc to kRowCommunication and redraws the remote symbol only when link health
// flips, not on each transaction.
std::uint16_t Core::endTransaction(std::int32_t rc, const char* func, const char* format) {
  if (rc != 0) write_trace(format, func, __LINE__, static_cast<unsigned>(rc));
  const bool ok = rc == 0;
  if (ok != m_linkOk.load()) {
    m_linkOk = ok;
    sendGuiCmd(kGuiCmdRedrawRemSymbol, 0);
  }
  return ok ? 0 : kRowCommunication;
}

std::uint16_t Core::DoCommand(const char* text) {
  if (text == nullptr) text = "";
  // A null channel counts as rc -1, a communication failure, and still updates m_linkOk.
  CCommunicator* channel = m_channel;
  const std::int32_t rc =
      channel != nullptr ? channel->Write(text, static_cast<std::uint32_t>(std::strlen(text)), nullptr) : -1;
  return endTransaction(rc, "Core::DoCommand", "ERR: %s() (%d): errCode=0x%08XL.\n");
}

std::uint16_t Core::DoQuery(const char* text, char* reply, std::uint32_t size) {
  if (text == nullptr) text = "";
  if (reply == nullptr) size = 0;
  if (size != 0) reply[0] = '\0';
  CCommunicator* channel = m_channel;
  std::uint32_t length = 0;
  const std::int32_t rc =
      channel != nullptr
          ? channel->Query(text, static_cast<std::uint32_t>(std::strlen(text)), reply, &length, size)
          : -1;
  // Trailing CR and LF are removed, so "ON\r\n" becomes "ON" and matches the exact comparisons
  // callers make.
  if (rc == 0 && size != 0) {
    std::size_t n = std::strlen(reply);
    while (n > 0 && (reply[n - 1] == '\r' || reply[n - 1] == '\n')) reply[--n] = '\0';
  }
  return endTransaction(rc, "Core::DoQuery", "ERR: %s (%d): errCode=0x%08XL.\n");
}

std::uint16_t Core::SendBlockToDev(const void* data, std::uint32_t length) {
  if (data == nullptr) length = 0;
  CCommunicator* channel = m_channel;
  const std::int32_t rc = channel != nullptr ? channel->WriteBlock(data, length) : -1;
  return endTransaction(rc, "Core::SendBlockToDev", "ERR: %s() (%d): errCode=0x%08XL.\n");
}

// A failed transaction gives its own row; otherwise ParseErrMsg's row for the reply, where 0 is
// what drainErrors takes as an empty queue.
std::uint16_t Core::ReadDevError() {
  char reply[kErrReplySize];
  const std::uint16_t row = DoQuery(":SYST:ERR?", reply, sizeof reply);
  if (row != 0) return row;
  return ParseErrMsg(reply);
}

std::uint16_t Core::Attach(CCommunicator* channel, IRemCtrlProc* manager) {
  // The lock is held for the whole binding, so no transaction runs on a half-reset state.
  m_lock.Enter();
  m_channel = channel;
  m_manager = manager;
  sendGuiCmd(kGuiCmdDrawBusySymbol, 0);
  sendGuiCmd(kGuiCmdEraseBusySymbol, 0);
  m_att2003 = 1;
  m_lastResult = 0;
  m_devState = 0;
  m_dpodRdOffset = 0;
  m_linkOk = false;
  m_devStateKnown = false;
  // m_devStateKnown was just cleared, so AfterSetValue(0) always queries; a null channel gives
  // kRowCommunication without a query.
  const std::uint16_t row = channel != nullptr ? AfterSetValue(0) : kRowCommunication;
  sendGuiCmd(kGuiCmdShowError, row);
  sendGuiCmd(kGuiCmdEraseBusySymbol, 0);
  sendGuiCmd(kGuiCmdRedrawRemSymbol, 0);
  m_lock.Leave();
  return row;
}

// Clearing both pointers makes later transactions fail with rc -1 and GUI commands do nothing.
void Core::Detach() {
  m_lock.Enter();
  m_channel = nullptr;
  m_manager = nullptr;
  m_lock.Leave();
}

}  // namespace pc
