/*
 * Implements the sparse waveform memory and the data port that fills it. SparseMemory keeps pages
 * of 64 units in a map. A page's words are set to zero on its first write, a 64-bit mask marks the
 * units written, and a pointer to the last page used speeds up streams. DataPort follows the
 * bank's run-control and mode registers and opens a Burst at a latch pulse. It holds the last six
 * written words so that endBurst can drop a trailing six-zero run instead of storing it, and ended
 * bursts go to the bounded log.
 */
#include "platform/fpga/waveform_memory.h"

#include <algorithm>

namespace platform::fpga {

// operator[] creates a missing page; the cached pointer stays valid because map nodes do not move,
// and clear resets it.
SparseMemory::Page& SparseMemory::page(std::uint32_t pageNo) {
  if (last_ == nullptr || lastNo_ != pageNo) {
    last_ = &pages_[pageNo];  // map nodes stay where they are
    lastNo_ = pageNo;
  }
  return *last_;
}

void SparseMemory::write(std::uint32_t wordIndex, std::uint16_t value) {
  // Wraps at the end of memory: with 32 words per unit there are 2^26 words, so index 2^26 + 5
  // stores at 5.
  wordIndex %= wordCount();
  const std::uint32_t unit = wordIndex / wordsPerUnit_;
  Page& p = page(unit / kUnitsPerPage);
  // A page's words are set up on its first write: 64 units times words per unit, all 0.
  if (p.words.empty()) p.words.assign(static_cast<std::size_t>(kUnitsPerPage) * wordsPerUnit_, 0);
  p.words[wordIndex % (kUnitsPerPage * wordsPerUnit_)] = value;
  p.written |= std::uint64_t{1} << (unit % kUnitsPerPage);
}

void SparseMemory::writeRun(std::uint32_t wordIndex, const std::uint16_t* values, std::uint32_t count) {
  const std::uint32_t pageWords = kUnitsPerPage * wordsPerUnit_;
  wordIndex %= wordCount();
  while (count > 0) {
    const std::uint32_t unit = wordIndex / wordsPerUnit_;
    Page& p = page(unit / kUnitsPerPage);
    if (p.words.empty()) p.words.assign(pageWords, 0);
    const std::uint32_t at = wordIndex % pageWords;
    // A run is copied at most to the end of the current page; the loop then moves on to the next
    // page.
    const std::uint32_t n = std::min(count, pageWords - at);
    std::copy(values, values + n, p.words.begin() + at);
    // The units of [at, at + n) in this page.
    const std::uint32_t first = at / wordsPerUnit_;
    const std::uint32_t last = (at + n - 1) / wordsPerUnit_;
    // With 32 words per unit, at = 40 and n = 100 give units 1..4, a mask of 0b1111 shifted left
    // by 1. A whole page is handled on its own, because shifting by 64 is undefined.
    const std::uint64_t span = last - first + 1 == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (last - first + 1)) - 1);
    p.written |= span << first;
    values += n;
    count -= n;
    wordIndex = (wordIndex + n) % wordCount();
  }
}

// Uses find, so a read never creates a page; a missing page reads 0.
std::uint16_t SparseMemory::read(std::uint32_t wordIndex) const {
  wordIndex %= wordCount();
  const std::uint32_t unit = wordIndex / wordsPerUnit_;
  const auto it = pages_.find(unit / kUnitsPerPage);
  if (it == pages_.end()) return 0;
  return it->second.words[wordIndex % (kUnitsPerPage * wordsPerUnit_)];
}

bool SparseMemory::unitWritten(std::uint32_t unit) const {
  unit %= kUnitCount;
  const auto it = pages_.find(unit / kUnitsPerPage);
  return it != pages_.end() && ((it->second.written >> (unit % kUnitsPerPage)) & 1u) != 0;
}

// The map goes through pages in ascending order, so the ranges ascend, and a run that crosses a
// page border is merged into one pair.
std::vector<std::pair<std::uint32_t, std::uint32_t>> SparseMemory::writtenRanges() const {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (const auto& [pageNo, page] : pages_) {
    for (std::uint32_t i = 0; i < kUnitsPerPage; ++i) {
      if (((page.written >> i) & 1u) == 0) continue;
      const std::uint32_t unit = pageNo * kUnitsPerPage + i;
      if (!out.empty() && out.back().second + 1 == unit) {
        out.back().second = unit;
      } else {
        out.emplace_back(unit, unit);
      }
    }
  }
  return out;
}

// Low bits 2 of B+0x10 mean write mode. Low bits 1 mean read mode only while bit 5 of B+0x08 is
// set.
DataPort::Mode DataPort::mode() const {
  if ((r10_ & 0x3) == 0x2) return Mode::Write;
  if ((r10_ & 0x3) == 0x1 && (r08_ & 0x20) != 0) return Mode::Read;
  return Mode::Idle;
}

