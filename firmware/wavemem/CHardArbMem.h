#pragma once
// Sample data between the firmware and the arbitrary-waveform memory of one channel pair
// (a part): write buffers in the FPGA's group format with the marker bits inside, the
// memory window of a segment, bursts through the part's data port, the marker moves
// that read memory back, change only the marker bits and write it again, and a plain
// read-back of a segment.
//
// A write burst: prepareHW4write opens the segment's window (stopping the part once
// until its device settings are applied again), the words go to the data port, six
// zero words end the burst. Data position p of a segment lies in data unit p / 16,
// memory unit start + 1 + p / 16 (the first unit holds the segment's prefix).
//
// The standard-wave, user-wave and digital-data writers derive from it. Used on the
// main thread, and by the download adapter's merge and read-back on the thread that
// receives a remote block while the main thread waits for it. No lock of its own.
#include <array>
#include <cstdint>

#include "firmware/hardware/CCntrlReg.h"
#include "firmware/wavemem/SHW_CONTROLS_BITS_PARAM.h"
#include "firmware/wavemem/SWAVEREADBUF.h"
#include "firmware/wavemem/SWAVEWRITEBUF.h"

class CImageInstr;

class CHardArbMem {
 public:
  static constexpr std::uint16_t kDataPortPart0 = 0x1404;
  static constexpr std::uint16_t kDataPortPart1 = 0x1804;
  static constexpr std::uint16_t kDataPortDigital = 0x0104;
  // Marker bits in the sample words, by marker 0/1.
  static constexpr std::uint16_t marker_mask[2] = {0x1000, 0x2000};
  // prepareWriteBuf flags.
  static constexpr std::uint16_t kWithPrefix = 0x0001;
  static constexpr std::uint16_t kShift14Bit = 0x8000;
  // prepareHW4write access modes.
  static constexpr std::uint16_t kRead = 1;
  static constexpr std::uint16_t kWrite = 2;
  // Words that end every burst.
  static constexpr std::uint32_t kClosingZeros = 6;
  // The cyclic writer's block: 64 groups (1024 points).
  static constexpr std::uint32_t kBlockGroups = 64;
  // Segment entries of the marker paths.
  static constexpr std::uint16_t kMarkerEntryUser = 32004;  // + marker
  static constexpr std::uint16_t kMarkerEntryStd = 32006;   // + marker
  static constexpr std::uint16_t kWorkEntry = 32008;
  // The marker paths' window.
  static constexpr std::uint32_t kMarkerWindowPoints = 1024;
  static constexpr std::uint32_t kMinWindowPoints = 32;

  explicit CHardArbMem(std::uint16_t part = 0);
  virtual ~CHardArbMem() = default;
  CHardArbMem(const CHardArbMem&) = default;
  CHardArbMem& operator=(const CHardArbMem&) = default;

  // The data port of a part (0x1404 for part 0, 0x1804 for any other).
  static std::uint16_t dataPortOf(std::uint16_t part) { return part == 0 ? kDataPortPart0 : kDataPortPart1; }
  // Groups a writer sends for `len` points: the prefix and every whole group of 16.
  static std::uint32_t groupsFor(std::uint32_t len) { return len / 16 + 1; }

  // --- write buffers (len / 16 data groups; buffers of len / 16 + 1 groups) ---
  // The prefix group first with kWithPrefix (16 copies of each half's first sample),
  // then the data groups; kShift14Bit shifts every word written right by 2; marker
  // records (null: none) are set afterwards, marker 1 then marker 2, from data group 0
  // when flags is exactly kWithPrefix, from the buffer's first group otherwise, and
  // never past the buffer.
  static void prepareWriteBuf(const std::uint16_t* ch1, const std::uint16_t* ch2,
                              const _SHW_CONTROLS_BITS_PARAM_* params, _SWAVEWRITEBUF_* buf, std::uint16_t flags,
                              std::uint32_t len);
  // One source for both halves.
  static void prepareWriteBuf(const std::uint16_t* ch, const _SHW_CONTROLS_BITS_PARAM_* params,
                              _SWAVEWRITEBUF_* buf, std::uint16_t flags, std::uint32_t len);
  // A source for words 0..15 and a constant for words 16..31.
  static void prepareWriteBuf(const std::uint16_t* ch, std::uint16_t value, const _SHW_CONTROLS_BITS_PARAM_* params,
                              _SWAVEWRITEBUF_* buf, std::uint16_t flags, std::uint32_t len);
  // A constant for words 0..15 and a source for words 16..31.
  static void prepareWriteBuf(std::uint16_t value, const std::uint16_t* ch, const _SHW_CONTROLS_BITS_PARAM_* params,
                              _SWAVEWRITEBUF_* buf, std::uint16_t flags, std::uint32_t len);
  // The same interleave into plain words, without markers (`extra` is not used).
  static void prepareWriteBuf(const std::uint16_t* ch1, const std::uint16_t* ch2, std::int32_t extra,
                              std::uint16_t* out, std::uint16_t flags, std::uint32_t len);

