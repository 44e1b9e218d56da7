// The drive manager's poll over the simulated USB port: attach, classification, the
// system's mount of a stick, detach, optical drives and their discs, the mount table.
#include <cerrno>
#include <string>

#include "firmware/storage/tests/usbdrive/UsbDriveFixture.h"
#include "platform/command_runner.h"
#include "platform/optical_drive.h"
#include "platform/system_time.h"

namespace {

using namespace usbdrive_test;
using platform::usb_port::DeviceFiles;

// Replaces the mount table under the instrument root that the manager reads to find mounts.
void writeMountTable(const std::string& text) {
  std::ofstream(platform::instrumentPathForWrite(platform::usb_port::kMountTable)) << text;
}

TEST_F(UsbDriveTest, StickIsFollowedFromThePortToTheMountAndBack) {
  // No device: nothing happens.
  EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(drive->poll(), 0); }), "");
  EXPECT_EQ(drive->driveKind(), CUsbFlashDrive::kKindNone);

  // A device of another class stays unclassified and is looked at again.
  DeviceFiles hid;
  // A device of interface class 3, plugged without a mount, is not classified. A later poll looks
  // at the port again.
  hid.interfaceClass = 3;
  ASSERT_TRUE(platform::usb_port::plugDevice(hid, false));
  EXPECT_EQ(drive->poll(), 0);
  EXPECT_EQ(drive->driveKind(), CUsbFlashDrive::kKindNone);
  // Default device files are classified as a stick at once, but with nothing mounted yet the poll
  // prints nothing.
  ASSERT_TRUE(platform::usb_port::plugDevice(DeviceFiles{}, false));
  EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(drive->poll(), 0); }), "");
  EXPECT_EQ(drive->driveKind(), CUsbFlashDrive::kKindStick);
  EXPECT_FALSE(drive->mounted());  // not mounted by the system yet

  // Mounted: one line, however often it is polled.
  ASSERT_TRUE(platform::usb_port::plugUsbStick());
  const std::string out = stdoutOf([&] {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(drive->poll(), 0);
  });
  EXPECT_EQ(count(out, "Attached USB flash drive."), 1) << out;
  EXPECT_NE(out.find("INF: CUsbFlashDrive::poll() (line="), std::string::npos) << out;
  EXPECT_TRUE(drive->mounted());
  EXPECT_STREQ(drive->deviceName(), "/dev/sda1");
  EXPECT_STREQ(drive->mountPoint(), "/media/disk");

  // Removal resets the drive state, the current directory included.
  std::filesystem::create_directories(onDrive("waves"));
  ASSERT_EQ(drive->setCurrentDirectory("waves"), 0u);
  ASSERT_TRUE(platform::usb_port::unplugUsbDevice());
  const std::string gone = stdoutOf([&] { EXPECT_EQ(drive->poll(), 0); });
  EXPECT_EQ(count(gone, "USB flash drive disconnected."), 1) << gone;
  EXPECT_FALSE(drive->mounted());
  EXPECT_EQ(drive->driveKind(), CUsbFlashDrive::kKindNone);
  EXPECT_STREQ(drive->getCurrentDirectory(), "/");
  // A further poll after the detach prints nothing.
  EXPECT_EQ(stdoutOf([&] { drive->poll(); }), "");
  // The files stay on the stick; plugged again it is attached again.
  EXPECT_TRUE(std::filesystem::is_directory(onDrive("waves")));
  ASSERT_TRUE(platform::usb_port::plugUsbStick());
  EXPECT_EQ(count(stdoutOf([&] { drive->poll(); }), "Attached USB flash drive."), 1);
}

