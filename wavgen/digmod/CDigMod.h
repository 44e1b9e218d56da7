#pragma once
// A single-channel digital-modulation engine that lays a symbol stream over a virtual
// buffer of carrier samples: the symbol list, repeated a number of times, spread over
// vBuffLen samples (symbLen samples per symbol, a double), each symbol at the phase of
// its constellation point on a carrier of cwLen samples per cycle.
//
// The engine holds the lists a finished layout occupies (chunks, base intervals, super
// intervals, segments, markers) and can be reset, copied and compared. Its layout stage
// is not there: BuildWave checks its arguments, maps the symbols and reports ERR_FAIL.
// The static division routines cut the virtual buffer into runs of equal symbols, give
// each run its carrier phase and offset and each symbol its marker position; they are the
// material such a stage would start from.
//
// Virtual sequence: dupListLen = symbListLen x repeats symbols; symbol k is
// symbolsList[k mod symbListLen] and covers k x symbLen .. (k + 1) x symbLen.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "firmware/foundation/Log.h"
#include "wavgen/digmod/ConstellPoint.h"
#include "wavgen/digmod/IDigModMap.h"
#include "wavgen/modulation/IMCConsts.h"

namespace KavorElectronics::WavGen::ModCore {

class CDigMod {
 public:
  // Marker of one symbol of the virtual sequence.
  struct MarkerPos {
    uint32_t symbIdx = 0;  // index in the virtual sequence
    uint64_t pos = 0;      // sample in the virtual buffer
    friend bool operator==(const MarkerPos&, const MarkerPos&) = default;
  };

  // A run of equal consecutive symbols as a slice of the virtual buffer.
  struct VBSlice {
    uint8_t symbol = 0;
    uint32_t count = 0;     // consecutive symbols
    double phase = 0.0;     // carrier phase at the first sample, degrees
    uint64_t first = 0;     // first sample
    uint64_t last = 0;      // last sample
    uint32_t cwOffset = 0;  // carrier offset at the first sample, 0..cwLen-1
    friend bool operator==(const VBSlice&, const VBSlice&) = default;
  };

  // A run of equal consecutive symbols.
  struct SymbSeq {
    uint8_t symbol = 0;
    uint32_t count = 0;
    double phase = 0.0;  // carrier phase at the run's start, degrees
  };

  // Records of the layout stage. Nothing fills them yet; they are copied and compared.
  struct Chunk {
    std::array<uint32_t, 3> words{};
    friend bool operator==(const Chunk&, const Chunk&) = default;
  };
  struct SuperInterval {
    std::array<uint32_t, 3> words{};
    friend bool operator==(const SuperInterval&, const SuperInterval&) = default;
  };
  struct Segment {
    std::array<uint32_t, 2> words{};
    friend bool operator==(const Segment&, const Segment&) = default;
  };
  // Its three-word record is held by value, so copies never share or dangle.
  struct BaseInterval {
    std::array<uint32_t, 3> record{};
    uint32_t value = 0;
    friend bool operator==(const BaseInterval&, const BaseInterval&) = default;
  };

  CDigMod(const IMCConsts& cc, ::ILogger* logger);
  CDigMod(const CDigMod& other);
  CDigMod& operator=(const CDigMod&) = delete;
  virtual ~CDigMod();

  // Empties the five lists; result value and counters to 0.
  virtual void ResetInfo();
  // Takes over the constants, the lists, the value, the counters and the logger (nothing
  // when other is this object).
  virtual void CopyInfo(const CDigMod& other);
  // Same constants object, value, counters and list contents; the logger takes no part.
  virtual bool IsEqual(const CDigMod& other) const;

  // Checks the arguments (tolerances in percent) and maps the symbols; the layout stage is
  // not there, so a valid call returns ERR_FAIL and leaves the engine reset. Never throws.
  uint32_t BuildWave(const IDigModMap& map, const unsigned char* symbolsList, uint32_t symbListLen, double baudRate,
                     double cwFreq, double tolA, double tolB);

  // The symbols as constellation indices. *buffer becomes null; when the map leaves the
  // list as it is, the list itself; otherwise, for a non-empty mapped list, a new array
  // stored in *buffer (the caller deletes it with delete[]) with symbListLen set to its
  // length; null for an empty mapped list (symbListLen unchanged).
  static const unsigned char* ProcSymbolList(const IDigModMap& map, const unsigned char* symbolsList,
                                             uint32_t& symbListLen, unsigned char** buffer);

  // The slices and markers of the virtual buffer. A slice ends at trunc(boundary) and the
  // next starts one sample later; the marker of a symbol that does not open a slice lies
  // at trunc(index x symbLen) + 1. Consecutive different symbols of the same constellation
  // phase continue the carrier. modLevels is indexed by symbol without a length: every
  // symbol must name a point (pass a list mapped by ProcSymbolList with its map's
  // constellation). Raises "Assertion failed: ..." for bad arguments; true otherwise.
  static bool FindVBuffSlices(const ConstellPoint* modLevels, const unsigned char* symbolsList, uint32_t symbListLen,
                              uint32_t repeats, uint32_t cwLen, double symbLen, uint64_t vBuffLen,
                              const IMCConsts* cc, std::vector<VBSlice>* pSlices, std::vector<MarkerPos>* pMarkers);
  // The runs of equal symbols and one marker per symbol (the same markers as
  // FindVBuffSlices for symbols of at least one sample). The chunk and base-interval lists
  // stay empty: the layout stage that would fill them is not there. Returns 0. Raises as
  // FindVBuffSlices does.
  static uint64_t FindVBuffDivision(const ConstellPoint* modLevels, const unsigned char* symbolsList,
                                              uint32_t symbListLen, uint32_t repeats, uint32_t cwLen,
                                              double symbLen, uint64_t vBuffLen, const IMCConsts* cc,
                                              std::vector<Chunk>* pChunks, std::vector<BaseInterval>* pBaseIntervals,
                                              std::vector<MarkerPos>* pMarkers);

  const IMCConsts* Constants() const { return pConsts_; }
  ::ILogger* Logger() const { return pLogger_; }
  double ResultValue() const { return resultValue_; }
  const std::array<uint32_t, 4>& Counters() const { return counters_; }
  const std::vector<Chunk>& Chunks() const { return *chunks_; }
  const std::vector<BaseInterval>& BaseIntervals() const { return *baseIntervals_; }
  const std::vector<SuperInterval>& SuperIntervals() const { return *superIntervals_; }
  const std::vector<Segment>& Segments() const { return *segments_; }
  const std::vector<MarkerPos>& Markers() const { return *markers_; }

 protected:
  const IMCConsts* pConsts_ = nullptr;  // not owned
  double resultValue_ = 0.0;
  std::array<uint32_t, 4> counters_{};
  std::unique_ptr<std::vector<Chunk>> chunks_;
  std::unique_ptr<std::vector<BaseInterval>> baseIntervals_;
  std::unique_ptr<std::vector<SuperInterval>> superIntervals_;
  std::unique_ptr<std::vector<Segment>> segments_;
  std::unique_ptr<std::vector<MarkerPos>> markers_;
  ::ILogger* pLogger_ = nullptr;  // not owned, never called

 private:
  void CreateLists();
};

}  // namespace KavorElectronics::WavGen::ModCore
