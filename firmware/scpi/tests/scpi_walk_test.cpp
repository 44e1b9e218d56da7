// Header walk over the keyword tree, on prepared message text (upper case, every
// header opened by ':' or '*').
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "firmware/scpi/CInvParserTable.h"
#include "firmware/scpi/ScpiKeywordTree.h"

namespace {

using scpi::HeaderOutcome;
using scpi::HeaderWalk;
using scpi::WalkScpiHeader;

// Returns the walk's error id when the walk failed, otherwise the command id of the row it
// selected, so the case table can check errors (9996, 9997, 9999) and commands (such as 1054) in
// one id column.
uint16_t IdOf(const HeaderWalk& w) {
  if (w.outcome == HeaderOutcome::Error) return w.errorId;
  return ScpiRowCmdId(scpi::ScpiTreeRow(w.commandRow));
}

// Walks the headers of one message in turn, as the parser does: each entry is one
// header; a relative one is given with its ':' already in front.
struct Step {
  // Text handed to the walker, always starting at offset 0.
  const char* header;
  // Passed as the walker's relative flag.
  bool relative;
};

// One context, starting at 0, is shared by every step, so each walk sees the context left by the
// one before. Thus ":SOUR:FREQ:RAST 1" followed by the relative ":SOUR INT" yields 1064, while
// ":CW 2" after the same header yields 9999. Every walk is returned, but the tests check only the
// last.
std::vector<HeaderWalk> WalkAll(const std::vector<Step>& steps) {
  uint16_t context = 0;
  std::vector<HeaderWalk> out;
  for (const Step& s : steps) out.push_back(WalkScpiHeader(s.header, 0, s.relative, context));
  return out;
}

TEST(ScpiWalk, HeadersSelectCommands) {
  struct Case {
    std::vector<Step> steps;
    uint16_t id;           // of the last step
    HeaderOutcome outcome;
    const char* rest;      // text after the header
  };
  // The expected rest shows where each walk stops. ":FREQUENC 1" matches the short form FREQ and
  // leaves "UENC 1". ":FREQ?" is a Query stopping at '?', while ":FREQ ?" with a blank is a
  // Parameter. A header with no text after it ends as End with an empty rest.
  const Case cases[] = {
      {{{":FREQ 1E6", false}}, 1054, HeaderOutcome::Parameter, "1E6"},
      {{{":SOURCE:FREQUENCY:CW 1E6", false}}, 1054, HeaderOutcome::Parameter, "1E6"},
      {{{":SOUR:FREQ1E6", false}}, 1054, HeaderOutcome::Parameter, "1E6"},
      {{{":FREQUENC 1", false}}, 1054, HeaderOutcome::Parameter, "UENC 1"},
      {{{":FREQ?", false}}, 1054, HeaderOutcome::Query, "?"},
      {{{":FREQ ?", false}}, 1054, HeaderOutcome::Parameter, "?"},
      {{{":SEQ:ADVAUTO", false}}, 1095, HeaderOutcome::Parameter, "AUTO"},
      {{{":SEQ:ADVANCE AUTO", false}}, 1095, HeaderOutcome::Parameter, "AUTO"},
      {{{":OUTP:SYNCON", false}}, 1053, HeaderOutcome::Parameter, "ON"},
      {{{":OUTP:STAT ON", false}}, 1045, HeaderOutcome::Parameter, "ON"},
      {{{":SOUR:XYZ 1", false}}, 9997, HeaderOutcome::Error, nullptr},
      {{{":XYZ 1", false}}, 9999, HeaderOutcome::Error, nullptr},
      {{{":SOUR:FREQ:CW:XYZ 1", false}}, 9997, HeaderOutcome::Error, nullptr},
      {{{":INITIATE;", false}}, 9996, HeaderOutcome::Error, nullptr},
      {{{":REST:XYZ", false}}, 9997, HeaderOutcome::Error, nullptr},
      {{{":*RST", false}}, 1336, HeaderOutcome::End, ""},
      {{{":*IDN?", false}}, 1332, HeaderOutcome::Query, "?"},
      {{{":*RST", false}, {"*IDN?", false}}, 1332, HeaderOutcome::Query, "?"},
      {{{":*TRG", false}}, 1337, HeaderOutcome::End, ""},
      {{{":SOUR:FREQ:RAST 1", false}, {":CW 2", true}}, 9999, HeaderOutcome::Error, nullptr},
      {{{":SOUR:FREQ:RAST 1", false}, {":SOUR INT", true}}, 1064, HeaderOutcome::Parameter, "INT"},
      {{{":SOUR:FREQ:RAST 1E9", false}, {":RAST:SOUR EXT", true}}, 1056, HeaderOutcome::Parameter, "EXT"},
      {{{":SOUR:FREQ:RAST:DIV4", false}}, 1057, HeaderOutcome::Parameter, "4"},
      {{{":SOUR:FUNCTRI", false}}, 9996, HeaderOutcome::Error, nullptr},
      {{{":SOUR:FUNC:SHAPEXP", false}}, 1061, HeaderOutcome::Parameter, "EXP"},
      {{{":SOUR:MARK:DEL 1", false}, {":WIDT 2", true}}, 1079, HeaderOutcome::Parameter, "2"},
      {{{":SOUR:MARK:DEL 1", false}, {":DEL:XYZ", true}}, 9997, HeaderOutcome::Error, nullptr},
      {{{":SOUR:MARK:WIDT 1", false}, {":DEL 2", true}}, 1088, HeaderOutcome::Parameter, "2"},
      {{{":FORM", false}}, 1000, HeaderOutcome::End, ""},
      {{{":FORM;:OUTP ON", false}}, 1000, HeaderOutcome::End, ";:OUTP ON"},
      {{{":SOUR:VOLT 1", false}}, 1066, HeaderOutcome::Parameter, "1"},
      {{{":VOLT:OFFS 1", false}}, 1074, HeaderOutcome::Parameter, "1"},
      {{{":VOLT:HV:ALL 1", false}}, 1069, HeaderOutcome::Parameter, "1"},
      {{{":TRIG", false}}, 1026, HeaderOutcome::End, ""},
      {{{":TRIG:TIM:TIME 1", false}}, 1042, HeaderOutcome::Parameter, "1"},
      {{{":TRAC:DEF 1,2", false}}, 1217, HeaderOutcome::Parameter, "1,2"},
      {{{":SYST:ERR?", false}}, 1270, HeaderOutcome::Query, "?"},
      {{{":DIG:BIT5:STAT ON", false}}, 1202, HeaderOutcome::Parameter, "ON"},
      {{{":SOUR:DIG:BIT12:HIGH?", false}}, 1204, HeaderOutcome::Query, "?"},
  };
  for (const Case& c : cases) {
    const std::string last = c.steps.back().header;
    // Names the first and last header, so a failing case can be found in the table.
    SCOPED_TRACE(std::string(c.steps.front().header) + " ... " + last);
    const std::vector<HeaderWalk> w = WalkAll(c.steps);
    EXPECT_EQ(IdOf(w.back()), c.id);
    EXPECT_EQ(w.back().outcome, c.outcome);
    // Error cases give no rest, so their position is not checked.
    if (c.rest != nullptr) {
      // pos is an offset into the last header's text. For ":SOUR:FREQ1E6", pos 10 leaves "1E6".
      EXPECT_EQ(last.substr(w.back().pos), c.rest);
    }
  }
}

TEST(ScpiWalk, SuffixesOfTheBitCommands) {
  uint16_t context = 0;
  // The same context is reused by every walk in this test.
  HeaderWalk w = WalkScpiHeader(":DIG:BIT5:STAT ON", 0, false, context);
  // The digits after BIT are kept as text, one entry per suffixed node.
  ASSERT_EQ(w.suffixes.count, 1);
  EXPECT_STREQ(w.suffixes.digits[0], "5");
  EXPECT_FALSE(w.suffixes.overflow);

  // Written without digits: one empty suffix, which the parser refuses.
  w = WalkScpiHeader(":DIG:BIT:STAT ON", 0, false, context);
  // The walk still selects the command; only the suffix is empty.
  EXPECT_EQ(IdOf(w), 1202);
  ASSERT_EQ(w.suffixes.count, 1);
  EXPECT_STREQ(w.suffixes.digits[0], "");

  // Three digits do not fit a suffix.
  w = WalkScpiHeader(":DIG:BIT123:STAT ON", 0, false, context);
  // Only the overflow flag is checked here; the command id is not.
  EXPECT_TRUE(w.suffixes.overflow);

  // A relative header after a suffix command starts with no suffix of its own.
  WalkScpiHeader(":DIG:BIT3:DEL 1", 0, false, context);
  // The relative ":HIGH" resolves under the BIT node of the previous header, giving 1204, yet it
  // carries no suffix.
  w = WalkScpiHeader(":HIGH 2", 0, true, context);
  EXPECT_EQ(IdOf(w), 1204);
  EXPECT_EQ(w.suffixes.count, 0);
}

std::string Upper(std::string s) {
  // The cast to unsigned char keeps bytes above 0x7F from reaching toupper as negative values.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Every id's header, long and short, leads back to the id.
TEST(ScpiWalk, RoundTripOfEveryIdThroughItsHeader) {
  const CInvParserTable& inv = CInvParserTable::GetInstance();
  // Ids 1000 to 1342 inclusive, each in its long and short form: 686 walks.
  for (unsigned id = 1000; id <= 1342; ++id) {
    for (bool shortForm : {false, true}) {
      SCOPED_TRACE(std::to_string(id) + (shortForm ? " short" : " long"));
      char buf[80];
      // Stops the test at the first id the table cannot write into 80 bytes.
      ASSERT_TRUE(inv.GetScpiCmdStr(static_cast<unsigned short>(id), buf, sizeof buf, shortForm));
      // Upper-cased because the walker expects prepared text.
      std::string header = Upper(buf);
      const std::size_t bit = header.find(":BIT");
      // Inserts '7' just after ":BIT" (bit + 4 is the index after those four characters), so
      // ":DIG:BIT:STAT" becomes ":DIG:BIT7:STAT". The suffix check below then expects "7".
      if (bit != std::string::npos) header = header.substr(0, bit + 4) + "7" + header.substr(bit + 4);
      // A fresh context for each id, so no walk depends on the previous one.
      uint16_t context = 0;
      const HeaderWalk w = WalkScpiHeader(header, 0, false, context);
      ASSERT_NE(w.outcome, HeaderOutcome::Error) << header << " -> " << w.errorId;
      EXPECT_EQ(IdOf(w), id) << header;
      // A set form must be consumed to its end; a query form must stop at its '?'.
      EXPECT_EQ(w.pos, header.find('?') == std::string::npos ? header.size() : header.find('?')) << header;
      if (bit != std::string::npos) {
        ASSERT_EQ(w.suffixes.count, 1);
        EXPECT_STREQ(w.suffixes.digits[0], "7");
      }
    }
  }
}

TEST(ScpiWalk, PrecomputedFormsAndSubtrees) {
  // Row 1 is ":FORMat", row 2 its child ":DATA".
  EXPECT_EQ(scpi::ScpiShortForm(0), ":FORM");
  EXPECT_EQ(scpi::ScpiLongForm(0), ":FORMAT");
  EXPECT_EQ(scpi::ScpiCommandRowOf(0), 1u);  // :FORMat selects [:DATA]
  // GetTblRow counts rows from 1, while the tree functions take an index from 0, as the FORMat
  // check above shows.
  const unsigned idn = CInvParserTable::GetInstance().GetTblRow(1332) - 1;
  EXPECT_EQ(scpi::ScpiShortForm(idn), "*IDN");
  EXPECT_EQ(scpi::ScpiLongForm(idn), "*IDN");
  // The bound i + 1 < count skips the last row and cannot wrap when the count is 0.
  for (unsigned i = 0; i + 1 < scpi::ScpiTreeRowCount(); ++i) {
    // The end is exclusive. Every row strictly between i and end is deeper than row i, and the row
    // at end is at the same or a shallower level; this is where the subtree stops.
    const unsigned end = scpi::ScpiSubtreeEnd(i);
    ASSERT_GT(end, i);
    for (unsigned k = i + 1; k < end; ++k) EXPECT_GT(scpi::ScpiTreeRow(k).level, scpi::ScpiTreeRow(i).level);
    EXPECT_LE(scpi::ScpiTreeRow(end).level, scpi::ScpiTreeRow(i).level);
  }
}

}  // namespace
