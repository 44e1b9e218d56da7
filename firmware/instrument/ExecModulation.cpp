// The modulation commands: each parameter goes to the modulation unit of the active part,
// which validates and stores it in its generator; a change requests the part's modulation
// wave. The table commands announce the binary block that follows them.
#include <algorithm>
#include <array>

#include "firmware/instrument/ErrorRows.h"
#include "firmware/foundation/CFastCmdConverter.h"
#include "firmware/instrument/CInstrument.h"

namespace {

constexpr std::uint16_t kIdLoadDemo = 1122;
constexpr std::uint16_t kIdQamData = 1176;  // the one table command with a query form
using instrument_rows::kRowNotApplicable;

// The parameter commands (one value each).
constexpr std::array<std::uint16_t, 49> kParamIds = {
    1119, 1120, 1121, 1123, 1124, 1125, 1126, 1127, 1128, 1129, 1130, 1131, 1132,
    1133, 1134, 1135, 1136, 1137, 1138, 1139, 1140, 1141, 1142, 1143, 1144, 1145,
    1146, 1147, 1148, 1150, 1151, 1152, 1153, 1155, 1156, 1159, 1160, 1161, 1164,
    1165, 1166, 1167, 1169, 1170, 1171, 1173, 1174, 1175, 1177};

// The parameters a coupled master sends on to its slave.
constexpr std::array<std::uint16_t, 24> kForwardedIds = {
    1119, 1120, 1124, 1126, 1128, 1130, 1131, 1132, 1136, 1137, 1138, 1139,
    1146, 1147, 1152, 1156, 1160, 1161, 1166, 1167, 1170, 1173, 1174, 1175};

// The fast ids of the parameters; those that answer as settings and as queries.
constexpr std::uint16_t kFirstFastId = 1542;
constexpr std::uint16_t kLastFastId = 1569;
constexpr std::array<std::uint16_t, 4> kFastIdsWithoutSetting = {1549, 1558, 1562, 1566};
constexpr std::array<std::uint16_t, 2> kFastIdsWithoutQuery = {1558, 1566};

struct TableCommand {
  std::uint16_t id;
  DataDownloadType type;
};
constexpr std::array<TableCommand, 10> kTableCommands = {{
    {1149, DDT_FSK_TBL},
    {1154, DDT_ASK_TBL},
    {1157, DDT_FHOP_FIXED_TBL},
    {1158, DDT_FHOP_VAR_TBL},
    {1162, DDT_AHOP_FIXED_TBL},
    {1163, DDT_AHOP_VAR_TBL},
    {1168, DDT_PSK_TBL},
    {1172, DDT_PSK_USR_TBL},
    {1176, DDT_NQAM_TBL},
    {1178, DDT_NQAM_USR_TBL},
}};

template <std::size_t N>
bool contains(const std::array<std::uint16_t, N>& a, std::uint16_t id) {
  return std::find(a.begin(), a.end(), id) != a.end();
}

bool isFastParam(std::uint16_t id) { return id >= kFirstFastId && id <= kLastFastId; }

}  // namespace

std::uint16_t CInstrument::SetModulatParam(const CEXE_CMD& cmd, std::uint16_t part, std::uint16_t channel) {
  const std::uint16_t id = CFastCmdConverter::ToScpi(cmd.id);
  std::uint16_t err = 0;
  if (m_image->m_modulat[part].SetParam(channel, id, cmd.arg.data(), &err) == 1) {
    m_updFlag[part & 1].raise(UPD_MODULATION_WAVE);
  }
  return err;
}

bool CInstrument::doModulationCommand(ExecContext& ctx, const CEXE_CMD& cmd) {
  const std::uint16_t id = cmd.id;
  const auto table = std::find_if(kTableCommands.begin(), kTableCommands.end(),
                                  [id](const TableCommand& t) { return t.id == id; });
  if (table != kTableCommands.end()) {
    m_dwlParms.type = table->type;
    m_dwlParms.mode = DAT_SRC_PC;
    return true;
  }
  if (id == kIdLoadDemo) {
    if (const std::uint16_t row = SetModulatParam(cmd, ctx.activePart, ctx.userChannel); row != 0) AddError(row);
    return true;
  }
  const bool param = contains(kParamIds, id) || (isFastParam(id) && !contains(kFastIdsWithoutSetting, id));
  if (!param) return false;
  const std::uint16_t row = SetModulatParam(cmd, ctx.activePart, ctx.userChannel);
  if (row != 0) {
    AddError(row);
  } else if (contains(kForwardedIds, CFastCmdConverter::ToScpi(id))) {
    forwardSetting(ctx, &cmd.arg[0], sizeof cmd.arg[0]);
  }
  return true;
}

bool CInstrument::doModulationQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out) {
  const std::uint16_t id = cmd.id;
  if (id == kIdQamData) {
    out.notApplicable(kRowNotApplicable, __LINE__);
    return true;
  }
  if (!contains(kParamIds, id) && !(isFastParam(id) && !contains(kFastIdsWithoutQuery, id))) return false;
  queryGenParam(ctx, cmd, m_image->m_modulat[ctx.activePart], out);
  return true;
}
