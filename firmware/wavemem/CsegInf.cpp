// The segment table: entries, the two areas and the allocator, saving and reloading
// the user area.
#include "firmware/wavemem/CsegInf.h"

#include <array>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/LeBytes.h"
#include "firmware/foundation/Log.h"
#include "firmware/waveunits/CArbWaveBase.h"

namespace {
// Store stream layout.
constexpr std::size_t kHdrNextFree = 0;
// The header holds the next-free address at 0 and the free points at 4 (32-bit), then the last
// defined and active segment at 8 and 10 (16-bit), then the checksum at 12, for 16 bytes in all.
constexpr std::size_t kHdrFree = 4;
constexpr std::size_t kHdrLastDefined = 8;
constexpr std::size_t kHdrActive = 10;
constexpr std::size_t kHdrChecksum = 12;
constexpr std::size_t kRecStart = 4;
constexpr std::size_t kRecLength = 8;
constexpr std::size_t kRecStatus = 12;
static_assert(kHdrChecksum + 4 == CsegInf::kStoreHeaderSize);
static_assert(kRecStatus + 2 + 2 == CsegInf::kStoreRecordSize);

// The checksum is a plain byte sum of bytes 0..11; bytes 1, 2, 3 followed by nine zeros give 6.
std::uint32_t headerChecksum(const std::uint8_t* header) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < kHdrChecksum; ++i) sum += header[i];
  return sum;
}
}  // namespace

CsegInf::CsegInf() : m_entries(kEntryCount) {}

std::uint32_t CsegInf::UsrMaxArbMem() { return CArbWaveBase::GetArbMemCapacity(); }

void CsegInf::init(std::uint16_t mode) {
  // Only mode 0 resets, and any other mode leaves every entry, counter and setting as it is.
  if (mode != 0) return;
  initUserTable(0);
  // The entries the user-area reset keeps are cleared here, so the whole table
  // 0 .. 33009 starts undefined.
  for (std::uint16_t seg : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{2}, std::uint16_t{kMarkerCtlStd},
                            std::uint16_t{kMarkerCtlStd + 1}, std::uint16_t{kDummySeg}}) {
    m_entries[seg].init(0);
  }
  initModTable(0);
  m_jumpSource = 0;
  m_jumpTiming = 1;
  m_mustWriteExtMem = 0;
}

void CsegInf::initUserTable(std::uint16_t mode) {
  // After a reset, one segment may take the whole capacity.
  const std::uint32_t capacity = UsrMaxArbMem();
  m_usrNextFree = kUsrStartAddr;
  m_usrFree = capacity;
  m_usrMaxSegLength = capacity;
  // Segments 0 .. 2 belong to the standard-wave manager, which redefines them only when
  // it recomputes a channel, and 32006/32007 remember where segment 0's markers lie:
  // they outlive a reset of the user area.
  for (std::uint32_t seg = kFirstUserSeg; seg <= kMarkerCtlUser + 1u; ++seg) m_entries[seg].init(mode);
  m_entries[kScratchSeg].init(mode);
  // The store then writes exactly one record, for kFirstUserSeg.
  m_usrLastDefined = kFirstUserSeg;
  m_activeUserSeg = kFirstUserSeg;
}

void CsegInf::initModTable(std::uint16_t mode) {
  // Mode 3 keeps the entries while the area counters below still restart.
  for (std::uint32_t seg = kFirstModSeg; seg <= kLastModTableSeg; ++seg) m_entries[seg].init(mode);
  m_modLastDefined = kFirstModSeg;
  m_modNextFree = kModStartAddr;
  m_modFree = kModMaxArbMem;
}

CRAMSegEntry* CsegInf::GetRamSegEntry(std::uint32_t segment) {
  return segment < kEntryCount ? &m_entries[segment] : nullptr;
}

const CRAMSegEntry* CsegInf::GetRamSegEntry(std::uint32_t segment) const {
  return segment < kEntryCount ? &m_entries[segment] : nullptr;
}

