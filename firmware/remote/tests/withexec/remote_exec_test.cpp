// The SCPI socket in front of the real translator and executor, in one process: the
// manager is polled by a thread that stands for the main loop, clients use loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "firmware/foundation/TextPattern.h"
#include "firmware/remote/tests/withexec/SocketExecRig.h"

namespace {

using remote_test::Client;
using RemoteExecTest = remote_test::SocketExecRig;

TEST_F(RemoteExecTest, CommonCommandsAndErrorsOverTheSocket) {
  Client c(port());
  EXPECT_TRUE(TextPattern(R"(Kavor Electronics,RV5730D,\d{10},2\.25)").matches(c.query("*IDN?")));
  EXPECT_EQ(c.query("*RST;*OPC?"), "1");
  c.send("*CLS\n");
  EXPECT_EQ(c.query(":SYST:ERR?"), "0, No error");
  c.send(":NO:SUCH:HEADER\n");
  EXPECT_EQ(c.query(":SYST:ERR?"), "-100, Command error");
}

TEST_F(RemoteExecTest, BlocksWithoutATargetAreRefusedOnceAndConsumed) {
  Client c(port());
  // The pods' parameter table needs the digital option, which this instrument lacks.
  for (const char* message : {":DIG:PAR #14*RST"}) {
    SCOPED_TRACE(message);
    c.send(std::string("*CLS\n") + message + "\n*OPC?\n");
    EXPECT_EQ(c.line(), "1");
    // The refusal (and, for a table, the executor's word on its header) and nothing else:
    // the block's bytes never ran as commands.
    int refusals = 0;
    std::string error;
    while ((error = c.query(":SYST:ERR?")) == "-891, not implemented") ++refusals;
    EXPECT_EQ(error, "0, No error");
    EXPECT_GE(refusals, 1);
  }
  // A firmware block that is no signed package: refused once, the staged file deleted.
  c.send("*CLS\n:SYST:FIRM:DATA #13xyz\n*OPC?\n");
  EXPECT_EQ(c.line(), "1");
  EXPECT_EQ(c.query(":SYST:ERR?"), "-325, System update failed");
  EXPECT_EQ(c.query(":SYST:ERR?"), "0, No error");
  EXPECT_FALSE(std::filesystem::exists(m_root / "tmp" / "firmware.bin"));
}

TEST_F(RemoteExecTest, MalformedHeaderAndOverlongLineReachTheErrorQueue) {
  Client c(port());
  c.send("*CLS\n:TRAC:DATA #0\n");
  EXPECT_EQ(c.query(":SYST:ERR?"), "-100, Command error");
  c.send(std::string(300, 'A') + "\n");
  EXPECT_EQ(c.query(":SYST:ERR?"), "-234, remote-interface err");
  EXPECT_EQ(c.query(":SYST:ERR?"), "0, No error");
}

}  // namespace
