#pragma once
// The hardware side of a part's sequence tables: the sync step that the next write of
// sequence lines applies, and the names of the status values for log lines.
#include <cstdint>

class CHardSeqMem {
 public:
  CHardSeqMem() = default;
  virtual ~CHardSeqMem() = default;
  CHardSeqMem(const CHardSeqMem&) = delete;
  CHardSeqMem& operator=(const CHardSeqMem&) = delete;

  void setHWSyncStep(std::uint16_t step) { hwSyncStep = step; }
  std::uint16_t getHWSyncStep() const { return hwSyncStep; }

  // "SEQ_NOT_DEFINED" .. "SEQ_MUST_WRITE2"; "??" for other values.
  static const char* ESeqStatusToStr(std::uint16_t value);

 protected:
  std::uint16_t hwSyncStep = 0;
};
