// Store and recall of setups and the power-up mode, over the image's store manager, and
// the commands that announce a firmware or FPGA package block.
#include "firmware/instrument/ErrorRows.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/scpi/CSwUtilRespond.h"
#include "firmware/storage/CStoreManag.h"

namespace {

constexpr std::uint16_t kIdPowerUp = 1286;
constexpr std::uint16_t kIdStoreState = 1313;
constexpr std::uint16_t kIdStoreCell = 1314;
constexpr std::uint16_t kIdStoreClear = 1315;
constexpr std::uint16_t kIdStoreConfig = 1316;
constexpr std::uint16_t kIdStoreTarget = 1317;
constexpr std::uint16_t kIdStoreUpdate = 1318;
constexpr std::uint16_t kIdRecallState = 1319;
constexpr std::uint16_t kIdRecallCell = 1320;
constexpr std::uint16_t kIdRecallTarget = 1321;
constexpr std::uint16_t kIdRecallUpdate = 1322;
// 1323 recalls the configuration: handled with the other recall choices.
constexpr std::uint16_t kIdFirmwareData = 1324;
constexpr std::uint16_t kIdFpgaData = 1325;
using instrument_rows::kRowIllegalValue;
const char* kCellKinds[] = {"SET", "WAVE", "ALL", "EMPTY", nullptr};

bool isStoreId(std::uint16_t id) { return id == kIdPowerUp || (id >= kIdStoreState && id <= kIdFpgaData); }

// A choice parameter: one digit, or two for the configuration and the store target.
std::uint16_t choiceOf(const CEXE_CMD& cmd) {
  return cmd.id == kIdStoreConfig || cmd.id == kIdStoreTarget ? cmd.arg[0].usVal : cmd.arg[0].ucVal;
}

}  // namespace

bool CInstrument::doStoreCommand(ExecContext&, const CEXE_CMD& cmd) {
  if (!isStoreId(cmd.id)) return false;
  CStoreManag& store = m_image->m_storeManag;
  const auto refused = [this](std::uint16_t r) {
    if (r == 2) AddError(kRowIllegalValue);
  };
  const auto row = [this](std::uint16_t r) {
    if (r != 0) AddError(r);
  };
  switch (cmd.id) {
    case kIdPowerUp: refused(store.SetPwrupMode(choiceOf(cmd))); break;
    case kIdStoreState: refused(store.SetStoreState(choiceOf(cmd))); break;
    case kIdStoreCell: refused(store.SetStoreNum(cmd.arg[0].usVal)); break;
    case kIdStoreClear: row(store.DeleteCell()); break;
    case kIdStoreConfig: refused(store.SetStoreConfig(choiceOf(cmd))); break;
    case kIdStoreTarget: row(store.SetStoreTarget(choiceOf(cmd))); break;
    case kIdStoreUpdate:
      row(store.Store(cmd.origin == kCmdOriginPanel ? 1 : 0));
      raiseBoth(UPD_SET_DEVICE);
      break;
    case kIdRecallState: refused(store.SetRecallState(choiceOf(cmd))); break;
    case kIdRecallCell: refused(store.SetRecallNum(cmd.arg[0].usVal)); break;
    case kIdRecallTarget: row(store.SetRecallSource(choiceOf(cmd))); break;
    case kIdRecallUpdate:
      row(store.Recall(cmd.origin == kCmdOriginPanel ? 1 : 0));
      SetStdWaveUpdateFlags();
      SetUpdateFlagsAfterRecall();
      break;
    case kIdFirmwareData:  // the block that follows is a firmware package
      m_dwlParms.type = DDT_UPDATE_FIRMWARE;
      m_dwlParms.mode = DAT_SRC_PC;
      break;
    case kIdFpgaData:  // the block that follows is an FPGA package
      m_dwlParms.type = DDT_UPDATE_FPGA;
      m_dwlParms.mode = DAT_SRC_PC;
      break;
    default: AddError(1); break;  // the cell content has no setting
  }
  return true;
}

bool CInstrument::doStoreQuery(ExecContext&, const CEXE_CMD& cmd, QueryOut& out) {
  // The operations and the package announcements have no query: the default answers.
  if (!isStoreId(cmd.id) || cmd.id == kIdStoreClear || cmd.id == kIdStoreUpdate || cmd.id == kIdRecallUpdate ||
      cmd.id == kIdFirmwareData || cmd.id == kIdFpgaData) {
    return false;
  }
  CStoreManag& store = m_image->m_storeManag;
  const auto choice = [&](std::uint32_t v) {
    out.take(CSwUtil::GetChoiceRespond(cmd.id, static_cast<std::uint16_t>(v), out.buf, out.len, out.att()));
  };
  // A cell number: the front panel reads it as a 16-bit value and writes it back so.
  const auto cell = [&](std::uint32_t v) {
    out.take(CSwUtil::GetUIntRespond(static_cast<std::uint16_t>(v), out.buf, out.len, out.att()));
  };
  switch (cmd.id) {
    case kIdPowerUp: choice(store.GetPwrupMode()); break;
    case kIdStoreState: out.printf("%u", static_cast<unsigned>(store.GetStoreState())); break;
    case kIdStoreCell: cell(store.GetStoreNum()); break;
    case kIdStoreConfig: choice(store.GetStoreConfig()); break;
    case kIdStoreTarget: choice(store.GetStoreTarget()); break;
    case kIdRecallState: out.printf("%u", static_cast<unsigned>(store.GetRecallState())); break;
    case kIdRecallCell: cell(store.GetRecallNum()); break;
    case kIdRecallTarget: choice(store.GetRecallSource()); break;
    default: out.take(CSwUtil::GetChoiceRespond(store.GetRecallConfig(), out.buf, out.len, out.att(), kCellKinds)); break;
  }
  return true;
}
