// The map between command ids and the coupling link's fast ids, both ways.
#include <gtest/gtest.h>

#include <cstdint>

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

TEST(FastCmdConverter, FastIdsBackToTheirCommands) {
  struct Case {
    std::uint16_t fast, id;
  };
  for (const Case& c : {Case{1508, 1060}, Case{1516, 1026}, Case{1517, 1016}, Case{1519, 2000}, Case{1522, 1039},
                        Case{1536, 1226}, Case{1538, 1105}, Case{1540, 1101}, Case{1542, 1119}, Case{1550, 1132},
                        Case{1572, 1239}, Case{1584, 1015}, Case{1585, 2023}, Case{1595, 1257},
                        // Fast ids that name no command, command ids and other values stay.
                        Case{1500, 1500}, Case{1507, 1507}, Case{1514, 1514}, Case{1515, 1515},
                        Case{1535, 1535}, Case{1539, 1539}, Case{1549, 1549}, Case{1596, 1596},
                        Case{1597, 1597}, Case{1499, 1499}, Case{1119, 1119}, Case{0, 0}, Case{0xFFFF, 0xFFFF}}) {
    EXPECT_EQ(CFastCmdConverter::ToScpi(c.fast), c.id) << c.fast;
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
