// Commands whose parameter objects come with later modules of the firmware. Until their
// cases exist, a setting queues "not implemented" and a query answers "N/A" with the
// same row, so nothing pretends to work.
#include <algorithm>
#include <array>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/scpi/CInvParserTable.h"

namespace {

constexpr std::uint16_t kFirstScpiId = 1000;
constexpr std::uint16_t kLastScpiId = 1342;
constexpr std::uint16_t kFirstFastId = 1500;
constexpr std::uint16_t kLastFastId = 1599;
constexpr std::uint16_t kTableLineRead = 1269;  // no setting form at all
// The composer and digital-output commands have their groups; what those leave (a
// header without a case, a setting without a query) takes the default branches. The
// drive's load and save (1214, 1215) are run by the message executor itself.
constexpr std::uint16_t kFirstBuiltId = 1179;
constexpr std::uint16_t kLastBuiltId = 1215;
// The VISA strings and the remote-interface, LAN and LXI group: the LAN and LXI resets
// and restart are query-only headers whose queries take the default branch.
constexpr std::uint16_t kFirstVisaId = 1283;
constexpr std::uint16_t kLastVisaId = 1284;
constexpr std::uint16_t kFirstRemoteId = 1293;
constexpr std::uint16_t kLastRemoteId = 1312;

// Fast ids that no case accepts.
constexpr std::array<std::uint16_t, 20> kFastIdsWithoutCase = {
    1502, 1504, 1505, 1514, 1515, 1516, 1523, 1524, 1525, 1534,
    1535, 1539, 1549, 1558, 1562, 1566, 1585, 1597, 1598, 1599};

// Query forms of headers that have a setting branch only: the query default answers them.
constexpr std::array<std::uint16_t, 3> kSettingOnlyIds = {1315, 1318, 1322};

constexpr bool built(std::uint16_t id) {
  return (id >= kFirstBuiltId && id <= kLastBuiltId) || (id >= kFirstVisaId && id <= kLastVisaId) ||
         (id >= kFirstRemoteId && id <= kLastRemoteId);
}

template <std::size_t N>
bool contains(const std::array<std::uint16_t, N>& a, std::uint16_t id) {
  return std::find(a.begin(), a.end(), id) != a.end();
}

}  // namespace

bool CInstrument::doPendingCommand(const CEXE_CMD& cmd) {
  const std::uint16_t id = cmd.id;
  bool pending = false;
  if (id >= kFirstScpiId && id <= kLastScpiId && id != kTableLineRead && !built(id)) {
    const unsigned short meta = CInvParserTable::GetInstance().GetScpiCmdMetaInfo(id);
    pending = meta != 0 && !CInvParserTable::IsReadOnly(meta);
  } else if (id >= kFirstFastId && id <= kLastFastId) {
    pending = !contains(kFastIdsWithoutCase, id);
  }
  if (!pending) return false;
  LOG_WRN("CInstrument::%s() (line %d): command id=%u (%s) not implemented.\n", "doCommand", __LINE__,
          static_cast<unsigned>(id), GetCmdName(id));
  AddError(116);
  return true;
}

bool CInstrument::doPendingQuery(const CEXE_CMD& cmd, QueryOut& out) {
  const std::uint16_t id = cmd.id;
  bool pending = false;
  if (id >= kFirstScpiId && id <= kLastScpiId && !built(id) && !contains(kSettingOnlyIds, id)) {
    pending = CInvParserTable::HasQuery(CInvParserTable::GetInstance().GetScpiCmdMetaInfo(id));
  }
  if (!pending) return false;
  out.notApplicable(116, __LINE__);
  return true;
}
