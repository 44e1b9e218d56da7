// The arbitrary-waveform screen driven by keys: the sample clock typed in, the common
// segment's pair editor, the delete-all question, the choice lists, the composer's item,
// and the attribute changes reported while an editor is open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/screens/tests/arbgen/arbgen_probe.h"
#include <cstdio>


namespace arbgen_test {
namespace {

using screen_rig::u16;
using screen_rig::u32;
using screen_rig::u8;

INSTANTIATE_TEST_SUITE_P(Both, ArbGenScreen, screen_rig::kBothBackends, screen_rig::backendName);


bool showsText(ScreenRig& rig, const std::string& text) {
  for (const GuiText& t : rig.shownTexts())
    if (t.text == text) return true;
  return false;
}

// The pair editor's value as the window tree describes it ("value=A|B").
std::uint32_t pairValue(const ScreenRig& rig) {
  const auto pair = screenWidget(rig, kPairId);
  if (!pair) return 0xFFFFFFFF;
  unsigned high = 0, low = 0;
  const auto at = pair->line.find("value=");
  if (at == std::string::npos || std::sscanf(pair->line.c_str() + at, "value=%u|%u", &high, &low) != 2) return 0xFFFFFFFF;
  return (high << 16) | low;
}


void defineSegment(ScreenRig& rig, std::uint32_t points) {
  if (rig.fake())
    rig.fw().set(kSegmentLength, u32(points));
  else
    rig.scpi(":TRAC:DEF 1," + std::to_string(points) + ";:TRAC:SEL 1");
}

// 500 MS/s typed as the sample clock over a segment of 2000 points: the clock written
// and shown, the frequency 250 kHz.
TEST_P(ArbGenScreen, TypedSampleClockShowsTheSegmentsFrequency) {
  defineSegment(rig, 2000);
  rig.start();
  rig.keys({32});
  const auto editor = screenWidget(rig, kEditorId);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->x0, 119);
  EXPECT_EQ(editor->y0, 69);
  EXPECT_EQ(editor->x1 - editor->x0 + 1, 176);
  rig.type("500000000");
  rig.keys({13, 13});
  EXPECT_FALSE(screenWidget(rig, kEditorId));
  if (rig.fake()) {
    EXPECT_EQ(rig.fw().lastSet(kSampleClock)->number(), 5e8);
  }
  EXPECT_EQ(valueAt(rig, 119, 152).substr(0, 3), "500");
  EXPECT_EQ(valueAt(rig, 119, 168).substr(0, 3), "250");
  if (!rig.fake()) {
    EXPECT_EQ(rig.scpi(":FUNC:MODE?"), "USER");
    EXPECT_EQ(std::stod(rig.scpi(":FREQ:RAST?")), 5e8);
  }
}

// Only Yes deletes the segments (tag 2, no value); No writes nothing.
TEST_P(ArbGenScreen, DeleteAllAsksFirst) {
  defineSegment(rig, 2000);
  rig.start();
  choose(rig, kDeleteAll);
  const auto box = screenWidget(rig, 608);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->x0, 117);
  EXPECT_EQ(box->y0, 53);
  EXPECT_EQ(box->x1 - box->x0 + 1, 166);
  EXPECT_EQ(box->y1 - box->y0 + 1, 66);
  rig.clearCalls();
  rig.keys({13});  // No
  EXPECT_FALSE(screenWidget(rig, 608));
  EXPECT_TRUE(rig.fw().sets(kDeleteAll).empty());
  EXPECT_TRUE(screenWidget(rig, kMenuId)->focus);
  if (!rig.fake()) {
    EXPECT_EQ(rig.scpi(":TRAC:DEF 1?"), "1  2000");
  }

  choose(rig, kDeleteAll);
  if (rig.fake()) rig.fw().onSet(kDeleteAll, [](screen_rig::FakeFirmware& f, const AttCall&) {
    f.set(kSegmentLength, u32(0));
  });
  rig.keys({16, 13});  // Yes
  const std::vector<AttCall> deletes = rig.fw().sets(kDeleteAll);
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0].count, 1);
  if (rig.fake()) {
    EXPECT_EQ(deletes[0].tag(), kGenAttU8);
    EXPECT_EQ(deletes[0].number(), 0);
  } else {
    EXPECT_EQ(rig.scpi(":TRAC:DEF 1?"), "1  0");
  }
  EXPECT_EQ(valueAt(rig, 119, 168), "0");
}

