/*
 * Exercises the message ring's capacity, length limits, wrap-around and clear; the code and
 * type-name tables; and a loopback interface used through a CIntf pointer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "firmware/remotecore/CIntf.h"
#include "firmware/remotecore/CQueue.h"

namespace {

TEST(CQueue, HoldsAtMostNMessages) {
  CQueue q(8);
  EXPECT_TRUE(q.empty());
  for (int i = 0; i < 8; ++i) {
    const std::string m = "MSG" + std::to_string(i);
    EXPECT_EQ(q.enqueue(m.c_str(), m.size()), CQueue::kOk) << i;
  }
  EXPECT_EQ(q.count(), 8);
  // The ninth message is refused, and the status and count show that nothing changed.
  EXPECT_EQ(q.enqueue("NINTH", 5), CQueue::kFull);
  EXPECT_EQ(q.lastStatus(), CQueue::kFull);
  EXPECT_EQ(q.count(), 8);
  for (int i = 0; i < 8; ++i) {
    // The length is preset to a value that dequeue must overwrite; each text "MSG<i>" is 4 bytes.
    unsigned long len = 99;
    const char* text = q.dequeue(&len);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, ("MSG" + std::to_string(i)).c_str());
    EXPECT_EQ(len, 4u);
  }
  unsigned long untouched = 77;
  EXPECT_EQ(q.dequeue(&untouched), nullptr);
  EXPECT_EQ(q.lastStatus(), CQueue::kEmpty);
  // An empty dequeue leaves *len as it was.
  EXPECT_EQ(untouched, 77u);
  EXPECT_TRUE(q.empty());
}

TEST(CQueue, MessageLengths) {
  CQueue q(4);
  const std::string longest(255, 'a');
  // 256 characters fill kTextSize and leave no room for the NUL, so the text is refused.
  const std::string tooLong(256, 'b');
  EXPECT_EQ(q.enqueue(longest.c_str(), longest.size()), CQueue::kOk);
  EXPECT_EQ(q.enqueue(tooLong.c_str(), tooLong.size()), CQueue::kTooLong);
  // A null text with a positive length is refused with the same status as an overlong one.
  EXPECT_EQ(q.enqueue(nullptr, 3), CQueue::kTooLong);
  EXPECT_EQ(q.enqueue("", 0), CQueue::kOk);
  // Only len bytes are taken, terminated after them.
  EXPECT_EQ(q.enqueue("*IDN?\nrest", 5), CQueue::kOk);
  // Three were stored: the longest text, the empty text and the 5-byte prefix. The two refused
  // calls did not count.
  EXPECT_EQ(q.count(), 3);
  unsigned long len = 0;
  EXPECT_EQ(std::string(q.dequeue(&len)), longest);
  EXPECT_EQ(len, 255u);
  EXPECT_STREQ(q.dequeue(&len), "");
  EXPECT_EQ(len, 0u);
  // A null length pointer is allowed; the text is still returned.
  EXPECT_STREQ(q.dequeue(nullptr), "*IDN?");
}

TEST(CQueue, WrapsAndClears) {
  CQueue q(2);
  // With n = 2 the ring has 3 entries, so five rounds carry both indices around it several times.
  // Each round, A and B fit and C finds the ring full.
  for (int round = 0; round < 5; ++round) {
    EXPECT_EQ(q.enqueue("A", 1), CQueue::kOk);
    EXPECT_EQ(q.enqueue("B", 1), CQueue::kOk);
    EXPECT_EQ(q.enqueue("C", 1), CQueue::kFull);
    EXPECT_STREQ(q.dequeue(nullptr), "A");
    EXPECT_STREQ(q.dequeue(nullptr), "B");
  }
  q.enqueue("X", 1);
  // Clear drops X and resets the status left by the earlier calls.
  q.clear();
  EXPECT_TRUE(q.empty());
  EXPECT_EQ(q.lastStatus(), CQueue::kOk);
  EXPECT_EQ(q.dequeue(nullptr), nullptr);
  CQueue none(-3);  // holds nothing
  // A negative n counts as 0, so the ring has one entry. (0 + 1) % 1 equals read index 0, so the
  // very first enqueue reports full.
  EXPECT_EQ(none.enqueue("A", 1), CQueue::kFull);
}

TEST(IntfCodes, ErrorCodeTable) {
  const struct {
    int32_t code;
    const char* text;
    uint16_t row;
  } cases[] = {
      {IF_SUCCESS, "IF_SUCCESS", 0},
      {LXI_ERROR_DHCP, "LXI_ERROR_DHCP", 107},
      {LXI_ERROR_CONN, "LXI_ERROR_CONN", 107},
      {100, "IF_SUCCESS_RECV_FIRMWARE", 0},
      {101, "IF_SUCCESS_FPGA_UPDATED", 0},
      {-1, "IF_FAILED", 107},
      {IntfErrCode(0x80000002u), "VXI_ERROR_STORING_VXICNF", 107},
      {IntfErrCode(0x80000022u), "IF_ERROR_INV_BIN_HEADER_FORMAT", 1},
      {IntfErrCode(0x80000023u), "IF_ERROR_CMD_QUEUE_OVERFLOW", 23},
      {IntfErrCode(0x8000010Au), "LXI_ERROR_NOBLOCK", 107},
      {IntfErrCode(0x80000201u), "UFD_ERROR_MISSING_MASS_STORAGE", 42},
      {IntfErrCode(0x80000202u), "UFD_ERROR_WR_BUF_OVERFLOW", 120},
      {IntfErrCode(0x80000203u), "UFD_ERROR_MAKE_DIR", 85},
      {IntfErrCode(0x80000204u), "UFD_ERROR_DEL_FILE", 86},
      {IntfErrCode(0x80000205u), "UFD_ERROR_FILE_EXT_NFOUND", 87},
      {IntfErrCode(0x80000206u), "UFD_ERROR_NSUP_FILE_TYPE", 88},
      {IntfErrCode(0x80000207u), "UFD_ERROR_FILE_NFOUND", 43},
      {IntfErrCode(0x80000208u), "UFD_ERROR_INV_PATH", 89},
      {IntfErrCode(0x80000209u), "UFD_ERROR_ALLOC", 28},
      {IntfErrCode(0x8000020Au), "UFD_ERROR_INV_TRACE_TYPE", 123},
      {IntfErrCode(0x80000401u), "??", 107},  // one past the system-error range
      {IntfErrCode(0x80000263u), "??", 107},  // one before it
      {5, "??", 107},
      {-2, "??", 107},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(GetIntfErrDesc(c.code), c.text) << std::hex << c.code;
    EXPECT_EQ(IntfErrToSysErr(c.code), c.row) << std::hex << c.code;
  }
  // The codes are negative 32-bit values.
  EXPECT_LT(IF_ERROR_INV_BIN_HEADER_FORMAT, 0);
}

TEST(IntfCodes, SystemErrorRange) {
  EXPECT_EQ(IntfSysErr(1), IntfErrCode(0x80000265u));
  // 412 maps to 0x80000400, the top of the range; 413 and -1 lie outside it.
  EXPECT_EQ(IntfSysErr(412), IntfErrCode(0x80000400u));
  EXPECT_EQ(IntfSysErr(413), IF_FAILED);
  EXPECT_EQ(IntfSysErr(-1), IF_FAILED);
  EXPECT_STREQ(GetIntfErrDesc(IntfErrCode(0x80000265u)), std::strerror(1));
  EXPECT_STREQ(GetIntfErrDesc(IntfSysErr(ENOENT)), std::strerror(ENOENT));
  // Every code in the system range reports under row 41, including the top value 0x80000400.
  EXPECT_EQ(IntfErrToSysErr(IntfSysErr(ENOENT)), 41);
  EXPECT_EQ(IntfErrToSysErr(IntfErrCode(0x80000400u)), 41);
  // An error number without a message of its own still gives the library's text.
  EXPECT_NE(std::string(GetIntfErrDesc(IntfSysErr(400))), "??");
}

TEST(IntfCodes, TypeNames) {
  const struct {
    uint16_t type;
    const char* name;
  } cases[] = {{0x01, "VXI"},  {0x02, "LXI"},  {0x04, "TCPIP"}, {0x06, "LXI+TCPIP"}, {0x08, "USB"},
               {0x10, "GPIB"}, {0x20, "ASRL"}, {0x40, "LCI"},   {3, "??"},          {0, "??"},
               {0x80, "??"}};
  for (const auto& c : cases) EXPECT_STREQ(IntfTypeName(c.type), c.name) << c.type;
}

// The contract can be implemented and used through its base.
class LoopIntf : public CIntf {
 public:
  int32_t Init() override { return IF_SUCCESS; }
  int32_t Write(const char* data, unsigned long len) override {
    // A full queue is reported as an overflow, so with its single slot a second unread Write
    // fails.
    return m_queue.enqueue(data, len) == CQueue::kOk ? IF_SUCCESS : IF_ERROR_CMD_QUEUE_OVERFLOW;
  }
  long Read(char* buf, unsigned long size) override {
    unsigned long len = 0;
    const char* text = m_queue.dequeue(&len);
    // An empty queue or a zero-size buffer gives 0; the buffer is terminated only when it has
    // room.
    if (text == nullptr || size == 0) {
      if (size > 0) buf[0] = '\0';
      return 0;
    }
    // Copies at most size - 1 bytes so the NUL always fits. For example, a 4-byte message with
    // size 1024 copies 4, and with size 3 copies 2.
    const unsigned long n = len < size ? len : size - 1;
    std::memcpy(buf, text, n);
    buf[n] = '\0';
    return static_cast<long>(n);
  }
  // The message bit follows whether the queue holds anything.
  uint32_t GetState() override { return m_queue.empty() ? 0 : IFC_RECV_MSG; }
  uint16_t GetType() const override { return IFC_TYPE_ASRL; }
  const char* GetName() const override { return "ASRL"; }
  int32_t Close() override { return IF_SUCCESS; }
  int32_t SetBuffer(unsigned long) override { return IF_ERROR_INV_PARAMETER; }
  int32_t CancelBinDatMode(int) override { return -1; }
  void SignalTimeToExit() override {}

 private:
  // Capacity 1, so the test can reach the overflow path with two writes.
  CQueue m_queue{1};
};

TEST(CIntf, UsedThroughTheContract) {
  std::unique_ptr<CIntf> intf = std::make_unique<LoopIntf>();
  EXPECT_EQ(intf->Write("*RST", 4), IF_SUCCESS);
  // The first message has not been read yet, so the one-slot queue is full.
  EXPECT_EQ(intf->Write("*CLS", 4), IF_ERROR_CMD_QUEUE_OVERFLOW);
  EXPECT_EQ(intf->GetState() & IFC_RECV_MSG, IFC_RECV_MSG);
  char buf[1024];
  EXPECT_EQ(intf->Read(buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "*RST");
  EXPECT_EQ(intf->GetState(), 0u);
  // The type and the name agree, since IntfTypeName(IFC_TYPE_ASRL) is "ASRL".
  EXPECT_STREQ(IntfTypeName(intf->GetType()), intf->GetName());
}

}  // namespace
