#pragma once
// Common base of the hop-table modulations (frequency hop and amplitude hop): a user
// table of hops, each a carrier value (frequency or amplitude) for a dwell time, in two
// forms: a fixed-dwell table (one value per row, every hop lasting fixedDwellTime) and a
// variable-dwell table (value and dwell time per row). The dwell mode selects the one
// played. Tables arrive whole (SetHopTable) or in chunks (the IDwlDatManag operations),
// with their doubles in the instrument's layout or a PC's; they are stored in the
// instrument's layout.
//
// Table formats (rows without header or gaps, 8-byte doubles):
//   15 frequency hop, fixed dwell      8 bytes: frequency (Hz)
//   16 frequency hop, variable dwell  16 bytes: frequency (Hz), dwell time (s)
//   17 amplitude hop, fixed dwell      8 bytes: amplitude
//   18 amplitude hop, variable dwell  16 bytes: amplitude, dwell time (s)
//
// A chunked download is staged: PreDownload checks the length and prepares a zeroed
// staging table; chunks land there; EndDownload commits it only when every row arrived
// and the table passes ValidateHopTable. A failed or aborted download leaves the stored
// table. The context's state word: 0 nothing received, 1 received, 2 failed.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "firmware/foundation/Log.h"
#include "firmware/wavemem/IDwlDatManag.h"
#include "wavgen/modulation/IModWaveBase.h"
#include "wavgen/modulation/IModulatConsts.h"

namespace KavorElectronics::WavGen {

enum dwellMode_t : uint32_t {
  HOP_FIXED_DWELL = 0,
  HOP_VAR_DWELL = 1,
};

class CArbHop : public IDwlDatManag, public virtual IModWaveBase {
 public:
  // Converts one PC-layout double (8 bytes at p) into the instrument's layout.
  using PcToNative = double (*)(const void* p);

  // One of the two tables.
  class CHopTable {
   public:
    CHopTable(dwellMode_t mode, uint16_t datType) : dwellMode_(mode), datType_(datType) {}
    CHopTable(const CHopTable&) = delete;
    CHopTable& operator=(const CHopTable&) = delete;
    virtual ~CHopTable() = default;

    uint32_t RowSz() const { return dwellMode_ == HOP_FIXED_DWELL ? 8 : 16; }
    uint32_t NumColumns() const { return dwellMode_ == HOP_FIXED_DWELL ? 1 : 2; }
    uint32_t TableLen() const { return numValues_ / NumColumns(); }
    dwellMode_t DwellMode() const { return dwellMode_; }
    uint16_t DatType() const { return datType_; }
    const double* DatBuff() const { return datBuff_.get(); }
    const double* Table(uint32_t* rows, uint32_t* rowSize) const;

    // 1 for an empty table or an unset marker, else the marker clipped to the table.
    uint32_t Marker() const;
    // 2 for 0, a row past the table, or anything but 1 on an empty table; 0 unchanged.
    uint16_t SetMarker(uint32_t m);

    void Reset();
    // rows x columns doubles: 0 unchanged, 1 resized (keeping the leading values when
    // `keep` and both counts are non-zero), 2 when no memory is to be had (unchanged).
    uint16_t Resize(uint32_t rows, bool keep);
    // Takes over marker, data type, mode and values: 0 equal, 1 changed, 2 no memory.
    uint16_t Copy(const CHopTable* src);
    // Stores a whole table after owner.ValidateHopTable: 2 (owner's last error 77) for an
    // invalid one, 2 with 78 when no memory is to be had (the table kept), else 0/1. The
    // data may lie in the table's own buffer. PC-layout data (swapFlag bit 0) is
    // converted row by row; rows before the first difference stay as they are.
    uint16_t SetTable(CArbHop& owner, const void* data, uint32_t rows, uint32_t swapFlag);

   private:
    std::unique_ptr<double[]> datBuff_;
    uint32_t numValues_ = 0;
    dwellMode_t dwellMode_;
    uint16_t datType_;
    uint32_t marker_ = 1;
  };

