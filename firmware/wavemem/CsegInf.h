#pragma once
// The segment table of one part (channel pair): for every segment number where the
// segment lies and how long it is, the allocation of memory to new segments, the
// part's segment-selection settings, the loading of whole layouts and the segment
// records that point the FPGA at a segment.
//
// Memory is counted in units of 16 points. A segment of L points takes L / 16 + 1 units
// from its start (the first unit holds its 16-point prefix); its stop address for the
// hardware is start + L / 16 - 1.
//
// Segment numbers of a part:
//   0            standard-wave segment (start 0)
//   1, 2         standard-wave short-burst segments (start n * L / 16 + 1)
//   3 .. 32002   user segments 1 .. 32000, allocated in the user area
//   32004/32005  marker-control entries of the two markers on the active user segment
//   32006/32007  marker-control entries of the two markers on standard-wave segment 0
//   32008        scratch entry of the memory writers
//   32009        dummy segment (start unit 0x800)
//   32010..33010 modulation segments, allocated in the modulation area
//   33011        spare entry
// Both areas start at unit 2061 and are allocated independently: they overlap.
//
// Threads: used on the main thread, and by the download adapter's merge and read-back
// on the thread that receives a remote block while the main thread waits for it. No
// lock of its own.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "firmware/wavemem/CRAMSegEntry.h"
#include "firmware/wavemem/IDwlDatManag.h"
#include "firmware/wavemem/SHW_CONTROLS_BITS_PARAM.h"

class CImageInstr;

class CsegInf : public IDwlDatManag {
 public:
  // Segment numbers.
  static constexpr std::uint16_t kStdSeg = 0;
  static constexpr std::uint16_t kFirstUserSeg = 3;
  static constexpr std::uint16_t kLastUserSeg = 32002;
  static constexpr std::uint16_t kMarkerCtlUser = 32004;  // + marker (0/1)
  static constexpr std::uint16_t kMarkerCtlStd = 32006;   // + marker (0/1)
  static constexpr std::uint16_t kScratchSeg = 32008;
  static constexpr std::uint16_t kDummySeg = 32009;
  static constexpr std::uint16_t kFirstModSeg = 32010;
  static constexpr std::uint16_t kLastModSeg = 33010;
  static constexpr std::uint16_t kLastModTableSeg = 33009;  // the last one the modulation reset clears
  static constexpr std::uint16_t kSpareSeg = 33011;
  static constexpr std::uint32_t kEntryCount = 33012;
  // Areas.
  static constexpr std::uint32_t kUsrStartAddr = 2061;
  static constexpr std::uint32_t kModStartAddr = 2061;
  static constexpr std::uint32_t kModMaxArbMem = 16000000;
  static constexpr std::uint32_t kMinSegLength = 192;
  static constexpr std::uint32_t kDummyStartAddr = 0x800;
  // The external-jump table: segment 0 and user segments 1 .. 255.
  static constexpr std::uint16_t kExtJumpRecords = 256;
  // Whole user tables: one 32-bit length per user segment from table segment 3.
  static constexpr std::uint32_t kUserItemSize = 4;

  // Error rows.
  static constexpr std::uint16_t kRowMemory = 20;
  static constexpr std::uint16_t kRowPointsDivisible = 67;
  static constexpr std::uint16_t kRowWriteFile = 70;
  static constexpr std::uint16_t kRowFileRead = 100;
  static constexpr std::uint16_t kRowAssertion = 117;
  static constexpr std::uint16_t kRowDataSize = 122;
  static constexpr std::uint16_t kRowIllegalArgument = 123;

  // Store/restore stream: a 16-byte header, then 16 bytes per entry 3 .. last defined.
  static constexpr std::size_t kStoreHeaderSize = 16;
  static constexpr std::size_t kStoreRecordSize = 16;

  // The entries exist, undefined; the counters wait for init(0).
  CsegInf();
  ~CsegInf() override = default;
  CsegInf(const CsegInf&) = default;
  CsegInf& operator=(const CsegInf&) = default;

