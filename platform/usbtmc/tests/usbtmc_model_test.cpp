// The stand-in of the USB-TMC device driver: how it splits what the host sends into text
// and block slices, and its node.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/usbtmc/usbtmc.h"

namespace {

namespace usb = platform::usbtmc;

class UsbtmcModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = &usb::attachHost();
    fd = usb::open(usb::kDevicePath, O_RDWR);
    ASSERT_GE(fd, 0);
    int32_t size = 0;
    ASSERT_EQ(usb::ioctl(fd, usb::kGetWindowSize, &size), 0);
    window = static_cast<const char*>(usb::mmap(static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, size));
    ASSERT_NE(window, MAP_FAILED);
    windowLen = static_cast<std::size_t>(size);
    ASSERT_EQ(usb::ioctl(fd, usb::kConnect, nullptr), 0);
  }
  void TearDown() override {
    usb::munmap(const_cast<char*>(window), windowLen);
    usb::close(fd);
    usb::detachHost();
  }
  std::string text() {
    std::string all;
    char buf[64];
    ssize_t n;
    while ((n = usb::read(fd, buf, sizeof buf)) > 0) all.append(buf, static_cast<std::size_t>(n));
    return all;
  }
  // The slices of the current block, acknowledged one by one, and whether the last one
  // carried the end of the block.
  std::string slices(bool* eob = nullptr) {
    std::string all;
    for (;;) {
      std::uint32_t status = 0;
      EXPECT_EQ(usb::ioctl(fd, usb::kGetRecvSliceStatus, &status), 0);
      if ((status & usb::kSliceReady) == 0) break;
      int32_t size = 0;
      EXPECT_EQ(usb::ioctl(fd, usb::kGetRecvSliceSize, &size), 0);
      all.append(window, static_cast<std::size_t>(size));
      if (eob != nullptr) *eob = (status & usb::kSliceEndOfBlock) != 0;
      std::uint32_t ack = usb::kSliceConsumed;
      EXPECT_EQ(usb::ioctl(fd, usb::kSetRecvSliceStatus, &ack), 0);
    }
    return all;
  }
  bool readable() const {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }

  usb::Host* host = nullptr;
  int fd = -1;
  const char* window = nullptr;
  std::size_t windowLen = 0;
};

TEST_F(UsbtmcModelTest, TextBlockText) {
  host->setSliceSize(300);
  const std::string data = std::string(700, 'x');
  ASSERT_TRUE(host->send(":A 'q#9';:TRAC #3700" + data + "*IDN?\n"));
  EXPECT_TRUE(readable());
  // A '#' with a digit inside quotes is text; the text stops after the header.
  EXPECT_EQ(text(), ":A 'q#9';:TRAC #3700");
  bool eob = false;
  EXPECT_EQ(slices(&eob), data);
  EXPECT_TRUE(eob);
  EXPECT_EQ(text(), "");  // not before the block has ended
  std::uint32_t done = usb::kBlockReceived;
  ASSERT_EQ(usb::ioctl(fd, usb::kSetRecvSliceStatus, &done), 0);
  EXPECT_EQ(text(), "*IDN?\n");
  EXPECT_FALSE(readable());
}

TEST_F(UsbtmcModelTest, HeaderAndBlockAcrossMessages) {
  ASSERT_TRUE(host->send(":TRAC #4"));
  EXPECT_EQ(text(), ":TRAC ");
  ASSERT_TRUE(host->send("0010abc"));
  EXPECT_EQ(text(), "#40010");
  bool eob = true;
  EXPECT_EQ(slices(&eob), "abc");
  EXPECT_FALSE(eob);
  ASSERT_TRUE(host->send("defghij*CLS\n"));
  EXPECT_EQ(slices(&eob), "defghij");
  EXPECT_TRUE(eob);
  std::uint32_t done = usb::kBlockReceived;
  ASSERT_EQ(usb::ioctl(fd, usb::kSetRecvSliceStatus, &done), 0);
  EXPECT_EQ(text(), "*CLS\n");
}

TEST_F(UsbtmcModelTest, ResetDropsTheRestOfTheBlock) {
  host->setSliceSize(4);
  ASSERT_TRUE(host->send("#210abcd"));
  EXPECT_EQ(text(), "#210");
  std::uint32_t status = 0;
  ASSERT_EQ(usb::ioctl(fd, usb::kGetRecvSliceStatus, &status), 0);
  ASSERT_EQ(usb::ioctl(fd, usb::kResetBinaryBlockMech, nullptr), 0);
  // The block's last bytes still come from the host: they are dropped too.
  ASSERT_TRUE(host->send("efghij:NEXT\n"));
  EXPECT_EQ(text(), ":NEXT\n");
  EXPECT_EQ(slices(), "");
}

// A send whose last byte is a line feed ends the host's message: a block it leaves short
// ends with it, and so does the dropping of an abandoned block's rest; the next send is
// text again.
TEST_F(UsbtmcModelTest, EndOfMessageEndsAShortBlock) {
  struct Case {
    const char* name;
    std::vector<std::string> sends;
    bool reset;  // the device abandons the block after the first send
    std::string slices;
  };
  const Case cases[] = {
      {"short in one message", {"#41024abc\n"}, false, "abc\n"},
      {"short across two", {"#41024abc", "de\n"}, false, "abcde\n"},
      {"abandoned, its rest dropped up to the end", {"#41024abc", "de\n"}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(host->send(c.sends[0]));
    EXPECT_EQ(text(), "#41024");
    if (c.reset) {
      ASSERT_EQ(usb::ioctl(fd, usb::kResetBinaryBlockMech, nullptr), 0);
    }
    for (std::size_t i = 1; i < c.sends.size(); ++i) ASSERT_TRUE(host->send(c.sends[i]));
    bool eob = false;
    EXPECT_EQ(slices(&eob), c.slices);
    EXPECT_EQ(eob, !c.slices.empty());
    if (!c.reset) {
      std::uint32_t ack = usb::kBlockReceived;
      ASSERT_EQ(usb::ioctl(fd, usb::kSetRecvSliceStatus, &ack), 0);
    }
    ASSERT_TRUE(host->send("*IDN?\n"));
    EXPECT_EQ(text(), "*IDN?\n");
  }
}

TEST_F(UsbtmcModelTest, NodeAndErrors) {
  EXPECT_EQ(usb::open(usb::kDevicePath, O_RDWR), -1);
  EXPECT_EQ(errno, EBUSY);
  host->raiseError(0x42);
  std::uint32_t status = 0;
  ASSERT_EQ(usb::ioctl(fd, usb::kGetDrvStatus, &status), 0);
  EXPECT_EQ(status, usb::kStatusError);
  EXPECT_TRUE(readable());
  std::uint32_t code = 0;
  ASSERT_EQ(usb::ioctl(fd, usb::kGetErrorCode, &code), 0);
  EXPECT_EQ(code, 0x42u);
  ASSERT_EQ(usb::ioctl(fd, usb::kGetDrvStatus, &status), 0);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(usb::ioctl(fd, 0x99, nullptr), -1);
  EXPECT_EQ(errno, ENOTTY);
  usb::detachHost();
  EXPECT_EQ(usb::ioctl(fd, usb::kGetDrvStatus, &status), -1);
  EXPECT_EQ(errno, ENODEV);
  EXPECT_FALSE(host->send("x", 10));
  host = &usb::attachHost();
}

TEST(UsbtmcNode, MissingWithoutHost) {
  EXPECT_EQ(usb::open(usb::kDevicePath, O_RDWR), -1);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
