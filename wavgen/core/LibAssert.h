#pragma once
// A failed internal check of the waveform library: std::runtime_error whose text is
// "Assertion failed: " followed by the condition as written in the library's messages.
#include <stdexcept>
#include <string>

namespace KavorElectronics::WavGen {

[[noreturn]] inline void ThrowAssertFailed(const char* condition) {
  throw std::runtime_error(std::string("Assertion failed: ") + condition);
}

// Checks a condition; `text` is the condition as the message shows it.
inline void LibAssert(bool ok, const char* text) {
  if (!ok) ThrowAssertFailed(text);
}

}  // namespace KavorElectronics::WavGen
