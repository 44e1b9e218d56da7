// HW_SCPItostr reads through the attribute bridge's query, which this program replaces
// with a scripted one (the bridge itself is not linked here).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gui/shell/AttBridgeQuery.h"
#include "gui/shell/AttValToStr.h"

namespace {

struct ScriptedQuery {
  int row = 0;                 // what the query answers
  bool fill = true;            // whether it writes the record
  S_GenAtt answer{};           // what it writes
  std::vector<std::uint16_t> ids;
  std::vector<const S_GenAtt*> records;
};
ScriptedQuery g_query;

S_GenAtt Double(double v) {
  S_GenAtt a;
  a.Clear();
  a.SetTag(kGenAttDouble);
  a.SetValue(v);
  return a;
}

class ScpiToStr : public ::testing::Test {
 protected:
  void SetUp() override { g_query = ScriptedQuery{}; }
};

TEST_F(ScpiToStr, ReadsTheAttributeIntoALocalRecordAndFormatsIt) {
  g_query.answer = Double(2.3e9);
  char text[kNumTextSize];
  EXPECT_EQ(HW_SCPItostr(1055, nullptr, 0, text), 12);
  EXPECT_STREQ(text, "2.300,000,000,00GSa/s");
  ASSERT_EQ(g_query.ids.size(), 1u);
  EXPECT_EQ(g_query.ids[0], 1055);
  EXPECT_NE(g_query.records[0], nullptr);
}

TEST_F(ScpiToStr, FillsTheCallersRecord) {
  g_query.answer = Double(-2.5e-9);
  S_GenAtt record;
  record.Clear();
  char text[kNumTextSize];
  EXPECT_EQ(HW_SCPItostr(1005, &record, -12, text), 5);
  EXPECT_STREQ(text, "-2.50ns");
  EXPECT_EQ(g_query.records[0], &record);
  EXPECT_EQ(record.Tag(), kGenAttDouble);
  EXPECT_EQ(record.Value<double>(), -2.5e-9);
}

TEST_F(ScpiToStr, AFailedReadIsNotLookedAt) {
  // The record as the instrument left it is shown.
  g_query.row = 17;
  g_query.answer = Double(1e6);
  char text[kNumTextSize];
  EXPECT_EQ(HW_SCPItostr(1054, nullptr, 3, text), 4);
  EXPECT_STREQ(text, "1.000,000,000,00MHz");

  // Nothing written: the caller's record is formatted as it was.
  g_query.fill = false;
  S_GenAtt record = Double(9600);
  EXPECT_EQ(HW_SCPItostr(1152, &record, 0, text), 4);
  EXPECT_STREQ(text, "9.600,00kb/s");

  // Nothing written into the local record: no tag, no text.
  std::strcpy(text, "old");
  EXPECT_EQ(HW_SCPItostr(1152, nullptr, 0, text), -1);
  EXPECT_STREQ(text, "old");
}

}  // namespace

int _GetAttribute(std::uint16_t id, S_GenAtt* out) {
  g_query.ids.push_back(id);
  g_query.records.push_back(out);
  if (g_query.fill && out != nullptr) *out = g_query.answer;
  return g_query.row;
}
