/*
 * Keeps a generator's memory limits and derives segment lengths from them through the bound
 * constants. SetArbMemProps has AdjustArbMemProps compute the longest segment and the longest fast
 * segment, rejects an unusable result, and stores all five values together only when one of them
 * differs. Init binds the constants first. The constructor runs Init and drops its result, so an
 * unusable capacity leaves every limit at zero.
 */
#include "wavgen/core/CArbMemBounds.h"

namespace KavorElectronics::WavGen {

CArbMemBounds::CArbMemBounds(const IBaseConsts& consts, uint32_t memCapacity, uint32_t maxNumSegs,
                             uint32_t maxSeqLines) {
  (void)Init(consts, memCapacity, maxNumSegs, maxSeqLines);
}

int CArbMemBounds::Init(const IBaseConsts& consts, uint32_t memCapacity, uint32_t maxNumSegs,
                        uint32_t maxSeqLines) {
  pConsts_ = &consts;
  return SetArbMemProps(memCapacity, maxNumSegs, maxSeqLines);
}

int CArbMemBounds::SetArbMemProps(uint32_t memCapacity, uint32_t maxNumSegs, uint32_t maxSeqLines) {
  uint32_t maxSegLen = 0;
  uint32_t maxFastSegLen = 0;
  // Example: capacity 1030, 32 idle points and 16 points per address give 998, which
  // FloorToPpaMult brings down to 992 as the longest segment.
  if (!AdjustArbMemProps(memCapacity, maxNumSegs, maxSeqLines, maxSegLen, maxFastSegLen)) return 2;
  if (memCapacity == maxMemCapacity_ && maxSegLen == maxSegLen_ && maxFastSegLen == maxFastSegLen_ &&
      maxNumSegs == maxNumSegs_ && maxSeqLines == maxSeqLines_) {
    return 0;
  }
  maxMemCapacity_ = memCapacity;
  maxSegLen_ = maxSegLen;
  maxFastSegLen_ = maxFastSegLen;
  maxNumSegs_ = maxNumSegs;
  maxSeqLines_ = maxSeqLines;
  return 1;
}

// Only the two lengths are written; capacity, segment count and line count come back unchanged. A
// capacity below the idle points plus the shortest segment leaves the longest segment at 0, which
// fails the final test.
bool CArbMemBounds::AdjustArbMemProps(uint32_t& memCapacity, uint32_t& /*maxNumSegs*/,
                                      uint32_t& /*maxSeqLines*/, uint32_t& maxSegLen,
                                      uint32_t& maxFastSegLen) const {
  maxSegLen = 0;
  maxFastSegLen = 0;
  if (pConsts_ == nullptr) return false;
  const uint32_t minSegLen = pConsts_->MinSegLen();
  const uint32_t idle = pConsts_->IdlePtsPerSeg();
  const uint32_t ppa = pConsts_->PtsPerAddr();
  if (static_cast<uint64_t>(memCapacity) >= static_cast<uint64_t>(idle) + minSegLen) {
    maxSegLen = FloorToPpaMult(memCapacity - idle);
  }
  maxFastSegLen = FloorToPpaMult(pConsts_->MaxFastSegLen());
  // The fast length never exceeds the longest segment.
  if (maxSegLen < maxFastSegLen) maxFastSegLen = maxSegLen;
  // Zero points per address cannot divide anything.
  return ppa != 0 && minSegLen <= maxSegLen && maxSegLen % ppa == 0 && minSegLen <= maxFastSegLen &&
         minSegLen % ppa == 0;
}

void CArbMemBounds::GetArbMemProps(uint32_t* memCapacity, uint32_t* maxNumSegs, uint32_t* maxSeqLines) const {
  if (memCapacity != nullptr) *memCapacity = maxMemCapacity_;
  if (maxNumSegs != nullptr) *maxNumSegs = maxNumSegs_;
  if (maxSeqLines != nullptr) *maxSeqLines = maxSeqLines_;
}

// The copy shares the same constants object.
void CArbMemBounds::Copy(const CArbMemBounds& other) {
  if (&other == this) return;
  pConsts_ = other.pConsts_;
  maxMemCapacity_ = other.maxMemCapacity_;
  maxSegLen_ = other.maxSegLen_;
  maxFastSegLen_ = other.maxFastSegLen_;
  maxNumSegs_ = other.maxNumSegs_;
  maxSeqLines_ = other.maxSeqLines_;
}

// Example with 16 points per address, shortest 64 and longest 992: 96 passes, 100 fails the
// multiple test and 1008 is too long.
bool CArbMemBounds::ValidSegLen(uint32_t len) const {
  const uint32_t ppa = PtsPerAddr();
  return MinSegLen() <= len && len <= MaxSegLen() && ppa != 0 && len % ppa == 0;
}

// Lengths beyond 32 bits are refused before narrowing.
bool CArbMemBounds::ValidSegLen(unsigned long long len) const {
  if (len > 0xFFFFFFFFull) return false;
  return ValidSegLen(static_cast<uint32_t>(len));
}

}  // namespace KavorElectronics::WavGen
