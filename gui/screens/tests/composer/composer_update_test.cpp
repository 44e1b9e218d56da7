// The composer's update ("Update Segment"): the counts the instrument reads back drive
// the writes of 1195 and the progress text, which rises from 5 % to at most 90 % and ends
// at 95 % whatever ended the loop; each text is painted once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include "gui/screens/tests/composer/composer_probe.h"

namespace composer_test {
namespace {

struct UpdateCase {
  const char* name;
  std::uint32_t points;
  std::vector<std::uint32_t> counts;  // read back after each write (the last one repeats)
  int refusedWrite;                   // the write (1-based) the instrument refuses, 0 none
  std::vector<double> writes;
  std::vector<std::string> progress;
};

const UpdateCase kUpdateCases[] = {
    {"GrowingToThePoints", 1024, {300, 600, 900, 1024}, 0, {0, 300, 600, 900},
     {"Updating: 5%...", "Updating: 26%...", "Updating: 52%...", "Updating: 79%...", "Updating: 95%..."}},
    {"Stalling", 1024, {300, 600, 600}, 0, {0, 300, 600},
     {"Updating: 5%...", "Updating: 26%...", "Updating: 52%...", "Updating: 95%..."}},
    {"NoCompositionAfterTheFirstChunk", 1024, {0xFFFFFFFFu}, 0, {0}, {"Updating: 5%...", "Updating: 95%..."}},
    {"SecondWriteRefused", 1024, {300, 600}, 2, {0, 300},
     {"Updating: 5%...", "Updating: 26%...", "Updating: 95%..."}},
    {"NoPoints", 0, {300}, 0, {0}, {"Updating: 5%...", "Updating: 95%..."}},
    {"SmallStepsKeepTheShownPercentage", 100000, {100, 200, 100000}, 0, {0, 100, 200},
     {"Updating: 5%...", "Updating: 0%...", "Updating: 95%..."}},
};

class ComposerUpdate : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(ComposerUpdate, WritesTheCountsReadBackAndShowsTheProgress) {
  const UpdateCase& c = GetParam();
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  useComposer(rig);
  rig.fw().set(kPoints, u32(c.points));
  openComposer(rig);
  ASSERT_TRUE(composerOpen(rig));

  std::size_t write = 0;
  struct DuringTheLoop {
    bool progressShown = true, fieldsHidden = true, columnMarked = true, upperFieldsDrawn = true;
  } seen;
  rig.fw().onSet(kUpdate, [&](screen_rig::FakeFirmware& fw, const AttCall&) {
    const std::uint32_t next = c.counts[std::min(write, c.counts.size() - 1)];
    ++write;
    fw.set(kUpdate, fw.channel(), u32(next));  // the write keeps the channel's own value
    if (c.refusedWrite != 0 && static_cast<int>(write) + 1 == c.refusedWrite) fw.refuseSet(kUpdate, 17, 1);
    const auto progress = composerWidget(rig, kProgress);
    seen.progressShown = seen.progressShown && progress && progress->visible;
    for (const int id : {kParam1, kParam2, kLowField, kHighField}) {
      const auto field = composerWidget(rig, id);
      seen.fieldsHidden = seen.fieldsHidden && field && !field->visible;
    }
    // No GUI step runs during the loop: the fields above stay drawn over the client's paint.
    for (const char* text : {"Sine", "Frequency"})
      seen.upperFieldsDrawn = seen.upperFieldsDrawn && !drawnTexts(rig, text).empty();
    const auto menu = rig.widget(370);
    seen.columnMarked = seen.columnMarked && menu && menu->field("count") == 2 && menu->field("sel") == 1;
  });
  if (c.refusedWrite == 1) rig.fw().refuseSet(kUpdate, 17, 1);
  rig.clearCalls();
  rig.clearTexts();
  rig.keys({kSoft2});
  rig.runUntilIdle();

  EXPECT_EQ(written(rig, kUpdate), c.writes);
  EXPECT_EQ(drawnTexts(rig, "Updating:"), c.progress);
  for (const AttCall& call : rig.fw().sets(kUpdate)) EXPECT_EQ(call.tag(), kGenAttU32);
  EXPECT_TRUE(seen.progressShown);
  EXPECT_TRUE(seen.fieldsHidden);
  EXPECT_TRUE(seen.columnMarked);
  EXPECT_TRUE(seen.upperFieldsDrawn);
  // Afterwards: no progress text, the fields back, the whole column without a mark.
  EXPECT_FALSE(composerWidget(rig, kProgress));
  for (const int id : {kParam1, kParam2, kLowField, kHighField}) EXPECT_TRUE(composerWidget(rig, id)->visible) << id;
  const auto menu = rig.widget(370);
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->field("count"), 4);
  EXPECT_EQ(menu->field("sel"), -1);
}

INSTANTIATE_TEST_SUITE_P(Counts, ComposerUpdate, ::testing::ValuesIn(kUpdateCases),
                         [](const ::testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.name); });

// On the instrument a wave that fits one chunk ends the loop at its first read.
TEST(ComposerUpdateOnTheInstrument, OneChunkComposesTheSegment) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  useComposer(rig);
  rig.scpi(":TRAC:DEF 1,1024;:TRAC:SEL 1;:COMP:POINT 1024");
  openComposer(rig);
  // The pixels of the level fields' captions "Low:" and "High:".
  const auto captions = [&rig] {
    std::vector<int> px;
    for (int y = 155; y < 168; ++y)
      for (const auto& [x0, x1] : {std::pair{103, 127}, std::pair{208, 238}})
        for (int x = x0; x < x1; ++x) px.push_back(rig.pixel(x, y));
    return px;
  };
  const std::vector<int> before = captions();
  ASSERT_NE(std::count(before.begin(), before.end(), before.front()), static_cast<long>(before.size()));
  rig.clearCalls();
  rig.clearTexts();
  rig.keys({kSoft2});
  rig.runUntilIdle();
  EXPECT_EQ(captions(), before);  // back with the fields after the update
  EXPECT_EQ(written(rig, kUpdate), std::vector<double>{0});
  EXPECT_EQ(drawnTexts(rig, "Updating:"), (std::vector<std::string>{"Updating: 5%...", "Updating: 95%..."}));
  EXPECT_EQ(rig.scpi(":COMP:UPD?;:SYST:ERR?"), "4294967295;0, No error");
}

}  // namespace
}  // namespace composer_test
