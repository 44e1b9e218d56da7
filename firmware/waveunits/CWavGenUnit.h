#pragma once
// A generator unit ties the waveform generator(s) of the waveform library to one channel
// pair ("part") and to a fixed share of that pair's arbitrary memory: a first segment, a
// number of segments, a memory size and one system sequence. On request it has its
// generator design the wave and writes the design into the instrument through the
// memory writer (IDwlArbMem): the segment table, every segment's samples and, when the
// design plays through the sequencer, the rows of the unit's system sequence. Between
// builds it forwards parameter, table and marker requests to the generator that serves
// the addressed channel.
//
// The unit is abstract: it knows its generators only through NumWavGenObjs and
// GetWavGen. With one generator a pair plays one design in the memory writer's duplicate
// mode, or the I and Q scripts of an I/Q design in its double mode; when I and Q cannot
// play together the I script alone is written in the zeroed mode. With two generators
// each channel has its own generator and the two designs play together.
//
// Channels are user channels 1 to 4; part 0 serves 1 and 2, part 1 serves 3 and 4. All
// operations run on the main thread.
#include <cstdint>

#include "firmware/foundation/DataDownloadType.h"
#include "firmware/foundation/Log.h"
#include "firmware/wavemem/IDwlArbMem.h"
#include "wavgen/modulation/IWavGen.h"
#include "wavgen/modulation/IWavParams.h"

union _ALL_TYPE_;
struct S_GenAtt;

class CWavGenUnit {
 public:
  using IBaseConsts = KavorElectronics::WavGen::IBaseConsts;
  using IWavGen = KavorElectronics::WavGen::IWavGen;
  using IWavScript = KavorElectronics::WavGen::IWavScript;
  using WriteSegs = KavorElectronics::WavGen::WriteSegs;
  using IGetWavParams = KavorElectronics::WavGen::IGetWavParams;
  using ISetWavParams = KavorElectronics::WavGen::ISetWavParams;

  static constexpr std::uint16_t kRowUndefined = 115;
  static constexpr std::uint16_t kRowAssertion = 117;

  // A new unit: part 0, generator 0, pair mode 1, no constants, the rebuild flag set;
  // the memory share is set by Init.
  CWavGenUnit() = default;
  virtual ~CWavGenUnit() = default;
  CWavGenUnit(const CWavGenUnit&) = delete;
  CWavGenUnit& operator=(const CWavGenUnit&) = delete;

  // --- life cycle and memory share ---
  // Stores the share, current generator 0, the rebuild flag, pair mode 1 (one generator)
  // or 5 (two), then initialises every generator with its id: the part with one
  // generator, 1 and 2 (part 0) or 3 and 4 (part 1) with two. The constants and the
  // logger are borrowed.
  virtual void Init(std::uint32_t part, const IBaseConsts& consts, std::uint32_t memory, std::uint16_t firstSeg,
                    std::uint16_t numSegs, std::uint16_t sysSeq, std::uint32_t maxSeqLines, ::ILogger* logger);
  // Current generator 0, the rebuild flag, the pair mode as at Init, then every generator's Reset.
  virtual void Reset();
  // Every generator drops its designed scripts; the rebuild flag is set.
  virtual void ClearTempInfo();
  // Nothing for null or this unit; otherwise CopyWavGenUnitInfo, then each generator that
  // both units have copies the other's common settings.
  virtual void CopyCommonInfo(const CWavGenUnit* other);
  // 0 unchanged, 1 changed, 2 rejected. All five values are stored when any differs;
  // then each generator gets its new bounds in order, and the first that rejects them
  // stops the loop (the stored values stay). Any non-zero result sets the rebuild flag.
  virtual std::uint16_t SetArbMemProps(std::uint32_t memory, std::uint16_t firstSeg, std::uint16_t numSegs,
                                       std::uint16_t sysSeq, std::uint32_t maxSeqLines);
  // Each output may be null.
  virtual void GetArbMemProps(std::uint32_t* memory, std::uint16_t* firstSeg, std::uint16_t* numSegs,
                              std::uint16_t* sysSeq, std::uint32_t* maxSeqLines) const;
  // The rebuild flag, or else the first generator that needs a new design.
  virtual bool IsRebuildNeeded(std::uint16_t amplType, std::uint8_t runFlag) const;
  // Designs the wave of the generator serving `channel` (when it needs a design) and
  // writes it through `mem`: segment table (prepareSegTable with segTableMode), segments
  // and, with the sequencer, the system sequence. An error row, 0 on success; nothing is
  // thrown. A failed build leaves what the memory writer had accepted and sets the
  // rebuild flag; success clears it. The pair-mode fallbacks apply to this build only.
  virtual std::uint16_t CreateWave(std::uint16_t channel, IDwlArbMem& mem, std::uint16_t amplType,
                                   std::uint8_t runFlag, std::uint8_t segTableMode);
  // Unless `other` is this unit: current generator, pair mode, constants, logger and
  // rebuild flag. Part, memory share and sequence stay.
  virtual void CopyWavGenUnitInfo(const CWavGenUnit& other);