void DataPort::onRunControl(std::uint64_t seq, std::uint16_t value) {
  const Mode before = mode();
  // The pulse is a rising edge of bit 4, so it must be compared with the old value before r08_ is
  // overwritten.
  const bool pulse = (value & 0x10) != 0 && (r08_ & 0x10) == 0;
  r08_ = value;
  if (before == Mode::Write && mode() != Mode::Write) endBurst();
  if (!pulse) return;
  endBurst();
  // Without a recorded window nothing is latched, no burst opens, and later data writes are
  // ignored.
  latched_ = window_.has_value();
  if (!latched_) return;
  const std::uint32_t start = window_->first % kUnitCount;
  // With 16 words per unit, start unit 3 puts both pointers at word 48.
  writePtr_ = readPtr_ = start * memory_.wordsPerUnit();
  readSecond_ = false;
  Burst b;
  b.seq = seq;
  b.startUnit = start;
  b.stopUnit = window_->second % kUnitCount;
  burst_ = b;
}

void DataPort::onModeRegister(std::uint16_t value) {
  const Mode before = mode();
  r10_ = value;
  if (before == Mode::Write && mode() != Mode::Write) endBurst();
}

void DataPort::onDataWrite(std::uint16_t value) {
  if (mode() != Mode::Write || !latched_ || !burst_) {
    ++ignoredWrites_;
    return;
  }
  held_.emplace_back(writePtr_, value);
  writePtr_ = (writePtr_ + 1) % memory_.wordCount();
  // When a seventh word comes, the oldest one is stored, so six words stay held.
  if (held_.size() > 6) commitHeld(6);
}

void DataPort::onDataWriteRun(const std::uint16_t* values, std::size_t count) {
  if (mode() != Mode::Write || !latched_ || !burst_) {
    ignoredWrites_ += count;
    return;
  }
  if (count <= 6) {
    for (std::size_t i = 0; i < count; ++i) onDataWrite(values[i]);
    return;
  }
  // Everything held and all but the run's last six words are committed; those six are
  // held as single writes would have left them.
  commitHeld(0);
  const std::uint32_t total = memory_.wordCount();
  const std::size_t direct = count - 6;
  std::size_t done = 0;
  while (done < direct) {
    // Chunks of at most one memory's worth keep each count within 32 bits.
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(direct - done, total));
    memory_.writeRun(writePtr_, values + done, n);
    writePtr_ = static_cast<std::uint32_t>((std::uint64_t{writePtr_} + n) % total);
    done += n;
  }
  burst_->wordsStored += direct;
  for (std::size_t i = direct; i < count; ++i) {
    held_.emplace_back(writePtr_, values[i]);
    writePtr_ = (writePtr_ + 1) % total;
  }
}

std::uint16_t DataPort::onDataRead() {
  // A port read ends an open burst before anything else.
  endBurst();
  if (mode() != Mode::Read || !latched_) return kReadPoison;
  // The first read of each pair answers poison and leaves the pointer where it is.
  if (!readSecond_) {
    readSecond_ = true;
    return kReadPoison;
  }
  readSecond_ = false;
  const std::uint16_t v = memory_.read(readPtr_);
  readPtr_ = (readPtr_ + 1) % memory_.wordCount();
  return v;
}

void DataPort::commitHeld(std::size_t keep) {
  while (held_.size() > keep) {
    memory_.write(held_.front().first, held_.front().second);
    held_.pop_front();
    if (burst_) ++burst_->wordsStored;
  }
}

void DataPort::endBurst() {
  if (!burst_) return;
  // Exactly six held words, all zero, are the closing run: they are dropped and counted as
  // overrun. Any other held words are stored.
  const bool closing = held_.size() == 6 &&
                       std::all_of(held_.begin(), held_.end(), [](const auto& w) { return w.second == 0; });
  if (closing) {
    burst_->overrun = 6;
    held_.clear();
  } else {
    commitHeld(0);
  }
  // A burst that stored nothing and dropped nothing is not logged.
  if (burst_->wordsStored != 0 || burst_->overrun != 0) bursts_.push(*burst_);
  // Words that come later in the same window continue where this burst stopped.
  Burst next = *burst_;
  next.wordsStored = 0;
  next.overrun = 0;
  // The follow-on burst keeps the latch's seq and stop unit, and starts at the unit where writing
  // stopped.
  next.startUnit = (writePtr_ / memory_.wordsPerUnit()) % kUnitCount;
  burst_.reset();
  // It opens only if the port is still in write mode and latched; otherwise data writes are
  // ignored until the next latch.
  if (mode() == Mode::Write && latched_) burst_ = next;
}

}  // namespace platform::fpga
