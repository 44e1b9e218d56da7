// The PC's firmware-callback table: what the front-panel GUI asks of the instrument,
// answered through the published manager's instrument link. Without a manager the link's
// operations answer as an unbound link does (124, -1, empty texts).
#include <atomic>
#include <cstring>

#include "firmware/foundation/ErrorTable.h"
#include "pc/control/CCtrlManager.h"
#include "pc/control/LinkRows.h"

namespace pc {
namespace {

// The PC's remote-lock flag: nothing on the PC locks the panel for remote use, but the
// GUI may set and read it.
std::atomic<bool> g_remoteLocked{false};

// Answered when asked to switch to any type other than the channel's own.
constexpr std::uint16_t kRowInterfaceType = 18;  // the interface type is not the channel's
// The highest error row looked up; larger rows are clamped to it.
constexpr std::uint32_t kLastErrorRow = 125;

// The manager is looked up on each call, so a manager published later is seen by the next
// callback; the result is null while none is published.
Core* core() {
  CCtrlManager* manager = CCtrlManager::Published();
  return manager != nullptr ? &manager->GetCore() : nullptr;
}

std::int32_t pc_ReadFlashParam(char letter, char* buffer, std::uint32_t size) {
  // The buffer is cleared first, so the caller gets an empty text even when there is no core and
  // -1 is returned.
  if (buffer != nullptr && size != 0) std::memset(buffer, 0, size);
  Core* c = core();
  // The core takes the buffer before the letter, the reverse of this callback's order.
  return c != nullptr ? c->ReadFlashParam(buffer, letter, size) : -1;
}

std::uint16_t pc_GetRemoteIntfType() {
  CCtrlManager* manager = CCtrlManager::Published();
  return static_cast<std::uint16_t>(manager != nullptr ? manager->ChannelIntfType() : 0);
}

std::uint16_t pc_SetRemoteIntfType(std::uint16_t type) {
  const std::int32_t own = pc_GetRemoteIntfType();
  // The type cannot really change: with a channel type of 2, asking for 2 answers 0 and asking for
  // 3 answers kRowInterfaceType.
  return static_cast<std::int32_t>(type) == own ? 0 : kRowInterfaceType;
}

// Saving always answers kRowNotImplemented.
std::uint16_t pc_SaveRemoteIntfSettings() { return kRowNotImplemented; }

// The flag is atomic, so the GUI can read and set it from different threads without a data race.
std::uint8_t pc_IsRemoteIntfLocked() { return g_remoteLocked ? 1 : 0; }

void pc_LockRemoteIntf(bool lock) { g_remoteLocked = lock; }

std::uint32_t pc_GetLanState(std::uint32_t* status, std::uint32_t* ip, std::uint32_t* mask, std::uint32_t* gateway) {
  Core* c = core();
  // Without a core the answer is 0 and the output pointers are not written.
  return c != nullptr ? c->GetLanState(status, ip, mask, gateway) : 0;
}

std::int32_t pc_GetMacAddress(char* buffer, std::int32_t size) {
  Core* c = core();
  if (c == nullptr) {
    // Only the terminator is written, and only when size is positive.
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return -1;
  }
  return c->GetMacAddress(buffer, size);
}

std::uint8_t pc_GetGpibPrimAddress() {
  Core* c = core();
  // Without a core the primary address reads as 4.
  return c != nullptr ? c->GetGpibPrimAddress() : 4;
}

std::uint16_t pc_SetGpibPrimAddress(std::uint8_t address) {
  Core* c = core();
  // This and the attribute and table callbacks answer kRowCommunication when there is no core.
  return c != nullptr ? c->SetGpibPrimAddress(address) : kRowCommunication;
}

std::uint16_t pc_SetAttribute(const S_SetAttArgs* args) {
  Core* c = core();
  return c != nullptr ? c->SetAttribute(args) : kRowCommunication;
}

std::uint16_t pc_GetAttribute(S_GetAttArgs* args) {
  Core* c = core();
  return c != nullptr ? c->GetAttribute(args) : kRowCommunication;
}

std::uint16_t pc_WriteTable(S_TblWrArgs* args) {
  Core* c = core();
  return c != nullptr ? c->WriteTable(args) : kRowCommunication;
}

std::uint16_t pc_ReadTable(S_TblRdArgs* args) {
  Core* c = core();
  return c != nullptr ? c->ReadTable(args) : kRowCommunication;
}

// The link keeps one last result for every sender.
std::uint16_t pc_GetLastCmdErr(sender_t) {
  Core* c = core();
  // The sender argument is ignored; the one last result is returned.
  return static_cast<std::uint16_t>(c != nullptr ? c->GetLastResult() : 0);
}

std::uint16_t pc_GetFwStatus() {
  Core* c = core();
  // 0 without a core.
  return static_cast<std::uint16_t>(c != nullptr ? c->GetDevState() : 0);
}

bool pc_GetErrDispParams(std::uint32_t row, std::int32_t* kind, std::uint32_t* ms, std::uint8_t* drawSymbol) {
  // A row past the last one is clamped, so row 200 reads row 125's parameters.
  return GetErrDrawInf(row <= kLastErrorRow ? row : kLastErrorRow, kind, ms, drawSymbol);
}

std::uint32_t pc_GetDPodGuiRdOffset() {
  Core* c = core();
  return c != nullptr ? c->GetDPodRdOffset() : 0;
}

void pc_SetDPodGuiRdOffset(std::uint32_t offset) {
  // Without a core the offset is dropped.
  if (Core* c = core()) c->SetDPodRdOffset(offset);
}

std::int32_t pc_GetHwVersion(char* buffer, std::int32_t size) {
  Core* c = core();
  if (c == nullptr) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return -1;
  }
  return c->GetHwVersion(buffer, size);
}

std::uint16_t pc_GetHwVers(std::uint16_t* revision) {
  Core* c = core();
  // Without a core -1 is cast to 0xFFFF.
  return static_cast<std::uint16_t>(c != nullptr ? c->GetHwVers(revision) : -1);
}

}  // namespace

// The entries are positional, so their order must follow FwCB's members.
FwCB PcFwCallbacks() {
  return FwCB{
      pc_ReadFlashParam,  pc_GetRemoteIntfType, pc_SetRemoteIntfType,  pc_SaveRemoteIntfSettings,
      pc_IsRemoteIntfLocked, pc_LockRemoteIntf, pc_GetLanState,       pc_GetMacAddress,
      pc_GetGpibPrimAddress, pc_SetGpibPrimAddress, pc_SetAttribute,   pc_GetAttribute,
      pc_WriteTable,      pc_ReadTable,         pc_GetLastCmdErr,      pc_GetFwStatus,
      pc_GetErrDispParams, pc_GetDPodGuiRdOffset, pc_SetDPodGuiRdOffset, pc_GetHwVersion,
      pc_GetHwVers,
  };
}

}  // namespace pc