TEST_F(UsbDriveTest, WholeMountTableIsReadAndTheDeviceNameIsCut) {
  ASSERT_TRUE(platform::usb_port::plugDevice(DeviceFiles{}, false));
  std::filesystem::create_directories(onDrive(""));
  std::string table;
  while (table.size() < 3000) table += "tmpfs /run/user/1000 tmpfs rw,nosuid,nodev,relatime 0 0\n";
  writeMountTable(table + "/dev/sda1 /media/disk vfat rw 0 0\n");
  EXPECT_EQ(count(stdoutOf([&] { drive->poll(); }), "Attached USB flash drive."), 1);
  EXPECT_STREQ(drive->deviceName(), "/dev/sda1");

  // A device text longer than 31 characters is cut with a warning.
  ASSERT_TRUE(platform::usb_port::unplugUsbDevice());
  drive->poll();
  ASSERT_TRUE(platform::usb_port::plugDevice(DeviceFiles{}, false));
  // The device text is 39 characters. Only 31 are kept, leaving room for the terminator in 32.
  writeMountTable("/dev/sdb1-with-a-very-long-device-name /media/disk vfat rw 0 0\n");
  const std::string out = stdoutOf([&] { drive->poll(); });
  EXPECT_NE(out.find("WRN: CUsbFlashDrive::isMounted() (line="), std::string::npos) << out;
  EXPECT_NE(out.find("device-name length (39) exceeds max (32)"), std::string::npos) << out;
  EXPECT_STREQ(drive->deviceName(), "/dev/sdb1-with-a-very-long-devi");  // 31 characters
}

class OpticalDriveTest : public UsbDriveTest {
 protected:
  void SetUp() override {
    // The simulated drive is registered and the runner's records cleared before the base SetUp
    // builds the manager, so the manager uses this drive from construction on.
    platform::setOpticalDrive(&optical);
    platform::CommandRunner::instance().clearRecords();
    std::filesystem::create_directories(platform::instrumentPath(platform::usb_port::kOpticalMountPoint));
    UsbDriveTest::SetUp();
  }
  void TearDown() override {
    UsbDriveTest::TearDown();
    // Unregistered only after the manager is destroyed, since the manager may use the drive until
    // then.
    platform::setOpticalDrive(nullptr);
  }
  platform::SimOpticalDrive optical;
};

TEST_F(OpticalDriveTest, KindsOfMassStorage) {
  struct Case {
    int subClass;
    unsigned vendor, product;
    std::uint8_t kind;
  };
  const Case cases[] = {
      {2, 0x1234, 0x5678, CUsbFlashDrive::kKindOptical},
      {6, 0x0644, 0x1011, CUsbFlashDrive::kKindOptical},
      {6, 0x0644, 0x1012, CUsbFlashDrive::kKindStick},
      {6, 0x0781, 0x5567, CUsbFlashDrive::kKindStick},
      {5, 0x0644, 0x1011, CUsbFlashDrive::kKindStick},
  };
  // The drive is present, so opening succeeds. The table expects subclass 2 always to be optical,
  // and subclass 6 only for one vendor/product pair.
  optical.setPresent(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subClass);
    DeviceFiles files;
    files.interfaceSubClass = c.subClass;
    files.vendorId = c.vendor;
    files.productId = c.product;
    ASSERT_TRUE(platform::usb_port::plugDevice(files, false));
    EXPECT_EQ(drive->poll(), 0);
    EXPECT_EQ(drive->driveKind(), c.kind);
    ASSERT_TRUE(platform::usb_port::unplugUsbDevice());
    drive->poll();
    // Each round unplugs and polls, and the optical handle must be closed afterwards, whichever
    // kind was found.
    EXPECT_FALSE(optical.isOpen());
  }
}

TEST_F(OpticalDriveTest, DriveThatDoesNotOpenIsTriedAgainASecondLater) {
  DeviceFiles files;
  files.interfaceSubClass = 2;
  ASSERT_TRUE(platform::usb_port::plugDevice(files, false));
  // Opening fails because the drive is not present: the poll returns -1, the kind stays none, and
  // one open was tried.
  std::string out = stdoutOf([&] { EXPECT_EQ(drive->poll(), -1); });
  EXPECT_EQ(drive->driveKind(), CUsbFlashDrive::kKindNone);
  EXPECT_EQ(optical.openCount(), 1);
  // No waiting inside the poll, and no new try before the second is over.
  EXPECT_EQ(clock.nowMs(), 0u);
  // Before kOpticalRetryMs has passed, a poll makes no new attempt.
  EXPECT_EQ(drive->poll(), -1);
  EXPECT_EQ(optical.openCount(), 1);
  clock.advanceMs(CUsbFlashDrive::kOpticalRetryMs);
  optical.setPresent(true);
  // Once the retry time has passed and the drive is present, the second open succeeds and the
  // drive is classified as optical.
  EXPECT_EQ(drive->poll(), 0);
  EXPECT_EQ(optical.openCount(), 2);
  EXPECT_EQ(drive->driveKind(), CUsbFlashDrive::kKindOptical);
}

