// The LAN words of the instrument link: read at binding, handed to the GUI's LAN symbol.
#include <cstring>
#include <exception>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/ke_util.h"
#include "pc/control/Core.h"
#include "pc/control/LinkRows.h"
#include "pc/control/Trace.h"

namespace pc {
namespace {

// Big enough for "ON", "OFF" and a dotted IPv4 address.
constexpr std::uint32_t kReplySize = 64;

// Bits of the LAN status word: LAN error 6 (no link) in bits 8-11, address type 2
// (manual) in bits 0-3.
constexpr std::uint32_t kLanStatusNoLink = 0x600;
constexpr std::uint32_t kLanStatusManual = 2;

}  // namespace

// The DHCP flag and the three address words are read together under the lock; the GUI's remote
// symbol is redrawn whatever the outcome.
std::uint16_t Core::QueryRemIntfInfo() {
  std::uint16_t result = kRowRejected;
  {
    CKELock::Try lock(m_lock);
    if (lock) {
      try {
        // Set to 0 only once the lock is held, so a busy lock keeps kRowRejected.
        result = 0;
        char reply[kReplySize];
        std::uint16_t row = DoQuery(":SYST:IP:BOOT?", reply, sizeof reply);
        if (row != 0) {
          result = row;
        } else if (std::strcmp(reply, "ON") == 0) {
          m_dhcp = 1;
        } else if (std::strcmp(reply, "OFF") == 0) {
          m_dhcp = 0;
        } else {
          // A reply other than "ON" or "OFF" leaves m_dhcp as it was; the failure below zeroes it
          // anyway.
          result = kRowAssertion;
        }
        struct {
          const char* query;
          std::atomic<std::uint32_t>& word;
        } words[] = {{":SYST:IP:ADDR?", m_ipAddress}, {":SYST:IP:MASK?", m_subnetMask}, {":SYST:IP:GAT?", m_gateway}};
        // Each address is queried even after an earlier failure, and the last failing row is the
        // result.
        for (auto& w : words) {
          row = DoQuery(w.query, reply, sizeof reply);
          if (row != 0) {
            result = row;
            continue;
          }
          // Starts at 0, so an empty reply stores 0.
          std::uint32_t address = 0;
          if (reply[0] != '\0') ke_inet_aton(reply, &address);
          w.word = address;
        }
      } catch (const std::exception& e) {
        result = kRowUndefined;
        write_trace("ERR: %s() (%d): %s: %s.\n", "Core::QueryRemIntfInfo", __LINE__, GetErrMsgStr(result), e.what());
      } catch (...) {
        result = kRowUndefined;
        write_trace("ERR: %s() (%d): %s (unknown exception).\n", "Core::QueryRemIntfInfo", __LINE__,
                    GetErrMsgStr(result));
      }
    }
  }
  // Any failure clears all four words, including those read correctly, so the GUI never shows a
  // partial set.
  if (result != 0) {
    m_dhcp = 0;
    m_ipAddress = 0;
    m_subnetMask = 0;
    m_gateway = 0;
    write_trace("ERR: %s() (%d): %s.\n", "Core::QueryRemIntfInfo", __LINE__, GetErrMsgStr(result));
  }
  sendGuiCmd(kGuiCmdRedrawRemSymbol, 0);
  return result;
}

// Returns a mask of the outputs that changed: bit 0 status, bit 1 IP, bit 2 mask, bit 3 gateway;
// null outputs are skipped, and an absent or non-LAN channel reports all zeros.
std::uint32_t Core::GetLanState(std::uint32_t* status, std::uint32_t* ip, std::uint32_t* mask,
                                std::uint32_t* gateway) {
  std::uint32_t now[4] = {0, 0, 0, 0};
  CCommunicator* channel = m_channel;
  if (channel != nullptr && (channel->GetIntfType() & kIntfTypeLan) != 0) {
    // A lost link with DHCP off gives 0x600 + 2 = 0x602.
    now[0] = (m_linkOk ? 0 : kLanStatusNoLink) + (m_dhcp != 0 ? 0 : kLanStatusManual);
    now[1] = m_ipAddress;
    now[2] = m_subnetMask;
    now[3] = m_gateway;
  }
  std::uint32_t* const outputs[4] = {status, ip, mask, gateway};
  std::uint32_t changed = 0;
  for (int i = 0; i < 4; ++i) {
    if (outputs[i] != nullptr && *outputs[i] != now[i]) {
      *outputs[i] = now[i];
      changed |= 1u << i;
    }
  }
  return changed;
}

}  // namespace pc
