/*
 * Gives setup-store tests a temporary instrument root with the internal BACKUP folder made before
 * the command fixture's own SetUp runs. Helpers map instrument paths to host paths and write files
 * after making their parent folders. TearDown clears the statfs override so that fake free space
 * set by one test does not reach the next.
 */
#pragma once
// A setup store on a temporary instrument root whose internal storage exists, beside a
// real executor and its image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "firmware/instrument/tests/cmds/CmdsFixture.h"
#include "firmware/storage/CStoreRecall.h"
#include "platform/instrument_paths.h"

namespace setups_test {

inline std::string host(const std::string& instrumentPath) { return platform::instrumentPath(instrumentPath); }

inline void writeFile(const std::string& hostPath, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
  std::ofstream(hostPath, std::ios::binary) << text;
}

class SetupsTest : public cmds_test::CmdsTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(host("/media/storage/BACKUP"));
    cmds_test::CmdsTest::SetUp();
  }
  void TearDown() override {
    CStoreRecall::setStatfsForTest(nullptr);
    cmds_test::CmdsTest::TearDown();
  }
  static std::string backup(const std::string& rel) { return host("/media/storage/BACKUP/" + rel); }

  found3::ScopedRoot root;
};

}  // namespace setups_test
