#pragma once
// The download adapter: streams one binary download at a time (a remote waveform or
// digital-data block, a composed wave, a stored segment) into a channel pair's arbitrary
// memory or into the digital data memory.
//
// This header holds the adapter's state for the running download, its double-buffered
// staging area `WavBuff`, and the sample packing converters that lay the user's words out
// the way the memories expect them:
// - wave staging buffer (combined layout): 32-word groups, words 0-15 holding 16
//   consecutive points of pair index 1 (channel 2 or 4), words 16-31 the same points of
//   pair index 0 (channel 1 or 3); written to the pair's data port a part is exactly the
//   memory image of its points;
// - digital staging buffer: 32-bit digital words, half 0 (the lower-addressed 16-bit word)
//   belonging to pair index 0 and half 1 to pair index 1.
//
// Every converter has the same form: (pair index, source words, count, consumed out) ->
// the start of the words to send to the hardware (the active part of the buffer written,
// or the source itself in the two zero-copy cases). A converter takes at most `count`
// words, advances the fill counts of the buffer it writes, reads but never changes the
// download counters, never switches parts and never touches the hardware. The combined
// converters check their preconditions first and throw std::runtime_error with the
// member's assertion text, changing nothing.
//
// Threads: a download's blocks, and with them the converters, run on the thread that
// writes them (a receiving session's thread for a remote block) while the thread that
// started the download waits; the adapter takes no lock.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "firmware/wavemem/DWM_MODE.h"
#include "firmware/wavemem/IDwlAdapter.h"

class CImageInstr;
class CsegInf;
struct CDwlAdapterPeer;

class CDwlAdapter : public IDwlAdapter {
 public:
  // States of the download.
  enum DwlState : std::uint32_t { DWL_STATE_OFF = 0, DWL_STATE_ON = 1, DWL_STATE_ERR = 2 };

  // Points per channel and part of both staging buffers.
  static constexpr std::uint32_t kBuffCapacity = 1024;

  // Error rows.
  static constexpr std::uint16_t kRowSettingsConflict = 16;
  static constexpr std::uint16_t kRowReceiveFault = 75;
  static constexpr std::uint16_t kRowDwlSettingsConflict = 108;
  static constexpr std::uint16_t kRowUndefined = 115;
  static constexpr std::uint16_t kRowNotImplemented = 116;
  static constexpr std::uint16_t kRowAssertionFailed = 117;
  static constexpr std::uint16_t kRowRejected = 119;
  static constexpr std::uint16_t kRowNotApplicable = 121;
  static constexpr std::uint16_t kRowIllegalArgument = 123;

  // Data ports of the channel pairs and of the digital data; none for other channels.
  static constexpr std::uint16_t kPortPart0 = 0x1404;
  static constexpr std::uint16_t kPortPart1 = 0x1804;
  static constexpr std::uint16_t kPortDigital = 0x0104;
  static constexpr std::uint16_t kNoPort = 0xFFFF;

  // A staging area of two equal parts used alternately: a writer fills the active part,
  // sends it and switches to the other. The block holds 4 x capacity words, zero-filled
  // when allocated.
  class WavBuff {
   public:
    enum DatType : std::uint32_t { DT_SEPARATE = 0, DT_COMBINED = 1, DT_DIGITAL = 2 };

    WavBuff() = default;
    WavBuff(const WavBuff&) = delete;
    WavBuff& operator=(const WavBuff&) = delete;

    // Same capacity: keeps the block and only resets the part and the fill counts.
    // Otherwise replaces the block (none for n = 0). Then sets the layout.
    void Alloc(std::uint32_t n, DatType type);
    // Releases the block; capacity, part and fill counts back to 0.
    void Free();

    // Start of a part; null while unallocated.
    std::uint16_t* SubBuff(std::uint16_t part) const;
    std::uint16_t* ActSubBuff() const { return SubBuff(actPart); }
    // Where the samples of a pair index (digital: the part start) begin in a part.
    std::uint16_t* GetDatStart(std::uint16_t part, std::uint16_t idx) const;
    std::uint16_t* ChanDat(std::uint16_t idx) const { return GetDatStart(actPart, idx); }
    // The next write position of a pair index in the active part.
    std::uint16_t* GetWrPtr(std::uint16_t idx) const;
    bool IsFull(std::uint16_t idx) const { return fill[idx] >= capacity; }
    void SwitchPart() {
      actPart = static_cast<std::uint16_t>(1 - actPart);
      fill = {0, 0};
    }
    bool IsSepData() const { return datType == DT_SEPARATE; }
    bool IsCombData() const { return datType == DT_COMBINED; }
    bool IsDigData() const { return datType == DT_DIGITAL; }

