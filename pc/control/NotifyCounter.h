#pragma once
// A notification target that only counts what it is handed, by code: what the command-
// line tool, the tests and the benchmarks bind the view kernel to in place of the
// control's window. Counts from one thread.
#include <array>
#include <cstdint>

#include "pc/control/IRemCtrlProc.h"

namespace pc {

class NotifyCounter final : public IMsgParentWin {
 public:
  bool PostNotify(std::uint32_t code, std::uint32_t) override {
    ++m_posted[Slot(code)];
    return true;
  }
  bool SendNotify(std::uint32_t code, std::uint32_t) override {
    ++m_sent[Slot(code)];
    return true;
  }
  // Codes 0 to 6 each; every other code is counted as 7.
  long Posted(std::uint32_t code) const { return m_posted[Slot(code)]; }
  long Sent(std::uint32_t code) const { return m_sent[Slot(code)]; }
  long PostedInAll() const {
    long all = 0;
    for (const long n : m_posted) all += n;
    return all;
  }

 private:
  static std::size_t Slot(std::uint32_t code) { return code < 7 ? code : 7; }
  std::array<long, 8> m_posted{};
  std::array<long, 8> m_sent{};
};

}  // namespace pc
