/*
 * Drives one configuration flash through the register interface it is given, which it does not
 * own. Each public operation first refuses a missing bank with kNoBank. It then writes registers
 * in a fixed order, and after each step that starts flash work it waits in readyWait until the
 * status reports ready or 3000 ms pass. Read selects its opcode once and then pulls the data in
 * bursts through readChunk, while Write erases the whole chip and then writes one byte at a time,
 * waiting after each. The constructor runs reset, so an object starts from a freshly reset
 * controller.
 */
#include "firmware/storage/CSpiFlash.h"

#include "firmware/foundation/Log.h"
#include "platform/clock.h"

namespace {
constexpr std::uint8_t kOpcodeRead = 5;   // before reads; the first step of an erase
constexpr std::uint8_t kOpcodeErase = 2;  // after 5: the whole flash
constexpr std::uint8_t kStatusMask = 0x03;
constexpr std::uint8_t kStatusReady = 0x02;
constexpr std::uint32_t kResetPulseUs = 10;
constexpr int kReadFailed = 1;
}  // namespace

// Each operation logs its first failure, naming the source line of the failed step, and
// returns its code.

CSpiFlash::CSpiFlash(ISpiRegisters* regs) : m_regs(regs) { reset(); }

int CSpiFlash::GetId() const { return m_regs != nullptr ? static_cast<int>(m_regs->getId()) : kNoBank; }

int CSpiFlash::reset() {
  const auto fail = [](int at, int code) {
    LOG_ERR("CSpiFlash::%s() (line %d): Failed at line %d with errCode=%d .\n", "reset", __LINE__, at, code);
    return code;
  };
  if (m_regs == nullptr) return fail(__LINE__, kNoBank);
  // The reset bit is set, held for kResetPulseUs (10 µs) and cleared by writing 0; the controller
  // is polled for ready only after the clear, and a failing register write stops the sequence with
  // that write's own code.
  if (const int r = m_regs->setControlRegister(ISpiRegisters::kControlReset)) return fail(__LINE__, r);
  platform::clock().sleepUs(kResetPulseUs);
  if (const int r = m_regs->setControlRegister(0)) return fail(__LINE__, r);
  if (const int r = isReady()) return fail(__LINE__, r);
  return 0;
}

int CSpiFlash::isReady() const {
  if (m_regs == nullptr) return kNoBank;
  return readyWait(*m_regs);
}

// Static so that readChunk and Write can wait on a bank passed by reference. Ready means the two
// low status bits read exactly 0b10: status 0x06 masks to 0x02 and is ready, while 0x03 masks to
// 0x03 and is not.
int CSpiFlash::readyWait(ISpiRegisters& regs) {
  platform::IClock& clk = platform::clock();
  const std::uint64_t t0 = clk.nowMs();
  std::uint64_t t1 = t0;
  const auto fail = [&](int at, int code) {
    LOG_ERR("CSpiFlash::%s() (line %d): Failed at line %d with errCode=%d (t0=%ld, t1=%ld, t1-t0 = %ld).\n",
            "isReady", __LINE__, at, code, static_cast<long>(t0), static_cast<long>(t1), static_cast<long>(t1 - t0));
    return code;
  };
  for (int polls = 0;; ++polls) {
    std::uint8_t status = 0;
    if (const int r = regs.getStatusRegister(status)) return fail(__LINE__, r);
    t1 = clk.nowMs();
    // The time-out is tested after each successful status read and before the ready test, so a
    // ready status read once more than 3000 ms have passed still gives kTimeout (-5); a failing
    // status read returns at once with its own code.
    if (t1 - t0 > kReadyTimeoutMs) return fail(__LINE__, kTimeout);
    if ((status & kStatusMask) == kStatusReady) return 0;
    // The first kFastPolls (64) polls run back to back, and each poll after that is followed by a
    // 1 ms sleep, so a long erase is polled about once per millisecond until it ends or times out.
    if (polls >= kFastPolls) clk.sleepMs(1);
  }
}