    std::unique_ptr<std::uint16_t[]> data;   // 4 x capacity words
    std::uint32_t partBytes = 0;             // bytes of one part: 4 x capacity
    std::uint16_t actPart = 0;               // the part being filled
    std::array<std::uint32_t, 2> fill{};     // points (digital: entries) placed, per index
    std::uint32_t capacity = 0;              // points per channel and part
    DatType datType = DT_SEPARATE;
  };

  using AddToBuffFunc = const std::uint16_t* (CDwlAdapter::*)(std::uint16_t idx,
                                                              const std::uint16_t* src,
                                                              std::uint32_t count,
                                                              std::uint32_t& consumed);
  using WrBlockFunc = std::uint16_t (CDwlAdapter::*)(const std::uint16_t* words, std::uint32_t n);

  // Idle: state off, data format 0, no mode, no buffers, no writers.
  CDwlAdapter() = default;
  ~CDwlAdapter() override = default;

  // Binds the adapter to the instrument image; data format 0, download state reset.
  void Init(CImageInstr* image);
  // Releases both buffers and returns to idle (off, no mode, counters 0, slots empty).
  void ResetTmpInfo();
  static const char* DwlModeToStr(std::uint32_t mode) { return DwmModeToStr(static_cast<std::uint16_t>(mode)); }
  static const char* DwlStateToStr(std::uint32_t state);
  std::uint32_t GetDwlState() const { return dwlState; }

  // --- IDwlArbMem: segment tables and sequence tables go to the image; segment data
  // takes the adapter's streaming path ---
  std::uint16_t prepareSegTable(std::uint16_t chan, std::uint16_t mode, std::uint16_t numSegs,
                                std::uint16_t firstSeg, const std::uint32_t* lengths) override;
  // Starts a download of the segment's length converted to stream words.
  std::uint16_t prepareDownloadSeg(std::uint16_t chan, std::uint16_t seg, std::uint32_t len,
                                   std::uint16_t modeWord) override;
  std::uint16_t downloadBlock(std::uint16_t chan, std::uint32_t n, const std::uint16_t* bufA,
                              const std::uint16_t* bufB) override;
  std::uint16_t downloadDigitalBlock(std::uint16_t chan, std::uint32_t n, const std::uint32_t* words) override;
  // Ends the download (the arguments play no part).
  void endDownload(std::uint16_t chan, std::uint16_t code) override;
  std::uint16_t writeSeqTable(std::uint16_t chan, std::uint16_t seqNo, const DWL_SEQ_TBL_INF* table,
                              std::uint32_t count) override;

  // --- IDwlAdapter ---
  std::uint32_t GetDataFormat() const override { return datFormat; }
  std::uint16_t SetDataFormat(std::uint32_t format) override;
  std::uint16_t GetArbMemInFlashEn() const override { return 0; }
  std::uint16_t SetArbMemInFlashEn(std::uint16_t flag) override { return flag == 0 ? 0 : 2; }
  std::uint16_t StartWrArbMem(std::uint32_t len, std::uint16_t modeWord, std::uint16_t chan,
                              std::uint16_t seg) override;
  std::uint16_t WrArbMemBlock(const std::uint16_t* data, std::uint32_t n) override;
  std::uint16_t EndWrArbMem() override;
  std::FILE* GetWavFile(std::uint16_t) override { return nullptr; }
  std::uint16_t ReadArbMemory(std::uint16_t part, std::uint16_t seg, std::uint32_t start, std::uint32_t count,
                              std::uint16_t* dst) override;

  // Ends a download whose stream did not arrive complete, without a verdict: what was not
  // flushed is dropped, the segments are closed at the image and the adapter is idle.
  // Nothing happens while off. Always 0.
  std::uint16_t AbortWrArbMem() override;

