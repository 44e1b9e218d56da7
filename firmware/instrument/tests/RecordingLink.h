#pragma once
// A coupling link that keeps the records sent to the partner instrument.
#include <cstring>
#include <vector>

#include "firmware/instrument/fastCmd.h"
#include "firmware/remotecore/ICouplingLink.h"

namespace coupling_state {

class RecordingLink final : public ICouplingLink {
 public:
  bool writeRecord(const std::uint8_t (&record)[kRecordSize]) override {
    fastCmd_t f;
    std::memcpy(f.raw, record, kRecordSize);
    records.push_back(f);
    return true;
  }
  std::vector<fastCmd_t> records;
};

}  // namespace coupling_state
