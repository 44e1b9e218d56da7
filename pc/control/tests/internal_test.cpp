// The internal attributes that the instrument serves itself, served by the PC's link
// against the fake SCPI server: what each sends (or that it sends nothing) and the value
// and text the panel receives, as the instrument's executor answers them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc/control/InternalAttributes.h"
#include "pc/control/tests/LinkFixture.h"

namespace {

struct Received {
  std::uint16_t row;
  S_GenAtt att;
  std::string text;
};

class InternalAttributeTest : public pctest::LinkFixture {
 protected:
  // A read as the panel makes it, with a text buffer beside the one result.
  Received get(std::uint16_t id) {
    Received r{};
    std::memset(r.att.bytes, 0xEE, sizeof r.att.bytes);
    std::vector<signed char> text(64, '#');
    S_GetAttArgs args;
    args.cmdId = id;
    args.atts = &r.att;
    args.nAtts = 1;
    args.text = text.data();
    args.textSize = static_cast<std::uint32_t>(text.size());
    r.row = core.GetAttribute(&args);
    r.text = reinterpret_cast<const char*>(text.data());
    return r;
  }

  std::uint16_t set(std::uint16_t id, std::uint8_t v) {
    const _ALL_TYPE_ value = pctest::value(v);
    S_SetAttArgs args;
    args.cmdId = id;
    args.values = &value;
    args.count = 1;
    return core.SetAttribute(&args);
  }

  // The messages that went out before a marker query that follows the operation.
  std::vector<std::string> sent() {
    char reply[8];
    core.DoQuery("MARK?", reply, sizeof reply);
    std::vector<std::string> m = server.messages();
    server.clearReceived();
    if (!m.empty() && m.back() == "MARK?") m.pop_back();
    return m;
  }

  void SetUp() override {
    LinkFixture::SetUp();
    server.answer("MARK?", "1\n");
  }
};

TEST_F(InternalAttributeTest, ReadsAskWhatAnswersTheSameValue) {
  struct Case {
    std::uint16_t id;
    const char* query;  // nullptr: nothing is asked
    const char* reply;
    std::uint8_t tag;
    double value;
    const char* text;
  } cases[] = {
      // The standard waveform's points: segment 0 of the segment definitions.
      {pc::kAttStdWavePoints, ":TRAC:DEF 0 ?", "0  224", kGenAttU32, 224, "224"},
      // The output load: the instrument's constant, nothing on the wire.
      {pc::kAttOutputLoad, nullptr, nullptr, kGenAttFloat, 50.0, "50.000"},
      // The standard waveform's sample clock.
      {pc::kAttStdSclk, ":SOUR:FREQ:RAST:FIX ?", "2.240000000e+09", kGenAttDouble, 2.24e9, "2.240000000e+09"},
      // The active segment's points.
      {pc::kAttSegmentLength, ":TRAC:POIN ?", "1024", kGenAttU32, 1024, "1024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    if (c.query != nullptr) server.answer(c.query, std::string(c.reply) + "\n");
    const Received r = get(c.id);
    EXPECT_EQ(r.row, 0);
    EXPECT_EQ(sent(), c.query != nullptr ? std::vector<std::string>{c.query} : std::vector<std::string>{});
    EXPECT_EQ(r.att.Tag(), c.tag);
    switch (c.tag) {
      case kGenAttU32: EXPECT_EQ(r.att.Value<std::uint32_t>(), c.value); break;
      case kGenAttFloat: EXPECT_EQ(r.att.Value<float>(), static_cast<float>(c.value)); break;
      default: EXPECT_EQ(r.att.Value<double>(), c.value); break;
    }
    EXPECT_EQ(r.text, c.text);
  }
}

TEST_F(InternalAttributeTest, AnswersThatDoNotReadAreRefused) {
  const struct {
    std::uint16_t id;
    const char* query;
    const char* reply;
  } cases[] = {
      {pc::kAttStdWavePoints, ":TRAC:DEF 0 ?", "3  224"},  // another segment's line
      {pc::kAttStdWavePoints, ":TRAC:DEF 0 ?", "224"},
      {pc::kAttStdSclk, ":SOUR:FREQ:RAST:FIX ?", "N/A"},
      {pc::kAttSegmentLength, ":TRAC:POIN ?", "-1"},
      {pc::kAttSegmentLength, ":TRAC:POIN ?", "4294967296"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    server.answer(c.query, std::string(c.reply) + "\n");
    trace.lines.clear();
    EXPECT_EQ(get(c.id).row, 115);
    EXPECT_TRUE(trace.contains("ERR: Core::GetAttribute() (line="));
    sent();
  }
}

TEST_F(InternalAttributeTest, NoAnswerEndsTheLinkAsForAnyRead) {
  EXPECT_EQ(get(pc::kAttSegmentLength).row, 124);
  EXPECT_FALSE(core.IsLinkOk());
}

TEST_F(InternalAttributeTest, TheTriggerKeySendsTheRemoteTrigger) {
  EXPECT_EQ(set(pc::kAttManualTrigger, 1), 0);
  EXPECT_EQ(sent(), (std::vector<std::string>{":TRIG:IMM"}));
  EXPECT_EQ(core.GetLastResult(), 0);
}

TEST_F(InternalAttributeTest, WritesOfTheReadOnlyIdsAreRefusedAsTheInstrumentRefusesThem) {
  for (const std::uint16_t id : {pc::kAttStdWavePoints, pc::kAttOutputLoad, pc::kAttStdSclk, pc::kAttSegmentLength}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(set(id, 1), 1);
    EXPECT_EQ(sent(), std::vector<std::string>{});
  }
}

}  // namespace