  // --- the table ---
  // Mode 0 resets the whole table (entries 0 .. 33009, both areas, jump source BUS,
  // jump timing IMMediate, must-write flag clear); any other mode changes nothing.
  void init(std::uint16_t mode);
  // Empties the user area: the user segments, the memory writers' scratch entry and the
  // marker-control entries of the active user segment are given CRAMSegEntry::init(mode);
  // the standard-wave segments 0, 1, 2, their marker-control entries 32006/32007 and the
  // dummy segment stay. The area's capacity is read again here.
  void initUserTable(std::uint16_t mode);
  // Empties the modulation area (entries 32010 .. 33009).
  void initModTable(std::uint16_t mode);

  // Defines a segment (the allocator); an error row, 0 on success. 67 (a length that is
  // not a multiple of 16) still defines the segment.
  std::uint16_t defineEntry(std::uint16_t segment, std::uint32_t length);
  // Places a marker-control entry over the marker words of a placement record: at unit
  // record.startUnit + base, 16 points long when firstWord + wordCount <= 15, else
  // (wordCount / 8 + 2) x 16 points; a record without words undefines the entry.
  void defineControlEntry(std::uint16_t segment, std::uint32_t base, const _SHW_CONTROLS_BITS_PARAM_& marker);
  // The entry of numbers 0 .. 33011; null beyond.
  CRAMSegEntry* GetRamSegEntry(std::uint32_t segment);
  const CRAMSegEntry* GetRamSegEntry(std::uint32_t segment) const;

  // --- queries ---
  std::uint16_t getLastDefinedSegment() const { return m_usrLastDefined; }
  std::uint16_t getActiveUserSegment() const { return m_activeUserSeg; }
  std::uint32_t getFreeArbMem() const { return m_usrFree; }
  std::uint32_t getNextFreeAddr() const { return m_usrNextFree; }
  std::uint32_t getMaxSegLength() const { return m_usrMaxSegLength; }
  std::uint16_t getModLastDefinedSegment() const { return m_modLastDefined; }
  std::uint32_t getModFreeArbMem() const { return m_modFree; }
  std::uint32_t getModNextFreeAddr() const { return m_modNextFree; }
  std::uint16_t getJumpSource() const { return m_jumpSource; }
  std::uint16_t getJumpTimng() const { return m_jumpTiming; }
  std::uint8_t getMustWriteExtMem() const { return m_mustWriteExtMem; }
  static std::uint32_t UsrStartAddr() { return kUsrStartAddr; }
  // The instrument's arbitrary-memory capacity in points.
  static std::uint32_t UsrMaxArbMem();
  static std::uint32_t ModStartAddr() { return kModStartAddr; }
  static std::uint32_t ModMaxArbMem() { return kModMaxArbMem; }
  static std::uint32_t computeStopAddr(std::uint32_t start, std::uint32_t length) { return start + length / 16 - 1; }

  // --- setters ---
  void setActiveUserSegment(std::uint16_t segment) { m_activeUserSeg = segment; }
  void setMustWriteExtMem(std::uint8_t flag) { m_mustWriteExtMem = flag; }
  // 0 BUS, 1 EXTernal / 0 COHerent, 1 IMMediate: 2 for another value (nothing stored),
  // 0 unchanged, 1 changed.
  std::uint16_t setJumpSource(std::uint16_t value);
  std::uint16_t setJumpTiming(std::uint16_t value);

  // --- the user area in a file (C stream) ---
  std::uint16_t StoreUserSegsInf(std::FILE* stream) const;
  std::uint16_t RestoreUserSegsInf(std::FILE* stream);

  // --- whole layouts ---
  // Defines `count` consecutive segments from `first` with the lengths given. A run
  // with first > 32009 and first + count <= 33010 lies in the modulation area, any
  // other in the user area (first >= 3, first + count <= 32002, else 123). Mode 1
  // loads a new table of that area: every length is checked against the emptied area
  // first (in the user area a zero length is skipped), and only a table that fits
  // replaces the old one; a refused table returns the row of its first failing length
  // and leaves the area as it was. Any other mode defines the segments into the table
  // as it stands and stops at the first error.
  std::uint16_t prepareSegTable(std::uint16_t mode, std::uint16_t count, std::uint16_t first,
                                const std::uint32_t* lengths);
  // The user table as 32-bit lengths (undefined segments as 0) up to the last defined
  // segment: `count` = items written plus one for every defined segment that found no
  // room. Always 0.
  std::uint16_t ReadUserSegTable(void* buffer, std::uint32_t size, std::uint32_t& count,
                                 std::uint32_t& itemSize) const;