  CArbHop() = default;
  CArbHop(const CArbHop&) = delete;
  CArbHop& operator=(const CArbHop&) = delete;
  ~CArbHop() override = default;

  // ---- chunked download (an item is one row; the table by the context's data type) ----
  uint16_t PreDownload(DwlContext* ctx, uint32_t& itemSize, uint32_t& itemsPerChunk) override;
  uint16_t DwonloadItemsChunk(const uint8_t* data, uint32_t count, uint32_t firstItem, DwlContext* ctx) override;
  uint16_t EndDownload(DwlContext* ctx) override;
  uint16_t AbortDownload(DwlContext* ctx, bool restore) override;

  // Stores both pointers; the subclass then creates the tables and resets.
  virtual void Init(const IModulatConsts& consts, ::ILogger* logger);
  // Both tables emptied, variable dwell, shape 0, no error, design needed; without
  // constants also the fixed dwell time and the tolerances 0.
  void ResetInfo() override;
  bool IsDesginNeeded(uint16_t) const override { return designNeeded_; }
  // The table of the dwell mode designed through the subclass's engine; an error row.
  uint16_t DesignWave(uint16_t actAmplType) override;
  bool IsIQModulation() const override { return false; }
  ModScript* GetIQModSqript(IQAxis) override { return GetModScript(); }
  const ModScript* GetIQModSqript(IQAxis) const override { return GetModScript(); }
  bool IsRepTriggerUsed(double*) const override { return false; }

  virtual bool GetSyncPos(uint32_t& segment, uint32_t& offset, uint32_t& seqLine) const = 0;
  virtual double NormalizeHopValue(double value) const = 0;
  virtual uint16_t ValidateHopValue(double value) const = 0;
  virtual uint16_t ValidateHopRange(double minValue, double maxValue) const = 0;
  // Mode 1: the variable demo table into `buffer` (rows of two doubles), else the fixed
  // one; at most `capacity` rows; the row count through `rows` (0 on failure).
  virtual uint16_t LoadDemoHopTbl(dwellMode_t mode, void* buffer, uint32_t capacity, uint32_t* rows);
  virtual uint16_t ValidateCwFreq(double freq) const = 0;
  // 0 unchanged, 1 stored, 2 for a negative or non-finite value (the error row is left
  // alone); a smaller tolerance needs a design.
  virtual uint16_t SetMaxDwTmTol(float tol) { return SetTolerance(maxDwTmTol_, tol); }
  virtual uint16_t SetMaxFreqTol(float tol) { return SetTolerance(maxFreqTol_, tol); }
  // Brought into [0, 360) first.
  virtual uint16_t SetMaxPhaseGap(float gap);
  // The demo settings of a mode: that table's demo table and the mode played.
  virtual void LoadDefaultParams(dwellMode_t mode) = 0;
  // Takes over the fixed dwell time, shape, flag, constants, tolerances, dwell mode and
  // both tables; 1 when anything changed, 2 when a table could not be copied.
  virtual uint16_t CopyBaseArbHopInfo(const CArbHop& src);
  // Row 0 or the first failing check (77 length, 123 marker, value, dwell time or total
  // time, the value range's row); `tableOnly` leaves out what only a design needs.
  virtual uint16_t ValidateVarHopParams(const void* rows, uint32_t n, bool tableOnly, bool native) const;
  virtual uint16_t ValidateFixedHopParams(const void* values, uint32_t n, bool tableOnly, bool native) const;
  virtual uint16_t DoBuild(uint32_t n, const double* values, const double* dwells) = 0;
  virtual void SetDefaultFixedHopTable();
  virtual void SetDefaultVarHopTable();
  virtual uint16_t LoadDemoVarHopTbl(double (*rows)[2], uint32_t capacity, uint32_t& n) = 0;
  virtual uint16_t LoadDemoFixHopTbl(double* values, uint32_t capacity, uint32_t& n) = 0;
  virtual uint32_t MaxHopTableLen(dwellMode_t mode) const = 0;
  virtual uint32_t MinHopTableLen(dwellMode_t mode) const = 0;
  virtual uint32_t DefHopTableLen(dwellMode_t mode) const = 0;
  virtual double MaxHopDwellTime(dwellMode_t mode) const = 0;
  virtual double MinHopDwellTime(dwellMode_t mode) const = 0;
  virtual double DefHopDwellTime(dwellMode_t mode) const = 0;
  virtual double MaxHopValue(dwellMode_t mode) const = 0;
  virtual double MinHopValue(dwellMode_t mode) const = 0;
  virtual double DefHopValue(dwellMode_t mode) const = 0;