// The pair editor: the two segments packed into one value, the caption above it, at most
// 32000 in a field; the commit writes both halves (channels 1+2 first) and closes the
// editor with its caption.
TEST(ArbGenPairEditor, PacksWritesBothHalvesAndGoesWithItsCaption) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  useArbitraryMode(rig);
  rig.scpi(":INST:COUP:STAT ON");
  rig.scpi(":TRAC:SEL:COUP 3,17");
  rig.start();
  choose(rig, kCommonSegment);
  const auto pair = screenWidget(rig, kPairId);
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->x0, 166);
  EXPECT_EQ(pair->y0, 84);
  EXPECT_EQ(pair->x1 - pair->x0 + 1, 91);
  EXPECT_EQ(pair->y1 - pair->y0 + 1, 15);
  EXPECT_TRUE(pair->focus);
  EXPECT_EQ(pairValue(rig), 0x00030011u);
  const std::vector<AttCall> reads = rig.fw().gets(kCommonSegment);
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads.back().count, 2);  // room for both answer values
  EXPECT_TRUE(showsText(rig, "CH(1+2) CH(3+4)"));

  // The control opens editing, the cursor on channels 1+2: 32001 is refused, 32000 taken.
  rig.type("32001");
  rig.keys({13});
  EXPECT_EQ(pairValue(rig), 0x00030011u);
  rig.type("32000");
  rig.keys({13});
  EXPECT_EQ(pairValue(rig), (32000u << 16) | 17u);
  rig.keys({13});  // commits
  EXPECT_FALSE(screenWidget(rig, kPairId));
  EXPECT_FALSE(showsText(rig, "CH(1+2) CH(3+4)"));
  EXPECT_TRUE(screenWidget(rig, kMenuId)->focus);
  const std::vector<AttCall> writes = rig.fw().sets(kCommonSegment);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].count, 2);
  EXPECT_EQ(rig.scpi(":TRAC:SEL:COUP?"), "32000,17");
}

// Each step of a choice list writes at once, as its attribute is kept: the jump event
// and the memory format in 16 bits, the timing and the resolution in one byte.
TEST(ArbGenLists, EveryStepWritesWithTheAttributesTag) {
  struct Case {
    std::uint16_t attr;
    std::uint8_t tag;
  };
  for (const Case c : {Case{kJumpSource, kGenAttU16}, Case{kJumpTiming, kGenAttU8}, Case{kTarget, kGenAttU16},
                       Case{kResolution, kGenAttU8}}) {
    SCOPED_TRACE(c.attr);
    found3::TempTree root;
    ScreenRig rig(root.dir(), Backend::kFake);
    useArbitraryMode(rig);
    rig.fw().set(kDigitalOption, u8(1));
    rig.fw().set(c.attr, c.tag == kGenAttU8 ? u8(0) : u16(0));
    rig.start();
    choose(rig, c.attr);
    const auto list = screenWidget(rig, kListId);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->x0, 176);
    EXPECT_EQ(list->y0, 68);
    EXPECT_EQ(list->field("sel"), 0);
    rig.keys({23});
    const auto written = rig.fw().lastSet(c.attr);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->tag(), c.tag);
    EXPECT_EQ(written->number(), 1);
    rig.keys({13});
    EXPECT_FALSE(screenWidget(rig, kListId));
  }
}

// 144 while the panel is locked changes nothing; otherwise an open editor is closed and a
// new active segment renews the title.
TEST(ArbGenAttributeChanged, LockedNothingElseClosesTheEditorAndRenewsTheTitle) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  useArbitraryMode(rig);
  rig.fw().set(kSegment, u16(1));
  startWithHeader(rig);
  EXPECT_TRUE(showsText(rig, "Seg #1"));
  rig.keys({35});  // the active segment's editor
  const auto editor = screenWidget(rig, kEditorId);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->x0, 160);
  EXPECT_EQ(editor->x1 - editor->x0 + 1, 80);
  rig.fw().set(kSegment, u16(5));

  rig.fw().remoteLocked = 1;
  rig.clearCalls();
  sendToScreen(rig, 144, kSegment);
  rig.runUntilIdle();
  EXPECT_TRUE(screenWidget(rig, kEditorId));
  EXPECT_TRUE(rig.fw().gets(kSegment).empty());

  rig.fw().remoteLocked = 0;
  sendToScreen(rig, 144, kSegment);
  rig.runUntilIdle();
  EXPECT_FALSE(screenWidget(rig, kEditorId));
  EXPECT_TRUE(screenWidget(rig, kMenuId)->focus);
  EXPECT_TRUE(showsText(rig, "Seg #5"));
}

}  // namespace
}  // namespace arbgen_test
