// Resolution of DEF, MIN, MAX and RANGE in settings and queries.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "firmware/scpi/CInvParserTable.h"
#include "firmware/scpi/CQualifiersActions.h"
#include "firmware/scpi/CTRANSLATE_COMMAND.h"
#include "firmware/scpi/QualifierTablesData.h"
#include "firmware/scpi/ScpiTableLookup.h"

namespace {

// Revisions are ordered, so tests compare them, as in rev <= kRevB1.
constexpr uint16_t kRevB = 0, kRevB1 = 1, kRevC = 2, kRevD = 3;

// Puts one qualifier per parameter into flag in order, 0 meaning none, e.g. {0, kQualMax} gives
// MAX to the second parameter.
CEXE_CMD Cmd(uint16_t id, std::initializer_list<uint8_t> quals, bool query) {
  CEXE_CMD c;
  c.id = id;
  int i = 0;
  for (uint8_t q : quals) c.flag[static_cast<std::size_t>(i++)] = q;
  c.SetQuery(query);
  return c;
}

class Qualifiers : public ::testing::Test {
 protected:
  // Read through the lambda at each call, so a test can change it between calls.
  uint32_t capacity = 16000000;
  // The lambda captures this, so qa reads this fixture's capacity.
  CQualifiersActions qa{[this] { return capacity; }};
  char answer[128] = {};
  // Row reported when the hardware cannot resolve a qualifier; 0 after a normal resolution.
  uint16_t failRow = 0;