  // ---- settings ----
  uint16_t SetHopTableDwellMode(uint16_t mode);
  dwellMode_t GetHopTableDwellMode() const { return dwellMode_; }
  uint16_t SetCwShapeId(uint16_t shape);
  uint16_t GetCwShapeId() const { return cwShapeId_; }
  uint16_t SetFixedDwellTime(double seconds);
  double GetFixedDwellTime() const { return fixedDwellTime_; }
  float GetMaxDwTmTol() const { return maxDwTmTol_; }
  float GetMaxFreqTol() const { return maxFreqTol_; }
  float GetMaxPhaseGap() const { return maxPhaseGap_; }
  // Mode index 0 (fixed) or 1 (variable), else 2 with row 117.
  uint16_t SetHopTable(uint16_t mode, const void* data, uint32_t rows, bool native);
  const void* GetHopTable(uint16_t mode, uint32_t& rows, uint32_t& rowSize) const;
  uint16_t SetHopTableMarker(dwellMode_t mode, uint32_t marker);
  uint16_t SetMarker(uint32_t marker) { return SetHopTableMarker(dwellMode_, marker); }
  uint32_t GetMarker() const;
  uint16_t GetLastErr() const { return lastErr_; }
  uint16_t ValidateHopTable(const void* data, uint32_t rows, dwellMode_t mode, bool native) const;
  CHopTable* FindHopTable(uint16_t dataType);
  const CHopTable* HopTable(dwellMode_t mode) const { return mode <= HOP_VAR_DWELL ? hopTables_[mode].get() : nullptr; }
  const IModulatConsts* Constants() const { return consts_; }

  // The conversion of PC-layout doubles: xchg_win_arm (the identity on a PC build). Tests
  // put the ARM build's word swap here to walk a PC-layout table for real.
  void SetPcToNative(PcToNative convert) { pcToNative_ = convert; }
  double ReadDouble(const void* p, bool native) const;

 protected:
  // count doubles (zeroed) for a table, or null when no memory is to be had.
  virtual std::unique_ptr<double[]> AllocateValues(uint32_t count) const;
  uint16_t BuildFixedDwellHopTableWave();
  uint16_t BuildVarDwellHopTableWave();
  // The table checks of both modes (rows of `cols` doubles).
  uint16_t ValidateHopParams(const void* data, uint32_t n, dwellMode_t mode, bool tableOnly, bool native) const;
  uint16_t SetTolerance(float& field, float tol);
  // Creates the two tables with their data types.
  void CreateTables(uint16_t fixedType, uint16_t varType);
  void DropStaging();

  const IModulatConsts* consts_ = nullptr;  // not owned
  ::ILogger* logger_ = nullptr;             // not owned
  dwellMode_t dwellMode_ = HOP_VAR_DWELL;
  std::array<std::unique_ptr<CHopTable>, 2> hopTables_;
  double fixedDwellTime_ = 0.0;
  uint16_t cwShapeId_ = 0;
  uint16_t lastErr_ = 0;
  bool designNeeded_ = true;
  float maxDwTmTol_ = 0.0f;
  float maxFreqTol_ = 0.0f;
  float maxPhaseGap_ = 0.0f;

 private:
  friend class CHopTable;
  uint16_t BuildHopTableWave(dwellMode_t mode, const char* function);

  PcToNative pcToNative_ = nullptr;  // null: xchg_win_arm
  // The chunked download being staged.
  std::vector<double> staged_;
  std::vector<bool> stagedRows_;
  CHopTable* stagedFor_ = nullptr;
};

}  // namespace KavorElectronics::WavGen
