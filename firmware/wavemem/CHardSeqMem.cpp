#include "firmware/wavemem/CHardSeqMem.h"

#include <array>

namespace {

constexpr std::array<const char*, 6> kSeqStatusNames = {
    "SEQ_NOT_DEFINED", "SEQ_DELETED", "SEQ_WRITTEN", "SEQ_NEVER_WRITE", "SEQ_MUST_WRITE", "SEQ_MUST_WRITE2",
};

}  // namespace

const char* CHardSeqMem::ESeqStatusToStr(std::uint16_t value) {
  return value < kSeqStatusNames.size() ? kSeqStatusNames[value] : "??";
}
