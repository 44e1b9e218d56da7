#pragma once
// The real translator and executor behind a real manager, in one process: the instrument
// on a temporary root and a simulated FPGA, the receive buffers with the program's entries
// into the executor, the manager with SendToParser as its command callback, the
// interface-error report and the download kind of the device API, and a thread that
// stands for the main loop (it can be held and let go again).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/CArbitraryMemoryBuffer.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/CTableBuffer.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/remote/CRemIntf.h"
#include "platform/clock.h"
#include "platform/fpga/sim_rig.h"
#include "platform/instrument_paths.h"

namespace remote_test {

class ExecRig : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = std::filesystem::temp_directory_path() / ("arb_remote_exec_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_root);
    platform::setInstrumentRoot(m_root);
    ASSERT_EQ(CCntrlReg::initMsgBasePort(), 0);
    gb_pCInstrument = new CInstrument();
    gb_pCInstrument->init(true);
    const tBufferDevAPI api = dev_BufferDevAPI();
    SetBufferDevAPI(&api);
    m_manager = std::make_unique<CRemIntf>(
        [](const char* m, char* a, unsigned long n) -> long { return SendToParser(m, a, static_cast<uint32_t>(n)); },
        m_buffers);
    tREMINTR_APIList_struct ext;
    ext.reportError = [](unsigned short type, long err) { dev_LogRemIntfError(type, err); };
    m_manager->setExternalAPIs(&ext);
    tREMINTR_DevAPIList_struct dev;
    dev.setDwlDatParams = [](unsigned short type, unsigned short mode) {
      return static_cast<long>(dev_SetDwlDatParams(type, mode));
    };
    m_manager->setDeviceAPIs(&dev);
  }
  void TearDown() override {
    stopLoop();
    m_manager.reset();
    SetBufferDevAPI(nullptr);
    delete gb_pCInstrument;
    gb_pCInstrument = nullptr;
    CCntrlReg::closeMsgBasePort();
    std::filesystem::remove_all(m_root);
  }
  void startLoop() {
    m_stop = false;
    m_loop = std::thread([this] {
      while (!m_stop) {
        m_manager->poll();
        if (!m_manager->lastTurnHadWork()) m_manager->waitForEvent(20);
      }
    });
  }
  void stopLoop() {
    if (!m_loop.joinable()) return;
    m_stop = true;
    m_manager->signalEvent();
    m_loop.join();
  }

  // The executor's pauses (EEPROM timing, hardware settling) pass on a virtual clock.
  platform::VirtualClock m_clock;
  platform::ScopedClock m_clockScope{m_clock};
  platform::fpga::SimRig m_rig;  // the memory the blocks land in
  std::filesystem::path m_root;
  CArbitraryMemoryBuffer m_memBuffer;
  CTableBuffer m_tableBuffer{CTableBuffer::kDefaultSize};
  CBuffer* m_buffers[2] = {&m_memBuffer, &m_tableBuffer};
  std::unique_ptr<CRemIntf> m_manager;
  std::atomic<bool> m_stop{false};
  std::thread m_loop;
};

}  // namespace remote_test
