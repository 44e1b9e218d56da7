// Sequence and advanced-sequence commands: the table blocks of :SEQ:DATA, :SEQ:DATA:ALL
// and :ASEQ:DATA select their transfer; the block itself ends in WrDwlData.
#include "firmware/foundation/DataDownloadType.h"
#include "firmware/instrument/CInstrument.h"

namespace {

enum : std::uint16_t {
  kIdSeqData = 1096,
  kIdSeqDataAll = 1097,
  kIdAdvSeqData = 1112,
};

}  // namespace

bool CInstrument::doSequenceCommand(ExecContext&, const CEXE_CMD& cmd) {
  switch (cmd.id) {
    case kIdSeqData: m_dwlParms.type = DDT_SEQ_TBL; break;
    case kIdSeqDataAll: m_dwlParms.type = DDT_ALL_SEQ_TBL; break;
    case kIdAdvSeqData: m_dwlParms.type = DDT_ASEQ_TBL; break;
    default: return false;
  }
  m_dwlParms.mode = DAT_SRC_PC;
  return true;
}

bool CInstrument::doSequenceQuery(ExecContext&, const CEXE_CMD& cmd, QueryOut& out) {
  switch (cmd.id) {
    case kIdSeqData:
    case kIdSeqDataAll:
    case kIdAdvSeqData:
      out.notApplicable(121, __LINE__);  // a table block has no query form
      return true;
    default:
      return false;
  }
}
