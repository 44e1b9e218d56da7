// A full region: the compaction through region B, its recovery at start-up, power cuts at
// every step, a partition of one region, and two writers at once.
#include <fcntl.h>
#include <sys/wait.h>

#include <thread>

#include "firmware/foundation/GccWarnings.h"
#include "firmware/storage/tests/flash/FlashFixture.h"
#include "platform/sim_flash_records.h"

namespace flash_test {
namespace {

using Fields = std::vector<std::pair<char, std::string>>;

const Fields kOldFields = {{'M', "32M"},  {'E', "001122:334455"}, {'D', "Kavor Electronics"}, {'A', "10.1.2.3"},
                           {'N', "255.255.0.0"}, {'G', "10.1.2.1"}, {'B', "OFF"}, {'H', "old-name"},
                           {'R', "\x02\x04"}, {'T', "0x00"}, {'L', "NO"}};

// The texts a store shows for the given fields.
std::map<char, std::string> shown(CFlashData& s, const Fields& fields) {
  std::map<char, std::string> out;
  for (const auto& [id, text] : fields) {
    char buf[40];
    s.GetField(id, buf, sizeof buf);
    out[id] = buf;
  }
  return out;
}

std::map<char, std::string> asMap(const Fields& f) { return {f.begin(), f.end()}; }

class CompactionTest : public FlashTest {};

TEST_F(CompactionTest, FullRegionIsRewrittenWithTheCurrentTexts) {
  setBytes(fullRegion(kOldFields));
  CFlashData& s = open();
  int r = 0;
  const std::string out = quiet([&] { r = s.SetField('H', "new-name"); });
  EXPECT_EQ(r, 0);
  EXPECT_NE(out.find("The Flash is full, so it will be erased and reprogrammed."), std::string::npos) << out;
  const std::vector<std::string> want = {"M32M", "E001122:334455", "Pfiller 4084", "DKavor Electronics",
                                         "A10.1.2.3", "N255.255.0.0", "G10.1.2.1", "BOFF", "Hold-name",
                                         "R\x02\x04", "T0x00", "LNO", "Hnew-name", "~"};
  EXPECT_EQ(records(), want);
  EXPECT_TRUE(records(CFlashData::kRegionB).empty());
  CFlashData& again = open();
  Fields now = kOldFields;
  now[7].second = "new-name";
  EXPECT_EQ(shown(again, now), asMap(now));
  EXPECT_EQ(shown(again, {{'P', ""}})['P'], "filler 4084");
}

TEST_F(CompactionTest, AbsentFieldsStayAbsent) {
  // No gateway and no MAC ever set: the rewrite neither stops at them nor invents them.
  setBytes(fullRegion({{'A', "10.1.2.3"}, {'H', "old"}}));
  CFlashData& s = open();
  EXPECT_EQ(quiet([&] { EXPECT_EQ(s.SetField('B', "ON"), 0); }).find("failed"), std::string::npos);
  EXPECT_EQ(records(), (std::vector<std::string>{"M1M", "Pfiller 4093", "A10.1.2.3", "Hold", "BON", "~"}));
}

TEST_F(CompactionTest, StartUpFinishesOrDropsACompaction) {
  auto b = fullRegion(kOldFields);
  // An unfinished compaction in region B (no commit record): region A stays.
  putRecord(b, 4096 + 0, 'M', "32M");
  putRecord(b, 4096 + 1, 'H', "half");
  setBytes(b);
  quiet([&] { open(); });
  EXPECT_EQ(shown(*store, kOldFields), asMap(kOldFields));
  EXPECT_TRUE(records(CFlashData::kRegionB).empty());
  EXPECT_EQ(records().size(), 4096u);

  // A committed compaction whose copy into region A was cut short: finished.
  b = std::vector<std::uint8_t>(platform::NorFlashSim::kSize, 0xFF);
  putRecord(b, 0, 'M', "32M");  // the copy had reached one record
  putRecord(b, 4096 + 0, 'M', "32M");
  putRecord(b, 4096 + 1, 'H', "new");
  putRecord(b, 4096 + 2, 'A', "10.9.9.9");
  putRecord(b, 4096 + 3, '~', "");
  setBytes(b);
  const std::string out = quiet([&] { open(); });
  EXPECT_NE(out.find("finishing a compaction"), std::string::npos) << out;
  EXPECT_EQ(records(), (std::vector<std::string>{"M32M", "Hnew", "A10.9.9.9", "~"}));
  EXPECT_TRUE(records(CFlashData::kRegionB).empty());
  EXPECT_EQ(field('H'), "new");
}

TEST_F(CompactionTest, PartitionOfOneRegionIsRewrittenInPlace) {
  useModel(CFlashData::kRegionSize);
  auto b = fullRegion(kOldFields);
  b.resize(CFlashData::kRegionSize);
  setBytes(b);
  CFlashData& s = open();
  int r = 0;
  const std::string out = quiet([&] { r = s.SetField('H', "new-name"); });
  EXPECT_EQ(r, 0);
  EXPECT_NE(out.find("one region"), std::string::npos) << out;
  const auto recs = records();
  ASSERT_EQ(recs.size(), 13u);
  EXPECT_EQ(recs[8], "Hold-name");
  EXPECT_EQ(recs.back(), "Hnew-name");
  EXPECT_EQ(bytes().size(), CFlashData::kRegionSize);
}

TEST_F(CompactionTest, PowerCutAtEveryStepLosesNoField) {
  const auto full = fullRegion(kOldFields);
  Fields newer = kOldFields;
  newer[7].second = "new-name";
  int lastStep = 0;
  for (int n = 1; n < 1000; ++n) {
    SCOPED_TRACE(n);
    setBytes(full);
    quiet([&] { open(); });  // the child inherits the store and its open partition
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int devNull = ::open("/dev/null", O_WRONLY);
      ::dup2(devNull, 1);
      ::dup2(devNull, 2);
      model->cutPowerAfter(static_cast<std::uint64_t>(n));
      const int r = store->SetField('H', "new-name");
      ::_exit(r == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    ASSERT_TRUE(code == platform::NorFlashSim::kPowerCutExitCode || code == 0) << code;

    quiet([&] { open(); });
    const auto now = shown(*store, kOldFields);
    const bool isNew = now.at('H') == "new-name";
    EXPECT_EQ(now, asMap(isNew ? newer : kOldFields));
    // The tool's own reader of the partition agrees with the store's image.
    const auto view = platform::readFlashFile(file);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->regionBSpots, 0u);
    for (const auto& [id, text] : view->fields) EXPECT_EQ(field(id), text) << id;
    if (code == 0) {
      EXPECT_TRUE(isNew);
      lastStep = n;
      break;
    }
  }
  // Erase of B (32 pieces), 14 records, erase of A (32), 14 records, erase of B (32).
  EXPECT_EQ(lastStep, 32 + 14 + 32 + 14 + 32 + 1);
}

TEST_F(CompactionTest, TwoWritersLoseNoRecord) {
  blank();
  CFlashData& s = open();
  constexpr int kEach = 1000;
  auto writer = [&s](char id) {
    for (int i = 0; i < kEach; ++i) {
      ARB_GCC_IGNORE_BEGIN("-Wrestrict")  // g++ 12 false positive: inlined std::string operator+
      const std::string text = std::string(1, static_cast<char>(std::tolower(id))) + std::to_string(i);
      ARB_GCC_IGNORE_END
      EXPECT_EQ(s.SetField(id, text.c_str()), 0);
    }
  };
  std::thread a(writer, 'H');
  std::thread b(writer, 'P');
  a.join();
  b.join();
  std::map<char, std::vector<std::string>> seen;
  for (const auto& r : records()) seen[r[0]].push_back(r.substr(1));
  ASSERT_EQ(seen['H'].size(), static_cast<std::size_t>(kEach));
  ASSERT_EQ(seen['P'].size(), static_cast<std::size_t>(kEach));
  for (int i = 0; i < kEach; ++i) {
    ARB_GCC_IGNORE_BEGIN("-Wrestrict")  // g++ 12 false positive: inlined std::string operator+
    EXPECT_EQ(seen['H'][i], "h" + std::to_string(i));
    EXPECT_EQ(seen['P'][i], "p" + std::to_string(i));
    ARB_GCC_IGNORE_END
  }
}

}  // namespace
}  // namespace flash_test