  // Clears the answer first so stale text cannot pass a string compare; a smaller size tests
  // truncation, and the final 1 marks a query.
  int32_t Query(CEXE_CMD c, uint16_t rev = kRevD, uint16_t dig = 1, uint32_t size = sizeof(char[128])) {
    std::memset(answer, 0, sizeof answer);
    return qa.doQualifierActions(&c, reinterpret_cast<signed char*>(answer), size, rev, dig, 1, &failRow);
  }
  // A setting passes no buffer; the resolved value goes into the command's argument slot.
  int32_t Set(CEXE_CMD& c, uint16_t rev = kRevD, uint16_t dig = 1) {
    return qa.doQualifierActions(&c, nullptr, 0, rev, dig, 0, &failRow);
  }
};

TEST_F(Qualifiers, QueryAnswers) {
  struct Case {
    uint16_t id;
    uint8_t qual;
    const char* answer;
  };
  const Case cases[] = {
      {1054, kQualMin, "1.00000000000e+04"},
      {1054, kQualRange, "1.00000000000e+07,1.00000000000e+04,1.00000000000e+09"},
      {1066, kQualDef, "0.500000"},
      {1066, kQualMin, "0.050000"},
      {1003, kQualRange, "0.000000e+00,-1.010000e-10,1.000000e-10"},
      {1077, kQualMax, "3.000000e-09"},
      {1087, kQualMax, "99.990"},
      {1144, kQualRange, "50.000,0.000,100.000"},
      {1267, kQualDef, "4.34782608696e-10"},
      {1093, kQualRange, "-1,-100,100"},
      {1091, kQualRange, "10,4,100"},
      {1027, kQualMax, "8000000"},
      {1295, kQualRange, "120,2,300"},
      {1330, kQualMax, "255"},
      {1339, kQualMax, "67"},
      {1004, kQualRange, "0,-16000000,16000000"},
      {1051, kQualMax, "16000000"},
      {1045, kQualRange, "off,off,on"},
      {1045, kQualDef, "OFF"},
      {1000, kQualRange, "separate,separate,common"},
      {1000, kQualDef, "SEP"},
      {1002, kQualRange, "1,1,2,3,4"},
      {1061, kQualRange, "sinusoid,sinusoid,triangle,square,ramp,sinc,gaussian,exponential,noise,dc"},
      {1057, kQualRange, "1,16,2,4,8,1"},
      {1294, kQualDef, "ON"},
      {1341, kQualRange, "current,current,all"},
      {1098, kQualRange, "1,1,49152;1,1,32000;1,1,16000000;0,0,1"},
      {1113, kQualRange, "1,1,49152;1,1,1000;1,1,1000000;0,0,1"},
      {1202, kQualRange, "1,1,32;off,off,on"},
      {1203, kQualRange, "1,1,32;0.00000000000e+00,-2.00000000000e-09,2.00000000000e-09"},
      {1204, kQualRange, "1,1,32;0.500000,-1.500000,2.000000"},
      {1217, kQualRange, "1,1,32000;192,192,16000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " q" + std::to_string(c.qual));
    // A query returns the answer's length. RANGE gives default, minimum and maximum; for a choice
    // it gives the default then every long name in lower case, while DEF gives the short name.
    // Index commands join each parameter's triple with semicolons.
    EXPECT_EQ(Query(Cmd(c.id, {c.qual}, true)), static_cast<int32_t>(std::strlen(c.answer)));
    EXPECT_STREQ(answer, c.answer);
    EXPECT_EQ(failRow, 0);
  }
}

TEST_F(Qualifiers, SettingsWriteTheValueInTheParametersType) {
  CEXE_CMD c = Cmd(1054, {kQualMax}, false);
  EXPECT_EQ(Set(c), 0);
  EXPECT_DOUBLE_EQ(c.arg[0].dVal, 1e9);
  c = Cmd(1066, {kQualMin}, false);
  EXPECT_EQ(Set(c), 0);
  EXPECT_EQ(c.arg[0].fVal, 0.05f);  // a float limit in a float slot
  c = Cmd(1267, {kQualMin}, false);
  EXPECT_EQ(Set(c), 0);
  // Exact compare: the stored double is the value the query prints as 4.34782608696e-10.
  EXPECT_EQ(c.arg[0].dVal, 4.3478260869565215e-10);
  c = Cmd(1004, {kQualMin}, false);
  EXPECT_EQ(Set(c), 0);
  EXPECT_EQ(c.arg[0].lVal, -16000000);
  c = Cmd(1093, {kQualMin}, false);
  EXPECT_EQ(Set(c), 0);
  EXPECT_EQ(c.arg[0].sVal, -100);
  c = Cmd(1027, {kQualDef}, false);
  EXPECT_EQ(Set(c), 0);
  EXPECT_EQ(c.arg[0].ulVal, 1u);
  c = Cmd(1045, {kQualDef}, false);
  // DEF overwrites a value already in the slot.
  c.arg[0].usVal = 1;
  EXPECT_EQ(Set(c), 0);
  EXPECT_EQ(c.arg[0].usVal, 0);
  c = Cmd(1044, {kQualDef}, false);
  EXPECT_EQ(Set(c, kRevC), 0);
  EXPECT_EQ(c.arg[0].usVal, 1);  // 10K
  // MIN on a choice changes nothing.
  c = Cmd(1045, {kQualMin}, false);
  c.arg[0].usVal = 1;
  // -1 reports a qualifier that does not apply, with the slot left as it was.
  EXPECT_EQ(Set(c), -1);
  EXPECT_EQ(c.arg[0].usVal, 1);
  // A qualifier on a later parameter of a single-parameter command writes nothing.
  c = Cmd(1054, {0, kQualMax}, false);
  // 123 comes back here and for MAX on 1202's choice, with nothing written either time.
  EXPECT_EQ(Set(c), 123);
}

TEST_F(Qualifiers, BoardRevisionAndDigitalOption) {
  for (uint16_t rev : {kRevB, kRevB1, kRevC, kRevD}) {
    CEXE_CMD c = Cmd(1042, {kQualMax}, false);
    EXPECT_EQ(Set(c, rev), 0);
    // MAX of 1042 depends on the revision: 2.0 up to kRevB1, 20.01 from kRevC.
    EXPECT_DOUBLE_EQ(c.arg[0].dVal, rev <= kRevB1 ? 2.0 : 20.01) << rev;
  }
  struct Case {
    uint16_t id;
    uint16_t rev;
    uint16_t dig;
    uint16_t row;  // 0: resolved normally
  };
  // When the hardware lacks the feature, both the setting's result and failRow equal row: 116 for
  // 1044 on kRevB and for 1206 with dig other than 1, 39 for 1083 on kRevB and for 1084 up to
  // kRevB1.
  const Case cases[] = {
      {1044, kRevB, 1, 116}, {1044, kRevB1, 1, 0}, {1083, kRevB, 1, 39}, {1083, kRevB1, 1, 0},
      {1084, kRevB, 1, 39},  {1084, kRevB1, 1, 39}, {1084, kRevC, 1, 0}, {1206, kRevD, 0, 116},
      {1206, kRevD, 2, 116}, {1206, kRevB, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.id) + " rev " + std::to_string(k.rev) + " dig " + std::to_string(k.dig));
    CEXE_CMD c = Cmd(k.id, {kQualDef}, false);
    // A marker shows whether the slot was replaced.
    c.arg[0].raw = 0x5a5a;
    const int32_t set = Set(c, k.rev, k.dig);
    const int32_t q = Query(Cmd(k.id, {kQualDef}, true), k.rev, k.dig);
    if (k.row != 0) {
      EXPECT_EQ(set, k.row);
      EXPECT_EQ(c.arg[0].raw, 0x5a5au);  // nothing replaced
      // A query is told apart from an answer: negative, the row handed out, "N/A".
      EXPECT_EQ(q, CQualifiersActions::kHardwareMissing);
      EXPECT_EQ(failRow, k.row);
      EXPECT_STREQ(answer, "N/A");
    } else {
      EXPECT_EQ(set, 0);
      EXPECT_GT(q, 0);
      EXPECT_EQ(failRow, 0);
    }
  }
}

TEST_F(Qualifiers, IndexCommands) {
  CEXE_CMD q = Cmd(1098, {kQualMax}, true);
  q.arg[0].usVal = 7;
  // An index query with MAX writes the index limit into the first argument, leaves the answer
  // empty and returns 0 rather than a length.
  EXPECT_EQ(qa.doQualifierActions(&q, reinterpret_cast<signed char*>(answer), sizeof answer, kRevD, 1, 1), 0);
  EXPECT_EQ(q.arg[0].usVal, 49152);
  EXPECT_STREQ(answer, "");
  for (uint8_t qual : {kQualDef, kQualMin}) {
    q = Cmd(1217, {qual}, true);
    q.arg[0].usVal = 7;
    EXPECT_EQ(qa.doQualifierActions(&q, reinterpret_cast<signed char*>(answer), sizeof answer, kRevD, 1, 1), 0);
    EXPECT_EQ(q.arg[0].usVal, 1);
  }

  CEXE_CMD s = Cmd(1098, {0, kQualMax, kQualMin, kQualDef}, false);
  s.arg[0].usVal = 5;
  EXPECT_EQ(Set(s), 0);
  // The first parameter has no qualifier and keeps 5; each later slot gets its own parameter's
  // limit in its own type.
  EXPECT_EQ(s.arg[0].usVal, 5);
  EXPECT_EQ(s.arg[1].usVal, 32000);
  EXPECT_EQ(s.arg[2].ulVal, 1u);
  EXPECT_EQ(s.arg[3].usVal, 0);

  s = Cmd(1217, {0, kQualMax}, false);
  capacity = 512000;
  // MAX of the second parameter of 1217 follows the capacity source, here 512000.
  EXPECT_EQ(Set(s), 0);
  EXPECT_EQ(s.arg[1].ulVal, 512000u);

  s = Cmd(1202, {0, kQualDef}, false);
  s.arg[1].usVal = 1;
  EXPECT_EQ(Set(s), 0);
  EXPECT_EQ(s.arg[1].usVal, 0);
  s = Cmd(1202, {0, kQualMax}, false);  // MAX of the choice: nothing written
  EXPECT_EQ(Set(s), 123);
}

TEST_F(Qualifiers, CapacityIsReadAtEachCall) {
  // Memory-bound limits follow the source at call time: MAX of 1079 equals it, MIN of 1008 is its
  // negative, RANGE of 1078 ends with it.
  for (uint32_t cap : {16000000u, 32000000u, 64000000u, 512000u}) {
    capacity = cap;
    CEXE_CMD c = Cmd(1079, {kQualMax}, false);
    EXPECT_EQ(Set(c), 0);
    EXPECT_EQ(c.arg[0].ulVal, cap);
    c = Cmd(1008, {kQualMin}, false);
    EXPECT_EQ(Set(c), 0);
    EXPECT_EQ(c.arg[0].lVal, -static_cast<int32_t>(cap));
    EXPECT_GT(Query(Cmd(1078, {kQualRange}, true)), 0);
    EXPECT_EQ(answer, "0,0," + std::to_string(cap));
  }
  // Without a source the capacity counts as 0, so MAX resolves to 0.
  CQualifiersActions noSource;
  CEXE_CMD c = Cmd(1051, {kQualMax}, false);
  c.arg[0].ulVal = 9;
  EXPECT_EQ(noSource.doQualifierActions(&c, nullptr, 0, kRevD, 1, 0), 0);
  EXPECT_EQ(c.arg[0].ulVal, 0u);  // no memory known yet
}

TEST_F(Qualifiers, EntryChecksAndIdsWithoutValues) {
  // A null command is ignored and returns 0.
  EXPECT_EQ(qa.doQualifierActions(nullptr, nullptr, 0, kRevD, 1, 0), 0);
  EXPECT_EQ(Query(Cmd(1054, {}, true)), 0);  // no qualifier
  CEXE_CMD c = Cmd(1054, {kQualMin}, true);
  EXPECT_EQ(qa.doQualifierActions(&c, nullptr, 0, kRevD, 1, 1), -1);  // query without buffer
  CEXE_CMD r = Cmd(999, {kQualRange}, false);
  EXPECT_EQ(Set(r), -1);  // RANGE in a setting is checked before the id
  CEXE_CMD u = Cmd(999, {kQualMin}, false);
  // An unknown id gives -2 once RANGE is not involved.
  EXPECT_EQ(Set(u), -2);
  struct Case {
    uint16_t id;
    int32_t result;
  };
  // DEF and RANGE give the same result for each id: -2, -1, or 0 with nothing answered.
  const Case cases[] = {
      {1343, -2}, {1179, -2}, {1186, -2}, {1195, -2}, {1010, -1}, {1062, -1}, {1100, -1}, {1342, -1},
      {1329, -1}, {1059, 0},  {1081, 0},  {1212, 0},  {1340, 0},  {1323, -2},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Query(Cmd(k.id, {kQualDef}, true)), k.result) << k.id;
    EXPECT_EQ(Query(Cmd(k.id, {kQualRange}, true)), k.result) << k.id;
  }
  // MIN on a choice is refused in a query as in a setting.
  EXPECT_EQ(Query(Cmd(1045, {kQualMin}, true)), -1);
}