  // --- port primitives ---
  // n words to the port, one register write each, counted in hwWrCount.
  std::uint16_t WrDatBlockToHw(std::uint16_t port, const std::uint16_t* words, std::uint32_t n);
  // Six words of 0 (not counted): the end of every burst.
  static std::uint16_t WrStamPtsToHw(std::uint16_t port);
  // n words, each read twice keeping the second.
  static std::uint16_t RdDataFromHw(std::uint16_t port, std::uint16_t n, std::uint16_t* dst);
  // The data port of a channel: 1, 2 part 0, 3, 4 part 1, 5 digital; 0xFFFF otherwise.
  static std::uint16_t GetHwCsAddr(std::uint16_t chan);
  // value into count points of pair index (digital: half) idx of a part, count clamped
  // to the capacity; the clamped count (0 for an unknown layout).
  static std::uint32_t ResetWavBuffDat(WavBuff& buffer, std::uint16_t part, std::uint16_t idx, std::uint16_t value,
                                       std::uint32_t count);

  // --- accessors of the download state ---
  static bool IsValidChanNo(std::uint16_t chan) { return chan >= 1 && chan <= 5; }
  // The part of the running download: 1 for channels 3 and 4, else 0.
  std::uint16_t DevActPart() const { return (chanNo == 3 || chanNo == 4) ? 1 : 0; }
  // The pair index of the download's channel (1 for channels 2 and 4) and its partner's.
  std::uint16_t ActChanPairIdx() const { return (chanNo == 2 || chanNo == 4) ? 1 : 0; }
  std::uint16_t DualChanPairIdx() const { return static_cast<std::uint16_t>(1 - ActChanPairIdx()); }
  // Data format 1 on channel 1 or 2: the download also writes a digital copy.
  bool IsActDwlWavToDig() const { return datFormat == 1 && (chanNo == 1 || chanNo == 2); }
  // Points per received sample as the data format states it (the format only takes 0
  // and 1, so always 1).
  std::uint32_t ArbWavResPts() const { return (datFormat & 0x1000) ? 2 : 1; }

  // --- converter selection ---
  // Chooses the wave converter from the flag word (0x1000, 0x4000, 0x8000), the mode and
  // the doubling: 0, or 117 for a mode without wave converters (slot unchanged).
  std::uint16_t SelectAddToWavBuffFunc(std::uint16_t flags, std::uint32_t mode, bool doubled);
  // Chooses the digital converter from the stored mode and flags: 0, or 123 for a mode
  // without digital converters (slot unchanged).
  std::uint16_t SelectAddWavToDigBuffFunc(bool doubled);

