// The device API of the remote-interface settings, the LAN and the flash parameters, over
// the interface manager, the LAN manager and the GPIB and USB-TMC interfaces. Each
// function answers its fallback while its object does not exist.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "firmware/instrument/ErrorRows.h"
#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/remote/CGpibIntf.h"
#include "firmware/remote/CLxiIntf.h"
#include "firmware/remote/CRemIntf.h"
#include "firmware/remote/CSwUtilLan.h"
#include "firmware/remote/CUsbIntf.h"
#include "firmware/remote/RemoteSingletons.h"
#include "firmware/storage/CFlashData.h"
#include "platform/command_runner.h"
#include "platform/host_name_label.h"

namespace {

// Lock flag of the remote interface, stored as 0 or 1 by dev_LockRemoteIntf and read back by
// dev_IsRemoteIntfLocked; atomic loads and stores never see a torn value.
std::atomic<std::uint8_t> g_remoteLocked{0};
// Set only by dev_GetRemoteIntfSavedInfo, and written back as the third byte of the 'R' field by
// dev_SaveRemoteIntfSettings.
std::atomic<std::uint8_t> g_emulatorType{0};

// Rows local to this file: a failed flash read, a failed flash write, and a write to a letter
// outside kFlashLetters.
constexpr std::uint16_t kRowFlashRead = 104;
constexpr std::uint16_t kRowFlashWrite = 105;
constexpr std::uint16_t kRowInvalidFlashCode = 106;
using instrument_rows::kRowIllegalArgument;
// Letters of the flash fields that can be written.
constexpr const char* kFlashLetters = "ABCDEFGHILMNPRSTV";
using instrument_rows::kRowRemoteIntf;
using instrument_rows::kRowAssertion;
// Bits of the interface manager's selection mask; the LAN is selected as kTypeLxi | kTypeTcpip,
// which is 6.
constexpr std::uint16_t kTypeLxi = 2;
constexpr std::uint16_t kTypeTcpip = 4;
constexpr std::uint16_t kTypeGpib = 16;
// Answered when no GPIB interface exists, and put in place of a stored address below 1.
constexpr std::uint8_t kDefaultGpibAddress = 4;
using instrument_rows::kRowUndefined;
using instrument_rows::kRowNotImplemented;
// Same values as instrument_rows::kRowOverflow and kRowNotApplicable: returned when a formatted
// text does not fit, and when the USB interface is absent.
constexpr std::uint16_t kRowBufferOverflow = 120;
constexpr std::uint16_t kRowNoDevice = 121;
constexpr int kAttrSize = 33;  // an attribute text of up to 32 characters

// Finds the GPIB interface by its type bit; the result is null when the manager is absent or holds
// no GPIB interface, so every caller needs a fallback.
CGpibIntf* gpib() {
  if (gb_pRemIntf == nullptr) return nullptr;
  return static_cast<CGpibIntf*>(gb_pRemIntf->find(nullptr, kTypeGpib));
}

// A caller's buffer: null counts as size 0; a buffer starts empty.
template <typename Size>
void startEmpty(char* buf, Size& size) {
  // A template so both signed and unsigned sizes fit; a negative size stays as it is, and nothing
  // is written.
  if (buf == nullptr) size = 0;
  if (size > 0) buf[0] = '\0';
}

}  // namespace