int CSpiFlash::BulkErase() {
  const auto fail = [](int at, int code) {
    LOG_ERR("CSpiFlash::%s() (line %d): Failed at line %d with errCode=%d.\n", "BulkErase", __LINE__, at, code);
    return code;
  };
  if (m_regs == nullptr) return fail(__LINE__, kNoBank);
  if (const int r = m_regs->setOpcodeRegister(kOpcodeRead)) return fail(__LINE__, r);
  if (const int r = isReady()) return fail(__LINE__, r);
  if (const int r = m_regs->setOpcodeRegister(kOpcodeErase)) return fail(__LINE__, r);
  if (const int r = isReady()) return fail(__LINE__, r);
  return 0;
}

int CSpiFlash::readChunk(ISpiRegisters& regs, std::uint32_t address, std::uint8_t* data, int count) {
  const auto fail = [count](int at, int code) {
    LOG_ERR("CSpiFlash::%s() (line %d): Read %d bytes failed at line %d with errCode=%d.\n", "readChunk", __LINE__,
            count, at, code);
    return code;
  };
  if (const int r = regs.setFlashAddressRegister(address)) return fail(__LINE__, r);
  // The length register takes count minus one, so a full burst of 256 writes 255 and a single byte
  // writes 0; the 1 to 256 range is what keeps the value within a byte.
  if (const int r = regs.setDataLengthRegister(static_cast<std::uint8_t>(count - 1))) return fail(__LINE__, r);
  if (const int r = readyWait(regs)) return fail(__LINE__, r);
  for (int i = 0; i < count; ++i) {
    if (regs.getDataPortRegister(data[i]) != 0) return fail(__LINE__, kReadFailed);
  }
  return 0;
}

int CSpiFlash::Read(std::uint32_t address, std::uint8_t* data, int length) {
  const auto fail = [length](int at, int code) {
    LOG_ERR("CSpiFlash::%s() (line %d): Read %d bytes failed at line %d with errCode=%d.\n", "Read", __LINE__, length,
            at, code);
    return code;
  };
  if (m_regs == nullptr) return fail(__LINE__, kNoBank);
  if (const int r = m_regs->setOpcodeRegister(kOpcodeRead)) return fail(__LINE__, r);
  if (const int r = isReady()) return fail(__LINE__, r);
  for (int done = 0; done < length;) {
    // Each burst takes the rest or 256 bytes, whichever is smaller: a length of 600 reads 256
    // bytes at address, 256 at address+256, then 88 at address+512.
    const int n = length - done < kBurstBytes ? length - done : kBurstBytes;
    if (const int r = readChunk(*m_regs, address + static_cast<std::uint32_t>(done), data + done, n)) {
      return fail(__LINE__, r);
    }
    done += n;
  }
  return 0;
}

int CSpiFlash::Write(std::uint32_t address, const std::uint8_t* data, int length) {
  const auto fail = [length](int at, int code) {
    LOG_ERR("CSpiFlash::%s() (line %d): Write %d bytes failed at line %d with errCode=%d.\n", "Write", __LINE__,
            length, at, code);
    return code;
  };
  if (m_regs == nullptr) return fail(__LINE__, kNoBank);
  if (const int r = BulkErase()) return fail(__LINE__, r);
  // Each byte is addressed on its own and sent in the low eight bits of the data port word
  // together with the write strobe flag, and the next byte waits until the flash reports ready.
  for (int i = 0; i < length; ++i) {
    if (const int r = m_regs->setFlashAddressRegister(address + static_cast<std::uint32_t>(i))) {
      return fail(__LINE__, r);
    }
    if (const int r = m_regs->setDataPortRegister(static_cast<std::uint16_t>(ISpiRegisters::kWriteStrobe | data[i]))) {
      return fail(__LINE__, r);
    }
    if (const int r = readyWait(*m_regs)) return fail(__LINE__, r);
  }
  return 0;
}

int CSpiFlash::Reload() const {
  const auto fail = [](int at, int code) {
    LOG_ERR("CSpiFlash::%s() (line %d): Failed at line %d with errCode=%d.\n", "Reload", __LINE__, at, code);
    return code;
  };
  if (m_regs == nullptr) return fail(__LINE__, kNoBank);
  // Only the reload control bit is set; unlike reset, there is no ready wait afterwards.
  if (const int r = m_regs->setControlRegister(ISpiRegisters::kControlReload)) return fail(__LINE__, r);
  return 0;
}
