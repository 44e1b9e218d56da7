// The register traces of re-programming a part from the power-up state, compared with
// golden event lines: one part alone (a second time without the clock), the other part,
// part 0 with the digital bank, and both parts coupled with and without the digital bank.
#include <gtest/gtest.h>

#include "firmware/instrument/tests/settings/DeviceFixture.h"

namespace device_test {
namespace {

TEST_F(DeviceTest, PartZeroTwice) {
  s().setDevice(&image(), 0);
  image_trace::expectGolden("set_device_part0", events());
  mark();
  s().setDevice(&image(), 0);
  image_trace::expectGolden("set_device_part0_again", events());
}

TEST_F(DeviceTest, PartOne) {
  s().setDevice(&image(), 1);
  image_trace::expectGolden("set_device_part1", events());
}

TEST_F(DeviceTest, PartZeroWithTheDigitalBank) {
  ASSERT_NO_FATAL_FAILURE(powerUp(true));
  s().setDevice(&image(), 0);
  image_trace::expectGolden("set_device_part0_digital", events());
}

TEST_F(DeviceTest, CoupledParts) {
  coupling_state::putPartsCoupled(image(), 1);
  s().setDevice(&image(), 3);
  image_trace::expectGolden("set_device_coupled", events());
}

TEST_F(DeviceTest, CoupledPartsWithTheDigitalBank) {
  ASSERT_NO_FATAL_FAILURE(powerUp(true));
  coupling_state::putPartsCoupled(image(), 1);
  s().setDevice(&image(), 3);
  image_trace::expectGolden("set_device_coupled_digital", events());
}

}  // namespace
}  // namespace device_test
