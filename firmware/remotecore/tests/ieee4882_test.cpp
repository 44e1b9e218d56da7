/*
 * Checks the IEEE 488.2 status registers of CIEEE4882 through its public calls. The tests cover
 * the one-time power-on bit, range checks on the enable registers, the event bit set for each
 * error class, how the status byte is composed, and that errors added from several threads all
 * reach the event register.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "firmware/remotecore/CIEEE4882.h"

namespace {

TEST(CIEEE4882, PowerOnBitIsReadOnce) {
  CIEEE4882 s;
  // 128 is the power-on bit. Reading the event register clears it, so the second read gives 0.
  EXPECT_EQ(s.GetESRReg(), 128);
  EXPECT_EQ(s.GetESRReg(), 0);
  EXPECT_EQ(s.GetESEReg(), 0);
  EXPECT_EQ(s.GetSREReg(), 0);
  EXPECT_EQ(CIEEE4882::GetInstance(), CIEEE4882::GetInstance());
}

TEST(CIEEE4882, EnableRegisters) {
  CIEEE4882 s;
  const struct {
    uint16_t v;
    bool eseOk;
    bool sreOk;
  } cases[] = {{0, true, true},     {191, true, true},   {255, true, false},
               {64, true, false},   {256, false, false}, {0xFFFF, false, false}};
  // A refused value must leave the register unchanged, so the old value is read before each
  // attempt. SRE refuses 64 and 255 (both have bit 0x40) but takes 191; ESE takes anything up to
  // 255.
  for (const auto& c : cases) {
    const uint16_t ese = s.GetESEReg();
    const uint16_t sre = s.GetSREReg();
    EXPECT_EQ(s.SetESEReg(c.v), c.eseOk) << c.v;
    EXPECT_EQ(s.GetESEReg(), c.eseOk ? c.v : ese) << c.v;
    EXPECT_EQ(s.SetSREReg(c.v), c.sreOk) << c.v;
    EXPECT_EQ(s.GetSREReg(), c.sreOk ? c.v : sre) << c.v;
  }
}

TEST(CIEEE4882, EventBitsByErrorClass) {
  CIEEE4882 s;
  s.GetESRReg();
  const struct {
    uint16_t row;
    int cls;
    uint16_t bit;
  } cases[] = {{17, 2, 0x10}, {1, 1, 0x20}, {23, 3, 0x08}, {0, 0, 0x00}, {41, 2, 0x10}, {500, 3, 0x08}};
  // Each read clears the register, so every case sees only its own bit. For example, row 500 is
  // not a known row and still counts as class 3 with bit 0x08; row 0 sets nothing.
  for (const auto& c : cases) {
    EXPECT_EQ(s.OnAddErrQueue(c.row), c.cls) << c.row;
    EXPECT_EQ(s.GetESRReg(), c.bit) << c.row;
  }
  s.OnCommandOPC();
  s.OnQueryErr();
  s.OnUserRequest();
  s.OnControlRequest();
  // OPC sets 0x01, a query error 0x04, a user request 0x40 and a control request 0x02; the four
  // bits accumulate until the register is read.
  EXPECT_EQ(s.GetESRReg(), 0x01 | 0x04 | 0x40 | 0x02);
  s.OnQueryErr();
  s.OnCommandCLS();
  EXPECT_EQ(s.GetESRReg(), 0);
}

TEST(CIEEE4882, StatusByte) {
  CIEEE4882 s;
  s.GetESRReg();
  const struct {
    uint16_t ese;
    uint16_t sre;
    bool commandError;
    bool queueEmpty;
    bool message;
    uint8_t stb;
  } cases[] = {
      {0x20, 0x00, true, true, false, 0x20},  {0x20, 0x20, true, true, false, 0x60},
      {0x00, 0x20, true, true, false, 0x00},  {0x00, 0x00, false, false, false, 0x04},
      {0x00, 0x04, false, false, false, 0x44}, {0x00, 0x00, false, true, true, 0x10},
      {0x00, 0x10, false, true, true, 0x50},  {0x00, 0x01, false, false, true, 0x14},
  };
  for (const auto& c : cases) {
    // Clearing first means each case starts with an empty event register and error queue. For
    // example, a command error (0x20) enabled in ESE sets 0x20; enabling it in SRE as well adds
    // 0x40, giving 0x60.
    s.OnCommandCLS();
    if (c.commandError) s.OnAddErrQueue(1);
    ASSERT_TRUE(s.SetESEReg(c.ese));
    ASSERT_TRUE(s.SetSREReg(c.sre));
    EXPECT_EQ(s.CalcSTB(c.queueEmpty, c.message), c.stb)
        << "ese " << c.ese << " sre " << c.sre << " err " << c.commandError;
  }
}

TEST(CIEEE4882, ErrorsFromSeveralThreadsAreAllSeen) {
  CIEEE4882 s;
  s.GetESRReg();
  std::vector<std::thread> threads;
  const uint16_t rows[] = {1, 17, 23, 1, 17, 23};
  for (uint16_t row : rows) {
    threads.emplace_back([&s, row] {
      for (int i = 0; i < 1000; ++i) s.OnAddErrQueue(row);
    });
  }
  for (auto& t : threads) t.join();
  // Six threads each add one of three rows 1000 times. Every class must still appear in the OR of
  // bits, with none lost to a race.
  EXPECT_EQ(s.GetESRReg(), 0x20 | 0x10 | 0x08);
}

}  // namespace
