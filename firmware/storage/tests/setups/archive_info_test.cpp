// "INFO.TXT": the writer's bytes and the tolerant reader.
#include <string>

#include "firmware/storage/tests/setups/SetupsFixture.h"

namespace {

using namespace setups_test;

// The fixed text every info file starts with, up to the DATA_TYPE line; its vendor and model id
// are also what the reader returns when a file does not set them.
constexpr const char* kHead =
    "# SETUP3 meta information\n"
    "# Creation date: 2026/01/02 03:04:05\n"
    "\n"
    "DEVICE_VENDER: Kavor Electronics\n"
    "DEVICE_MODEL: RV5730D\n"
    "DEVICE_MODEL_ID: 0x71C35730\n"
    "DEVICE_SW_VER: 2.25\n"
    "\n"
    "# The 'DATA_TYPE' is the type of data to restored.\n"
    "# The choices are:\n"
    "#  - 'Config' (configuration data).\n"
    "#  - 'Wave'   (wave data).\n"
    "#  - 'All'    (both config data and wave data).\n"
    "#  - 'None'   (none).\n"
    "# The default is: 'All'.\n";
constexpr const char* kMiddle =
    "\n"
    "# The 'ENDIANNESS' refers to the wave-data and digital-data.\n"
    "# It can be either 'LITTLE_ENDIAN' (\"Intel-format\") or 'BIG_ENDIAN' (\"Motorola-format\").\n"
    "# The default is: 'LITTLE_ENDIAN')\n";
constexpr const char* kFormatComment =
    "\n"
    "# The 'WAVE_DATA_FORMAT' is the format of wave-samples in the (binary) '.wav' files\n"
    "# (those files consists of 16-bits-words, where each word contains single wave-sample).\n"
    "# The choices are: 'U16', 'S16', 'U14', 'S14', 'U12', 'S12'\n"
    "# Where U/S means Signed/Unsigned, and 12/14/16 is the number of bits (out of 16).\n"
    "# For example, 'S14' means that the 14 less-significant bits of each\n"
    "# 16-bits-word represents wave-sample's value as singed integer\n"
    "# (the 14th bit is the sign-bit!).\n"
    "# The default value is: 'U14'.\n";

// Builds the whole file: the head, the DATA_TYPE line, the endianness comment and line, the format
// comment and line, then one blank line at the end.
std::string expected(const char* type, const char* endian, const char* format) {
  return std::string(kHead) + "DATA_TYPE: " + type + "\n" + kMiddle + "ENDIANNESS: " + endian + "\n" +
         kFormatComment + "WAVE_DATA_FORMAT: " + format + "\n\n";
}

class ArchiveInfoTest : public SetupsTest {
 protected:
  // Reads the info of a folder holding `files` (name, text).
  std::uint16_t read(const std::vector<std::pair<std::string, std::string>>& files, SetupArchiveInfo& info) {
    const std::string dir = backup("SETUP3");
    // The folder is emptied each time, so files from the previous case cannot be read.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const auto& [name, text] : files) writeFile(dir + "/" + name, text);
    // Cell 3 under the internal folder, which is the SETUP3 folder made above.
    return sr.ReadSetupArchiveInfo("/media/storage/BACKUP/", 3, info, nullptr);
  }
  CStoreRecall sr;
};

TEST_F(ArchiveInfoTest, WriterBytes) {
  struct Case {
    strcOpt_t type;
    std::uint32_t format;
    std::string text;
  };
  // As the cases show, types 0, 1 and 2 write None, Config and Wave, while 3 and 7 both write All.
  // Formats 2, 6 and 0x0E write U14, 4 writes U12 and 0x0B writes S14, and 0x0B and 0x0E are the
  // big-endian ones.
  const Case cases[] = {
      {2, 2, expected("Wave", "LITTLE_ENDIAN", "U14")},
      {1, 4, expected("Config", "LITTLE_ENDIAN", "U12")},
      {0, 0x0B, expected("None", "BIG_ENDIAN", "S14")},
      {7, 6, expected("All", "LITTLE_ENDIAN", "U14")},
      {3, 0x0E, expected("All", "BIG_ENDIAN", "U14")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetupArchiveInfo info;
    info.dataType = c.type;
    info.sampleFormat = c.format;
    // The set name and the creation time are passed in, so the output is fixed and can be compared
    // whole.
    EXPECT_EQ(info.FileText("SETUP3", "2026/01/02 03:04:05"), c.text);
  }
}

TEST_F(ArchiveInfoTest, ReaderIsTolerant) {
  struct Case {
    const char* name;
    std::string text;
    const char* vendor;
    std::uint32_t modelId;
    strcOpt_t type;
    std::uint32_t format;
  };
  // Forty characters, of which the reader keeps 31.
  const std::string vendor40(40, 'v');
  // Missing keys give type 3 and format 4. Keys and values match regardless of case, and spaces
  // and CR are trimmed. Lines starting with # or // are skipped. A vendor value containing a colon
  // is ignored. Model ids can be hex (0x10) or octal (020), both 16, and a later invalid id is
  // ignored. ENDIANNESS and WAVE_DATA_FORMAT combine to 0x0B in either order. The last DATA_TYPE
  // wins, and a lower-case info.txt is found too.
  const Case cases[] = {
      {"info.txt", "DATA_TYPE: Wave\n", "Kavor Electronics", 0x71C35730, 2, 4},
      {"INFO.TXT", "  data_type : wave  \r\n# comment\n// comment\n\n", "Kavor Electronics", 0x71C35730, 2, 4},
      {"INFO.TXT", "DEVICE_VENDER:\n", "", 0x71C35730, 3, 4},
      {"INFO.TXT", "DEVICE_VENDER: a:b\n", "Kavor Electronics", 0x71C35730, 3, 4},
      {"INFO.TXT", "DEVICE_MODEL_ID: 0x10\n", "Kavor Electronics", 16, 3, 4},
      {"INFO.TXT", "DEVICE_MODEL_ID: 020\n", "Kavor Electronics", 16, 3, 4},
      {"INFO.TXT", "DEVICE_MODEL_ID: 16\nDEVICE_MODEL_ID: 12abc\n", "Kavor Electronics", 16, 3, 4},
      {"INFO.TXT", "WAVE_DATA_FORMAT: S14\nENDIANNESS: BIG_ENDIAN\n", "Kavor Electronics", 0x71C35730, 3, 0x0B},
      {"INFO.TXT", "ENDIANNESS: BIG_ENDIAN\nWAVE_DATA_FORMAT: S14\n", "Kavor Electronics", 0x71C35730, 3, 0x0B},
      {"INFO.TXT", "DEVICE_VENDER: " + vendor40 + "\nDATA_TYPE: None\nDATA_TYPE: Config\n",
       "vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv", 0x71C35730, 1, 4},
      {"OTHER.TXT", "DATA_TYPE: Wave\n", "Kavor Electronics", 0x71C35730, 3, 4},  // no info file: defaults
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetupArchiveInfo info;
    testing::internal::CaptureStdout();
    // Every case reads with result 0, including the folder without an info file.
    EXPECT_EQ(read({{c.name, c.text}}, info), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(info.vendor, c.vendor);
    EXPECT_EQ(info.modelId, c.modelId);
    EXPECT_EQ(info.dataType, c.type);
    EXPECT_EQ(info.sampleFormat, c.format);
  }
}

TEST_F(ArchiveInfoTest, CandidatesOfACell) {
  SetupArchiveInfo info;
  // An empty cell: row 43 without an error line.
  testing::internal::CaptureStderr();
  EXPECT_EQ(sr.ReadSetupArchiveInfo("/media/storage/BACKUP/", 4, info, nullptr), 43);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("ERR:"), std::string::npos);
  // Only a compressed file: nothing readable, which is an error.
  writeFile(backup("setup4.tgz"), "x");
  testing::internal::CaptureStderr();
  EXPECT_EQ(sr.ReadSetupArchiveInfo("/media/storage/BACKUP/", 4, info, nullptr), 43);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("ERR: CStoreRecall::ReadSetupArchiveInfo() (line="),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(backup("setup4.tgz")));  // a read changes nothing
  // A lower-case folder; of two folders the newest.
  writeFile(backup("setup5/INFO.TXT"), "DATA_TYPE: Config\n");
  EXPECT_EQ(sr.ReadSetupArchiveInfo("/media/storage/BACKUP/", 5, info, nullptr), 0);
  // Type 1 is the Config of the lower-case setup5 folder.
  EXPECT_EQ(info.dataType, 1u);
  writeFile(backup("Setup5/INFO.TXT"), "DATA_TYPE: Wave\n");
  // setup5 is set an hour back, so Setup5 is the newer folder and its Wave (2) is the one read.
  std::filesystem::last_write_time(backup("setup5"), std::filesystem::file_time_type::clock::now() -
                                                         std::chrono::hours(1));
  EXPECT_EQ(sr.ReadSetupArchiveInfo("/media/storage/BACKUP/", 5, info, nullptr), 0);
  EXPECT_EQ(info.dataType, 2u);
}

}  // namespace
