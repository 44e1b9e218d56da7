/*
 * Tests how CError builds its what() text from an error number, a line, a message and two
 * locations, and how SetLocation, SetErrMsg, SetErrInfo, copying and Reset change that text. The
 * expected form is "loc1, loc2 (line): description - message", with parts dropped when they are
 * null, empty or zero. The tests also check that a CError can be caught as a std::exception.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "firmware/foundation/CError.h"

namespace {

TEST(CError, BuildsTextsFromLineLocationsAndMessage) {
  struct Case {
    uint32_t row;
    uint32_t line;
    const char* msg;
    const char* loc1;
    const char* loc2;
    const char* what;
  } cases[] = {
      {17, 0, nullptr, nullptr, nullptr, "Data out of range"},
      {17, 4052, nullptr, nullptr, nullptr, "(line: 4052): Data out of range"},
      {17, 3764, "M", nullptr, nullptr, "(line: 3764): Data out of range - M"},
      {17, 0, "M", nullptr, nullptr, ": Data out of range - M"},
      {17, 12, "M", "A", "B", "A, B (12): Data out of range - M"},
      {17, 0, nullptr, "A", nullptr, "A: Data out of range"},
      {17, 0, nullptr, nullptr, "B", "B: Data out of range"},
      {0, 12, nullptr, nullptr, nullptr, "No error"},
      {0, 12, nullptr, "A", nullptr, "A (12): No error"},
      {117, 4052, nullptr, nullptr, nullptr, "(line: 4052): assertion failed"},
      {999, 1, nullptr, nullptr, nullptr, "(line: 1): Unhandled error code"},
  };
  for (const auto& c : cases) {
    const CError e(c.row, c.line, c.msg, c.loc1, c.loc2);
    EXPECT_STREQ(e.what(), c.what);
    EXPECT_EQ(e.ErrNum(), c.row);
    EXPECT_EQ(e.IsError(), c.row != 0);
  }
  EXPECT_STREQ(CError(17).what(), "Data out of range");
  EXPECT_STREQ(CError(17, 0).what(), "Data out of range");
  EXPECT_STREQ(CError(17, 9, "x").what(), "(line: 9): Data out of range - x");
  EXPECT_FALSE(CError().IsError());
  EXPECT_STREQ(CError().what(), "No error");
  // The largest uint32_t line must print in full, as an unsigned number.
  EXPECT_STREQ(CError(1, 4294967295u, "m").what(), "(line: 4294967295): Command error - m");
}

TEST(CError, SetLocationKeepsTheMessage) {
  CError e(17, 7, "M");
  e.SetLocation("A", "B");
  EXPECT_STREQ(e.what(), "A, B (7): Data out of range - M");
  EXPECT_EQ(e.Message(), "M");
  EXPECT_EQ(e.Location1(), "A");
  EXPECT_EQ(e.Location2(), "B");

  // A null first location leaves only the second, with no leading comma.
  e.SetLocation(nullptr, "C");
  EXPECT_STREQ(e.what(), "C (7): Data out of range - M");
  EXPECT_EQ(e.Message(), "M");

  CError plain(17);
  plain.SetLocation(nullptr, nullptr);
  EXPECT_STREQ(plain.what(), "Data out of range");
}

TEST(CError, SetErrMsgKeepsTheLocations) {
  CError e(17, 12, "M", "A", "B");
  e.SetErrMsg("value %d of %s", 42, "x");
  EXPECT_STREQ(e.what(), "A, B (12): Data out of range - value 42 of x");
  EXPECT_EQ(e.Message(), "value 42 of x");
  EXPECT_EQ(e.Location1(), "A");
  EXPECT_EQ(e.Location2(), "B");

  // An empty message also drops the " - " separator.
  e.SetErrMsg("%s", "");
  EXPECT_STREQ(e.what(), "A, B (12): Data out of range");
  EXPECT_EQ(e.Message(), "");

  // A long message goes through the builder's second formatting.
  const std::string longMsg(500, 'q');
  e.SetErrMsg("%s-%d", longMsg.c_str(), 7);
  EXPECT_EQ(e.Message(), longMsg + "-7");
}

TEST(CError, PartsMayComeFromTheErrorItself) {
  CError e(17, 3, "M", "A", "B");
  const std::string msg = e.Message();
  // e's own what() is passed into e's SetErrInfo. The expected text shows that the old text is
  // read before it is replaced.
  e.SetErrInfo(18, 4, e.what(), nullptr, nullptr);
  EXPECT_STREQ(e.what(), "(line: 4): Illegal parameter value - A, B (3): Data out of range - M");
  EXPECT_EQ(msg, "M");
}

TEST(CError, CopyResetAndSelfAssignment) {
  CError e(17, 12, "M", "A", "B");
  CError copy(e);
  EXPECT_STREQ(copy.what(), e.what());
  EXPECT_EQ(copy.Message(), "M");
  CError other;
  other = e;
  EXPECT_STREQ(other.what(), "A, B (12): Data out of range - M");
  EXPECT_EQ(other.Line(), 12u);

  const CError& self = e;
  e = self;
  EXPECT_STREQ(e.what(), "A, B (12): Data out of range - M");
  // Copying from itself must leave every field intact.
  e.Copy(e);
  EXPECT_EQ(e.Location2(), "B");

  e.Reset();
  EXPECT_FALSE(e.IsError());
  EXPECT_STREQ(e.what(), "No error");
  EXPECT_EQ(e.Message(), "");
  EXPECT_EQ(e.Line(), 0u);
}

TEST(CError, CaughtAsAStandardException) {
  try {
    throw CError(43, 120, "data.txt");
  } catch (const std::exception& ex) {
    // Caught through the base class, what() still gives the full composed text.
    EXPECT_STREQ(ex.what(), "(line: 120): File name not found - data.txt");
  }
  try {
    throw CError(28);
  } catch (const CError& e) {
    EXPECT_EQ(e.ErrNum(), 28u);
    // Without a line, message or location, the text is the bare description.
    EXPECT_STREQ(e.what(), "memory allocation error");
  }
}

}  // namespace
