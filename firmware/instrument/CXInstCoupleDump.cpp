// The synchronisation dump: the settings a master sends its new slave, one record each
// with flag 3, in a fixed order, ended by record 1507 with flag 2.
#include <cstdint>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/foundation/Log.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/instrument/CXInstCouple.h"
#include "firmware/instrument/fastCmd.h"
#include "firmware/waveunits/CWavGenUnit.h"

namespace {

constexpr std::uint8_t kFlagDump = 3;
constexpr std::uint8_t kFlagEnd = 2;
constexpr std::uint16_t kIdDumpEnd = 1507;
constexpr std::uint16_t kUnitChannel = 1;

// The parameters of a generator unit of part 0, by generator mode.
struct UnitIds {
  std::uint16_t mode;
  const char* name;
  std::uint16_t first, last;  // a range of ids
  std::uint16_t extra;        // one more id after the range (0: none)
};
constexpr UnitIds kUnits[] = {
    {4, "modulation", 1542, 1548, 1550},
    {5, "digital pulse", 1570, 1583, 0},
    {6, "pattern", 1586, 1595, 0},
};

template <typename T>
void sendValue(CXInstCouple& link, std::uint16_t id, T value) {
  fastCmd_t rec;
  rec.setId(id);
  rec.setFlag(kFlagDump);
  rec.setValue0(&value, sizeof value);
  link.sendIntCmd(&rec);
}

void sendUnitParams(CXInstCouple& link, const CImageInstr& image, const UnitIds& u) {
  const CWavGenUnit& unit = image.generatorUnit(u.mode, 0);
  const auto one = [&](std::uint16_t id) {
    _ALL_TYPE_ v{};
    if (unit.GetParam(kUnitChannel, id, &v) != 0) {
      LOG_WRN_AT("CXInstCouple::", "parameter %u of the %s unit unreadable: left out.\n", id, u.name);
      return;
    }
    // The unit wrote the value in its own type into the zeroed slot.
    fastCmd_t rec;
    rec.setId(id);
    rec.setFlag(kFlagDump);
    rec.setValue0(&v, sizeof v);
    link.sendIntCmd(&rec);
  };
  for (std::uint16_t id = u.first; id <= u.last; ++id) one(id);
  if (u.extra != 0) one(u.extra);
}

}  // namespace

void CXInstCouple::sendSynchDump(const CImageInstr& image) {
  const COperatingMode& mode0 = image.m_operatingMode[0];
  sendValue<double>(*this, 1510, image.m_sampleClock.getSclkVal(0));
  sendValue<double>(*this, 1511, image.m_stdWave[0].getFreq());
  sendValue<std::uint32_t>(*this, 1521, image.m_arm[0].getSource());
  sendValue<std::uint32_t>(*this, 1522, mode0.getSource());
  sendValue<std::uint32_t>(*this, 1526, mode0.getInitContState());
  sendValue<std::uint32_t>(*this, 1527, mode0.getGateState());
  sendValue<std::uint32_t>(*this, 1537, image.m_seqInf[0].getAdvanceMode());
  sendValue<std::uint32_t>(*this, 1541, image.m_advSeqInf[0].getAdvanceMode());
  for (const UnitIds& u : kUnits) sendUnitParams(*this, image, u);
  sendValue<std::uint32_t>(*this, 1519, mode0.getGUIRunMode());
  sendValue<std::uint16_t>(*this, 1508, mode0.getFuncMode());
  fastCmd_t end;
  end.setId(kIdDumpEnd);
  end.setFlag(kFlagEnd);
  sendIntCmd(&end);
}
