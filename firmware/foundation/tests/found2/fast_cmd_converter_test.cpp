// The map between command ids and the coupling link's fast ids, both ways.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>

#include "firmware/foundation/CFastCmdConverter.h"

namespace {

TEST(FastCmdConverter, MapsSharedSettings) {
  struct Case {
    std::uint16_t id, fast;
  };
  for (const Case& c : {Case{1008, 1509}, Case{1055, 1510}, Case{1058, 1596}, Case{1104, 1538},
                        Case{1105, 1538}, Case{1026, 0}, Case{1337, 0}, Case{2000, 1519}, Case{2023, 1585},
                        Case{1136, 1554}, Case{1268, 1588}, Case{1002, 1002}, Case{1509, 1509}, Case{0, 0}}) {
    EXPECT_EQ(CFastCmdConverter::FromScpi(c.id), c.fast) << c.id;
  }
}

// The whole map of fast ids to the commands they stand for.
constexpr std::pair<std::uint16_t, std::uint16_t> kFastToCommand[] = {
    {1508, 1060}, {1509, 1008}, {1510, 1055}, {1511, 1054}, {1512, 1056}, {1513, 1057}, {1516, 1026},
    {1517, 1016}, {1518, 1021}, {1519, 2000}, {1520, 1022}, {1521, 1023}, {1522, 1039}, {1523, 1042},
    {1524, 1041}, {1525, 1040}, {1526, 1024}, {1527, 1025}, {1528, 1030}, {1529, 1031}, {1530, 1032},
    {1531, 1033}, {1532, 1034}, {1533, 1035}, {1534, 1037}, {1536, 1226}, {1537, 1095}, {1538, 1105},
    {1540, 1101}, {1541, 1111}, {1542, 1119}, {1543, 1120}, {1544, 1124}, {1545, 1126}, {1546, 1128},
    {1547, 1130}, {1548, 1131}, {1550, 1132}, {1551, 1138}, {1552, 1139}, {1553, 1137}, {1554, 1136},
    {1555, 1146}, {1556, 1147}, {1557, 1152}, {1558, 1155}, {1559, 1156}, {1560, 1160}, {1561, 1161},
    {1562, 1165}, {1563, 1166}, {1564, 1167}, {1565, 1170}, {1566, 1171}, {1567, 1173}, {1568, 1174},
    {1569, 1175}, {1570, 1230}, {1571, 1231}, {1572, 1239}, {1573, 1232}, {1574, 1233}, {1575, 1247},
    {1576, 1248}, {1577, 1241}, {1578, 1242}, {1579, 1243}, {1580, 1244}, {1581, 1245}, {1582, 1246},
    {1583, 1229}, {1584, 1015}, {1585, 2023}, {1586, 1249}, {1587, 1259}, {1588, 1268}, {1589, 1267},
    {1590, 1250}, {1591, 1251}, {1592, 1252}, {1593, 1255}, {1594, 1256}, {1595, 1257},
};

TEST(FastCmdConverter, FastIdsBackToTheirCommands) {
  std::set<std::uint16_t> listed;
  for (const auto& [fast, id] : kFastToCommand) {
    EXPECT_EQ(CFastCmdConverter::ToScpi(fast), id) << fast;
    listed.insert(fast);
  }
  EXPECT_EQ(listed.size(), 83u);
  // Every other value stays as it is: the link's own records 1500-1507, 1596, the
  // unassigned fast ids 1514, 1515, 1535, 1539, 1549, and all command ids.
  for (std::uint32_t v = 0; v <= 0xFFFF; ++v) {
    if (listed.count(static_cast<std::uint16_t>(v)) == 0) {
      ASSERT_EQ(CFastCmdConverter::ToScpi(static_cast<std::uint16_t>(v)), v) << v;
    }
  }
}

// Every shared setting that is sent comes back as itself, except 1058 (its fast id 1596
// is the link's own record) and 1104 (it shares 1538 with 1105, which 1538 names).
TEST(FastCmdConverter, RoundTripOfEverySentSetting) {
  int sent = 0;
  for (std::uint32_t id = 0; id <= 0xFFFF; ++id) {
    const std::uint16_t fast = CFastCmdConverter::FromScpi(static_cast<std::uint16_t>(id));
    if (fast == 0 || fast == id) continue;
    ++sent;
    const std::uint16_t back = CFastCmdConverter::ToScpi(fast);
    if (id == 1058 || id == 1104) {
      EXPECT_NE(back, id) << id;
    } else {
      EXPECT_EQ(back, id) << id << " -> " << fast;
    }
  }
  EXPECT_EQ(sent, 78);
}

}  // namespace
