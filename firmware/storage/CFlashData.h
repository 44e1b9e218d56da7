#pragma once
// The flash parameter store: the instrument's identity and LAN settings as one-letter
// fields. Each field is a short text in a RAM image of 20 slots of 32 bytes; writable
// fields persist as 32-byte records appended to region A (128 KiB) of the flash
// partition, the newest record of a field winning when the image is rebuilt. Fields of
// the EEPROM (serial number, calibration date, hardware version, options) are merged in
// from the EEPROM accessor; manufacturer, model and firmware revision come from the
// instrument's own identification answer.
//
// Fields (id / kind: R read-only, S text, E MAC text, I IPv4 address):
//   I R model, M S memory option, F R firmware revision, E E MAC address, S R serial,
//   C R calibration date, V R hardware version, P S spare, D S manufacturer,
//   A I address, N I netmask, G I gateway, B S DHCP "ON"/"OFF", H S host name,
//   R S saved remote-interface settings, T S device-option word, L S digital board.
//
// A full region A is compacted through region B (0x20000, same partition), closed by a
// commit record, so a power cut at any moment leaves either the old or the new fields;
// start-up finishes or drops a compaction that was cut short. A partition of one region
// is erased and rewritten in place.
//
// Threads: the main thread and the UDP service thread. The field semaphore guards the
// image and the identification copy and is held only around those accesses; a
// process-wide writer lock serialises the appends and the compaction (the semaphore is
// taken only briefly inside it, never the other way round).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "firmware/foundation/COSSemaphore.h"
#include "firmware/storage/CEeprom.h"

class CFlashData {
 public:
  static constexpr int kSlots = 20;
  static constexpr int kSlotSize = 32;
  static constexpr int kImageSize = kSlots * kSlotSize;  // 640
  static constexpr int kMaxText = 30;
  static constexpr std::uint32_t kRegionSize = 0x20000;
  static constexpr std::uint32_t kRegionB = 0x20000;
  static constexpr std::uint32_t kLastSpot = kRegionSize - kSlotSize;
  static constexpr char kCommitId = '~';

  // The singleton, constructed on the first call.
  static CFlashData* Init();
  // The singleton, or null while none exists (constructs nothing).
  static CFlashData* Instance() { return m_pFlashData; }
  // Destroys the singleton.
  static void Close();

  CFlashData();
  ~CFlashData();
  CFlashData(const CFlashData&) = delete;
  CFlashData& operator=(const CFlashData&) = delete;

  // Slot index of a field letter (either case; the blank is slot 0), -1 for others.
  int GetFieldIndex(char id) const;
  int GetFieldsSize() const { return kImageSize; }
  // Zeroes size bytes of the buffer, copies min(size, 640) bytes of the image; 640.
  int GetFieldsDatCopy(unsigned char* buffer, std::uint32_t size);
  // The field's text: the length of the full text (truncated when >= size), 0 when the
  // field is absent or there is no buffer, -1 for a letter that is no field id.
  int GetField(char id, char* buffer, std::uint32_t size);
  // Writes one record to flash: 0 written, 1 nothing needed writing, -1 refused or
  // failed. The RAM image is not touched (callers follow a 0 with SetFieldInSharedData).
  // An upper-case id writes only a changed text, a lower-case id always writes.
  int SetField(char id, const char* text);
  // Sets the slot in RAM only: 0 changed, 1 same id (same case) and text, -1 null text,
  // unknown letter or more than 30 characters.
  int SetFieldInSharedData(char id, const char* text);
  // Applies consecutive 32-byte records (id byte, text): flash first, then the EEPROM
  // accessor, then the image is rebuilt. 0, or 1 when any record failed. lanFlag (when
  // given) becomes 1 when a record of E, A, N, G, B, H or R was among them.
  int UpdateFields(const unsigned char* records, int length, int* lanFlag);
  // A, N, G, B to "192.168.0.223", "255.255.255.0", "0.0.0.0", "ON".
  int SetDefaultLxiFields();
  // Takes ownership of the accessor, merges its fields and hands the device-option word on.
  void SetEeprom(CEeprom* eeprom);
  // Keeps the identification answer and takes manufacturer, model and firmware revision
  // from it: 0, or 1 on a parse error.
  int ParseIdnString(const char* idn);
  // Rebuilds the image from flash, the EEPROM and the identification answer.
  void ReadFields();

 private:
  void initIdxLut();
  // Caller holds the field semaphore.
  void doReadEpromFields();
  int doParseIdnString();
  void applyDeviceOptions();
  // A copy of one slot under the semaphore.
  void copySlot(int index, unsigned char* out);
  // Builds the record of a SetField: 0 and the record, 1 (nothing to write) or -1.
  int buildRecord(char id, int index, const char* text, unsigned char* record);
  // Appends a record at the first empty spot of region A: 0 or -1.
  int appendRecord(const unsigned char* record);
  // Region A is full: rewrites the current writable fields plus the record: 0 or -1.
  int compact(const unsigned char* record);
  int compactInPlace(const unsigned char* record);
  // The records of the writable fields as the image holds them, then `record`.
  std::string compactionRecords(const unsigned char* record);
  // Writes records from spot 0 of the region at base: 0 or -1.
  static int writeRecords(std::uint32_t base, const std::string& records);
  // Start-up: finishes a compaction that was cut short, or drops an unfinished one.
  void recoverCompaction();

  static inline CFlashData* m_pFlashData = nullptr;

  const char* m_ids;
  const char* m_kinds;
  std::int32_t m_idxLut[256];
  unsigned char m_fields[kImageSize];
  std::optional<std::string> m_idn;
  COSSemaphore m_sem{1, 1};
  std::unique_ptr<CEeprom> m_eeprom;
};

// The store of the program (start-up keeps it in step with the singleton), null while
// none exists.
extern CFlashData* gb_pFlashData;
