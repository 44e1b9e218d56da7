// The device API of the remote-interface settings, the LAN and the flash parameters.
// The interface manager and its interfaces come with their own modules; until they exist
// each function answers its fallback.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/storage/CFlashData.h"

namespace {

std::atomic<std::uint8_t> g_remoteLocked{0};
std::atomic<std::uint8_t> g_emulatorType{0};

constexpr std::uint16_t kRowFlashRead = 104;
constexpr std::uint16_t kRowFlashWrite = 105;
constexpr std::uint16_t kRowInvalidFlashCode = 106;
constexpr std::uint16_t kRowIllegalArgument = 123;
// Letters of the flash fields that can be written.
constexpr const char* kFlashLetters = "ABCDEFGHILMNPRSTV";
constexpr std::uint16_t kRowRemoteIntf = 107;
constexpr std::uint16_t kRowAssertion = 117;
constexpr std::uint16_t kTypeLxi = 2;
constexpr std::uint16_t kTypeTcpip = 4;
constexpr std::uint16_t kTypeGpib = 16;
constexpr std::uint8_t kDefaultGpibAddress = 4;

}  // namespace

extern "C" {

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

std::uint16_t dev_GetRemoteIntfType() { return kTypeGpib; }  // no interface manager

std::uint16_t dev_SetRemoteIntfType(std::uint16_t) { return kRowRemoteIntf; }

std::uint16_t dev_SaveRemoteIntfSettings() { return kRowRemoteIntf; }

std::uint8_t dev_IsRemoteIntfLocked() { return g_remoteLocked.load(); }

void dev_LockRemoteIntf(bool lock) { g_remoteLocked.store(lock ? 1 : 0); }

std::uint32_t dev_GetLanState(std::uint32_t* state, std::uint32_t* ip, std::uint32_t* mask,
                              std::uint32_t* gateway) {
  // No LAN interface: every value the caller holds becomes 0 and counts as changed.
  std::uint32_t changed = 0;
  std::uint32_t* values[4] = {state, ip, mask, gateway};
  for (int i = 0; i < 4; ++i) {
    if (values[i] != nullptr && *values[i] != 0) {
      *values[i] = 0;
      changed |= 1u << i;
    }
  }
  return changed;
}

std::int32_t dev_GetMacAddress(char* buf, std::int32_t size) {
  if (buf == nullptr || size <= 0) return 0;
  std::snprintf(buf, static_cast<std::size_t>(size), "%s", "N/A");
  return static_cast<std::int32_t>(std::strlen(buf));
}

std::int32_t dev_GetLxiAttribute(std::int32_t, char* buf, std::int32_t size) {
  if (buf != nullptr && size > 0) buf[0] = '\0';
  return -1;  // no LAN interface
}

std::uint8_t dev_GetGpibPrimAddress() { return kDefaultGpibAddress; }

std::uint16_t dev_SetGpibPrimAddress(std::uint8_t) { return kRowRemoteIntf; }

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
