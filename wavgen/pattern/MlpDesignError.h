#pragma once
// A failure inside the design of a multi-level pattern: an error row and the fixed text
// that the log shows for it.
#include <cstdint>
#include <exception>

namespace KavorElectronics::WavGen {

class MlpDesignError : public std::exception {
 public:
  MlpDesignError(uint16_t row, const char* text) : row_(row), text_(text) {}
  uint16_t Row() const { return row_; }
  const char* what() const noexcept override { return text_; }

 private:
  uint16_t row_;
  const char* text_;  // a literal
};

}  // namespace KavorElectronics::WavGen
