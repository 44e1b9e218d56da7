#pragma once
// Quadrature amplitude modulation: each symbol of the list selects a point of a QAM
// constellation, always designed on the two channels of the pair as I and Q (baseband,
// or on the carrier) by the I/Q engine. Types: 16-, 64- and 256-QAM (square maps) and a
// user constellation of 2..256 points given as (I, Q) pairs, normalised so that the
// largest magnitude is 1.
//
// A failed design returns the engine's result as a row (123, 78, 116 or 76) or 76 after an
// exception. The user table downloads in chunks (data type 22) staged: it is committed, as
// SetUserTable commits a table, only when every row arrived and every value is finite.
#include <array>
#include <cstdint>
#include <memory>

#include "wavgen/digmod/CDigIQMod.h"
#include "wavgen/digmod/IDigModMap.h"
#include "wavgen/modulation/CShiftKeyMod.h"
#include "wavgen/modulation/CUserTblStage.h"
#include "wavgen/modulation/CwCtrl.h"

namespace KavorElectronics::WavGen {

enum NqamMod_t : uint32_t {
  NQAM_16 = 0,
  NQAM_64 = 1,
  NQAM_256 = 2,
  NQAM_USER = 3,
};

class CArbNqam : public CShiftKeyMod {
 public:
  static constexpr uint32_t kMaxUserTblLen = 256;
  static constexpr uint16_t kUserTblDatType = 22;  // DDT_NQAM_USR_TBL
  using Point = double[2];

  // Empty: no constants, no error, sine carrier, marker 1, rate and tolerances 0.
  CArbNqam();
  CArbNqam(const IModulatConsts& consts, ::ILogger* logger);
  ~CArbNqam() override = default;

  // Constants and logger, the engine bound to them, then the defaults.
  void Init(const IModulatConsts& consts, ::ILogger* logger) override;
  // 16-QAM, the list 0..15, rate 1e4, carrier 1 MHz off, the 16-QAM points as the user
  // table, I/Q compatibility off (without constants: rate, carrier and tolerances 0, the
  // list kept); no design.
  void ResetInfo() override;
  // The demo defaults of a type: rate, carrier off at its default, the default list of its
  // bits, the default user table for type 3. Row 123 for a type out of range.
  uint16_t LoadDefaultParams(NqamMod_t type);

  NqamMod_t GetModType() const { return modType_; }
  // 2 with row 123 outside 0..3.
  uint16_t SetModType(NqamMod_t type);
  double GetCwFreq() const { return cwFreq_; }
  uint16_t SetCwFreq(double freq);
  CwCtrl_t GetCwCtrl() const { return cwCtrl_; }
  // Any value but 0 switches the carrier on; true when that changed anything.
  bool SetCwCtrl(CwCtrl_t ctrl);
  bool IsHiIqCompatibility() const { return hiIqCompatibility_; }
  bool SetIqCompatibility(bool on);

  // The user points (I, Q); row size 16.
  const Point* GetUserTable(uint32_t& count, uint32_t& rowSize) const;
  // 2 with ValidateUserTable's row; otherwise the points (PC layout unless `native`)
  // divided by their largest magnitude (unless it is 0 or 1) and stored, entries from
  // `count` on kept; in type 3 the bits per symbol follow the count. 1 when anything
  // changed.
  uint16_t SetUserTable(const Point* points, uint32_t count, bool native);
  // 0 and log2(count) through `bits` for 2, 4, ..., 256 points, else 77 (`bits` 1).
  uint16_t ValidateUserTblLen(uint32_t count, uint8_t* bits) const;
  // ValidateUserTblLen's row, or 77 for null points with a count or a value that is not
  // finite.
  uint16_t ValidateUserTable(const Point* points, uint32_t count, bool native, uint8_t* bits) const;
  // The 16 points of 16-QAM in symbol order; neither the bits per symbol nor the design
  // are touched.
  void InitDefUserTbl();
  // The first min(capacity, 16) points of 16-QAM; 123 for a null buffer with a capacity.
  uint16_t LoadDemoUserTable(Point* points, uint32_t capacity, uint32_t* count) const;
  // The first failing row: list (77), rate (123), a list longer than 10 s (123), the user
  // table size of type 3 (77), the carrier while it is on (123).
  uint16_t ValidateNQAMParams() const;

  // ---- IModWaveBase ----
  uint16_t DesignWave(uint16_t actAmplType) override;
  // Drops the engine's design; a design is needed.
  void ClearTempInfo() override;
  ModScript* GetModScript() override { return nullptr; }
  const ModScript* GetModScript() const override { return nullptr; }
  bool IsIQModulation() const override { return true; }
  ModScript* GetIQModSqript(IQAxis axis) override { return &digIQMod_.GetIQModScript(axis); }
  const ModScript* GetIQModSqript(IQAxis axis) const override { return &digIQMod_.GetIQModScript(axis); }
  uint8_t ShouldSetOutputSettings(float* ampl, float* offs) const override;

  double GetSclk() const { return digIQMod_.GetSclk(); }
  bool IsSequencerUsed() const;
  // The marked symbol's place in the built script of axis I (0) or Q (any other value),
  // zeros without one; the answer is whether that axis uses the sequencer.
  bool GetSyncPos(uint8_t axis, uint32_t& segment, uint32_t& offset, uint32_t& line) const;
  // Also carrier, type, user table, flag and the engine; 1 when anything changed.
  uint16_t CopyInfo(const CArbNqam& other);

  // ---- CDigModData ----
  uint8_t ModLevel() const override { return modLevel_; }
  bool IsValidSymbol(unsigned char) const override { return true; }
  uint32_t GetMinSymbolsListLen() const override;
  uint32_t GetMaxSymbolsListLen() const override;
  uint32_t GetDefSymbolsListLen() const override;
  // 117 without constants; 123 outside 0.1..2.5e8 symbols/s or not finite.
  uint16_t ValidateSymbolsRate(double rate) const override;
  uint16_t GetSYLDatType() const override { return 21; }  // DDT_NQAM_TBL
  // 117 without constants; 123 outside 1e4..1e9 Hz or not finite.
  virtual uint16_t ValidateCwFreq(double freq) const;

  // ---- chunked downloads: the symbol list (21) and the user table (22) ----
  uint16_t PreDownload(DwlContext* ctx, uint32_t& itemSize, uint32_t& itemsPerChunk) override;
  uint16_t DwonloadItemsChunk(const uint8_t* data, uint32_t count, uint32_t firstItem, DwlContext* ctx) override;
  uint16_t EndDownload(DwlContext* ctx) override;
  uint16_t AbortDownload(DwlContext* ctx, bool restore) override;

  const ModCore::CDigIQMod& DigIQMod() const { return digIQMod_; }

 protected:
  // The symbol map of the current type, on the heap (a seam for tests). Raises CError(123)
  // for a type out of range.
  virtual std::unique_ptr<ModCore::IDigModMap> CreateMap() const;

 protected:
  // The parameters (a test probe sets them directly).
  double cwFreq_ = 0.0;
  NqamMod_t modType_ = NQAM_16;
  Point userTbl_[kMaxUserTblLen] = {};
  uint16_t userTblLen_ = 0;
  uint8_t modLevel_ = 4;
  CwCtrl_t cwCtrl_ = CW_OFF;
  ModCore::CDigIQMod digIQMod_;
  bool hiIqCompatibility_ = false;
  CUserTblStage userStage_{2};
};

}  // namespace KavorElectronics::WavGen