void CsegInf::logDefineError(const char* op, long line, std::uint16_t row, std::uint16_t segment,
                             std::uint32_t length, std::uint32_t free) {
  LOG_ERR("CsegInf::%s() (line %ld): %s (segNb=%u, size=%lu, freeMem=%lu).\n", op, line, GetErrMsgStr(row),
          static_cast<unsigned>(segment), static_cast<unsigned long>(length), static_cast<unsigned long>(free));
}

std::uint16_t CsegInf::allocate(std::uint16_t segment, std::uint32_t length, std::uint32_t maxLength,
                                std::uint32_t& nextFree, std::uint32_t& free, std::uint16_t& lastDefined) {
  // The length is checked first, so a bad length changes neither the entry nor the counters.
  if (length < kMinSegLength || length > maxLength) return kRowIllegalArgument;
  CRAMSegEntry& e = m_entries[segment];
  switch (e.getStatus()) {
    case CRAMSegEntry::kUndefined:
      if (length > free) return kRowMemory;
      e.defineEntry(length, nextFree);
      free -= length;
      // Each segment takes length/16 + 1 units, so even an exact multiple reserves one spare unit.
      // For example, nextFree 100 and length 32 give start 100 and nextFree 103.
      nextFree += length / 16 + 1;
      lastDefined = segment;
      return 0;
    case CRAMSegEntry::kDefined:
    case CRAMSegEntry::kDeleted: {
      const std::uint32_t old = e.getLength();
      const std::uint32_t start = e.getStartAdd();
      if (segment == lastDefined) {
        // The last segment of the area grows or shrinks into the free memory behind it.
        if (std::uint64_t{length} > std::uint64_t{free} + old) return kRowMemory;
        e.defineEntry(length, start);
        nextFree = start + length / 16 + 1;
        // For example, start 100, old length 32 and free 968, regrown to 64, give nextFree 105 and
        // free 936.
        free = free + old - length;
      } else {
        // Any other segment may only shrink in place; its memory is not given back.
        if (length > old) return kRowMemory;
        e.defineEntry(length, start);
      }
      return 0;
    }
    default:
      // A state word from 3 to 0x7FF changes nothing, yet still reports success.
      return 0;
  }
}

std::uint16_t CsegInf::defineEntry(std::uint16_t segment, std::uint32_t length) {
  // The dummy segment takes a fixed start, with no length or memory checks.
  if (segment == kDummySeg) {
    m_entries[segment].defineEntry(length, kDummyStartAddr);
    return 0;
  }
  if (segment <= 2) {
    const std::uint32_t start =
        segment == 0 ? 0 : static_cast<std::uint32_t>(std::uint64_t{segment} * length / 16 + 1);
    m_entries[segment].defineEntry(length, start);
    return 0;
  }
  // A length that is not a multiple of 16 is reported but still allocated. For example, 100 points
  // give kRowPointsDivisible while the segment is stored, unless an allocation row replaces it.
  std::uint16_t result = (length & 0xF) != 0 ? kRowPointsDivisible : 0;
  std::uint16_t row = 0;
  std::uint32_t free = 0;
  if (segment <= kScratchSeg) {
    row = allocate(segment, length, m_usrMaxSegLength, m_usrNextFree, m_usrFree, m_usrLastDefined);
    free = m_usrFree;
  } else if (segment <= kLastModSeg) {
    row = allocate(segment, length, kModMaxArbMem, m_modNextFree, m_modFree, m_modLastDefined);
    free = m_modFree;
  } else {
    row = kRowIllegalArgument;
    // The modulation area's free count is used only for the log line.
    free = m_modFree;
  }
  if (row != 0) result = row;
  if (result != 0) logDefineError("defineEntry", __LINE__, result, segment, length, free);
  return result;
}

void CsegInf::defineControlEntry(std::uint16_t segment, std::uint32_t base, const _SHW_CONTROLS_BITS_PARAM_& marker) {
  CRAMSegEntry* e = GetRamSegEntry(segment);
  if (e == nullptr) return;
  // With no marker words, the whole status word is cleared, so the entry becomes undefined and
  // loses its flags, while start and length stay.
  if (marker.wordCount == 0) {
    e->setStatus(0);
    return;
  }
  const std::uint32_t length =
      std::uint32_t{marker.firstWord} + marker.wordCount <= 15 ? 16 : (marker.wordCount / 8 + 2) * 16;
  e->defineEntry(length, marker.startUnit + base);
}