TEST_F(Qualifiers, AnswersAreBoundedByTheBuffer) {
  // A numeric RANGE that does not fit is cut; the result is the whole length.
  EXPECT_EQ(Query(Cmd(1054, {kQualRange}, true), kRevD, 1, 10), 53);
  EXPECT_STREQ(answer, "1.0000000");
  // 38 counts four triples of 9, 9, 12 and 5 characters and three semicolons.
  EXPECT_EQ(Query(Cmd(1098, {kQualRange}, true), kRevD, 1, 12), 38);
  EXPECT_STREQ(answer, "1,1,49152;1");
  // Choice names that do not fit.
  EXPECT_EQ(Query(Cmd(1061, {kQualRange}, true), kRevD, 1, 20), CQualifiersActions::kRangeTooLong);
  EXPECT_EQ(Query(Cmd(1000, {kQualRange}, true), kRevD, 1, 4), -1);  // default's long name
  EXPECT_EQ(Query(Cmd(1000, {kQualDef}, true), kRevD, 1, 2), -1);
}

TEST_F(Qualifiers, ParsedMessagesInBothQueryForms) {
  // A question mark on the header before RANGE and one on the qualifier itself translate to the
  // same query.
  for (const char* msg : {"FREQ? RANGE", ":FREQ RANGE?"}) {
    TCQUEUEOF<CEXE_CMD> q;
    CTRANSLATE_COMMAND::TranslateManager(std::string_view(msg), &q);
    ASSERT_EQ(q.GetSize(), 1u) << msg;
    EXPECT_GT(Query(q.ReadData()), 0) << msg;
    EXPECT_STREQ(answer, "1.00000000000e+07,1.00000000000e+04,1.00000000000e+09") << msg;
  }
  TCQUEUEOF<CEXE_CMD> q;
  // Qualifier words in a parsed setting reach the resolver as flags and give the same slots as the
  // hand-built case.
  CTRANSLATE_COMMAND::TranslateManager(std::string_view(":SEQ:DEF 1,MAX,MIN,DEF"), &q);
  CEXE_CMD c = q.ReadData();
  EXPECT_EQ(Set(c), 0);
  EXPECT_EQ(c.arg[0].usVal, 1);
  EXPECT_EQ(c.arg[1].usVal, 32000);
  EXPECT_EQ(c.arg[2].ulVal, 1u);
  EXPECT_EQ(c.arg[3].usVal, 0);
}

