/*
 * Keeps the single coupling link, sends its bytes and runs its receive turn. init creates the
 * instance and registers it as the ICouplingLink; close unregisters it only while it is still the
 * registered one. writeRecord and write hand bytes to the device's Write. poll asks the device's
 * state and reads one block; sendToParser unpacks its 68-byte records into CEXE_CMD items for the
 * callback, and any answer the callback leaves in the same buffer is written back. setDevice must
 * come first, or poll, write and read return -1, -1 and 0.
 */
#include "firmware/remote/CCoupling.h"

#include <cstring>

#include "firmware/foundation/Log.h"
#include "firmware/remote/CRemIntf.h"
#include "platform/clock.h"

std::unique_ptr<CCoupling> CCoupling::m_pCoupling;

CCoupling* CCoupling::init() {
  if (!m_pCoupling) {
    m_pCoupling = std::make_unique<CCoupling>();
    ICouplingLink::registerInstance(m_pCoupling.get());
  }
  return m_pCoupling.get();
}

void CCoupling::close() {
  // A link registered by anything else is left registered.
  if (m_pCoupling && ICouplingLink::instance() == m_pCoupling.get()) ICouplingLink::registerInstance(nullptr);
  m_pCoupling.reset();
}

bool CCoupling::writeRecord(const std::uint8_t (&record)[kRecordSize]) {
  // The device answers IF_SUCCESS once the whole block went out.
  return write(record, kRecordSize) == IF_SUCCESS;
}

int CCoupling::setDevice(CIntf* device) {
  if (device == nullptr) return -1;
  m_pDevice = device;
  // The device is kept even when its Init fails; only isOpen shows the failure.
  m_deviceOpen = m_pDevice->Init() == IF_SUCCESS;
  return 0;
}

long CCoupling::write(const unsigned char* data, unsigned long len) {
  if (len == 0) return 0;
  if (m_pDevice == nullptr) return -1;
  return m_pDevice->Write(reinterpret_cast<const char*>(data), len);
}

int CCoupling::poll() {
  // Cleared first so lastPollHadWork tells about this turn only.
  m_worked = false;
  if (m_pDevice == nullptr) return -1;
  const std::uint32_t state = m_pDevice->GetState();
  if ((state & (IFC_RECV_MSG | IFC_RECV_MSG2)) != 0) {
    char buffer[kBlockSize];
    const long len = m_pDevice->Read(buffer, sizeof buffer);
    // A negative length, or one that fills the whole buffer, counts as 0 and leaves room for the
    // NUL. Example: 136 bytes give 2 records, while 256 or -1 give 0 and the callback still runs
    // with an empty queue. A trailing partial record, as in 70 bytes, is dropped by the division.
    const unsigned long stored = len > 0 && static_cast<unsigned long>(len) < sizeof buffer ? static_cast<unsigned long>(len) : 0;
    buffer[stored] = '\0';
    // The buffer serves both as records and as answer. This works because sendToParser copies
    // every record into the queue before the callback writes the answer.
    sendToParser(buffer, buffer, sizeof buffer, static_cast<int>(stored / kRecordSize));
    // Bounded at 255 so the answer length never runs past the buffer.
    const std::size_t answer = ::strnlen(buffer, sizeof buffer - 1);
    if (answer != 0) write(reinterpret_cast<const unsigned char*>(buffer), answer);
    m_worked = true;
  }
  return 0;
}

int CCoupling::sendToParser(const char* records, char* answer, unsigned int answerSize, int count) {
  TCQUEUEOF<CEXE_CMD> queue;
  CEXE_CMD command;
  for (int i = 0; i < count && records != nullptr; ++i) {
    const auto* rec = reinterpret_cast<const unsigned char*>(records) + kRecordSize * static_cast<std::size_t>(i);
    std::uint16_t id;
    // memcpy reads the id from an unaligned offset without an aligned load.
    std::memcpy(&id, rec + kOffId, sizeof id);
    command.id = id;
    const std::uint8_t flag = rec[kOffFlag];
    // The panel is locked while the record is unpacked, before the callback runs any command.
    if (flag == kFlagLockPanel) {
      if (CRemIntf* manager = CRemIntf::GetInstance()) manager->lockSystem();
    }
    static_assert(sizeof command.arg == kRecordSize - kOffValues, "a record carries the eight argument values");
    std::memcpy(command.arg.data(), rec + kOffValues, sizeof command.arg);
    command.origin = flag;
    // Example: byte 1 of 0xC5 masks to 0xC0, a query; 0x85 masks to 0x80, not one.
    command.flag[0] = (rec[kOffId + 1] & kQueryBits) == kQueryBits ? CEXE_CMD::kQueryFlag : 0;
    queue.AppendItem(command);
  }
  // With no callback the answer is emptied, so poll writes nothing back.
  if (m_callback == nullptr) {
    if (answer != nullptr && answerSize != 0) answer[0] = '\0';
    return -1;
  }
  return m_callback(queue, reinterpret_cast<signed char*>(answer), answerSize, 1);
}

long CCoupling::read(unsigned char* data, unsigned long len) {
  if (m_pDevice == nullptr) {
    LOG_WRN("in CCoupling::%s() (%d): m_pDevice is null.\n", __func__, __LINE__);
    return 0;
  }
  if (len == 0) return 0;
  // Checks the state, sleeps 1 µs, and gives up after 100 empty checks with -1.
  for (int empty = 0; (m_pDevice->GetState() & (IFC_RECV_MSG | IFC_RECV_MSG2)) == 0;) {
    platform::sleepUs(1);
    if (++empty >= kReadTries) {
      LOG_WRN("in CCoupling::%s() (%d): TIMEOUT = %d (usec).\n", __func__, __LINE__, kReadTries);
      return -1;
    }
  }
  return m_pDevice->Read(reinterpret_cast<char*>(data), len);
}
