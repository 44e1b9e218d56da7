// The flash parameter store: writing fields as records, the compaction of a full
// region, its recovery at start-up, and record lists.
#include <arpa/inet.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "firmware/foundation/Log.h"
#include "firmware/foundation/ke_util.h"
#include "firmware/storage/CFlashData.h"
#include "firmware/storage/flash_mtd.h"

namespace {

// A flash spot holds one record and has the size of a RAM slot, 32 bytes.
constexpr int kSpot = CFlashData::kSlotSize;
// Writable fields in the order a compaction writes them.
constexpr const char* kCompactionOrder = "MEPDANGBHRTL";
// Fields whose records change the LAN settings.
constexpr const char* kLanFields = "EANGBHR";

// Held from the look at the last spot through the append, and across a compaction.
std::mutex& writerLock() {
  // A function-local static, built on first use and shared by every store and thread in the
  // process.
  static std::mutex m;
  return m;
}

bool isUpper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

// ---- one field -----------------------------------------------------------------------------

int CFlashData::buildRecord(char id, int index, const char* text, unsigned char* record) {
  // The record is zeroed first, so each text is zero-padded to 32 bytes and the memcmp against the
  // image slot compares like with like.
  std::memset(record, 0, kSlotSize);
  switch (m_kinds[index]) {
    case 'I': {
      in_addr addr{};
      const bool parsed = ::inet_aton(text, &addr) != 0;
      if (!parsed || addr.s_addr == 0xFFFFFFFFu || (addr.s_addr == 0 && upper(id) != 'G')) {
        LOG_ERR("CFlashData::%s() (line %d): invalid IP-Address='%s'. \n", "SetField", __LINE__, text);
        return -1;
      }
      ke_inet_ntoa(addr.s_addr, reinterpret_cast<char*>(record + 1), kSlotSize - 1);
      break;
    }
    case 'R': {
      unsigned char slot[kSlotSize];
      copySlot(index, slot);
      // Writing a read-only field with the text it already holds returns 1 (nothing to do), so a
      // record list that echoes the image passes; any other text is refused.
      if (std::strncmp(text, reinterpret_cast<const char*>(slot + 1), kSlotSize - 1) == 0) return 1;
      LOG_ERR("CFlashData::%s() (line %d): read-only field-id=%c. \n", "SetField", __LINE__, id);
      return -1;
    }
    default:
      // S and E fields are copied as given, cut to 30 characters; there is no format check for a
      // MAC text.
      std::snprintf(reinterpret_cast<char*>(record + 1), kMaxText + 1, "%s", text);
      break;
  }
  // The stored letter is always upper case, so the lower-case "always write" form still lands in
  // the same slot when the image is rebuilt.
  record[0] = static_cast<unsigned char>(upper(id));
  record[kSlotSize - 1] = 0;
  return 0;
}

int CFlashData::SetField(char id, const char* text) {
  const int index = GetFieldIndex(id);
  // Slot 0, the blank, is refused along with letters that are no field id.
  if (index < 1 || text == nullptr) {
    LOG_ERR("CFlashData::%s() (line %d): illegal field-id=%c. \n", "SetField", __LINE__, id != 0 ? id : '?');
    return -1;
  }
  unsigned char record[kSlotSize];
  const int built = buildRecord(id, index, text, record);
  if (built != 0) return built;
  if (isUpper(id)) {
    unsigned char slot[kSlotSize];
    copySlot(index, slot);
    if (std::memcmp(slot + 1, record + 1, kSlotSize - 1) == 0) return 1;
  }

  // The lock covers both the last-spot check and the append, so two threads cannot both find room
  // and pick the same spot, and neither can append during a compaction.
  std::lock_guard lock(writerLock());
  unsigned char last[kSlotSize] = {};
  int count = 0;
  // Region A fills from spot 0 upward, so a programmed last spot (0x1FFE0) means no room is left
  // and a compaction follows.
  const int r = flash_read(kLastSpot, kSlotSize, &count, last);
  if (r != 0 || count == 0) {
    LOG_ERR("CFlashData::%s() (line %d): flash_read()=%d.\n", "SetField", __LINE__, r);
    return -1;
  }
  if (last[0] != 0xFF) return compact(record);
  return appendRecord(record);
}

int CFlashData::appendRecord(const unsigned char* record) {
  int result = -1;
  // Looks for the first erased spot. A spot that cannot be read is skipped, and a failed write
  // moves the search on to the next spot.
  flash_scan_spots(0, kRegionSize, [&](std::uint32_t at, const unsigned char* spot, int r) {
    const int n = static_cast<int>(at / kSpot);
    if (spot == nullptr) {
      LOG_WRN("CFlashData::%s() (line %d): flash_read()=%d (spot %d).\n", "SetField", __LINE__, r, n);
      return true;
    }
    if (spot[0] != 0xFF) return true;
    int written = 0;
    const int w = flash_write(at, kSlotSize, &written, record);
    if (w == 0 && written == kSlotSize) {
      result = 0;
      // Returns false once the record is written, and true otherwise so the search goes on.
      return false;
    }
    LOG_WRN("CFlashData::%s() (line %d): flash_write()=%d (spot %d).\n", "SetField", __LINE__, w, n);
    return true;
  });
  if (result != 0) LOG_ERR("CFlashData::%s() (line %d): could not program any empty spot.\n", "SetField", __LINE__);
  return result;
}

// ---- a full region ---------------------------------------------------------------------------

std::string CFlashData::compactionRecords(const unsigned char* record) {
  // Built from the RAM image, not from flash. Writable fields that the image took from the EEPROM
  // or the identification answer (D, for one) are therefore written to flash too.
  std::string out;
  for (const char* f = kCompactionOrder; *f != '\0'; ++f) {
    unsigned char slot[kSlotSize];
    copySlot(GetFieldIndex(*f), slot);
    if (slot[0] == 0 || slot[0] == 0xFF) continue;  // an absent field stays absent
    // The letter is set to the field's upper-case letter.
    slot[0] = static_cast<unsigned char>(*f);
    slot[kSlotSize - 1] = 0;
    out.append(reinterpret_cast<const char*>(slot), kSlotSize);
  }
  // The new record comes last, so on a rebuild it wins over the image's copy of its own field. At
  // most 12 fields, plus this record and a commit, make 14 records, or 448 bytes.
  out.append(reinterpret_cast<const char*>(record), kSlotSize);
  return out;
}

int CFlashData::writeRecords(std::uint32_t base, const std::string& records) {
  // Only whole records are written; writing stops at the first failure and leaves the rest of the
  // region erased.
  for (std::size_t i = 0; i + kSpot <= records.size(); i += kSpot) {
    int written = 0;
    const auto* rec = reinterpret_cast<const unsigned char*>(records.data() + i);
    const int w = flash_write(base + static_cast<std::uint32_t>(i), kSpot, &written, rec);
    if (w != 0 || written != kSpot) {
      LOG_ERR("CFlashData::%s() (line %d): failed to re-flash flash-id=%c\n", "SetField", __LINE__,
              static_cast<char>(rec[0]));
      return -1;
    }
  }
  return 0;
}

int CFlashData::compact(const unsigned char* record) {
  LOG_INF("CFlashData::%s() (line %d): The Flash is full, so it will be erased and reprogrammed.\n", "SetField",
          __LINE__);
  // A partition smaller than two regions (256 KiB) has no region B.
  if (flash_partition_size() < 2 * kRegionSize) return compactInPlace(record);
  std::string records = compactionRecords(record);
  unsigned char commit[kSlotSize] = {};
  commit[0] = static_cast<unsigned char>(kCommitId);
  // The commit record is written into region A as well; ReadFields ignores it because '~' is no
  // field letter.
  const std::string committed = records + std::string(reinterpret_cast<const char*>(commit), kSlotSize);

  // The new content goes to region B first and is closed by the commit record; only then
  // is region A erased and rewritten. A cut before the commit leaves A as it was, a cut
  // after it is finished at the next start.
  int e = flash_erase(kRegionB, kRegionSize);
  if (e != 0) {
    LOG_ERR("CFlashData::%s() (line %d): flash_erase()=%d.\n", "SetField", __LINE__, e);
    return -1;
  }
  if (writeRecords(kRegionB, committed) != 0) return -1;
  e = flash_erase(0, kRegionSize);
  if (e != 0) {
    LOG_ERR("CFlashData::%s() (line %d): flash_erase()=%d.\n", "SetField", __LINE__, e);
    return -1;
  }
  if (writeRecords(0, committed) != 0) return -1;
  // A failed erase of B is only logged and the result is still 0. The committed copy left in B
  // then makes the next start rewrite A with the same records.
  e = flash_erase(kRegionB, kRegionSize);
  if (e != 0) LOG_ERR("CFlashData::%s() (line %d): flash_erase()=%d.\n", "SetField", __LINE__, e);
  return 0;
}

int CFlashData::compactInPlace(const unsigned char* record) {
  // The once_flag limits the warning to one log line per process.
  static std::once_flag logged;
  std::call_once(logged, [] {
    LOG_WRN("CFlashData::%s() (line %d): the partition holds one region: a full region is rewritten in place.\n",
            "SetField", __LINE__);
  });
  const std::string records = compactionRecords(record);
  const int e = flash_erase(0, kRegionSize);
  if (e != 0) {
    LOG_ERR("CFlashData::%s() (line %d): flash_erase()=%d.\n", "SetField", __LINE__, e);
    return -1;
  }
  return writeRecords(0, records);
}

void CFlashData::recoverCompaction() {
  // A partition of one region can hold no unfinished compaction in B.
  if (flash_partition_size() < 2 * kRegionSize) return;
  std::lock_guard lock(writerLock());
  std::string records;
  bool used = false;
  bool committed = false;
  flash_scan_spots(kRegionB, kRegionSize, [&](std::uint32_t, const unsigned char* spot, int) {
    if (spot == nullptr || spot[0] == 0xFF) return true;
    used = true;
    // Collects records up to and including the commit; anything after it is ignored.
    if (!committed) records.append(reinterpret_cast<const char*>(spot), kSpot);
    if (spot[0] == static_cast<unsigned char>(kCommitId)) committed = true;
    return true;
  });
  if (!used) return;
  // A committed B holds what compact meant region A to hold, so A is rewritten from it. Without a
  // commit, A was never erased, so B is simply dropped.
  if (committed) {
    LOG_INF("CFlashData::%s() (line %d): finishing a compaction that was cut short.\n", "recoverCompaction",
            __LINE__);
    if (flash_erase(0, kRegionSize) != 0 || writeRecords(0, records) != 0) {
      LOG_ERR("CFlashData::%s() (line %d): the compaction could not be finished.\n", "recoverCompaction",
              __LINE__);
      return;  // region B keeps it for the next start
    }
  } else {
    LOG_INF("CFlashData::%s() (line %d): dropping an unfinished compaction.\n", "recoverCompaction", __LINE__);
  }
  if (flash_erase(kRegionB, kRegionSize) != 0) {
    LOG_ERR("CFlashData::%s() (line %d): flash_erase()=%d.\n", "recoverCompaction", __LINE__, 1);
  }
}

// ---- record lists ------------------------------------------------------------------------------

int CFlashData::UpdateFields(const unsigned char* records, int length, int* lanFlag) {
  // The flag is cleared first, so it reads 0 unless a LAN record is found.
  if (lanFlag != nullptr) *lanFlag = 0;
  // A null list is treated as empty, but the image is still rebuilt.
  if (records == nullptr) length = 0;
  bool failed = false;
  // Only whole 32-byte records count: 70 bytes give two records, and the last 6 bytes are ignored.
  for (int at = 0; at + kSpot <= length; at += kSpot) {
    const char id = static_cast<char>(records[at]);
    char text[kMaxText + 1] = {};
    // The text is taken from bytes 1 to 30, byte 31 is ignored, and the array's extra element
    // keeps it terminated.
    std::memcpy(text, records + at + 1, kMaxText);
    if (GetFieldIndex(id) < 1) {
      LOG_WRN("CFlashData::%s() (line %d): illegal field-id='%c', param='%s'\n", "UpdateFields", __LINE__,
              std::isprint(static_cast<unsigned char>(id)) != 0 ? id : '?', text);
      failed = true;
      continue;
    }
    // The flag is set before SetField runs, so a refused LAN record still sets it.
    if (lanFlag != nullptr && std::strchr(kLanFields, upper(id)) != nullptr) *lanFlag = 1;
    // SetField writes flash only; the image takes up the change in the ReadFields below.
    const int r = SetField(id, text);
    if (r < 0) {
      LOG_WRN("CFlashData::%s() (line %d): SetField(id='%c', param='%s')=%d\n", "UpdateFields", __LINE__, id, text, r);
      failed = true;
    }
  }
  // The accessor gets the whole list, including records that flash refused or did not need.
  if (m_eeprom && length > 0) m_eeprom->updateFields(records, static_cast<std::uint32_t>(length));
  ReadFields();
  // Returns 1 on any illegal id or failed SetField; a result of 1 (nothing needed writing) counts
  // as success.
  return failed ? 1 : 0;
}

int CFlashData::SetDefaultLxiFields() {
  // The ids are upper case, so fields that already hold their default are not written again.
  static constexpr std::pair<char, const char*> kDefaults[] = {
      {'A', "192.168.0.223"}, {'N', "255.255.255.0"}, {'G', "0.0.0.0"}, {'B', "ON"}};
  unsigned char records[4 * kSlotSize] = {};
  for (int i = 0; i < 4; ++i) {
    std::snprintf(reinterpret_cast<char*>(records + i * kSlotSize), kSlotSize, "%c%s", kDefaults[i].first,
                  kDefaults[i].second);
  }
  // Going through UpdateFields sends the defaults to flash and the EEPROM accessor, and rebuilds
  // the image.
  const int r = UpdateFields(records, sizeof records, nullptr);
  if (r != 0) LOG_ERR("CFlashData::%s() (line %d): failed to update the LXI fields.\n", "SetDefaultLxiFields", __LINE__);
  return r;
}
