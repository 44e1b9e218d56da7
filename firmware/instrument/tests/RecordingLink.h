#pragma once
// A coupling link that keeps the records sent to the partner instrument; its port can be
// made to count as not open.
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
  bool isOpen() const override { return open; }
  std::vector<fastCmd_t> records;
  bool open = true;  // false: a link whose port did not open
};

}  // namespace coupling_state