  // Sets (set == 1) or clears (any other value) one marker's words in `groups` groups
  // from `group`, which is the record's data unit startUnit.
  static void setHWControlBits(_SWAVEWRITEBUF_* group, const _SHW_CONTROLS_BITS_PARAM_& record, std::uint16_t set,
                               std::uint16_t mask, std::uint32_t groups);
  // Marks a stretch of a marker stream held in `count` words from stream index `base`:
  // `remaining` marker words from stream index `pos` (for base 0 the caller passes
  // `pos` as the marker word 8..15 of the first unit's second half); both advance.
  static void setHWControlBits1(std::uint16_t* words, std::uint32_t count, std::uint32_t base,
                                std::uint32_t& remaining, std::uint32_t& pos, std::uint16_t set, std::uint16_t mask);
  // 16-bit to 14-bit samples (w >> 2): all words of `groups` groups; n words in place;
  // n words copied.
  static void shiftWaveValues(_SWAVEWRITEBUF_* buf, std::uint32_t groups);
  static void shiftWaveValues(std::uint16_t* words, std::uint32_t n);
  static void shiftWaveValues(const std::uint16_t* src, std::uint16_t* dst, std::uint32_t n);

  // --- the memory window ---
  // Opens the window of segment `seg` of the part's table (part 2: part 0's entry on the
  // digital bank) for reading (1) or writing (2). False when it was not opened (no such
  // segment, the part could not be stopped, an exception): nothing may then be sent.
  bool prepareHW4write(std::uint16_t part, std::uint16_t seg, std::uint16_t rwMode, CImageInstr* img);
  // The same with the window given by start unit and length.
  bool prepareHW4write(std::uint16_t part, std::uint32_t start, std::uint32_t len, std::uint16_t rwMode,
                       CImageInstr* img);

  // --- writers ---
  // A whole segment from two sources of len samples, with both markers of the part.
  void writeArbMemory(std::uint16_t part, std::uint16_t seg, std::uint32_t len, const std::uint16_t* ch1,
                      const std::uint16_t* ch2, CImageInstr* img);
  // A whole segment from two sources repeated cyclically (a null or empty source gives
  // mid-scale), in blocks of 64 groups.
  void writeArbMemory1(std::uint16_t part, std::uint16_t seg, std::uint32_t len, const std::uint16_t* ch1,
                       std::uint32_t len1, const std::uint16_t* ch2, std::uint32_t len2, CImageInstr* img);
  // Pre-built groups of len points (no prefix), unchanged; with applyDevice the part's
  // device settings are applied again afterwards.
  void writePartArbMemory(std::uint16_t part, std::uint16_t seg, std::uint32_t len, std::uint8_t applyDevice,
                          const std::uint16_t* words, CImageInstr* img);
  // Pre-built groups of the prefix and len points; the device settings are applied again.
  void writeArbMemory(std::uint16_t part, std::uint16_t seg, std::uint32_t len, const std::uint16_t* words,
                      CImageInstr* img);

  // --- plain read-back (nothing of the instrument uses it; the marker moves and the
  // download adapter read two port words per memory word with their own loops) ---
  // The segment's window opened for reading, then one port read per word into `words`,
  // then six zero words: partReadWords(len) words for readPartArbMemory,
  // wholeReadWords(len) for both readArbMemory forms (the read-unit form fills
  // wholeReadWords(len) / 32 units). A window that does not open reads nothing.
  static std::uint32_t partReadWords(std::uint32_t len) { return 8 * len; }
  static std::uint32_t wholeReadWords(std::uint32_t len) { return 8 * len + 128; }
  void readPartArbMemory(std::uint16_t part, std::uint16_t seg, std::uint32_t len, std::uint16_t* words,
                         CImageInstr* img);
  void readArbMemory(std::uint16_t part, std::uint16_t seg, std::uint32_t len, std::uint16_t* words,
                     CImageInstr* img);
  void readArbMemory(std::uint16_t part, std::uint16_t seg, std::uint32_t len, _SWAVEREADBUF_* readBuf,
                     CImageInstr* img);

  // --- port routines ---
  static void WrDatBlockToHw(std::uint16_t port, const std::uint16_t* words, std::uint32_t n);
  static void WrStamPtsToHw(std::uint16_t port);

  // --- marker moves (read-modify-write of the marker bits only) ---
  // which: 1 marker 1, 2 marker 2, 3 both; 1 after handling them, 0 for any other value.
  std::uint16_t changeControlsManager(std::uint16_t part, std::uint16_t which, CImageInstr* img);
  // Moves one marker on segment `seg` through its marker-control entry.
  void changeMarker(std::uint16_t part, std::uint16_t marker, std::uint16_t controlEntry, std::uint16_t seg,
                    CImageInstr* img);
  // Sets (setMode 1) or clears (0) one marker's bits in the memory of segment `seg`: 1
  // when the memory was rewritten, else 0.
  std::uint16_t updateControlBits(std::uint16_t part, std::uint16_t seg, std::uint16_t mask, std::uint16_t setMode,
                                  std::uint16_t marker, std::uint8_t applyDevice, CImageInstr* img);
  std::uint16_t updateControlBits1(std::uint16_t part, std::uint16_t seg, std::uint16_t mask, std::uint16_t setMode,
                                   std::uint16_t marker, std::uint8_t applyDevice, CImageInstr* img);

  // The marker records of the last write or marker change (marker 1, marker 2).
  const std::array<_SHW_CONTROLS_BITS_PARAM_, 2>& getMarkerParams() const { return markerParams; }

 protected:
  std::array<_SHW_CONTROLS_BITS_PARAM_, 2> markerParams{};
  CCntrlReg dataPort;

 private:
  bool openWindow(std::uint16_t part, std::uint32_t start, std::uint32_t len, std::uint16_t rwMode,
                  CImageInstr* img);
  void readWords(std::uint16_t part, std::uint16_t seg, std::uint32_t count, std::uint16_t* words, CImageInstr* img);
  void computeMarkerParams(std::uint16_t part, std::uint16_t seg, std::uint32_t len, CImageInstr* img);
  static void applyDeviceSettings(std::uint16_t part, CImageInstr* img);
};