  // --- the generators, supplied by the concrete units ---
  virtual std::uint32_t NumWavGenObjs() const = 0;
  virtual IWavGen* GetWavGen(std::uint32_t index) = 0;
  virtual const IWavGen* GetWavGen(std::uint32_t index) const = 0;
  virtual ISetWavParams* ISetParams(std::uint32_t index) = 0;
  virtual const IGetWavParams* IGetParams(std::uint32_t index) const = 0;

  // 1, 2 and 5 (DWM_DUPLICATE, DWM_ZEROED, DWM_DOUBLE): 0 when equal to the stored mode,
  // else stored with the rebuild flag set and 1; any other value 2, nothing changed.
  std::uint16_t SetDualChanMode(std::uint32_t mode);
  std::uint32_t PartId() const { return m_partId; }
  std::uint32_t GetDualChanMode() const { return m_pairMode; }
  std::uint32_t GetCurrentGenIdx() const { return m_curGen; }

  // --- channel rules ---
  // Channels 1 and 2 for part 0, 3 and 4 for part 1.
  bool IsValidChanNo(std::uint16_t channel) const;
  // 1 for channel 2 or 4 of a two-generator unit, otherwise 0.
  std::uint32_t GetGenIdx(std::uint16_t channel) const;
  // The partner of generator `index`: 1 for 0 in a two-generator unit, otherwise 0.
  std::uint32_t GetDualGenIdx(std::uint32_t index) const;

  // --- building blocks of a build ---
  // True for the same script; otherwise only when segment count, total length, line
  // count, sequencer use, sample clock (exactly), every segment length and every sequence
  // line agree (tested in that order). A missing script never synchronises.
  static bool CanSynchronize(const IWavScript* a, const IWavScript* b);
  // True for the same generator; otherwise both must agree on the burst count and then
  // on the once count (whether needed and, when both need it, the count).
  static bool TestConistency(const IWavGen* g, const IWavGen* d);

  // --- outputs, markers and the settings cache's queries ---
  // Bits 0/1: amplitude/offset of entry 0; bits 2/3: those of entry 1. One generator
  // fills entry 0 and entry 1 is a copy (0, 5, 10 or 15). The caller zeroes the arrays.
  std::uint8_t ShouldSetOutputSettings(float ampl[2], float offs[2]) const;
  // Generator 0's answer.
  bool IsMarkerDefined() const;
  // `sequence` (when given) receives the system sequence before any check. 0 for an
  // invalid channel or no marker (arrays untouched); otherwise entry 0 from the design's
  // script, copied to entry 1 (a two-generator pair in double mode fills entry 1 from
  // the partner), each segment plus the unit's first segment: 1 for a marker without
  // the sequencer, 3 with it, 0 when the script defines none.
  std::uint16_t GetMarkerInfo(std::uint16_t channel, std::uint32_t* sequence, std::uint32_t step[2],
                              std::uint32_t segment[2], std::uint32_t position[2]) const;
  // The current generator's script's sample clock; 0.0 when it has no script.
  double GetSclk() const;
  // The current generator's script plays through the sequencer; false without a script.
  bool IsSequencerUsed() const;
  bool ShouldSetOnceCount(std::uint32_t* count) const;
  bool ShouldSetBurstCount(std::uint32_t* count) const;
  bool IsRepTriggerUsed(double* period) const;

