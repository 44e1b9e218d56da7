#pragma once
// Result codes of the waveform library's numeric engines, in the manner of COM result
// codes: success codes have bit 31 clear, failure codes have it set. Callers test a code
// only with IsOk and Failed.
#include <cstdint>

namespace KavorElectronics::WavGen::ModCore {

class RetCode {
 public:
  static constexpr uint32_t RES_OK = 0x00000000u;
  static constexpr uint32_t RES_INACCURTE = 0x00000001u;
  static constexpr uint32_t ERR_NOTIMPL = 0x80004001u;
  static constexpr uint32_t ERR_POINTER = 0x80004003u;
  static constexpr uint32_t ERR_FAIL = 0x80004005u;
  static constexpr uint32_t ERR_CONFLICT = 0x8000FFFFu;
  static constexpr uint32_t ERR_OUTOFMEMORY = 0x8007000Eu;
  static constexpr uint32_t ERR_INVALIDARG = 0x80070057u;

  static constexpr bool IsOk(uint32_t code) { return code == RES_OK; }
  // RES_INACCURTE counts as failed although bit 31 is clear.
  static constexpr bool Failed(uint32_t code) { return code != RES_OK; }
  // Fixed text of a code; static, never freed.
  static const char* ToString(uint32_t code);
};

}  // namespace KavorElectronics::WavGen::ModCore
