// The device-state read-back that follows every state-changing write: the instrument's
// pending firmware status and its output LEDs.
#include <cstring>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/LeBytes.h"
#include "firmware/foundation/ke_util.h"
#include "pc/control/Core.h"
#include "pc/control/Trace.h"

namespace pc {
namespace {

// Writes of these attributes change what the device state reports.
constexpr std::uint16_t kAlwaysReadBack[] = {1002, 1045, 1047, 1053, 1060, 1103, 1224, 1322, 1326};

constexpr std::uint32_t kDevStateBufSize = 260;
constexpr std::uint32_t kDevStateRecordSize = 4;  // 16-bit device-state word, 16-bit channel-LED mask
// Room for a text longer than the record buffer takes, so that such a text reaches the
// size check whole instead of being cut into something that decodes as zeros.
constexpr std::uint32_t kReplySize = 512;

bool alwaysReadBack(std::uint16_t id) {
  for (const std::uint16_t a : kAlwaysReadBack) {
    if (a == id) return true;
  }
  return false;
}

}  // namespace

std::uint16_t Core::AfterSetValue(std::uint16_t id) {
  if (!alwaysReadBack(id) && m_devStateKnown && m_devState == 0) return 0;
  char reply[kReplySize];
  const std::uint16_t row = DoQuery(":TABL:LINE:READ 28,0?", reply, sizeof reply);
  if (row != 0) {
    m_devStateKnown = false;
    sendGuiCmd(kGuiCmdRedrawRemSymbol, 0);
    write_trace("ERR: %s() (%d): %s.\n", "Core::AfterSetValue", __LINE__, GetErrMsgStr(row));
    return row;
  }
  std::uint8_t record[kDevStateBufSize];
  std::memset(record, 0, sizeof record);
  const std::uint32_t size = base64_decode(reply, record, sizeof record);
  if (size > sizeof record) {
    write_trace("WRN: %s() (%d): Failed to parse device-state info: datSz=%lu, sizeof(devState_t)=%lu.\n",
                "Core::AfterSetValue", __LINE__, static_cast<unsigned long>(size),
                static_cast<unsigned long>(kDevStateRecordSize));
    return 0;
  }
  m_devState = LeGet16(record);
  if (m_manager != nullptr) m_manager->SetChannelLeds(LeGet16(record + 2));
  m_devStateKnown = true;
  return 0;
}

}  // namespace pc