// Every choice row's default names the choice the table gives.
TEST_F(Qualifiers, DefaultNameOfEveryChoiceCommand) {
  struct Def {
    uint16_t id;
    const char* name;  // null: the command has no choice list
  };
  const Def defs[] = {
      {1000, "SEP"}, {1001, "1P"}, {1002, "1"}, {1006, "OFF"}, {1007, "MAST"}, {1009, "OFF"},
      {1019, "POS"}, {1022, "SELF"}, {1023, "EVEN"}, {1024, "OFF"}, {1025, "OFF"}, {1031, "OFF"},
      {1033, "OFF"}, {1035, "OFF"}, {1037, "NORM"}, {1038, "POS"}, {1039, "EXT"}, {1040, "TIME"},
      {1044, "10K"}, {1045, "OFF"}, {1046, "OFF"}, {1047, "DC"}, {1048, "DC"}, {1049, "PULS"},
      {1050, "WCOM"}, {1052, "1"}, {1053, "OFF"}, {1056, "INT"}, {1057, "1"}, {1060, "FIX"},
      {1061, "SIN"}, {1064, "INT"}, {1065, "10M"}, {1076, "1"}, {1080, "WAVE"}, {1082, "OFF"},
      {1095, "AUTO"}, {1101, "EVEN"}, {1104, "BUS"}, {1105, "IMM"}, {1111, "AUTO"}, {1119, "OFF"},
      {1121, "SIN"}, {1123, "SIN"}, {1127, "SIN"}, {1133, "UP"}, {1134, "LIN"}, {1140, "UP"},
      {1141, "LIN"}, {1142, "UP"}, {1143, "LIN"}, {1155, "FIX"}, {1160, "FIX"}, {1165, "PSK"},
      {1171, "OFF"}, {1173, "16QAM"}, {1174, "OFF"}, {1196, "SDR"}, {1197, "1"}, {1199, "OFF"},
      {1207, "COMM"}, {1210, "COMM"}, {1218, "DUPL"}, {1225, "BUS"}, {1226, "IMM"}, {1229, "TIME"},
      {1234, "HLOW"}, {1239, "SING"}, {1240, "NORM"}, {1246, "LIN"}, {1249, "COMP"}, {1250, "PRBS9"},
      {1252, "2"}, {1259, "LIN"}, {1268, "AUTO"}, {1286, "DEF"}, {1287, "DIS"}, {1291, "OFF"},
      {1294, "ON"}, {1298, "OFF"}, {1302, "OFF"}, {1304, "OFF"}, {1305, "OFF"}, {1310, "OFF"},
      {1313, "ENAB"}, {1316, "SET"}, {1317, "INT"}, {1319, "ENAB"}, {1321, "INT"}, {1323, nullptr},
      {1338, "OFF"}, {1341, "CUR"},
  };
  // One entry per choice rule, so a rule added without a default here fails the test.
  ASSERT_EQ(std::size(defs), std::size(scpi_data::kQualChoiceRows));
  for (const Def& d : defs) {
    SCOPED_TRACE(d.id);
    const int32_t r = Query(Cmd(d.id, {kQualDef}, true));
    if (d.name == nullptr) {
      // 1323 has a choice rule but no parameter, so DEF gives -2.
      EXPECT_EQ(r, -2);
    } else {
      EXPECT_EQ(r, static_cast<int32_t>(std::strlen(d.name)));
      EXPECT_STREQ(answer, d.name);
    }
  }
}

