// The flash parameter store: the singleton, the RAM image and its rebuild from flash,
// the EEPROM and the identification answer.
#include "firmware/storage/CFlashData.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "firmware/foundation/Log.h"
#include "firmware/hardware/DeviceOptions.h"
#include "firmware/storage/flash_mtd.h"

CFlashData* gb_pFlashData = nullptr;

namespace {

// A letter's position in this string is its slot index, so the leading blank takes slot 0 and 'L'
// takes slot 17; the two slots after that stay unused.
constexpr const char* kFieldIds = " IMFESCVPDANGBHRTL";
// Holds one kind letter per entry of kFieldIds, at the same position; buildRecord switches on the
// entry at the field's slot index.
constexpr const char* kFieldKinds = " RSRERRRSSIIISSSSS";
}  // namespace

// ---- singleton ----------------------------------------------------------------------------

CFlashData* CFlashData::Init() {
  // Construction scans flash and rebuilds the image, so the first call does all of the start-up
  // reading.
  if (m_pFlashData == nullptr) m_pFlashData = new CFlashData();
  return m_pFlashData;
}

void CFlashData::Close() {
  delete m_pFlashData;
  m_pFlashData = nullptr;
}

// The order matters. The lookup table must exist before anything calls GetFieldIndex, and
// recoverCompaction runs before ReadFields so the image is built from a finished region A.
CFlashData::CFlashData() : m_ids(kFieldIds), m_kinds(kFieldKinds) {
  std::memset(m_fields, 0, sizeof m_fields);
  initIdxLut();
  (void)flash_init();
  recoverCompaction();
  ReadFields();
}

CFlashData::~CFlashData() {
  m_eeprom.reset();
  flash_mtd_close();
}

void CFlashData::initIdxLut() {
  std::memset(m_idxLut, 0, sizeof m_idxLut);
  for (int i = 0; m_ids[i] != '\0'; ++i) {
    const auto c = static_cast<unsigned char>(m_ids[i]);
    // The table stores index+1, so an unset entry, which is 0, comes out of GetFieldIndex as -1.
    // Both cases are entered, so 'a' and 'A' both give slot 10.
    m_idxLut[std::toupper(c)] = i + 1;
    m_idxLut[std::tolower(c)] = i + 1;
  }
}

// ---- the image ---------------------------------------------------------------------------

int CFlashData::GetFieldIndex(char id) const { return m_idxLut[static_cast<unsigned char>(id)] - 1; }

int CFlashData::GetFieldsDatCopy(unsigned char* buffer, std::uint32_t size) {
  // A null buffer, or a size of 0, is a size query: it returns 640 and touches nothing. A buffer
  // larger than 640 bytes is zero-filled past the image.
  if (buffer == nullptr) size = 0;
  if (size == 0) return kImageSize;
  std::memset(buffer, 0, size);
  COSSemaphoreLock lock(m_sem, kOSWaitForever);
  std::memcpy(buffer, m_fields, size < static_cast<std::uint32_t>(kImageSize) ? size : kImageSize);
  return kImageSize;
}

void CFlashData::copySlot(int index, unsigned char* out) {
  COSSemaphoreLock lock(m_sem, kOSWaitForever);
  std::memcpy(out, m_fields + index * kSlotSize, kSlotSize);
}

int CFlashData::GetField(char id, char* buffer, std::uint32_t size) {
  if (buffer == nullptr) size = 0;
  if (size != 0) buffer[0] = '\0';
  const int index = GetFieldIndex(id);
  if (index < 0) return -1;
  if (size == 0) return 0;
  unsigned char slot[kSlotSize];
  copySlot(index, slot);
  // A slot whose letter differs, ignoring case, counts as absent, and so does an empty slot. This
  // covers the 0xFF letter of a part that failed to parse.
  if (std::toupper(slot[0]) != std::toupper(static_cast<unsigned char>(id)) || slot[0] == 0) return 0;
  const char* text = reinterpret_cast<const char*>(slot + 1);
  const std::size_t length = strnlen(text, kSlotSize - 1);
  // Returns the full length but copies at most size-1 bytes: a 12-character text read into a
  // buffer of size 8 copies 7 and returns 12, so a result >= size means the text was cut.
  const std::size_t n = length < size ? length : size - 1;
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return static_cast<int>(length);
}

int CFlashData::SetFieldInSharedData(char id, const char* text) {
  const int index = GetFieldIndex(id);
  if (text == nullptr || index < 0 || std::strlen(text) > static_cast<std::size_t>(kMaxText)) return -1;
  COSSemaphoreLock lock(m_sem, kOSWaitForever);
  unsigned char* slot = m_fields + index * kSlotSize;
  // The letter is compared byte for byte, so a lower-case id set over an upper-case slot counts as
  // a change and rewrites the slot.
  if (slot[0] == static_cast<unsigned char>(id) && std::strcmp(reinterpret_cast<const char*>(slot + 1), text) == 0) {
    return 1;
  }
  std::memset(slot, 0, kSlotSize);
  slot[0] = static_cast<unsigned char>(id);
  std::memcpy(slot + 1, text, std::strlen(text));
  return 0;
}

void CFlashData::SetEeprom(CEeprom* eeprom) {
  COSSemaphoreLock lock(m_sem, kOSWaitForever);
  // The previous accessor is deleted here. The semaphore, which doReadEpromFields needs, is
  // already held.
  m_eeprom.reset(eeprom);
  doReadEpromFields();
  // The device-option word follows the image from now on, not only after the next rebuild.
  applyDeviceOptions();
}

