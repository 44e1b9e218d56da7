// FPGA updates from signed packages into the two simulated configuration flashes: what
// ends in the flashes, the result codes, the retries and what is refused before any
// flash is erased.
#include <gtest/gtest.h>

#include <fstream>
#include <utility>

#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/IGuiCtrl.h"
#include "firmware/instrument/tests/GuiFakes.h"
#include "firmware/storage/tests/fpga/FpgaProgrammerFixture.h"

namespace {

using update_test::entry;
using update_test::file;
using update_test::TarEntry;

// Records the progress bar.
class RecordingGui final : public GuiCtrlStub, public ProgressCtrlStub {
 public:
  // Returns the object itself as the progress bar, so the bar's setPos calls land in the same
  // recorder as the logo and border calls.
  IProgressCtrl* getProgressBarObject() override { return this; }
  void drawLogo(std::uint16_t picture, std::uint8_t flags) override { logos.emplace_back(picture, flags); }
  int setPos(int position, int colour) override {
    positions.emplace_back(position, colour);
    // Passes the call on to the stub after recording it, so the stub's own behaviour and return
    // value stay as they were.
    return ProgressCtrlStub::setPos(position, colour);
  }
  void drawBorder(int colour) override { borders.push_back(colour); }

  // Pairs in drawing order; only the first is checked against the update screen.
  std::vector<std::pair<int, int>> logos;
  std::vector<std::pair<int, int>> positions;
  std::vector<int> borders;
};

class FpgaUpdateTest : public FpgaProgrammerTest {
 protected:
  // Runs an update with the output captured; its result.
  int update(const std::string& path) {
    // Both streams are captured for the whole call and kept in out and err, so a failed assertion
    // can print them and count() can search stdout.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int r = programmer->Update(path.c_str());
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return r;
  }
  // Counts overlapping hits in the last captured stdout, because each search restarts one
  // character past the previous hit: "aa" in "aaa" is found at 0 and 1, giving 2.
  int count(const std::string& what) const {
    int n = 0;
    for (std::size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
    return n;
  }
  // No erase on either flash and no reload is how a refused package shows that it stopped before
  // any flash was touched.
  void expectNothingErased() {
    EXPECT_EQ(rig.fpga.configErases(0), 0u);
    EXPECT_EQ(rig.fpga.configErases(1), 0u);
    EXPECT_TRUE(rig.fpga.configReloads().empty());
  }

  std::string out, err;
  // The two images differ in length, 3000 against 2000 bytes, so images swapped between the
  // flashes would show in the comparisons.
  const std::string ch1 = randomBytes(3000, 1);
  const std::string ch2 = randomBytes(2000, 2);
};

TEST_F(FpgaUpdateTest, BothImagesAreProgrammedVerifiedAndReloaded) {
  RecordingGui gui;
  // The programmer draws through the global GUI pointer, which is reset right after the update so
  // no later code reaches this local object.
  gb_pGUICtrl = &gui;
  // notes.txt is an extra entry that must be skipped with a message, not make the package fail.
  const int r = update(stagePackage({file("ch1.bit", ch1), file("ch2.bit", ch2), file("notes.txt", "x")}));
  gb_pGUICtrl = nullptr;
  ASSERT_EQ(r, 0) << out << err;
  EXPECT_EQ(rig.fpga.configFlash(0), flashHolding(ch1));
  EXPECT_EQ(rig.fpga.configFlash(1), flashHolding(ch2));
  // One reload per bank, bank 0 first, in the order the images are programmed.
  const auto reloads = rig.fpga.configReloads();
  ASSERT_EQ(reloads.size(), 2u);
  EXPECT_EQ(reloads[0].bank, 0);
  EXPECT_EQ(reloads[1].bank, 1);
  // Each reload comes after the last byte written to its flash.
  const auto log = rig.fpga.log();
  for (const auto& reload : reloads) {
    // 0x1468 is the port that takes each written byte of bank 0, and 0x1868 is the same port for
    // bank 1.
    const std::uint16_t port = reload.bank == 0 ? 0x1468 : 0x1868;
    // Every write to that port, across the whole log, must carry a lower sequence number than the
    // reload of its bank.
    for (const auto& a : log) {
      if (a.address == port) {
        EXPECT_LT(a.seq, reload.seq);
      }
    }
  }
  // Any register read without the read select just before it would be counted here.
  EXPECT_EQ(rig.fpga.configUnselectedReads(), 0u);
  EXPECT_TRUE(rig.fpga.trains().empty());
  EXPECT_TRUE(unpackLeftovers().empty());
  EXPECT_NE(out.find("entry 'notes.txt' of the package is ignored"), std::string::npos) << out;
  // One [DONE] per programmed image; notes.txt adds none.
  EXPECT_EQ(count("[DONE]"), 2);
  // The update screen, the frame of each image's bar and its end in the normal colour.
  ASSERT_FALSE(gui.logos.empty());
  EXPECT_EQ(gui.logos[0], (std::pair<int, int>{3, 3}));
  // One frame per image, so two, each drawn in colour 255.
  EXPECT_EQ(gui.borders, (std::vector<int>{255, 255}));
  ASSERT_FALSE(gui.positions.empty());
  // The last position set is 100, so the bar ends full.
  EXPECT_EQ(gui.positions.back(), (std::pair<int, int>{100, 168}));
}

TEST_F(FpgaUpdateTest, APackageWithTheSecondImageOnlyLeavesTheFirstFlashAlone) {
  // A package holding only ch2.bit still succeeds.
  ASSERT_EQ(update(stagePackage({file("ch2.bit", ch2)})), 0) << out << err;
  EXPECT_EQ(rig.fpga.configErases(0), 0u);
  // flashHolding("") is the content with no image written in it, which a flash that was never
  // erased still matches.
  EXPECT_EQ(rig.fpga.configFlash(0), flashHolding(""));
  EXPECT_EQ(rig.fpga.configFlash(1), flashHolding(ch2));
}

TEST_F(FpgaUpdateTest, RefusedPackagesAndUnusableImagesEraseNothing) {
  update_test::TestKey otherKey;
  // 3 MiB of a single byte value, which the update rejects as too large with -13.
  const std::string threeMiB(3u * 1024 * 1024, '\x5A');
  struct Case {
    const char* what;
    std::string package;  // bytes of the staged file
    int result;
  };
  // Signs with the fixture's key and kind 2, the kind the update accepts; kind 1 is refused in the
  // cases below.
  const auto signedTar = [&](const std::vector<TarEntry>& entries) {
    return update_test::makePackage(key, 2, update_test::makeTar(entries));
  };
  std::string flipped = signedTar({file("ch1.bit", ch1)});
  // One bit of byte 40 is flipped after signing, and the package must then be refused in the same
  // way as one signed with another key.
  flipped[40] = static_cast<char>(flipped[40] ^ 0x01);
  // -18 covers the package itself: its signature, its key, its kind, and entries that leave the
  // unpack folder or are links. -11 means there is no image at the top level, since sub/ch1.bit
  // does not count. -13 means an image is empty or too large, even when ch1.bit beside it is fine.
  const Case cases[] = {
      {"flipped byte", flipped, -18},
      {"another key", update_test::makePackage(otherKey, 2, update_test::makeTar({file("ch1.bit", ch1)})), -18},
      {"firmware kind", update_test::makePackage(key, 1, update_test::makeTar({file("ch1.bit", ch1)})), -18},
      {"parent path", signedTar({file("../ch1.bit", ch1)}), -18},
      {"absolute path", signedTar({file("/ch1.bit", ch1)}), -18},
      {"symbolic link", signedTar({entry("ch1.bit", AE_IFLNK, 0777, "/etc/passwd")}), -18},
      {"no image", signedTar({file("readme.txt", "x"), file("sub/ch1.bit", ch1)}), -11},
      {"empty second image", signedTar({file("ch1.bit", ch1), file("ch2.bit", "")}), -13},
      {"second image too large", signedTar({file("ch1.bit", ch1), file("ch2.bit", threeMiB)}), -13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The raw bytes go to a name with the .fpga suffix, because a name without it is refused
    // before any check of its content.
    const std::string path = (root / "tmp" / "u.fpga").string();
    update_test::writeFile(path, c.package, 0600);
    EXPECT_EQ(update(path), c.result) << out << err;
    expectNothingErased();
    EXPECT_TRUE(unpackLeftovers().empty());
    // The first flash stays blank even where ch1.bit itself was valid, so every image is checked
    // before the first erase.
    EXPECT_EQ(rig.fpga.configFlash(0), flashHolding(""));
  }
}

TEST_F(FpgaUpdateTest, ResultCodesRetriesAndEarlyStops) {
  const std::string package = stagePackage({file("ch1.bit", ch1), file("ch2.bit", ch2)});

  // A name without the suffix: nothing touched at all.
  EXPECT_EQ(update((root / "tmp" / "u.tar.gz").string()), CFpgaProgrammer::kErrExtension);
  EXPECT_EQ(update(""), CFpgaProgrammer::kErrExtension);
  // Not a single register access, because the name is checked before the register window is used.
  EXPECT_TRUE(rig.fpga.log().empty());

  // A read-back that differs in one byte: erased again, three tries, -16, no reload.
  rig.fpga.flipConfigBitWrittenAt(0, 7);
  EXPECT_EQ(update(package), CFpgaProgrammer::kErrVerify);
  EXPECT_EQ(count("program \"ch1.bit\" (fid=0x00) [FAILED]"), 3);
  EXPECT_EQ(count("ch2.bit\" (fid"), 0);  // not tried after a failed first image
  // 3 tries, each with an erase before writing and another after the failed read-back, give 6
  // erases, which is also why the flash ends blank.
  EXPECT_EQ(rig.fpga.configErases(0), 6u);
  EXPECT_EQ(rig.fpga.configFlash(0), flashHolding(""));
  EXPECT_TRUE(rig.fpga.configReloads().empty());
  // Switches the flip off so the later cases program normally.
  rig.fpga.flipConfigBitWrittenAt(0, std::nullopt);

  // A bank without a registered flash: -3 at once, no retry.
  ASSERT_EQ(programmer->RemoveSpiFlash(0x00), 0);
  // Removing a bank that is already removed gives -1.
  EXPECT_EQ(programmer->RemoveSpiFlash(0x00), -1);
  EXPECT_EQ(update(package), CFpgaProgrammer::kErrUnknownBank);
  EXPECT_EQ(count("[FAILED]"), 1);
  // The flash is registered again on regs[0], so bank 0x00 exists for the cases that follow.
  ASSERT_EQ(programmer->AddSpiFlash(std::make_unique<CSpiFlash>(regs[0].get())), 0);

  // No register window: -4 at once, no retry.
  CCntrlReg::closeMsgBasePort();
  EXPECT_EQ(update(package), CFpgaProgrammer::kErrNoWindow);
  EXPECT_EQ(count("[FAILED]"), 1);
  ASSERT_EQ(CCntrlReg::initMsgBasePort(), 0);

  // A controller that never gets ready: -5 after the time-out, tried three times.
  rig.fpga.setConfigNeverReady(0, true);
  const std::uint64_t t0 = clock.nowMs();
  EXPECT_EQ(update(package), CFpgaProgrammer::kErrTimeout);
  EXPECT_EQ(count("[FAILED]"), 3);
  // Each try waits out the 3000 ms time-out on the fixture's clock, so three tries take more than
  // 9000 ms.
  EXPECT_GT(clock.nowMs() - t0, 3 * 3000u);
  // The unpacked files are removed even after a time-out.
  EXPECT_TRUE(unpackLeftovers().empty());
}

TEST_F(FpgaUpdateTest, SlotsBackupAndComparison) {
  // Two slots are taken by the fixture.
  ASSERT_EQ(programmer->AddSpiFlash(std::make_unique<CSpiFlash>(regs[0].get())), 0);
  ASSERT_EQ(programmer->AddSpiFlash(std::make_unique<CSpiFlash>(regs[1].get())), 0);
  // Once the slots are full, one more flash is refused with -1.
  EXPECT_EQ(programmer->AddSpiFlash(std::make_unique<CSpiFlash>(regs[1].get())), -1);
  // Id 0x40 sits at index 1, and an id that was never registered gives -1.
  EXPECT_EQ(programmer->getSpiFlashIndexById(0x40), 1);
  EXPECT_EQ(programmer->getSpiFlashIndexById(0x41), -1);

  const std::string image = (root / "tmp" / "image.bit").string();
  update_test::writeFile(image, ch1);
  testing::internal::CaptureStdout();
  // Writes ch1 into bank 0x40 from offset 0x10; the 16 bytes before it stay erased, as the backup
  // below shows.
  ASSERT_EQ(programmer->Program(0x40, image.c_str(), 0x10), 0);
  EXPECT_EQ(programmer->Program(0x20, image.c_str(), 0), CFpgaProgrammer::kErrUnknownBank);
  // The captured output is discarded; only the results are checked.
  testing::internal::GetCapturedStdout();

  const std::string backup = (root / "tmp" / "backup.bin").string();
  // Backs up 3010 bytes from offset 0: 16 erased bytes of 0xFF, then 3010 - 16 = 2994 bytes of
  // ch1.
  ASSERT_EQ(programmer->Backup(0x40, backup.c_str(), 3010, 0), 0);
  std::ifstream in(backup, std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, std::string(16, '\xFF') + ch1.substr(0, 2994));
  EXPECT_EQ(programmer->Backup(0x20, backup.c_str(), 10, 0), CFpgaProgrammer::kErrUnknownBank);
  // A file in a folder that does not exist cannot be opened, which gives kErrOpenBackup.
  EXPECT_EQ(programmer->Backup(0x40, (root / "no" / "dir").c_str(), 10, 0), CFpgaProgrammer::kErrOpenBackup);

  // A second CSpiFlash on regs[1] reads the same flash that bank 0x40 was programmed through.
  CSpiFlash flash(regs[1].get());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(ch1.data());
  EXPECT_TRUE(programmer->isEqual(&flash, bytes, 3000, 0x10));
  // The same bytes compared one offset later do not match.
  EXPECT_FALSE(programmer->isEqual(&flash, bytes, 3000, 0x11));
  // A null flash always compares unequal.
  EXPECT_FALSE(programmer->isEqual(nullptr, bytes, 3000, 0x10));
  // A length no buffer is made for compares unequal.
  EXPECT_FALSE(programmer->isEqual(&flash, bytes, 1L << 40, 0x10));
}

TEST_F(FpgaUpdateTest, TheDeviceFunctionStagesThePackageAndRemovesIt) {
  const std::string package = update_test::makePackage(key, 2, update_test::makeTar({file("ch2.bit", ch2)}));
  // The fixed name the device function stages the package under; each call must leave it removed.
  const auto staged = root / "tmp" / "RV5730D-update.fpga";
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(dev_PrepareFpgaUpdate(package.data(), package.size()), -1);  // no programmer
  gb_pFpgaProgrammer = programmer;
  // With the global programmer set, the call stages the package, runs the update and returns 101
  // on success, and the image lands in bank 1.
  EXPECT_EQ(dev_PrepareFpgaUpdate(package.data(), package.size()), 101);
  EXPECT_FALSE(std::filesystem::exists(staged));
  EXPECT_EQ(rig.fpga.configFlash(1), flashHolding(ch2));
  // Without data the package must be in place already.
  EXPECT_EQ(dev_PrepareFpgaUpdate(nullptr, 0), -1);
  update_test::writeFile(staged, package, 0600);
  EXPECT_EQ(dev_PrepareFpgaUpdate(nullptr, 0), 101);
  EXPECT_FALSE(std::filesystem::exists(staged));
  // One byte short of the signed package, the call is refused with -1, and the staged copy is
  // still removed.
  const std::string bad = package.substr(0, package.size() - 1);
  EXPECT_EQ(dev_PrepareFpgaUpdate(bad.data(), bad.size()), -1);
  EXPECT_FALSE(std::filesystem::exists(staged));
  // Reset so later code finds no global programmer.
  gb_pFpgaProgrammer = nullptr;
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
}

}  // namespace
