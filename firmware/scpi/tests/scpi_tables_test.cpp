// The three SCPI tables agree with each other for every command id.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "firmware/scpi/CInvParserTable.h"
#include "firmware/scpi/ScpiKeywordTree.h"
#include "firmware/scpi/ScpiTableLookup.h"
#include "firmware/scpi/ScpiTables.h"

namespace {

// Each getter returns its table and writes its row count through the pointer. The tree getter also
// accepts null and returns the same table.
TEST(ScpiTables, RowCountsAndTreeInvariants) {
  unsigned treeCount = 0;
  unsigned choiceCount = 0;
  unsigned infCount = 0;
  const SCPI_FORMAT* tree = GetScpiCmdTable(&treeCount);
  const CHOISE_PARAM* choice = GetChoiseParamTbl(&choiceCount);
  const CMD_INF* inf = GetScpiCmdInfTbl(&infCount);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(GetScpiCmdTable(nullptr), tree);
  // The command list expands to 482 rows with the end row.
  EXPECT_EQ(treeCount, 482u);
  EXPECT_EQ(choiceCount, 96u);
  EXPECT_EQ(infCount, 289u);

  // Each table ends with a row marked 65535. The tree's end row still carries a level, a keyword
  // and a code.
  const SCPI_FORMAT& end = tree[treeCount - 1];
  EXPECT_EQ(end.row, 65535);
  EXPECT_EQ(end.level, 1);
  EXPECT_STREQ(end.keyword, "*TRG");
  EXPECT_STREQ(end.code, "!13550");
  EXPECT_EQ(choice[choiceCount - 1].row, 65535);
  EXPECT_STREQ(choice[choiceCount - 1].name[0], "CURrent");  // repeats the list of 1341
  EXPECT_EQ(inf[infCount - 1].id, 65535);

  unsigned optional = 0;
  unsigned optionalWithCommand = 0;
  unsigned suffix = 0;
  unsigned deepest = 0;
  std::set<unsigned> ids;
  unsigned lastId = 0;
  // Skips the end row. Rows are numbered from 1, and a row is at most one level deeper than the
  // row before it.
  for (unsigned i = 0; i + 1 < treeCount; ++i) {
    const SCPI_FORMAT& r = tree[i];
    SCOPED_TRACE(r.keyword);
    EXPECT_EQ(r.row, i + 1);
    EXPECT_LE(std::string(r.keyword).size(), 12u);
    deepest = std::max<unsigned>(deepest, r.level);
    if (i > 0) {
      EXPECT_LE(r.level, tree[i - 1].level + 1u);
    }
    optional += ScpiIsOptional(r);
    optionalWithCommand += ScpiIsOptional(r) && ScpiHasCommand(r);
    suffix += ScpiHasSuffix(r);
    // A row without a command must have an empty code and is left out of the id checks.
    if (!ScpiHasCommand(r)) {
      EXPECT_STREQ(r.code, "");
      continue;
    }
    // A command code has six characters. Bit 0x40 of the last character is set exactly when the
    // first is '.' or '?', and its low four bits equal the parameter count.
    ASSERT_EQ(std::string(r.code).size(), 6u);
    const unsigned id = ScpiRowCmdId(r);
    // Ids rise strictly in tree order, so no id appears twice.
    EXPECT_GT(id, lastId);
    lastId = id;
    ids.insert(id);
    const char access = r.code[0];
    const char codeChar = r.code[5];
    EXPECT_EQ((codeChar & 0x40) != 0, access == '.' || access == '?');
    EXPECT_EQ(static_cast<unsigned>(codeChar & 0x0f), ScpiParamCount(r));
  }
  EXPECT_EQ(optional, 64u);
  EXPECT_EQ(optionalWithCommand, 51u);
  EXPECT_EQ(suffix, 1u);
  EXPECT_EQ(deepest, 6u);
  // 343 distinct ids from 1000 to 1342 means the ids have no gaps (1342 - 1000 + 1 = 343).
  EXPECT_EQ(ids.size(), 343u);
  EXPECT_EQ(*ids.begin(), 1000u);
  EXPECT_EQ(*ids.rbegin(), 1342u);
}

// For each of the 343 ids: the parameter count of the tree row, the descriptors of the
// command-information row and the choice list describe the same parameters.
TEST(ScpiTables, ParameterKindsAgreeAcrossTables) {
  CInvParserTable& inv = CInvParserTable::GetInstance();
  unsigned infRows = 0;
  unsigned choiceRows = 0;
  for (unsigned id = 1000; id <= 1342; ++id) {
    SCOPED_TRACE(id);
    // GetTblRow gives a 1-based tree row, so 0 means the id was not found and rowNo - 1 indexes
    // the tree.
    const unsigned rowNo = inv.GetTblRow(static_cast<unsigned short>(id));
    ASSERT_NE(rowNo, 0u);
    const SCPI_FORMAT& r = scpi::ScpiTreeRow(rowNo - 1);
    const unsigned n = ScpiParamCount(r);
    const CMD_INF* info = scpi::FindScpiCmdInf(static_cast<uint16_t>(id));
    EXPECT_EQ(info, inv.GetCmdInf(static_cast<unsigned short>(id)));
    // A command with no parameters has neither an information row nor parameter kinds.
    if (n == 0) {
      EXPECT_EQ(info, nullptr);
      EXPECT_EQ(r.paramKinds, 0u);
    } else {
      ASSERT_NE(info, nullptr);
      ++infRows;
    }
    const CHOISE_PARAM* list = inv.GetScpiCmdParamChoice(static_cast<unsigned short>(id));
    bool hasChoice = false;
    // Eight descriptor slots. Slots at or beyond the parameter count must be 0, and those below it
    // must be nonzero, with a family from 1 to 7.
    for (unsigned k = 0; k < 8; ++k) {
      const uint32_t d = info ? info->descriptor[k] : 0;
      if (k >= n) {
        EXPECT_EQ(d, 0u) << "descriptor beyond the count, parameter " << k;
        continue;
      }
      EXPECT_NE(d, 0u);
      const uint32_t type = ScpiDescType(d);
      const uint32_t family = ScpiDescFamily(d);
      EXPECT_GE(family, 1u);
      EXPECT_LE(family, 7u);
      // Each parameter kind allows only certain descriptor types. A choice also needs the id's
      // choice list to name this parameter, counted from 1, and this tree row.
      switch (ScpiParamKind(r, k)) {
        case kScpiKindRaw:
          EXPECT_EQ(type, 6u);
          break;
        case kScpiKindText:
          EXPECT_EQ(type, 11u);
          break;
        case kScpiKindChoice:
          hasChoice = true;
          EXPECT_TRUE(type == 1 || type == 2) << type;
          ASSERT_NE(list, nullptr);
          EXPECT_EQ(list->paramNo, k + 1);
          EXPECT_EQ(list->row, rowNo);
          break;
        case kScpiKindNumeric:
          EXPECT_TRUE(type == 3 || type == 4 || type == 8 || type == 12 || (type >= 15 && type <= 18)) << type;
          break;
        default:
          ADD_FAILURE() << "kind " << ScpiParamKind(r, k);
      }
    }
    if (hasChoice) ++choiceRows;
    // A choice list exists only when at least one parameter is a choice.
    if (!hasChoice) {
      EXPECT_EQ(list, nullptr);
    }
  }
  // 288 and 95 are the information and choice row counts minus their end rows.
  EXPECT_EQ(infRows, 288u);
  EXPECT_EQ(choiceRows, 95u);
}

// MatchScpiChoice takes a tree row and a word and returns the value text, or null. The short and
// full forms match, but a partial long form such as SINU does not. Digits match only listed
// values. The same word can map differently per command: SQU is 1 for one command and 2 for
// another.
TEST(ScpiTables, ChoiceWordMatching) {
  CInvParserTable& inv = CInvParserTable::GetInstance();
  // Converts a command id to its tree row number for the lookup.
  auto row = [&](unsigned id) { return static_cast<uint16_t>(inv.GetTblRow(static_cast<unsigned short>(id))); };
  struct Case {
    unsigned id;
    const char* word;
    const char* value;  // null: no match
  };
  const Case cases[] = {
      {1061, "SIN", "0"},       {1061, "SINUSOID", "0"}, {1061, "SINU", nullptr}, {1061, "SINC", "4"},
      {1061, "EXP", "6"},       {1061, "DC", "8"},       {1095, "AUTO", "0"},     {1095, "AUTOMATIC", "0"},
      {1095, "AUTOM", nullptr}, {1095, "STEP", "2"},     {1045, "ON", "1"},       {1045, "ONX", nullptr},
      {1045, "OFF", "0"},       {1045, "1", "1"},        {1045, "0", "0"},        {1045, "2", nullptr},
      {1057, "16", "16"},       {1057, "1", "1"},        {1057, "8", "8"},        {1057, "12", nullptr},
      {1179, "SQU", "1"},       {1179, "TRI", "2"},      {1061, "SQU", "2"},      {1287, "ENAB", "1"},
      {1313, "ENAB", "0"},      {1313, "DIS", "1"},      {1002, "CH3", "3"},      {1002, "4", "4"},
      {1165, "8PSK", "5"},      {1173, "256QAM", "2"},   {1202, "ON", "1"},       {1054, "ON", nullptr},
      {1044, "10K", "1"},       {1065, "100M", "3"},     {1250, "PRBS23", "4"},   {1007, "SLAVE", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.word);
    const char* v = scpi::MatchScpiChoice(row(c.id), c.word);
    if (c.value == nullptr) {
      EXPECT_EQ(v, nullptr);
    } else {
      ASSERT_NE(v, nullptr);
      EXPECT_STREQ(v, c.value);
    }
  }
}

TEST(ScpiTables, CommandInformationLookup) {
  const CMD_INF* freq = scpi::FindScpiCmdInf(1054);
  ASSERT_NE(freq, nullptr);
  // Built as type 12 plus family 2 shifted left by five, the pair that reads "1.5MHZ" in the
  // conversion cases.
  EXPECT_EQ(freq->descriptor[0], 12u | (2u << 5));
  const CMD_INF* def = scpi::FindScpiCmdInf(1098);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(ScpiDescType(def->descriptor[3]), 18u);
  // Slot 4 is 0 because this command takes four parameters.
  EXPECT_EQ(def->descriptor[4], 0u);
  EXPECT_EQ(scpi::FindScpiCmdInf(1000)->id, 1000);
  EXPECT_EQ(scpi::FindScpiCmdInf(1342)->id, 1342);
  // Besides ids without parameters, ids below 1000, error ids and the end marker all return null.
  EXPECT_EQ(scpi::FindScpiCmdInf(1011), nullptr);  // takes no parameters
  EXPECT_EQ(scpi::FindScpiCmdInf(999), nullptr);
  EXPECT_EQ(scpi::FindScpiCmdInf(9999), nullptr);
  EXPECT_EQ(scpi::FindScpiCmdInf(65535), nullptr);
}

}  // namespace