TEST_F(OpticalDriveTest, DiscIsMountedThroughTheRunnerAndUnmountedWhenTheTrayOpens) {
  optical.setPresent(true);
  optical.setStatus(1);  // no disc
  DeviceFiles files;
  files.interfaceSubClass = 2;
  ASSERT_TRUE(platform::usb_port::plugDevice(files, false));
  EXPECT_EQ(drive->poll(), 0);
  // Without a usable disc, no mount command is run.
  EXPECT_TRUE(platform::CommandRunner::instance().records().empty());

  // A usable disc: the mount tool with an argument vector; the next poll finds the mount.
  optical.setStatus(platform::IOpticalDrive::kDiscOk);
  EXPECT_EQ(drive->poll(), 0);
  // A usable disc causes exactly one recorded mount command, with arguments passed as a vector.
  const auto records = platform::CommandRunner::instance().records();
  ASSERT_EQ(records.size(), 1u);
  const platform::Argv expected = {"mount", "/dev/sr0", platform::instrumentPath("/media/cdrom"), "-o",
                                   "ro,noauto,unhide,utf8", "-t", "iso9660"};
  EXPECT_EQ(records[0].argv, expected);
  // The mount is only taken as done when the table lists it, on the next poll.
  writeMountTable("/dev/sr0 /media/cdrom iso9660 ro 0 0\n");
  EXPECT_EQ(count(stdoutOf([&] { drive->poll(); }), "Attached USB CD-ROM drive."), 1);
  EXPECT_STREQ(drive->mountPoint(), "/media/cdrom");
  EXPECT_STREQ(drive->deviceName(), "/dev/sr0");

  // Tray opened with the mount busy: plain, then forced.
  struct Case {
    int plain, forced;
    std::size_t calls;
    bool warns;
  };
  // Busy, then a forced success: two calls and no warning. Both failing: two calls and a warning
  // naming the plain error. A plain success: one call.
  for (const Case& c : {Case{EBUSY, 0, 2, false}, Case{EBUSY, EIO, 2, true}, Case{0, 0, 1, false}}) {
    SCOPED_TRACE(c.forced);
    optical.setStatus(platform::IOpticalDrive::kDiscOk);
    // Each round first polls with a usable disc, because the previous round left the disc
    // unmounted while the table still lists it.
    drive->poll();
    ASSERT_TRUE(drive->mounted());
    optical.scriptUnmount(c.plain, c.forced);
    const std::size_t before = optical.unmounts().size();
    optical.setStatus(2);  // tray open
    const std::string out = stdoutOf([&] { EXPECT_EQ(drive->poll(), 0); });
    EXPECT_EQ(count(out, "USB CD-ROM tray opened"), 1) << out;
    EXPECT_EQ(out.find("failed to unmount dev='/dev/sr0', err1=16") != std::string::npos, c.warns) << out;
    const auto calls = optical.unmounts();
    ASSERT_EQ(calls.size() - before, c.calls);
    EXPECT_EQ(calls[before].hostPath, platform::instrumentPath("/media/cdrom"));
    // The first unmount is always plain; only the second is forced.
    EXPECT_FALSE(calls[before].force);
    if (c.calls == 2) {
      EXPECT_TRUE(calls[before + 1].force);
    }
    EXPECT_FALSE(drive->mounted());
    // An open tray drops the mount but keeps the drive classified as optical.
    EXPECT_EQ(drive->driveKind(), CUsbFlashDrive::kKindOptical);
  }
  // Unplugged: the drive is closed.
  ASSERT_TRUE(platform::usb_port::unplugUsbDevice());
  // Unplugging prints the disconnect once and closes the drive handle.
  EXPECT_EQ(count(stdoutOf([&] { drive->poll(); }), "USB CD-ROM drive disconnected."), 1);
  EXPECT_FALSE(optical.isOpen());
}

TEST(UsbDriveClock, ClockIsSetOnlyWhenItReadsEarlierThanTheBuild) {
  // Earlier requests are cleared, so only those made by this manager's construction and
  // destruction are counted.
  platform::clearSystemTimeRequests();
  found3::ScopedRoot root;
  { CUsbFlashDrive drive; }
  // A PC's clock reads later than the build: it is left alone.
  EXPECT_TRUE(platform::systemTimeRequests().empty());
}

}  // namespace
