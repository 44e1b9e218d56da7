#pragma once
// What a setup archive operation reports while it runs, and the receiver of the reports
// (a progress bar of the front panel). Every report returns false to stop the operation.
#include <cstdint>

// Operation kinds: 0 store, 1 restore, 2 read archive info, 3 delete.
struct SetupOpInf {
  std::uint32_t setupOpType = 0;
  std::uint32_t option = 0;
  std::uint16_t cell = 0;
  std::uint32_t waveBytes = 0;
};

class IProgressMonitor {
 public:
  virtual ~IProgressMonitor() = default;
  virtual bool OnStartOperation(const SetupOpInf& op) = 0;
  virtual bool OnStartSubProc(int startPercent, int endPercent) = 0;
  virtual bool OnSubProcProg(int percent) = 0;
  virtual bool OnOperationErr(std::uint32_t row) = 0;
  virtual bool OnEndOperation() = 0;
  virtual bool IsCanceled() = 0;
};