  // --- wave converters: AddToWavBuff[B]<placement><transform> ---
  // Placement 12 one channel into its half of each group, 13 one channel into both
  // halves, 22 both channels from a grouped stream. Transform 1 12-bit with markers,
  // 2 12-bit, 3 14-bit with markers, 4 14-bit. B: each word fills two points.
  const std::uint16_t* AddToWavBuff121(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuff122(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuff123(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuff124(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuffB121(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuffB122(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuffB123(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuffB124(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuff131(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuff132(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuff133(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuff134(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuffB131(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuffB132(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuffB133(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuffB134(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuff221(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuff222(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuff223(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuff224(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuffB221(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuffB222(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuffB223(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToWavBuffB224(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);

  // --- digital copies of wave words: AddWavToDigBuff<placement><kind> ---
  // Placement 1 single, 2 duplicate, 3 combined. Kind 1 12-bit and 2 14-bit with one
  // entry per word, 3 12-bit and 4 14-bit with two words averaged into one entry.
  const std::uint16_t* AddWavToDigBuff11(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddWavToDigBuff12(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddWavToDigBuff13(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddWavToDigBuff14(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddWavToDigBuff21(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddWavToDigBuff22(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddWavToDigBuff23(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddWavToDigBuff24(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddWavToDigBuff31(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddWavToDigBuff32(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddWavToDigBuff33(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddWavToDigBuff34(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);

  // --- digital data (channel 5) ---
  // Each word into both halves of an entry; word pairs as whole entries (low half first).
  const std::uint16_t* AddToDigBuff1(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);
  const std::uint16_t* AddToDigBuff2(std::uint16_t, const std::uint16_t*, std::uint32_t, std::uint32_t&);

 private:
  friend struct CDwlAdapterPeer;

  // --- segment preparation (the hardware is always written in combined groups) ---
  std::uint16_t DoPrepareDwlWavSeg(std::uint16_t seg, std::uint32_t points, std::uint16_t writeMode,
                                   bool prepSegTbl);
  std::uint16_t DoPrepareDwlDigSeg(std::uint16_t seg, std::uint32_t points, std::uint16_t writeMode,
                                   bool prepSegTbl);

  // --- prefix writers: the lead-in, then their block writer takes over ---
  std::uint16_t WrSegPrefix1(const std::uint16_t* words, std::uint32_t n);
  std::uint16_t WrSegPrefix2(const std::uint16_t* words, std::uint32_t n);
  std::uint16_t WrSegPrefix4(const std::uint16_t* words, std::uint32_t n);
  std::uint16_t WrSegPrefix5(const std::uint16_t* words, std::uint32_t n);
  std::uint16_t WrDigPrefix(const std::uint16_t* words, std::uint32_t n);
  std::uint16_t WrDigPrefix1(const std::uint16_t* words, std::uint32_t n);
  std::uint16_t WrDigPrefix2(const std::uint16_t* words, std::uint32_t n);
  std::uint16_t WrDigPrefix3(const std::uint16_t* words, std::uint32_t n);
  std::uint16_t WrDigPrefix5(const std::uint16_t* words, std::uint32_t n);

  // --- block writers ---
  std::uint16_t WrWavBlock1(const std::uint16_t* words, std::uint32_t n);
  std::uint16_t WrWavBlock2(const std::uint16_t* words, std::uint32_t n);
  std::uint16_t WrWavBlock4(const std::uint16_t* words, std::uint32_t n);
  std::uint16_t WrWavBlock5(const std::uint16_t* words, std::uint32_t n);
  std::uint16_t WrDigBlock1(const std::uint16_t* words, std::uint32_t n);
  std::uint16_t WrDigBlock3(const std::uint16_t* words, std::uint32_t n);

  // Shared by the block writers (the Part's steps, per writer kind).
  struct BlockRules;
  std::uint16_t RunWavBlock(const BlockRules& rules, const std::uint16_t* words, std::uint32_t n);
  std::uint16_t RunDigBlock(const BlockRules& rules, const std::uint16_t* words, std::uint32_t n);
  // The merge writer's flush at the cursor and the read-back of the next part.
  void MergeFlush(std::uint16_t idx, std::uint16_t port);
  // Lead-in values of the first sample of a channel.
  std::uint16_t WaveLeadIn(std::uint16_t v) const;
  std::uint16_t DigLeadIn(std::uint16_t v) const;
  // The segment table of the running download's part, and its scratch entry.
  CsegInf& SegTable(std::uint16_t part) const;
  // Opens a memory window through the image's user-wave writer; false when it did not open.
  bool OpenWindow(std::uint16_t part, std::uint16_t seg, std::uint16_t rwMode) const;
  // Passes words to the wave and then the digital block writer (those set); a row.
  std::uint16_t PassToWriters(const std::uint16_t* words, std::uint32_t n);
  // The row read back from the hardware (the flash holds no waveforms: 121).
  std::uint16_t ReadArbMemFromHw(std::uint16_t part, std::uint16_t seg, std::uint32_t start, std::uint32_t count,
                                 std::uint16_t* dst);
  // Ends the image's segments with the code (digital first).
  void CloseSegments(std::uint16_t waveCode, std::uint16_t digCode);

  // --- state of the running download, in this order ---
  CImageInstr* m_pimage = nullptr;
  std::uint32_t datFormat = 0;        // 0 normal, 1 also a digital copy (channels 1, 2)
  std::uint32_t dwlState = DWL_STATE_OFF;
  std::uint32_t dwlMode = DWM_MAX;    // the download mode; no mode while idle
  std::uint16_t dwlFlags = 0;         // 0x1000, 0x4000, 0x8000 of the mode word
  std::uint16_t chanNo = 0;           // 1 .. 4, or 5 for the digital data
  std::uint16_t segNo = 0;
  std::uint32_t dwlDatLen = 0;        // stream words announced
  std::uint32_t wavDatCount = 0;      // stream words taken by the wave converter
  WavBuff wavBuff;
  std::uint32_t hwWrExpected = 0;     // hardware words the download must write
  std::uint32_t hwWrCount = 0;        // hardware words written so far
  std::array<std::uint16_t, 32> resGroup{};  // words of an incomplete 32-word group
  std::uint16_t resCount = 0;
  std::uint32_t digDatCount = 0;      // stream words taken by the digital converter
  std::uint32_t digHalfIdx = 0;       // half of a digital word the single copy occupies
  WavBuff digBuff;
  WrBlockFunc wrWavBlock = nullptr;
  AddToBuffFunc addToWavBuff = nullptr;
  WrBlockFunc wrDigBlock = nullptr;
  AddToBuffFunc addToDigBuff = nullptr;
};
