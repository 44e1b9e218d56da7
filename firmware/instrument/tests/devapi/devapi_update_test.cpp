// The firmware package handed over whole: staged owner-only, not through a link, and
// checked before status 100.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/storage/tests/update/PackageMaker.h"
#include "platform/clock.h"
#include "platform/instrument_paths.h"

namespace {

// The instrument root is a fresh temporary directory, so the staged file lands at
// root/tmp/firmware.bin and the test removes the whole tree at the end.
TEST(DevApiUpdate, FirmwarePackageIsStagedAndChecked) {
  platform::VirtualClock clock;
  platform::ScopedClock scope(clock);
  char tmpl[] = "/tmp/arb-devupdate-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::filesystem::path root = tmpl;
  platform::setInstrumentRoot(root);
  auto instr = std::make_unique<CInstrument>();
  gb_pCInstrument = instr.get();
  update_test::TestKey key;
  update_test::installKey(root, key);
  const auto staged = root / "tmp/firmware.bin";

  const std::string good =
      update_test::makePackage(key, 1, update_test::makeTar({update_test::file("firmware/install.sh", "exit 0\n")}));
  // A package signed with the installed key and holding an install script returns 100. It is
  // staged byte for byte with owner read and write only, and no remote error is queued.
  EXPECT_EQ(dev_PrepareFwUpdate(good.data(), good.size()), 100);
  EXPECT_EQ(std::filesystem::file_size(staged), good.size());
  EXPECT_EQ(std::filesystem::status(staged).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(instr->GetErrorCount(SENDER_REMOTE), 0);

  testing::internal::CaptureStderr();
  const std::string fpga = update_test::makePackage(key, 2, good.substr(0, 40));
  // One byte, a package made with 2 around a cut body, and a null pointer with size 0 each return
  // -1, leave no staged file and set the remote last error to 98.
  for (const std::string& bad : {std::string("x"), fpga, std::string()}) {
    EXPECT_EQ(dev_PrepareFwUpdate(bad.empty() ? nullptr : bad.data(), bad.size()), -1);
    EXPECT_FALSE(std::filesystem::exists(staged));
    EXPECT_EQ(instr->GetLastCmdError(SENDER_REMOTE), 98);
  }
  // A link planted at the file's name is not followed.
  const auto victim = root / "victim";
  std::ofstream(victim) << "keep";
  // With a symlink at the staged path the call returns -1 and reports on stderr, and the link's
  // target keeps its 4 bytes.
  std::filesystem::create_symlink(victim, staged);
  EXPECT_EQ(dev_PrepareFwUpdate(good.data(), good.size()), -1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("failed to open \"/tmp/firmware.bin\" for writing"), std::string::npos) << err;
  EXPECT_EQ(std::filesystem::file_size(victim), 4u);

  // The singleton is cleared before the executor is destroyed, so no pointer to a freed executor
  // stays installed.
  gb_pCInstrument = nullptr;
  instr.reset();
  std::filesystem::remove_all(root);
}

}  // namespace