  // --- the chunked user-table download (staged: the table changes only at its end) ---
  std::uint16_t PreDownload(DwlContext* ctx, std::uint32_t& itemSize, std::uint32_t& itemsPerChunk) override;
  std::uint16_t DwonloadItemsChunk(const std::uint8_t* data, std::uint32_t count, std::uint32_t firstItem,
                                   DwlContext* ctx) override;
  std::uint16_t EndDownload(DwlContext* ctx) override;
  std::uint16_t AbortDownload(DwlContext* ctx, bool discard) override;

  // --- segment records (the register bank of the image) ---
  // One record (start, stop, count, flags 0) on bank 0 or 1 in segment-table mode.
  static void writeSegInf(std::uint16_t part, std::uint32_t start, std::uint32_t length, std::uint32_t count,
                          CImageInstr* image);
  // The same on the digital data bank.
  static void writeSegInf(std::uint32_t start, std::uint32_t length, std::uint32_t count, CImageInstr* image);
  // The record of a table entry (0 .. 33011; larger numbers do nothing).
  void writeSegInf(std::uint16_t part, std::uint16_t segment, std::uint32_t count, CImageInstr* image) const;
  // A record without changing the bank's sequencer mode (a segment changed while the
  // part plays).
  static void writeCoherentSegInf(std::uint16_t part, std::uint32_t start, std::uint32_t length,
                                  std::uint32_t count, CImageInstr* image);
  // The external-jump table: 256 records on bank 0, 1 or 2 (segment 0, then user
  // segments 1 .. 255, an undefined one as segment 0).
  void writeExtJumpInf(std::uint16_t bank, CImageInstr* image) const;

 private:
  // Allocation of one segment in an area (state rules of the allocator).
  std::uint16_t allocate(std::uint16_t segment, std::uint32_t length, std::uint32_t maxLength,
                         std::uint32_t& nextFree, std::uint32_t& free, std::uint16_t& lastDefined);
  // The row of the first length that would not load into the emptied area, with its
  // index; 0 when the whole run fits.
  std::uint16_t checkFreshRun(std::uint16_t first, std::uint16_t count, const std::uint32_t* lengths,
                              bool modulation, bool skipZero, std::uint32_t* failed) const;
  // Loads a run checked by checkFreshRun into the emptied area.
  std::uint16_t loadRun(std::uint16_t first, std::uint16_t count, const std::uint32_t* lengths, bool modulation,
                        bool skipZero);
  // One segment record, the sequencer mode set first when asked; logs its exceptions
  // with the operation's name.
  static void writeRecord(const char* op, std::uint16_t bank, std::uint32_t start, std::uint32_t length,
                          std::uint32_t count, bool setMode, CImageInstr* image);
  void dropStage();
  static void logDefineError(const char* op, long line, std::uint16_t row, std::uint16_t segment,
                             std::uint32_t length, std::uint32_t free);

  std::vector<CRAMSegEntry> m_entries;
  // user area
  std::uint32_t m_usrNextFree = 0;
  std::uint32_t m_usrFree = 0;
  std::uint16_t m_usrLastDefined = 0;
  std::uint16_t m_activeUserSeg = 0;
  std::uint16_t m_jumpSource = 0;
  std::uint16_t m_jumpTiming = 0;
  std::uint32_t m_usrMaxSegLength = 0;
  // modulation area
  std::uint32_t m_modNextFree = 0;
  std::uint32_t m_modFree = 0;
  std::uint16_t m_modLastDefined = 0;
  std::uint8_t m_mustWriteExtMem = 0;
  // The lengths of a chunked download until it ends: which items arrived and the sum
  // of their lengths.
  bool m_stageOpen = false;
  std::vector<std::uint32_t> m_stage;
  std::vector<bool> m_staged;
  std::uint32_t m_stagedCount = 0;
  std::uint64_t m_stagedSum = 0;
};
