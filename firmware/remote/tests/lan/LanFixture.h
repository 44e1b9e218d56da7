#pragma once
// A flash store on the NOR flash model inside a temporary instrument root, a LAN-manager
// fake, and helpers to read files under the root and values out of XML files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "firmware/remote/CSwUtilLan.h"
#include "firmware/storage/tests/flash/FlashFixture.h"
#include "platform/command_runner.h"
#include "platform/instrument_paths.h"

namespace lan_test {

class FakeLan final : public ILanManager {
 public:
  bool isDhcpEnabled() override { return dhcp; }
  int getAttribute(int attribute, char* buffer, unsigned long size) override {
    if (attribute < 0 || attribute > 3) return 3;
    const std::string& v = values[attribute];
    if (v.size() >= size) return -1;
    std::snprintf(buffer, size, "%s", v.c_str());
    return 0;
  }
  bool dhcp = true;
  std::string values[4] = {"00:1a:2b:3c:4d:5e", "10.9.8.7", "255.255.0.0", "10.9.0.1"};
};

class LanTest : public flash_test::FlashTest {
 protected:
  void SetUp() override {
    FlashTest::SetUp();
    savedRoot = platform::instrumentRoot();
    root = dir / "root";
    std::filesystem::create_directories(root);
    platform::setInstrumentRoot(root);
    open();
    gb_pFlashData = store.get();
  }
  void TearDown() override {
    CSwUtil::setLanManager(nullptr);
    CSwUtil::setServedScpiPort(5025);
    gb_pFlashData = nullptr;
    platform::setInstrumentRoot(savedRoot);
    FlashTest::TearDown();
  }

  // Fields as the store holds them in memory (also texts its checks would refuse).
  void setFields(std::initializer_list<std::pair<char, const char*>> fields) {
    for (const auto& [id, text] : fields) ASSERT_GE(store->SetFieldInSharedData(id, text), 0) << id;
  }
  std::filesystem::path under(const std::string& rel) const { return root / rel; }
  std::string read(const std::string& rel) const {
    std::ifstream in(under(rel), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void write(const std::string& rel, const std::string& text) const {
    std::filesystem::create_directories(under(rel).parent_path());
    std::ofstream(under(rel), std::ios::binary) << text;
  }
  // An "avahi-daemon:" process (or any other) in the process folder under the root.
  void addProcess(int pid, const std::string& title) const {
    write("proc/" + std::to_string(pid) + "/cmdline", title + std::string(1, '\0'));
  }
  mode_t mode(const std::string& rel) const {
    struct stat st {};
    ::stat(under(rel).c_str(), &st);
    return st.st_mode & 07777;
  }
  // The text of the first element with that local name, as an XML parser reads it; the
  // file must be well-formed.
  std::string xmlValue(const std::string& rel, const std::string& name) const {
    std::string out;
    const int status = platform::CommandRunner::instance().run(
        {"xmllint", "--xpath", "string(//*[local-name()='" + name + "'])", under(rel).string()}, &out);
    EXPECT_EQ(status, 0) << rel << " is not well-formed";
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  std::filesystem::path savedRoot;
  std::filesystem::path root;
};

}  // namespace lan_test
