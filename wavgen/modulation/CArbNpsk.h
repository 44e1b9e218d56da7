#pragma once
// N-phase shift keying: each symbol of the list selects one phase of a constellation of
// equal-magnitude points. Type 0 ("PSK") keys the carrier between two free phases on one
// channel through the amplitude/phase-hop engine; types 1-7 (BPSK, QPSK, offset QPSK,
// pi/4-DQPSK, 8PSK, 16PSK and a user table of 2..256 phases) are designed on the two
// channels of the pair as I and Q, baseband or on the carrier, by the I/Q engine.
//
// The two levels of the two-level base are the phases of type 0 in degrees (bit 0 the
// start phase, bit 1 the shifted phase). Offset QPSK shows two map entries per symbol, so
// its design runs the engine at twice the symbol rate: a symbol lasts one symbol period.
//
// Every failed design after the parameter check is row 76 ("Modulation build error").
// The user table downloads in chunks (data type 20) staged: it is committed, as SetUserTable
// commits a table, only when every row arrived and every phase is finite.
#include <array>
#include <cstdint>
#include <memory>

#include "wavgen/core/CAPHop.h"
#include "wavgen/digmod/CDigIQMod.h"
#include "wavgen/digmod/IDigModMap.h"
#include "wavgen/modulation/CArbBsk.h"
#include "wavgen/modulation/CUserTblStage.h"
#include "wavgen/modulation/CwCtrl.h"

namespace KavorElectronics::WavGen {

enum NpskMod_t : uint32_t {
  NPSK_PSK = 0,
  NPSK_BPSK = 1,
  NPSK_QPSK = 2,
  NPSK_OQPSK = 3,
  NPSK_DQPSK = 4,
  NPSK_8PSK = 5,
  NPSK_16PSK = 6,
  NPSK_USER = 7,
};

class CArbNpsk : public CArbBsk {
 public:
  static constexpr uint32_t kMaxUserTblLen = 256;
  static constexpr uint16_t kUserTblDatType = 20;  // DDT_PSK_USR_TBL

  CArbNpsk() = default;
  CArbNpsk(const IModulatConsts& consts, ::ILogger* logger) { CArbNpsk::Init(consts, logger); }
  ~CArbNpsk() override = default;

  // Constants and logger, both engines bound to them, then the defaults.
  void Init(const IModulatConsts& consts, ::ILogger* logger) override;
  // Type "PSK" with 0 and 180 degrees, one bit per symbol, the list 0,1,0,1,0,1,0,1, rate
  // 1e4, carrier 1 MHz off, no user table, I/Q compatibility off; no design.
  void ResetInfo() override;
  // The demo defaults of a type: its phases or user table, its default list, rate and
  // carrier; tolerances, the compatibility flag and other types' user table stay. Row 123
  // for a type out of range.
  uint16_t LoadDefaultParams(NpskMod_t type);

  NpskMod_t GetModType() const { return modType_; }
  // 2 with row 123 outside 0..7.
  uint16_t SetModType(NpskMod_t type);
  double GetCwFreq() const { return cwFreq_; }
  // ValidateCwFreq's row: 2.
  uint16_t SetCwFreq(double freq);
  CwCtrl_t GetCwCtrl() const { return cwCtrl_; }
  // Any value but 0 switches the carrier on; true when that changed anything.
  bool SetCwCtrl(CwCtrl_t ctrl);
  bool IsHiIqCompatibility() const { return hiIqCompatibility_; }
  bool SetIqCompatibility(bool on);

  // The user phases in degrees, each in [0, 360); row size 8.
  const double* GetUserTable(uint32_t& count, uint32_t& rowSize) const;
  // 2 with ValidateUserTable's row; otherwise the phases (PC layout unless `native`)
  // brought into [0, 360) and stored, entries from `count` on kept; in type 7 the bits
  // per symbol follow the count. 1 when anything changed.
  uint16_t SetUserTable(const double* phases, uint32_t count, bool native);
  // 0 and log2(count) through `bits` for 2, 4, ..., 256 entries, else 77 (`bits` 0).
  uint16_t ValidateUserTblLen(uint32_t count, uint8_t* bits) const;
  // ValidateUserTblLen's row, or 77 for null phases with a count or a phase that is not
  // finite.
  uint16_t ValidateUserTable(const double* phases, uint32_t count, bool native, uint8_t* bits) const;
  // Eight phases 45 degrees apart.
  void InitDefUserTbl();
  // min(capacity, 8) phases evenly around the circle; 123 for a null buffer with a
  // capacity.
  uint16_t LoadDemoUserTable(double* phases, uint32_t capacity, uint32_t* count) const;
  // The first failing row: list (77), rate (123), a list longer than 10 s (123), the user
  // table size of type 7 (77), the carrier of type 0 or of a carrier that is on (123).
  uint16_t ValidateNPSKParams() const;

