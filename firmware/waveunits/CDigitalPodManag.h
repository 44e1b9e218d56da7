#pragma once
// The two digital output pods. The manager selects which pod a setting addresses (the
// first, the second or both), maps the line numbers of the command set onto the pods
// (0 the common entry of the selected pod(s), 1 .. 14 the first pod's lines, 17 .. 30
// the second pod's lines 1 .. 14; for the output state also 15, 16, 31 and 32), and
// loads and returns the pods' parameter tables, whole or in chunks. It is also the
// calibration's hook for the pods' calibration points.
#include <array>
#include <bitset>
#include <cstdint>

#include "firmware/hardware/IDigitalPodCalib.h"
#include "firmware/wavemem/IDwlDatManag.h"
#include "firmware/waveunits/CDigitalPod.h"

class CImageInstr;

class CDigitalPodManag : public IDwlDatManag, public IDigitalPodCalib {
 public:
  static constexpr std::uint16_t kBothPods = 2;
  static constexpr std::uint32_t kRecordSize = 17;
  static constexpr std::uint32_t kRecordsPerPod = 14;
  // Chunked loads: the pods a table addresses, in the context's progress word.
  static constexpr std::uint16_t kMaskFirst = 1, kMaskSecond = 2, kMaskBoth28 = 3, kMaskBoth14 = 7;
  // Chunked loads: a pod's state in the context (target: first pod, spare: second).
  static constexpr std::uint16_t kPodUntouched = 0, kPodChanged = 1, kPodFailed = 2;

  CDigitalPodManag() = default;
  ~CDigitalPodManag() override = default;
  CDigitalPodManag(const CDigitalPodManag&) = delete;
  CDigitalPodManag& operator=(const CDigitalPodManag&) = delete;

  // 0 or 1 one pod, 2 both: 2 for a larger value, 0 for the current one, else 1.
  std::uint16_t selectPort(std::uint16_t pod);
  std::uint16_t getSelectedPod() const { return m_selectedPod; }

  // --- settings (2 for a line outside the routing) ---
  // Line 0 always answers 0.
  std::uint16_t setBitOutputState(std::uint16_t line, std::uint16_t state);
  std::uint16_t setHighLevel(float volts, std::uint16_t line);
  std::uint16_t setLowLevel(float volts, std::uint16_t line);
  std::uint16_t setDelayLineVal(double seconds, std::uint16_t line);
  std::uint16_t setDelayMode(std::uint16_t mode, CImageInstr* image);
  std::uint16_t setLevelMode(std::uint16_t mode);
  std::uint16_t setClkRate(std::uint16_t rate);
  // Both pods selected and reset to their default table. 1.
  std::uint16_t resetParamTable();
  // Keeps the image, selects both pods and powers both up.
  void setPwrUpInf(CImageInstr* image);
  // Calibration of a pod's delay point; pods above 1 do nothing.
  void setCalValue(std::uint16_t value, std::uint8_t line, std::uint8_t mode, std::uint16_t pod) override;

  // --- queries: line 0 and the pod-wide settings read the second pod when it alone is
  // selected, else the first; an unknown line reads 0 (0.5 V for the high level) ---
  std::uint16_t getBitOutputState(std::uint16_t line) const;
  float getHighLevel(std::uint16_t line) const;
  float getLowLevel(std::uint16_t line) const;
  double getDelayLineVal(std::uint16_t line) const;
  std::uint16_t getDelayMode() const { return queryPod().getDelayMode(); }
  std::uint16_t getLevelMode() const { return queryPod().getLevelMode(); }
  std::uint16_t getClkRate() const { return queryPod().getClkRate(); }
  bool isPodExist() const;
  // The selected pod's entry; with both selected 0 .. 14 the first pod's entries and
  // 15 .. 28 the second pod's entries 1 .. 14.
  const S_DigPodDwellEntry& getParamTable(std::uint16_t index) const;

  // --- whole tables ---
  // 14 records for the selected pod(s) or 28 for both (the first 14 to the first pod).
  // 0, or 2 with the row in `error` (122 a size of neither, else the pods' rows).
  std::uint16_t setParamTable(const std::uint8_t* data, std::uint32_t size, std::uint16_t source,
                              std::uint16_t& error);
  // Lines 1 .. 14 of the selected pod (total 14) or of both (total 28) as records, as many
  // as fit into size bytes; with toPc the delays in a remote computer's order. The
  // number of records written.
  std::uint32_t getParmTableCopy(std::uint8_t* buffer, std::uint32_t size, std::uint32_t* total,
                                 std::uint32_t* itemSize, bool toPc) const;

  // --- chunked tables: records are checked and staged as they arrive; EndDownload
  // applies each pod whose 14 records all arrived and passed, AbortDownload drops the
  // stage; a failed or partial load leaves a pod as it was ---
  std::uint16_t PreDownload(DwlContext* ctx, std::uint32_t& itemSize, std::uint32_t& itemsPerChunk) override;
  std::uint16_t DwonloadItemsChunk(const std::uint8_t* data, std::uint32_t count, std::uint32_t firstItem,
                                   DwlContext* ctx) override;
  std::uint16_t EndDownload(DwlContext* ctx) override;
  std::uint16_t AbortDownload(DwlContext* ctx, bool discard) override;

  const CDigitalPod& pod(std::uint16_t i) const { return m_pods[i & 1]; }
  CImageInstr* image() const { return m_image; }

 private:
  struct Target {
    std::uint16_t pod;
    std::uint16_t line;
  };
  // The first and second results of a setting for both pods as one.
  static std::uint16_t combine(std::uint16_t r1, std::uint16_t r2) { return r1 != 0 && r2 != 2 ? r1 : r2; }
  template <typename F>
  std::uint16_t forSelected(F&& f);
  template <typename F>
  std::uint16_t route(std::uint16_t line, std::uint16_t lastLine, F&& f);
  // The pod and pod line a query of a manager line reads; false for an unknown line.
  bool queryTarget(std::uint16_t line, std::uint16_t lastLine, Target* t) const;
  const CDigitalPod& queryPod() const { return m_pods[m_selectedPod == 1 ? 1 : 0]; }
  static bool isPodTableType(const DwlContext* ctx);
  static std::uint16_t podState(const DwlContext& ctx, std::uint16_t pod);
  static void setPodState(DwlContext& ctx, std::uint16_t pod, std::uint16_t state);
  static bool maskHasPod(std::uint16_t mask, std::uint16_t pod);
  // The pods and pod lines that item `item` of a chunked table goes to; their number.
  static std::uint16_t targetsOf(std::uint16_t mask, std::uint32_t item, std::array<Target, 2>& out);

  CImageInstr* m_image = nullptr;
  std::uint16_t m_selectedPod = kBothPods;
  std::array<CDigitalPod, 2> m_pods;

  struct Stage {
    bool active = false;
    std::array<std::array<S_DigPodDwellEntry, CDigitalPod::kEntries>, 2> entries{};
    std::array<std::bitset<kRecordsPerPod>, 2> received{};
  };
  Stage m_stage;
};
