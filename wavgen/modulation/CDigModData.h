#pragma once
// The symbol data the digital modulations (ASK, FSK, N-PSK, N-QAM) share: a list of
// symbols (one byte each) with its length limits, default and demo lists and chunked
// download, the symbol rate, the marked symbol and the error row of the last rejected
// operation. Abstract: the concrete modulation supplies its bits per symbol, its list
// limits, its rate check, its table data type and its reaction to a changed list.
//
// Setters return 0 (unchanged), 1 (changed) or 2 (rejected, the row in GetLastErr()).
//
// A chunked download is staged: PreDownload prepares a zeroed staging list of the
// announced length, chunks land there, EndDownload commits it only when every byte
// arrived and the list passes ValidateSymbolsList; anything else leaves the stored list
// as it was. The context's state word: 0 nothing received, 1 received, 2 failed.
#include <cstdint>
#include <memory>
#include <vector>

#include "firmware/foundation/Log.h"
#include "firmware/wavemem/IDwlDatManag.h"

namespace KavorElectronics::WavGen {

class CDigModData : public IDwlDatManag {
 public:
  CDigModData() = default;
  CDigModData(const CDigModData&) = delete;
  CDigModData& operator=(const CDigModData&) = delete;
  ~CDigModData() override = default;

  // ---- chunked download of the symbol list (data type GetSYLDatType()) ----
  // Row 117 for a null context or another data type; 77 for a length outside the list
  // limits; one byte per item and per chunk item.
  uint16_t PreDownload(DwlContext* ctx, uint32_t& itemSize, uint32_t& itemsPerChunk) override;
  // 122 for bytes past the staged list (state 2); 117 for a null `data` with a count.
  uint16_t DwonloadItemsChunk(const uint8_t* data, uint32_t count, uint32_t firstItem, DwlContext* ctx) override;
  // 122 when a byte is missing or the download failed, 77 when the list is not valid;
  // commits the staged list otherwise.
  uint16_t EndDownload(DwlContext* ctx) override;
  // Drops the staged bytes, with or without restore; the stored list stays.
  uint16_t AbortDownload(DwlContext* ctx, bool restore) override;

  // Logger, marker 1, rate 0, no error; the list is not touched.
  virtual void InitDigModData(::ILogger* logger);
  virtual void ResetDigModData();
  // Stores a list without validation. 2 for a null list with a count (the error row is
  // left alone), for the stored array itself with a larger count, and when no memory is
  // to be had (the old list stays); otherwise 0 or 1, a change announced through
  // OnSymbolsListChanged. `native` is not used.
  virtual uint16_t SetSymbolsList(const unsigned char* list, uint32_t count, bool native);
  // Row 0, or 77 for a null list with a count, a length outside the limits or the first
  // invalid symbol.
  virtual uint16_t ValidateSymbolsList(const unsigned char* list, uint32_t count, bool native) const;
  // Bits per symbol.
  virtual uint8_t ModLevel() const = 0;
  virtual uint32_t GetSymbolsListLen(uint32_t* rowSize) const;
  // The demo list (symbol i = i mod 2^bits, the longer of 2^bits and the default length)
  // into a caller's buffer, at most `capacity` bytes; the count through `count`. Row 0.
  virtual uint16_t LoadDemoSymbolList(unsigned char* buffer, uint32_t capacity, uint32_t* count) const;
  // The 1-based marked symbol, clipped to the list (1 for an empty list).
  virtual uint32_t GetMarker() const;
  // 2 with row 123 for 0, a position past the list, or anything but 1 on an empty list.
  virtual uint16_t SetMarker(uint32_t position);
  virtual uint32_t GetMarkerOffset() const;
  virtual uint16_t SetSymbolsRate(double rate) = 0;
  // The base takes 0 and 1 only.
  virtual bool IsValidSymbol(unsigned char symbol) const { return symbol <= 1; }
  virtual uint32_t GetMinSymbolsListLen() const = 0;
  virtual uint32_t GetMaxSymbolsListLen() const = 0;
  virtual uint32_t GetDefSymbolsListLen() const = 0;
  // Row 0 or the rejection row.
  virtual uint16_t ValidateSymbolsRate(double rate) const = 0;
  virtual uint16_t GetSYLDatType() const = 0;
  virtual void OnSymbolsListChanged() = 0;

  // The stored list; count and a row size of 1.
  const unsigned char* GetSymbolsList(uint32_t& count, uint32_t& rowSize) const;
  // Symbol i = i mod 2^bits over the longer of 2^bits and the default length. 1 when
  // anything changed; when no memory is to be had the old list stays (0).
  uint16_t SetDefaultSymbolsList(uint8_t bits);
  static uint32_t GetNumSymbols(uint8_t bits) { return uint32_t{1} << (bits > 8 ? 8 : bits); }
  double GetSymbolsRate() const { return symbolsRate_; }
  double GetBitsRate() const { return symbolsRate_ * ModLevel(); }
  uint16_t GetLastErr() const { return lastErr_; }
  void SetLastErr(uint16_t row) { lastErr_ = row; }
  void ResetLastErr() { lastErr_ = 0; }
  // Takes over the logger, the list, the marker and the rate; 1 when anything changed.
  uint16_t CopyDigModData(const CDigModData& other);

  // The download being staged (for tests): its bytes, and whether every byte arrived.
  const std::vector<unsigned char>& StagedList() const { return staged_; }

 protected:
  // A list of n bytes, or null when no memory is to be had.
  virtual std::unique_ptr<unsigned char[]> AllocateList(uint32_t n) const;
  // Replaces the stored list by n bytes of `bytes` (allocated first); false, and the old
  // list kept, when no memory is to be had.
  bool ReplaceList(const unsigned char* bytes, uint32_t n);
  // The context is ours: not null and of our data type.
  bool IsOurContext(const DwlContext* ctx) const;
  void DropStaging();

  std::unique_ptr<unsigned char[]> symbolsList_;
  uint32_t symbolsListLen_ = 0;
  uint16_t lastErr_ = 0;
  uint32_t marker_ = 1;
  double symbolsRate_ = 0.0;
  ::ILogger* pLogger_ = nullptr;  // stored only

 private:
  std::vector<unsigned char> staged_;
  std::vector<bool> stagedSet_;
  bool staging_ = false;
};

}  // namespace KavorElectronics::WavGen