  // ---- IModWaveBase ----
  uint16_t DesignWave(uint16_t actAmplType) override;
  // Drops both engines' designs; a design is needed.
  void ClearTempInfo() override;
  bool IsIQModulation() const override { return modType_ != NPSK_PSK; }
  ModScript* GetModScript() override { return &apHop_; }
  const ModScript* GetModScript() const override { return &apHop_; }
  ModScript* GetIQModSqript(IQAxis axis) override { return &digIQMod_.GetIQModScript(axis); }
  const ModScript* GetIQModSqript(IQAxis axis) const override { return &digIQMod_.GetIQModScript(axis); }
  uint8_t ShouldSetOutputSettings(float* ampl, float* offs) const override;

  double GetSclk() const;
  bool IsSequencerUsed() const;
  // The marked symbol's place in the built script (zeros without one): the I/Q engine's
  // axis I for 0, Q for any other value, or the single-channel engine for type 0. The
  // answer is whether that script uses the sequencer.
  bool GetSyncPos(uint8_t axis, uint32_t& segment, uint32_t& offset, uint32_t& line) const;
  // Offset QPSK counts two map entries per symbol.
  uint32_t GetMarkerOffset() const override;
  // Also carrier, type, user table, flag and both engines; 1 when anything changed.
  uint16_t CopyInfo(const CArbNpsk& other);

  // ---- CDigModData / CArbBsk ----
  uint8_t ModLevel() const override { return modLevel_; }
  bool IsValidSymbol(unsigned char) const override { return true; }
  uint32_t GetMinSymbolsListLen() const override;
  uint32_t GetMaxSymbolsListLen() const override;
  uint32_t GetDefSymbolsListLen() const override;
  // 117 without constants; 123 outside 0.1..2.5e8 symbols/s or not finite.
  uint16_t ValidateSymbolsRate(double rate) const override;
  uint16_t GetSYLDatType() const override { return 19; }  // DDT_PSK_TBL
  double NormalizeSymbolLevel(double level) const override;
  // Every finite phase; 123 otherwise.
  uint16_t ValidateSymbolLevel(double level) const override;
  double DefSymbolLevel(BitLevel bit) const override { return bit == BIT_1 ? 180.0 : 0.0; }
  // 117 without constants; 123 outside 1e4..1e9 Hz or not finite.
  uint16_t ValidateCwFreq(double freq) const override;

  // ---- chunked downloads: the symbol list (19) and the user table (20) ----
  uint16_t PreDownload(DwlContext* ctx, uint32_t& itemSize, uint32_t& itemsPerChunk) override;
  uint16_t DwonloadItemsChunk(const uint8_t* data, uint32_t count, uint32_t firstItem, DwlContext* ctx) override;
  uint16_t EndDownload(DwlContext* ctx) override;
  uint16_t AbortDownload(DwlContext* ctx, bool restore) override;

  const ModCore::CAPHop& APHop() const { return apHop_; }
  const ModCore::CDigIQMod& DigIQMod() const { return digIQMod_; }

 protected:
  // The symbol map of the current type, on the heap (a seam for tests). Raises CError(123)
  // for a type out of range.
  virtual std::unique_ptr<ModCore::IDigModMap> CreateMap() const;

 protected:
  // The parameters (a test probe sets them directly).
  double cwFreq_ = 0.0;
  CwCtrl_t cwCtrl_ = CW_OFF;
  ModCore::CAPHop apHop_;
  NpskMod_t modType_ = NPSK_PSK;
  std::array<double, kMaxUserTblLen> userTbl_{};
  uint16_t userTblLen_ = 0;
  uint8_t modLevel_ = 1;
  ModCore::CDigIQMod digIQMod_;
  bool hiIqCompatibility_ = false;
  CUserTblStage userStage_{1};
};

}  // namespace KavorElectronics::WavGen