// The limit tables agree with the command tables: every id 1000-1342 is handled by
// exactly one rule, and each slot type is the type the converter stores.
TEST(QualifierTables, EveryIdHasOneRuleAndSlotTypesMatchTheConverter) {
  using namespace scpi_data;
  std::set<unsigned> seen;
  // An id met twice means two rules claim it; ids 1179-1195 are added as a block.
  auto add = [&](unsigned id) { EXPECT_TRUE(seen.insert(id).second) << "id twice: " << id; };
  for (const auto& r : kQualNumericRows) add(r.id);
  for (const auto& r : kQualIndexRows) add(r.id);
  for (const auto& r : kQualChoiceRows) add(r.id);
  for (uint16_t id : kQualNoValueIds) add(id);
  for (uint16_t id : kQualIgnoredIds) add(id);
  for (unsigned id = 1179; id <= 1195; ++id) add(id);
  // Ids the tables leave out take no qualifier at all: no numeric or choice parameter.
  const CInvParserTable& inv = CInvParserTable::GetInstance();
  // Any id left over must take no parameters.
  for (unsigned id = 1000; id <= 1342; ++id) {
    if (seen.count(id)) continue;
    EXPECT_EQ(CInvParserTable::NumParams(inv.GetScpiCmdMetaInfo(static_cast<unsigned short>(id))), 0u) << id;
  }

  // Maps a slot type to the converter type codes it can hold, e.g. kQualU16 accepts 8 and 18.
  auto converterType = [](QualType t) -> std::set<uint32_t> {
    switch (t) {
      case kQualDbl: return {12};
      case kQualFlt: return {4};
      case kQualU16: return {8, 18};
      case kQualS16: return {3};
      case kQualU32: return {16};
      case kQualS32: return {15, 17};
      case kQualChoice: return {1, 2};
    }
    return {};
  };
  for (const auto& r : kQualNumericRows) {
    const CMD_INF* info = scpi::FindScpiCmdInf(r.id);
    ASSERT_NE(info, nullptr) << r.id;
    EXPECT_TRUE(converterType(r.type).count(ScpiDescType(info->descriptor[0]))) << r.id;
    // The table's defaults of 1028, 1034 and 1041 (0) lie below their minimum; kept as they are.
    const bool defBelowMin = r.id == 1028 || r.id == 1034 || r.id == 1041;
    // Rows whose bound comes from the capacity are skipped, since the bound used is set at call
    // time, not the stored one.
    if (!(r.flags & (kQualMinIsMinusCapacity | kQualMaxIsCapacity)) && !defBelowMin) {
      EXPECT_LE(r.min, r.def) << r.id;
      EXPECT_LE(r.def, r.max) << r.id;
    }
  }
  for (const auto& r : kQualIndexRows) {
    const CMD_INF* info = scpi::FindScpiCmdInf(r.id);
    ASSERT_NE(info, nullptr) << r.id;
    // Index rows check each parameter's descriptor, not only the first.
    for (int i = 0; i < r.count; ++i)
      EXPECT_TRUE(converterType(r.param[i].type).count(ScpiDescType(info->descriptor[i]))) << r.id << " " << i;
  }
  for (const auto& r : kQualChoiceRows) {
    const CMD_INF* info = scpi::FindScpiCmdInf(r.id);
    if (r.id == 1323) continue;  // a query without parameters
    ASSERT_NE(info, nullptr) << r.id;
    EXPECT_TRUE(converterType(kQualChoice).count(ScpiDescType(info->descriptor[0]))) << r.id;
  }
}

}  // namespace