  // --- parameters and tables of the generator serving a channel ---
  // Ids 1500 to 1596 are first turned into the command they stand for. An invalid
  // channel: *err (when given) = 117, result 2.
  std::uint16_t SetParam(std::uint16_t channel, std::uint16_t id, const _ALL_TYPE_* value, std::uint16_t* err);
  // An invalid channel: *err (when given) = 117, result 0.
  int GetParam(std::uint16_t channel, std::uint16_t id, signed char* text, std::uint32_t size, S_GenAtt* value,
               std::uint16_t* err) const;
  // An invalid channel: 117.
  std::uint16_t GetParam(std::uint16_t channel, std::uint16_t id, _ALL_TYPE_* value) const;
  // An invalid channel: rows 0, row size 1, null.
  const void* GetTable(std::uint16_t channel, DataDownloadType type, std::uint32_t& rows,
                       std::uint32_t& rowSize) const;
  // An invalid channel: err = 117, result 2.
  std::uint16_t UpdateTable(std::uint16_t channel, DataDownloadType type, const void* data, std::uint32_t len,
                            bool native, std::uint16_t& err);
  // An invalid channel: 117.
  std::uint16_t GetTableLineStr(std::uint16_t channel, DataDownloadType type, std::uint32_t line, char* text,
                                std::uint32_t size) const;
  // An invalid channel: false.
  bool IsInSetupMode(std::uint16_t channel) const;

 protected:
  // The samples of every segment of two scripts of equal layout written in lock-step in
  // the double mode (A at position 0 of the pair, B at position 1). An error row.
  std::uint16_t DwlSegsNormalMode(std::uint16_t channel, WriteSegs* a, WriteSegs* b, std::uint16_t firstSeg,
                                  IDwlArbMem& mem);
  // The samples of every segment of one script in pair mode 1 (both channels) or 2 (the
  // addressed channel, the partner at mid-scale). An error row.
  std::uint16_t DwlSegsNonNormalMode(std::uint16_t channel, WriteSegs* script, std::uint32_t pairMode,
                                     std::uint16_t firstSeg, IDwlArbMem& mem);

 private:
  // Step, segment and position of one marker entry from a script: 0 (none), 1 or 3.
  std::uint16_t FillMarkerEntry(const IWavScript* script, std::uint32_t& step, std::uint32_t& segment,
                                std::uint32_t& position) const;
  const IWavScript* CurrentScript() const;
  void StoreShare(std::uint32_t memory, std::uint16_t firstSeg, std::uint16_t numSegs, std::uint16_t sysSeq,
                  std::uint32_t maxSeqLines);
  std::uint32_t DefaultPairMode() const;

  std::uint32_t m_partId = 0;
  std::uint32_t m_curGen = 0;
  std::uint32_t m_pairMode = 1;  // a DWM_MODE: 1, 2 or 5
  std::uint32_t m_memory = 0;
  std::uint16_t m_firstSeg = 0;
  std::uint16_t m_numSegs = 0;
  std::uint16_t m_sysSeq = 0;
  std::uint32_t m_maxSeqLines = 0;
  bool m_rebuild = true;
  const IBaseConsts* m_consts = nullptr;  // borrowed
  ::ILogger* m_logger = nullptr;          // borrowed
};
