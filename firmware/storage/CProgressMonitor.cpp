/*
 * Maps each sub-process's own 0-100 percent into its window of the whole operation and calls
 * OnProgress when the result moves enough. OnStartSubProc sets the window, and every callback
 * reports whether the operation was cancelled.
 */
#include "firmware/storage/CProgressMonitor.h"

#include <algorithm>
#include <cmath>

void CProgressMonitor::InitMonitor(double minStep) {
  m_running = false;
  m_cancelled = false;
  m_subStart = 0.0;
  m_subEnd = 0.0;
  m_progress = 0.0;
  m_minStep = minStep;
  m_errRow = 0;
}

bool CProgressMonitor::OnStartOperation(const OprInf&) {
  m_errRow = 0;
  m_running = true;
  m_subStart = 0.0;
  m_subEnd = 0.0;
  m_progress = 0.0;
  return !m_cancelled;
}

bool CProgressMonitor::OnStartSubProc(double start, double end) {
  // A reversed window becomes the whole 0-100 range; otherwise it is clamped into that range.
  if (end < start) {
    start = 0.0;
    end = 100.0;
  } else {
    start = std::max(start, 0.0);
    end = std::min(end, 100.0);
  }
  m_subStart = start;
  m_subEnd = end;
  return OnSubProcProg(0.0);
}

bool CProgressMonitor::OnSubProcProg(double percent) {
  percent = std::clamp(percent, 0.0, 100.0);
  // A window of 20-60 at 50 percent gives 40; an empty window gives its end.
  const double value = m_subEnd > m_subStart ? m_subStart + (m_subEnd - m_subStart) * percent / 100.0 : m_subEnd;
  if (std::fabs(value - m_progress) >= m_minStep) {
    m_progress = value;
    OnProgress();
  }
  return !m_cancelled;
}

bool CProgressMonitor::OnOperationErr(unsigned short row) {
  if (row != m_errRow) {
    m_errRow = row;
    OnProgress();
  }
  return !m_cancelled;
}

bool CProgressMonitor::OnEndOperation() {
  if (m_errRow == 0 && !m_cancelled) m_progress = 100.0;
  m_running = false;
  OnProgress();
  return !m_cancelled;
}
