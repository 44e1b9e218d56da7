#pragma once
// A simulated FPGA put in place of the process's physical memory for one scope: what a
// test or a tool needs to run firmware code against the simulation and read back what
// it did.
#include <utility>

#include "platform/fpga/sim_phys_mem.h"
#include "platform/fpga/simulated_fpga.h"
#include "platform/phys_mem.h"

namespace platform::fpga {

class SimRig {
 public:
  explicit SimRig(SimulatedFpgaConfig config = {}) : fpga(std::move(config)), mem(fpga), scope(mem) {}
  SimRig(const SimRig&) = delete;
  SimRig& operator=(const SimRig&) = delete;

  SimulatedFpga fpga;
  SimPhysMem mem;
  ScopedPhysMem scope;
};

}  // namespace platform::fpga