std::uint16_t CsegInf::setJumpSource(std::uint16_t value) {
  // This setter follows the same 0 unchanged, 1 changed, 2 out of range convention.
  if (value > 1) return 2;
  if (value == m_jumpSource) return 0;
  m_jumpSource = value;
  return 1;
}

std::uint16_t CsegInf::setJumpTiming(std::uint16_t value) {
  if (value > 1) return 2;
  if (value == m_jumpTiming) return 0;
  m_jumpTiming = value;
  return 1;
}

std::uint16_t CsegInf::StoreUserSegsInf(std::FILE* stream) const {
  if (stream == nullptr) return kRowIllegalArgument;
  std::array<std::uint8_t, kStoreHeaderSize> header{};
  LePut32(&header[kHdrNextFree], m_usrNextFree);
  LePut32(&header[kHdrFree], m_usrFree);
  LePut16(&header[kHdrLastDefined], m_usrLastDefined);
  LePut16(&header[kHdrActive], m_activeUserSeg);
  // The checksum is computed after the four fields are in place, so it covers them all.
  LePut32(&header[kHdrChecksum], headerChecksum(header.data()));
  if (std::fwrite(header.data(), header.size(), 1, stream) != 1) return kRowWriteFile;
  // Records run from kFirstUserSeg to the last defined segment inclusive, undefined ones among
  // them with length 0. Each record carries its flags as well as its state.
  for (std::uint32_t seg = kFirstUserSeg; seg <= m_usrLastDefined && seg < kEntryCount; ++seg) {
    const CRAMSegEntry& e = m_entries[seg];
    std::array<std::uint8_t, kStoreRecordSize> rec{};
    LePut32(&rec[kRecStart], e.getStartAdd());
    LePut32(&rec[kRecLength], e.getLength());
    LePut16(&rec[kRecStatus], e.getStatus1());
    // A failed write returns at once, leaving the records already written in the stream.
    if (std::fwrite(rec.data(), rec.size(), 1, stream) != 1) return kRowWriteFile;
  }
  return 0;
}

std::uint16_t CsegInf::RestoreUserSegsInf(std::FILE* stream) {
  if (stream == nullptr) return kRowIllegalArgument;
  std::array<std::uint8_t, kStoreHeaderSize> header{};
  if (std::fread(header.data(), header.size(), 1, stream) != 1) return kRowFileRead;
  // The header is checked before any state changes, so a bad checksum or a short read leaves the
  // table as it was.
  if (LeGet32(&header[kHdrChecksum]) != headerChecksum(header.data())) return kRowIllegalArgument;
  const std::uint16_t last = LeGet16(&header[kHdrLastDefined]);
  // Records beyond the dummy segment would overwrite the modulation area.
  if (last > kDummySeg) return kRowIllegalArgument;
  // The counters are taken from the header before the records are read.
  m_usrNextFree = LeGet32(&header[kHdrNextFree]);
  m_usrFree = LeGet32(&header[kHdrFree]);
  m_usrLastDefined = last;
  m_activeUserSeg = LeGet16(&header[kHdrActive]);
  // One record is read per segment, the same count the store writes for this header.
  for (std::uint32_t seg = kFirstUserSeg; seg <= last; ++seg) {
    std::array<std::uint8_t, kStoreRecordSize> rec{};
    if (std::fread(rec.data(), rec.size(), 1, stream) != 1) {
      // A short stream replaces the header values just taken with a freshly reset user area.
      initUserTable(0);
      return kRowFileRead;
    }
    // The whole status word, flags included, is restored as stored.
    m_entries[seg] = CRAMSegEntry(LeGet32(&rec[kRecStart]), LeGet32(&rec[kRecLength]), LeGet16(&rec[kRecStatus]));
  }
  return 0;
}