int CFlashData::ParseIdnString(const char* idn) {
  COSSemaphoreLock lock(m_sem, kOSWaitForever);
  // A null answer is kept as an empty text, and every part of an empty text parses as invalid.
  m_idn = idn != nullptr ? idn : "";
  return doParseIdnString();
}

// ---- rebuilding the image ------------------------------------------------------------------

void CFlashData::ReadFields() {
  COSSemaphoreLock lock(m_sem, kOSWaitForever);
  try {
    // The image starts empty on each rebuild. The scan visits the records in flash order, and
    // appends go to the first free spot, so a later record of a field overwrites an earlier one.
    std::memset(m_fields, 0, sizeof m_fields);
    flash_scan_spots(0, kRegionSize, [this](std::uint32_t, const unsigned char* spot, int) {
      if (spot == nullptr || spot[0] == 0xFF) return true;
      const int index = GetFieldIndex(static_cast<char>(spot[0]));
      // This skips commit records ('~'), other bytes that are no field letter, and records for the
      // blank slot.
      if (index < 1) return true;  // no field letter, or the blank
      unsigned char* slot = m_fields + index * kSlotSize;
      std::memset(slot, 0, kSlotSize);
      // Copies up to the first zero byte of the spot, and the forced zero in the last byte caps
      // the text at 30 characters.
      std::memcpy(slot, spot, strnlen(reinterpret_cast<const char*>(spot), kSlotSize));
      slot[kSlotSize - 1] = 0;
      return true;
    });
    const int m = GetFieldIndex('M');
    // With no M record in flash, the slot gets the letter 'M' and the text "1M".
    if (m_fields[m * kSlotSize] == 0) std::snprintf(reinterpret_cast<char*>(m_fields + m * kSlotSize), kSlotSize, "M1M");
    doReadEpromFields();
    applyDeviceOptions();
    if (m_idn.has_value()) doParseIdnString();
  } catch (const std::exception& e) {
    // Any exception ends the rebuild, and the image keeps whatever was built before the throw; the
    // lock guard still releases the semaphore.
    LOG_ERR("CFlashData::%s() (line %d): %s.\n", "ReadFields", __LINE__, e.what());
  } catch (...) {
    LOG_ERR("CFlashData::%s() (line %d): unknown exception.\n", "ReadFields", __LINE__);
  }
}

void CFlashData::doReadEpromFields() {
  if (!m_eeprom) return;
  for (int i = 0; m_ids[i] != '\0'; ++i) {
    char text[80] = {};
    // A field the accessor lacks (-1) keeps its value from flash. The accessor may give up to 79
    // characters, of which the slot keeps 30.
    if (m_eeprom->getField(m_ids[i], text, sizeof text) == -1) continue;
    // "%c%s" into the 32-byte slot: the letter, then at most 30 characters.
    unsigned char* slot = m_fields + i * kSlotSize;
    std::memset(slot, 0, kSlotSize);
    slot[0] = static_cast<unsigned char>(m_ids[i]);
    std::memcpy(slot + 1, text, strnlen(text, kSlotSize - 2));
  }
}

void CFlashData::applyDeviceOptions() {
  const unsigned char* slot = m_fields + GetFieldIndex('T') * kSlotSize;
  unsigned long word = 0;
  // Base 0 means "0x1F" and "31" both give 31. An absent T slot passes 0 on to SetDevOpts.
  if (slot[0] == 'T') word = std::strtoul(reinterpret_cast<const char*>(slot + 1), nullptr, 0);
  SetDevOpts(static_cast<std::uint32_t>(word));
}

int CFlashData::doParseIdnString() {
  // Splits "manufacturer,model,serial,revision": parts 0 to 2 end at the next comma, and part 3
  // runs to the end of the text. So "Mk,X1,42,1.5,b" gives D "Mk", I "X1", S "42" and F "1.5,b".
  const std::string& text = m_idn.has_value() ? *m_idn : std::string();
  static constexpr char kPartIds[4] = {'D', 'I', 'S', 'F'};
  int error = 0;
  int errorLine = 0;
  unsigned char records[4][kSlotSize] = {};
  std::size_t start = 0;
  bool startExists = true;
  for (int part = 0; part < 4; ++part) {
    std::size_t end = std::string::npos;
    if (startExists) end = part < 3 ? text.find(',', start) : text.size();
    // A part longer than 30 characters, or one missing its comma, is invalid. After a missing
    // comma, startExists goes false, so every later part is invalid too.
    const bool valid = startExists && end != std::string::npos && end - start <= static_cast<std::size_t>(kMaxText);
    if (valid) {
      records[part][0] = static_cast<unsigned char>(kPartIds[part]);
      std::memcpy(records[part] + 1, text.data() + start, end - start);
    } else {
      // The 0xFF letter makes GetField treat the slot as absent, and compactionRecords skips it.
      records[part][0] = 0xFF;
      error = EINVAL;
      errorLine = __LINE__;
    }
    startExists = startExists && end != std::string::npos && part < 3;
    if (startExists) start = end + 1;
  }
  for (int part : {0, 1, 3}) {
    const int index = GetFieldIndex(kPartIds[part]);
    std::memcpy(m_fields + index * kSlotSize, records[part], kSlotSize);
  }
  if (error != 0) {
    LOG_WRN("CFlashData::%s() (line %d): failed to parse IDN=\"%s\" (at line %d), error=%d (%s).\n",
            "doParseIdnString", __LINE__, text.c_str(), errorLine, error, std::strerror(error));
    return 1;
  }
  return 0;
}
