#pragma once
// The receiver of an operation's progress reports (a progress bar of the front panel):
// the start with a description, sub-processes each covering a range of the whole in
// percent, the progress within the current one, an error row and the end. Every report
// answers whether the operation goes on (false: stop).
#include "firmware/storage/OprInf.h"

class IProgressMonitor {
 public:
  virtual ~IProgressMonitor() = default;
  virtual bool OnStartOperation(const OprInf& info) = 0;
  virtual bool OnEndOperation() = 0;
  virtual bool OnStartSubProc(double start, double end) = 0;
  virtual bool OnSubProcProg(double percent) = 0;
  virtual bool OnOperationErr(unsigned short row) = 0;
  virtual bool IsCanceled() const = 0;
};
