// Engine result codes as error rows; the modulation object interface and the I/Q axes.
#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

#include "firmware/foundation/ErrorTable.h"
#include "wavgen/core/IQAxis.h"
#include "wavgen/core/RetCode.h"
#include "wavgen/modulation/IModWaveBase.h"
#include "wavgen/modulation/KeModRetCodeToErrNum.h"

namespace KavorElectronics::WavGen {
namespace {

using ModCore::RetCode;

// IModWaveBase cannot be instantiated itself, and it has a virtual destructor, so deleting an
// object through an IModWaveBase pointer runs the derived destructor.
static_assert(std::is_abstract_v<IModWaveBase> && std::has_virtual_destructor_v<IModWaveBase>);
static_assert(I == 0 && Q == 1 && kNumIQAxes == 2);

// Several codes share a row: ERR_INVALIDARG and ERR_POINTER both give 123, and ERR_CONFLICT,
// RES_INACCURTE and two codes outside the named set all fall to 76, the same row as ERR_FAIL.
TEST(KeModRetCodeToErrNum, EveryCodeGivesItsRow) {
  struct Case {
    uint32_t code;
    uint16_t row;
    const char* message;
  };
  const Case cases[] = {
      {RetCode::RES_OK, 0, "No error"},
      {RetCode::ERR_FAIL, 76, "Modulation build error"},
      {RetCode::ERR_INVALIDARG, 123, "illegal argument"},
      {RetCode::ERR_NOTIMPL, 116, "not implemented"},
      {RetCode::ERR_POINTER, 123, "illegal argument"},
      {RetCode::ERR_OUTOFMEMORY, 78, "modulation out of memory"},
      {RetCode::ERR_CONFLICT, 76, "Modulation build error"},
      {RetCode::RES_INACCURTE, 76, "Modulation build error"},
      {0x12345678u, 76, "Modulation build error"},
      {0xFFFFFFFFu, 76, "Modulation build error"},
  };
  for (const Case& c : cases) {
    // Adds the code to any failure report so the failing row can be told apart.
    SCOPED_TRACE(c.code);
    const uint16_t row = KeModRetCodeToErrNum(c.code);
    EXPECT_EQ(row, c.row);
    // The message check catches a mapped row that still has the right number but now points at
    // other text in the error table.
    EXPECT_STREQ(GetErrMsgStr(row), c.message);
  }
}

}  // namespace
}  // namespace KavorElectronics::WavGen
