#pragma once
// The store/recall manager of the instrument image: the selections of the store and
// recall commands (cells, target, content per cell, power-up mode, enable states) and the
// execute operations that turn them into archive operations: store, recall, delete, and
// the power-up recall and power-down store of cell 0. Results are error rows; setters
// answer 0 unchanged, 1 changed, 2 out of range.
#include <array>
#include <cstdint>

#include "firmware/storage/CSetupProgressBar.h"
#include "firmware/storage/CStoreRecall.h"

class CImageInstr;
class ILogger;

class CStoreManag {
 public:
  static constexpr int kCells = 10;
  static constexpr std::uint8_t kKindEmpty = 3;

  CStoreManag();
  virtual ~CStoreManag();
  CStoreManag(const CStoreManag&) = delete;
  CStoreManag& operator=(const CStoreManag&) = delete;

  // "/media/storage/BACKUP/" for 0, "/media/disk/" for 1, else null.
  static const char* GetStoragePath(std::uint32_t target);

  std::uint16_t SetPwrupMode(std::uint16_t mode);
  std::uint16_t SetStoreState(std::uint16_t state);
  std::uint16_t SetRecallState(std::uint16_t state);
  std::uint16_t SetStoreNum(int n);
  std::uint16_t SetRecallNum(int n);
  std::uint16_t SetStoreConfig(std::uint16_t kind);
  // A row: 123 for a value other than 0 and 1, the target check's row, else 0.
  std::uint16_t SetStoreTarget(std::uint16_t target);
  std::uint16_t SetRecallSource(std::uint16_t target) { return SetStoreTarget(target); }

  std::uint32_t GetPwrupMode() const { return m_pwrupMode; }
  std::uint32_t GetStoreState() const { return m_storeState; }
  std::uint32_t GetRecallState() const { return m_recallState; }
  int GetStoreNum() const { return m_storeNum; }
  int GetRecallNum() const { return m_recallNum; }
  std::uint8_t GetStoreConfig() const { return m_storeConfig[m_target][m_storeNum]; }
  ILogger* GetLogger() const { return m_pLogger; }
  std::uint32_t GetStoreTarget();
  std::uint32_t GetRecallSource() { return GetStoreTarget(); }
  // The kind of the recall cell (3 when the target cannot be used).
  std::uint8_t GetRecallConfig();
  std::uint8_t GetArchiveStatus(int cell, std::uint32_t target);

  std::uint16_t Store(unsigned char showBar);
  std::uint16_t Recall(unsigned char showBar);
  std::uint16_t DeleteCell();
  std::uint16_t DeleteArchive(int cell, std::uint32_t target);
  std::uint16_t CheckRecallTarget(std::uint32_t target);
  std::uint16_t PwrUpRecall();
  std::uint16_t PwrDownStore();

  void Init(CImageInstr* image, ILogger* logger);
  void Reset();
  void InitConfigStatusList();

  std::uint8_t statusOf(int cell) const { return m_statusList[static_cast<std::size_t>(cell)]; }
  CStoreRecall& storeRecall() { return m_storeRecall; }

 private:
  static IProgressMonitor* BarFor(CSetupProgressBar& bar, unsigned char showBar);

  CStoreRecall m_storeRecall;
  CImageInstr* m_pImage = nullptr;
  std::uint32_t m_pwrupMode = 0;
  int m_storeNum = 1;
  int m_recallNum = 1;
  std::uint32_t m_target = 0;
  std::array<std::array<std::uint8_t, kCells>, 2> m_storeConfig{};
  std::array<std::uint8_t, kCells> m_statusList{};
  std::uint32_t m_storeState = 0;
  std::uint32_t m_recallState = 0;
  ILogger* m_pLogger = nullptr;
};
