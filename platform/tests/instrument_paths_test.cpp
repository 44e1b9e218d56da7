/*
 * Tests how instrument-side absolute paths map onto a host folder set by setInstrumentRoot. Paths
 * are normalised (repeated slashes, "." and ".." collapsed) and placed under the root. Empty,
 * relative or root-escaping paths throw std::invalid_argument, and instrumentPathForWrite also
 * creates the parent folders. The fixture saves the process-wide root before each test and
 * restores it afterwards, because every test changes it.
 */
#include "platform/instrument_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

class InstrumentPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform::instrumentRoot();
    platform::setInstrumentRoot("/srv/arbroot");
  }
  void TearDown() override { platform::setInstrumentRoot(saved_); }
  std::filesystem::path saved_;
};

struct MapCase {
  const char* instrument;
  const char* host;
};

TEST_F(InstrumentPathsTest, MapsAbsolutePathsUnderTheRoot) {
  // A trailing slash survives the mapping, so "/" becomes the root followed by a slash.
  const MapCase cases[] = {
      {"/log/log.txt", "/srv/arbroot/log/log.txt"},
      {"/media/disk/", "/srv/arbroot/media/disk/"},
      {"/opt/kavor/userData.txt", "/srv/arbroot/opt/kavor/userData.txt"},
      {"//var//tmp_log.txt", "/srv/arbroot/var/tmp_log.txt"},
      {"/log/./old/../log.txt", "/srv/arbroot/log/log.txt"},
      {"/", "/srv/arbroot/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::instrumentPath(c.instrument), c.host) << c.instrument;
  }
}

TEST_F(InstrumentPathsTest, RefusesRelativeAndEscapingPaths) {
  // "/.." and "/log/../../etc" start with a slash but climb above the root once normalised, so
  // they throw too.
  for (const char* bad : {"", "log/log.txt", "./log", "/..", "/../etc/passwd", "/log/../../etc"}) {
    EXPECT_THROW(platform::instrumentPath(bad), std::invalid_argument) << bad;
  }
}

TEST_F(InstrumentPathsTest, PathForWriteCreatesTheParentFolders) {
  // The process id in the folder name keeps separate test processes from sharing one folder.
  const auto dir = std::filesystem::temp_directory_path() / ("arbroot_" + std::to_string(::getpid()));
  platform::setInstrumentRoot(dir);
  const std::string file = platform::instrumentPathForWrite("/log/sub/log.txt");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "log/sub"));
  EXPECT_EQ(file, (dir / "log/sub/log.txt").string());
  std::filesystem::remove_all(dir);
}

}  // namespace
