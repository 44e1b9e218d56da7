#pragma once
// An executor on the heap, installed as the program's executor, with the status
// registers brought to a known state and a virtual clock for the update's pauses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "firmware/instrument/CInstrument.h"
#include "firmware/remotecore/CIEEE4882.h"
#include "firmware/remotecore/CLanSyncLock.h"
#include "platform/clock.h"

class ExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    instr = std::make_unique<CInstrument>();
    instr->setSerialReader([this]() { return serial; });
    instr->setOptionsReader([this]() { return options; });
    gb_pCInstrument = instr.get();
    CIEEE4882& st = *CIEEE4882::GetInstance();
    st.SetESEReg(0);
    st.SetSREReg(0);
    st.GetESRReg();
  }
  void TearDown() override {
    gb_pCInstrument = nullptr;
    EXPECT_EQ(CLanSyncLock::GetInstance()->GetLanAccLevel(), LAN_ACC_FREE);
  }

  // One remote message through the command callback, answer of at most size - 1 chars.
  std::string send(const std::string& msg, std::uint32_t size = 1024) {
    std::vector<char> buf(size + 1, '#');
    SendToParser(msg.c_str(), buf.data(), size);
    EXPECT_EQ(buf[size], '#') << "wrote past the buffer";
    return std::string(buf.data());
  }

  static CEXE_CMD command(std::uint16_t id, bool query = false, std::int32_t origin = kCmdOriginScpi) {
    CEXE_CMD c;
    c.id = id;
    c.SetQuery(query);
    c.origin = origin;
    return c;
  }

  std::uint16_t esr() { return CIEEE4882::GetInstance()->GetESRReg(); }

  platform::VirtualClock clock;
  platform::ScopedClock clockScope{clock};
  std::optional<std::uint32_t> serial = 1234u;
  std::optional<CInstrument::OptionTexts> options;
  std::unique_ptr<CInstrument> instr;
};
