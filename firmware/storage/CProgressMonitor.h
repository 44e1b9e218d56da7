#pragma once
// Turns an operation's progress reports into one percentage of the whole operation and
// shows it (OnProgress) whenever it moved by at least the minimum step, at an error row
// and at the end (100 after a clean end).
#include <cstdint>

#include "firmware/storage/IProgressMonitor.h"

class ILogger;

class CProgressMonitor : public IProgressMonitor {
 public:
  explicit CProgressMonitor(double minStep) { CProgressMonitor::InitMonitor(minStep); }

  bool OnStartOperation(const OprInf& info) override;
  bool OnEndOperation() override;
  bool OnStartSubProc(double start, double end) override;
  bool OnSubProcProg(double percent) override;
  bool OnOperationErr(unsigned short row) override;
  bool IsCanceled() const override { return m_cancelled; }

  virtual void InitMonitor(double minStep);
  // Draws the current progress.
  virtual void OnProgress() = 0;

  void Cancel() { m_cancelled = true; }
  std::uint16_t GetErrStatus() const { return m_errRow; }
  double GetProgress() const { return m_progress; }
  void SetLogger(ILogger* logger) { m_pLogger = logger; }

 protected:
  bool m_running = false;
  bool m_cancelled = false;
  double m_subStart = 0.0;
  double m_subEnd = 0.0;
  double m_progress = 0.0;
  double m_minStep = 0.0;
  std::uint16_t m_errRow = 0;
  ILogger* m_pLogger = nullptr;
};