extern "C" {

// Returns the field's full length, or a negative value on failure (-1 without a store). A length
// equal to or above size means the text was cut, which is only logged, so callers compare the
// result with their buffer size.
std::int32_t dev_ReadFlashParam(char code, char* buf, std::uint32_t size) {
  if (buf == nullptr) size = 0;
  if (size != 0) buf[0] = '\0';
  CFlashData* store = gb_pFlashData;
  const long r = store != nullptr ? store->GetField(code, buf, size) : -1;
  if (r < 0) {
    LOG_ERR("%s() (line %d): code=%c, err=%ld.\n", __func__, __LINE__, code != 0 ? code : '?', r);
  } else if (static_cast<unsigned long>(r) >= size) {
    LOG_WRN("%s() (line %d): buffer too short (code=%c, length=%ld, buffLen=%lu).\n", __func__, __LINE__, code, r,
            static_cast<unsigned long>(size));
  }
  return static_cast<std::int32_t>(r);
}

// SetField answers 1 when done and 0 when the text must also go through SetFieldInSharedData,
// whose result then decides. Any other answer picks the row by letter: 'A' gives
// kRowIllegalArgument, while 'Z' gives kRowInvalidFlashCode.
std::uint16_t dev_WriteFlashParam(char code, const char* text) {
  if (text == nullptr) return kRowFlashWrite;
  CFlashData* store = gb_pFlashData;
  if (store == nullptr) return kRowIllegalArgument;
  const int r = store->SetField(code, text);
  if (r == 1) return 0;
  if (r == 0) return store->SetFieldInSharedData(code, text) == 0 ? 0 : kRowIllegalArgument;
  const bool known = code != '\0' && std::strchr(kFlashLetters, code) != nullptr;
  return known ? kRowIllegalArgument : kRowInvalidFlashCode;
}

std::uint16_t dev_GetRemoteIntfType() {
  if (gb_pRemIntf == nullptr) return kTypeGpib;
  // For example, the manager's 6 for the LAN becomes 2 through the XOR below, while GPIB's 16
  // passes unchanged.
  std::uint16_t mask = gb_pRemIntf->getSelectedInterface();
  // The manager keeps the LAN as LXI | TCPIP; the front panel and the settings know it as 2.
  if ((mask & (kTypeLxi | kTypeTcpip)) != 0) mask ^= kTypeTcpip;
  return mask;
}

// The reverse of dev_GetRemoteIntfType: 2 becomes 6 before the manager exchanges the interface,
// and any nonzero answer from the manager gives kRowRemoteIntf.
std::uint16_t dev_SetRemoteIntfType(std::uint16_t type) {
  if (gb_pRemIntf == nullptr) return kRowRemoteIntf;
  if ((type & kTypeLxi) != 0) type |= kTypeTcpip;
  return gb_pRemIntf->exchangeInterface(type) == 0 ? 0 : kRowRemoteIntf;
}

std::uint16_t dev_RestartRemIntf() {
  if (gb_pRemIntf == nullptr) return kRowRemoteIntf;
  return gb_pRemIntf->Restart(false) == 0 ? 0 : kRowRemoteIntf;
}

void dev_LogRemoteIntfType() {}

std::uint8_t dev_GetRemoteIntfCmdEmulatorType() { return g_emulatorType.load(); }

std::uint16_t dev_SetRemoteIntfCmdEmulatorType(std::uint8_t) { return kRowNotImplemented; }  // no emulator exists

// The 'R' field holds the interface type as dev_GetRemoteIntfType gives it, the GPIB primary
// address and the emulator type; dev_GetRemoteIntfSavedInfo reads them back in that order.
std::uint16_t dev_SaveRemoteIntfSettings() {
  if (gb_pRemIntf == nullptr) return kRowRemoteIntf;
  CGpibIntf* g = gpib();
  // A zero byte ends the text early: an emulator type of 0 leaves a two-byte text.
  const char text[4] = {static_cast<char>(dev_GetRemoteIntfType()),
                        static_cast<char>(g != nullptr ? g->GetPrimaryAddress() : kDefaultGpibAddress),
                        static_cast<char>(g_emulatorType.load()), '\0'};
  CFlashData* store = gb_pFlashData;
  if (store == nullptr) return kRowRemoteIntf;
  // As in dev_WriteFlashParam, an answer of 0 sends the text into shared data as well; only a
  // negative SetField answer is reported as a failure.
  const int r = store->SetField('R', text);
  if (r < 0) return kRowFlashWrite;
  if (r == 0) store->SetFieldInSharedData('R', text);
  return 0;
}

std::uint8_t dev_IsRemoteIntfLocked() { return g_remoteLocked.load(); }

void dev_LockRemoteIntf(bool lock) { g_remoteLocked.store(lock ? 1 : 0); }

// Bit i of the result stands for the value at index i (state 0 up to gateway 3). The LAN path
// returns getLanState's own mask; the fallback below builds the mask itself.
std::uint32_t dev_GetLanState(std::uint32_t* state, std::uint32_t* ip, std::uint32_t* mask,
                              std::uint32_t* gateway) {
  std::uint32_t* values[4] = {state, ip, mask, gateway};
  if (gb_pLxiIntf != nullptr && dev_GetRemoteIntfType() == kTypeLxi) {
    // getLanState takes unsigned long pointers, so the values travel through wider copies, and a
    // null caller pointer is passed on as null.
    unsigned long v[4] = {};
    unsigned long* p[4] = {};
    for (int i = 0; i < 4; ++i) {
      if (values[i] != nullptr) {
        v[i] = *values[i];
        p[i] = &v[i];
      }
    }
    const unsigned long changed = gb_pLxiIntf->getLanState(p[0], p[1], p[2], p[3]);
    for (int i = 0; i < 4; ++i) {
      if (values[i] != nullptr) *values[i] = static_cast<std::uint32_t>(v[i]);
    }
    return static_cast<std::uint32_t>(changed);
  }
  // No LAN: every value the caller holds becomes 0 and counts as changed.
  std::uint32_t changed = 0;
  // Example: state 1, ip 0 and a nonzero mask give the result 0b101, which is 5, and all three end
  // up at 0.
  for (int i = 0; i < 4; ++i) {
    if (values[i] != nullptr && *values[i] != 0) {
      *values[i] = 0;
      changed |= 1u << i;
    }
  }
  return changed;
}

// Returns the text length; without an LXI object the buffer gets "N/A" and 3 is returned, or 0
// when there is no room.
std::int32_t dev_GetMacAddress(char* buf, std::int32_t size) {
  startEmpty(buf, size);
  if (gb_pLxiIntf != nullptr) return gb_pLxiIntf->getMacAddr(buf, static_cast<unsigned long>(size < 0 ? 0 : size));
  if (size <= 0) return 0;
  std::snprintf(buf, static_cast<std::size_t>(size), "%s", "N/A");
  return static_cast<std::int32_t>(std::strlen(buf));
}

// Returns the attribute's length even when buf was too short, so a result of size or more means
// the copy was cut. The result is -1 when there is no LXI object or the lookup fails.
std::int32_t dev_GetLxiAttribute(std::int32_t which, char* buf, std::int32_t size) {
  startEmpty(buf, size);
  if (gb_pLxiIntf == nullptr) return -1;
  char text[kAttrSize] = "";
  if (gb_pLxiIntf->getAttribute(which, text, sizeof text) != 0) return -1;
  text[kAttrSize - 1] = '\0';
  if (size > 0) std::snprintf(buf, static_cast<std::size_t>(size), "%s", text);
  return static_cast<std::int32_t>(std::strlen(text));
}

std::uint8_t dev_GetGpibPrimAddress() {
  CGpibIntf* g = gpib();
  return g != nullptr ? static_cast<std::uint8_t>(g->GetPrimaryAddress()) : kDefaultGpibAddress;
}

std::uint16_t dev_SetGpibPrimAddress(std::uint8_t address) {
  CGpibIntf* g = gpib();
  if (g == nullptr) return kRowRemoteIntf;
  return g->SetPrimaryAddress(address) == 0 ? 0 : kRowRemoteIntf;
}

std::uint16_t dev_GetVisaTcpipStr(char* buf, unsigned size) {
  startEmpty(buf, size);
  char address[kAttrSize] = "";
  bool found = false;
  if (gb_pLxiIntf != nullptr && gb_pLxiIntf->isDhcpEnabled()) {
    found = gb_pLxiIntf->getAttribute(1, address, sizeof address) == 0;
  } else {
    const std::int32_t n = dev_ReadFlashParam('A', address, sizeof address);
    // A length of 33 or more means the field did not fit the 33-byte buffer and was cut.
    found = n >= 0 && n < kAttrSize;
  }
  std::uint16_t row = 0;
  if (!found) {
    std::snprintf(address, sizeof address, "N/A");
    row = kRowFlashRead;
  }
  // The port the raw SCPI server actually serves (5025 unless the command line moved it).
  const int n = std::snprintf(buf, size, "TCPIP::%s::%d::SOCKET", address, CSwUtil::servedScpiPort());
  // snprintf returns the length the text would have had, so an n of size or more means buf holds a
  // cut text; this takes precedence over kRowFlashRead.
  if (n < 0 || (size != 0 && static_cast<unsigned>(n) >= size)) return kRowBufferOverflow;
  return row;
}

std::uint16_t dev_GetVisaUsbStr(char* buf, unsigned size) {
  startEmpty(buf, size);
  if (gb_pUsbIntf == nullptr) {
    if (size > 0) std::snprintf(buf, size, "N/A");
    return kRowNoDevice;
  }
  // A USB INSTR resource: board, manufacturer id, model code, serial number.
  const std::uint32_t id = gb_pUsbIntf->GetIdCode();
  const char* serial = gb_pUsbIntf->GetSerialNo();
  // Example: id 0x12340056 with an empty serial gives "USB0::0x1234::0x0056::*::INSTR".
  const int n = std::snprintf(buf, size, "USB0::0x%04X::0x%04X::%s::INSTR", static_cast<unsigned>(id >> 16),
                              static_cast<unsigned>(id & 0xFFFF), serial != nullptr && *serial != '\0' ? serial : "*");
  if (n < 0 || (size != 0 && static_cast<unsigned>(n) >= size)) return kRowBufferOverflow;
  return 0;
}

std::uint8_t dev_GetLxiDevIdentifyFlag() { return gb_pLxiIntf != nullptr && gb_pLxiIntf->getDevIdentifyFlag() ? 1 : 0; }

void dev_SetLxiDevIdentifyFlag(std::uint8_t flag) {
  if (gb_pLxiIntf != nullptr) gb_pLxiIntf->setDevIdentifyFlag(flag);
}

std::uint8_t dev_GetLxiTelnetDaemonState() {
  return gb_pLxiIntf != nullptr && gb_pLxiIntf->getTelnetDaemonState() ? 1 : 0;
}

std::uint8_t dev_GetTelnetDaemonState() { return dev_GetLxiTelnetDaemonState(); }

// Unlike dev_SetTelnetDaemonState, this reports a missing LXI object, as kRowUndefined.
std::uint16_t dev_SetLxiTelnetDaemonState(bool on) {
  if (gb_pLxiIntf == nullptr) return kRowUndefined;
  gb_pLxiIntf->setTelnetDaemonState(on ? 1 : 0);
  return 0;
}

void dev_SetTelnetDaemonState(std::uint8_t on) {
  if (gb_pLxiIntf != nullptr) gb_pLxiIntf->setTelnetDaemonState(on);
}

std::uint16_t dev_GetTcpipKeepAliveParams(std::int32_t* state, std::int32_t* probes, std::int32_t* idle,
                                          std::int32_t* interval) {
  // The order is state, probes, idle, interval, as in out below. These values come with
  // kRowRemoteIntf when the LXI object is missing or its read fails.
  int v[4] = {0, 5, 120, 20};  // reported when the LAN cannot give its own
  std::uint16_t row = kRowRemoteIntf;
  if (gb_pLxiIntf != nullptr) {
    int got[4] = {};
    if (gb_pLxiIntf->getKeepaliveOption(got[0], got[1], got[2], got[3]) == 0) {
      std::memcpy(v, got, sizeof v);
      row = 0;
    }
  }
  std::int32_t* out[4] = {state, probes, idle, interval};
  for (int i = 0; i < 4; ++i) {
    if (out[i] != nullptr) *out[i] = v[i];
  }
  return row;
}

// Returns 0 when nothing changed and 1 when values changed and were written. It returns 2 when any
// given value is outside its range or the write failed, and kRowRemoteIntf when the current
// options cannot be read. A null pointer keeps the current value.
std::uint16_t dev_SetTcpipKeepAliveParams(const std::int32_t* state, const std::int32_t* probes,
                                          const std::int32_t* idle, const std::int32_t* interval) {
  std::uint16_t status = kRowRemoteIntf;
  int v[4] = {};
  if (gb_pLxiIntf != nullptr && gb_pLxiIntf->getKeepaliveOption(v[0], v[1], v[2], v[3]) == 0) {
    status = 0;
    struct Limit {
      const std::int32_t* given;
      int low, high;
    };
    const Limit limits[4] = {{state, 0, 1}, {probes, 2, 10}, {idle, 2, 300}, {interval, 2, 300}};
    for (int i = 0; i < 4; ++i) {
      const Limit& l = limits[i];
      if (l.given == nullptr) continue;
      if (*l.given < l.low || *l.given > l.high) {
        // Any value out of range blocks the whole write, since setKeepaliveOption runs only on
        // status 1. For example, probes 11 with idle 60 leaves both unchanged and returns 2.
        status = 2;
      } else if (*l.given != v[i]) {
        v[i] = *l.given;
        if (status == 0) status = 1;
      }
    }
    if (status == 1 && gb_pLxiIntf->setKeepaliveOption(v[0], v[1], v[2], v[3]) != 0) status = 2;
  }
  if (status == 2 || status == kRowRemoteIntf) {
    LOG_ERR("%s() (line=%d): %s.\n", __func__, __LINE__, GetErrMsgStr(status));
  }
  return status;
}

// Acts only while the LAN is selected: it selects the LAN again and saves the settings; otherwise
// it returns 0.
std::uint16_t dev_RestoreLxi() {
  if (dev_GetRemoteIntfType() != kTypeLxi) return 0;
  const std::uint16_t r = dev_SetRemoteIntfType(kTypeLxi);
  return r != 0 ? r : dev_SaveRemoteIntfSettings();
}

// Every step runs even after an earlier one failed. Any failure makes the result kRowRemoteIntf; a
// dev_RestoreLxi error is stored normalized instead, and a later failure can still replace it.
std::uint16_t dev_ResetLxiSettings() {
  LOG_INF("%s() (line %d).\n", __func__, __LINE__);
  std::uint16_t result = 0;
  auto fail = [&result] { result = kRowRemoteIntf; };
  CFlashData* store = gb_pFlashData;
  if (store == nullptr || store->SetDefaultLxiFields() < 0) fail();
  if (CSwUtil::defaultLoginReset() != 0) fail();
  if (CSwUtil::resetAvahi() < 0) fail();
  if (const std::uint16_t r = dev_RestoreLxi(); r != 0) result = static_cast<std::uint16_t>(NormalizeErrCode(r));
  if (store != nullptr) {
    char host[kAttrSize] = "";
    const int n = store->GetField('H', host, sizeof host);
    // A failed read, or a name of 32 characters or more, stops here. Otherwise the name goes into
    // the avahi configuration file first, and to avahi-set-host-name only when it is a valid
    // label.
    if (n < 0 || n >= kAttrSize - 1) {
      fail();
    } else if (CSwUtil::osReplaceStr(CSwUtil::kAvahiConfFile, "host-name=", host) != 0) {
      fail();
    } else if (!platform::isRfc1123Label(host)) {
      // Only a valid host name reaches the tool.
      LOG_WRN("%s() (line %d): '%s' is no valid host name.\n", __func__, __LINE__, host);
      fail();
    } else {
      platform::CommandRunner::instance().run({"avahi-set-host-name", host});
    }
  }
  if (CSwUtil::createLxiServiceFile() < 0) fail();
  if (CSwUtil::generat_idntification_xml() < 0) fail();
  platform::CommandRunner& runner = platform::CommandRunner::instance();
  // These two commands run whatever the earlier steps returned.
  runner.run({"killall", "-9", "lighttpd", "webresponder"});
  runner.run({"/etc/expand.sysinit"});
  return result;
}

// Also refreshes g_emulatorType, so the next dev_SaveRemoteIntfSettings writes back the emulator
// type read here.
std::uint16_t dev_GetRemoteIntfSavedInfo(S_RemIntfSavedInfo* info) {
  if (info == nullptr) return kRowAssertion;
  std::memset(info, 0, sizeof *info);
  char field[33];
  const std::int32_t n = dev_ReadFlashParam('R', field, sizeof field);
  if (n < 0) {
    // Without a store the empty field's defaults hold: the LAN, GPIB address 4.
    info->typeMask = kTypeLxi | kTypeTcpip;
    info->gpibAddress = kDefaultGpibAddress;
    return kRowFlashRead;
  }
  // Example: bytes 2 and 9 followed by a zero byte give n = 2, type 2, address 9, emulator 0 and a
  // mask of 6. When byte 0's low six bits are 0, the LAN is chosen and address and emulator stay
  // 0, so the address becomes 4.
  const auto b0 = static_cast<std::uint8_t>(n > 0 ? field[0] : 0);
  std::uint16_t type = b0 & 0x3F;
  if (type == 0) {
    type = kTypeLxi;
  } else {
    info->gpibAddress = static_cast<std::int8_t>(n > 1 ? field[1] : 0);
    info->emulatorType = static_cast<std::uint8_t>(n > 2 ? field[2] : 0);
  }
  g_emulatorType.store(info->emulatorType);
  if ((type & kTypeLxi) != 0) type |= kTypeTcpip;
  info->typeMask = type;
  if (info->gpibAddress < 1) info->gpibAddress = kDefaultGpibAddress;
  return 0;
}

}  // extern "C"
