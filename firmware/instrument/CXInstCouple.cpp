#include "firmware/instrument/CXInstCouple.h"

#include <cstring>

#include "firmware/instrument/CImageInstr.h"
#include "firmware/instrument/CouplingOffset.h"
#include "firmware/instrument/fastCmd.h"

namespace {

constexpr std::uint16_t kOriginScpi = 0;
constexpr std::uint16_t kOriginPanel = 4;
constexpr std::int64_t kFineWindow = 79;
constexpr std::uint16_t kIdSynchState = 1503;
constexpr std::uint8_t kFlagToSlave = 2;
constexpr std::uint8_t kFlagToMaster = 5;

}  // namespace

void CXInstCouple::init(std::uint16_t level) {
  if (level == kKeepLevel) return;
  state = 0;
  mode = 0;
  offset = 0;
  skew = 0.0;
  m_link = nullptr;
  synchronised = 0;
  setDeviceSituation = 0;
  receiveEnableCmd = 0;
  prevOffset = 0;
  fastOffsNb = 0;
  realFastNb = 0;
}

std::uint16_t CXInstCouple::store(std::uint16_t& field, std::uint16_t value) {
  if (value > 1) return 2;
  if (value == field) return 0;
  field = value;
  return 1;
}

std::uint16_t CXInstCouple::setState(std::uint16_t s, std::uint16_t origin) {
  if (mode <= 1) {
    if (origin == kOriginScpi || origin == kOriginPanel) {
      if (mode == 1) return kRoleRefused;  // a slave takes its state from the link only
      return store(state, s);
    }
    const std::uint16_t r = store(state, s);
    if (r == 1 && state == 1 && mode == 0) mode = 1;  // the partner made this one its slave
    return r;
  }
  return store(state, s);
}

std::uint16_t CXInstCouple::setMode(std::uint16_t m) {
  if (m > 3) return 2;
  if (m == mode) return 0;
  mode = m;
  return 1;
}

std::uint16_t CXInstCouple::setSkew(double s) {
  if (!(s >= -kMaxSkew && s <= kMaxSkew)) return 2;
  if (s == skew) return 0;
  skew = s;
  return 1;
}

std::uint16_t CXInstCouple::getStatus() const {
  if (state == 0) return 0;
  if (mode == 2) return 3;
  if (mode == 3) return 4;
  if (synchronised != 1) return 0;
  return mode == 0 ? 1 : 2;
}

void CXInstCouple::turnOnDevicesSynch(CImageInstr* image) {
  synchronised = 1;
  savedCouple = image->m_couple.getState();
  if (savedCouple == 0) {
    image->m_couple.setState(1);
    image->m_parallel.setCS0D6(1);
  }
  if (mode >= 2) return;
  for (std::uint16_t part = 0; part < 2; ++part) {
    image->m_settings.setMustUpRef(part, 1);
    image->m_settings.setMustUpSclk(part, 1);
  }
  if (mode == 0 && m_link != nullptr) sendSynchDump(*image);
}

void CXInstCouple::turnOffDevicesSynch(CImageInstr* image) {
  image->m_couple.setState(savedCouple);
  if (savedCouple == 0) image->m_parallel.resetCS0D6(1);
  // The synchronised mark goes in every role: a later change to master or slave must
  // not find this instrument "synchronised" with a partner it never synchronised with.
  synchronised = 0;
  if (mode >= 2) return;
  mode = 0;
  setDeviceSituation = 0;
  receiveEnableCmd = 0;
}

void CXInstCouple::sendIntCmd(std::uint16_t id, double value, std::uint8_t flag) {
  fastCmd_t rec;
  rec.setId(id);
  rec.setFlag(flag);
  rec.setValue0(&value, sizeof value);
  sendIntCmd(&rec);
}

void CXInstCouple::sendIntCmd(const fastCmd_t* record) {
  if (record == nullptr || record->id() == 0 || m_link == nullptr) return;
  m_link->writeRecord(record->raw);
}

std::uint16_t CXInstCouple::setOffset(std::int32_t o) { return coupling_offset::store(offset, prevOffset, o); }

std::uint16_t CXInstCouple::setHWOffset() {
  const std::int64_t v = offset;
  const std::int64_t move = v - prevOffset;
  if (move < -kFineWindow || move > kFineWindow) return 0;
  // Computed in 64 bits: the offsets reach the memory capacity.
  const std::int64_t n = -v / 4;
  const std::int64_t fast = n - realFastNb;
  if (!coupling_offset::fits16(n) || !coupling_offset::fits16(fast)) return 0;
  fastOffsNb = static_cast<std::int16_t>(fast);
  realFastNb = static_cast<std::int16_t>(n);
  return 2;
}

void CXInstCouple::initComm() {
  if (m_link == nullptr) m_link = ICouplingLink::instance();
}

int CXInstCouple::initiateSynch(CImageInstr* /*image*/) {
  initComm();
  // Without a link, or with one whose port did not open, the request reaches nobody.
  if (m_link == nullptr || !m_link->isOpen()) return -1;
  // The state as a 16-bit value in the first value slot.
  fastCmd_t rec;
  rec.setId(kIdSynchState);
  rec.setFlag(mode == 0 ? kFlagToSlave : kFlagToMaster);
  const std::uint16_t v = state;
  rec.setValue0(&v, sizeof v);
  sendIntCmd(&rec);
  return 0;
}
