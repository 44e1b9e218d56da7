#pragma once
// A flash partition file in a temporary folder behind the NOR flash model, records written
// into it byte for byte, and an EEPROM accessor that records what reaches it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "firmware/hardware/DeviceOptions.h"
#include "firmware/storage/CEeprom.h"
#include "firmware/storage/CFlashData.h"
#include "platform/file_bytes.h"
#include "platform/nor_flash_sim.h"

namespace flash_test {

// Answers fixed texts for some letters; records setField calls and record lists.
class FakeEeprom final : public CEeprom {
 public:
  int setField(char id, const char* text) override {
    sets.push_back(std::string(1, id) + "=" + text);
    return 0;
  }
  int getField(char id, char* buffer, std::uint32_t size) override {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    const auto it = texts.find(id);
    if (it == texts.end()) return -1;
    std::snprintf(buffer, size, "%s", it->second.c_str());
    return 0;
  }
  int updateFields(const unsigned char* records, std::uint32_t length) override {
    for (std::uint32_t at = 0; at + 32 <= length; at += 32) lists.push_back(static_cast<char>(records[at]));
    return 0;
  }
  std::map<char, std::string> texts;
  std::vector<std::string> sets;
  std::vector<char> lists;  // ids of the records handed over
};

class FlashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/arb-flash-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    file = (dir / "mtd3.bin").string();
    useModel(platform::NorFlashSim::kSize);
  }
  void TearDown() override {
    store.reset();
    SetDevOpts(0);
    std::filesystem::remove_all(dir);
  }

  void useModel(std::uint32_t size) {
    store.reset();
    scope.reset();
    model = std::make_unique<platform::NorFlashSim>(file, size);
    scope = std::make_unique<platform::ScopedMtdDevice>(*model);
  }

  // The partition as bytes (creates an erased one when there is none yet).
  std::vector<std::uint8_t> bytes() const { return platform::readFileBytes(file).value_or(std::vector<std::uint8_t>{}); }
  void setBytes(const std::vector<std::uint8_t>& b) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  void blank(std::uint32_t size = platform::NorFlashSim::kSize) const {
    setBytes(std::vector<std::uint8_t>(size, 0xFF));
  }
  // A record at a spot: the id byte as given, then the text.
  static void putRecord(std::vector<std::uint8_t>& b, std::uint32_t spot, std::uint8_t id, const std::string& text) {
    std::uint8_t* p = b.data() + spot * 32;
    std::memset(p, 0, 32);
    p[0] = id;
    std::memcpy(p + 1, text.data(), std::min<std::size_t>(text.size(), 30));
  }
  // Region A full: `fill` records of P, then the given records in the last spots.
  std::vector<std::uint8_t> fullRegion(const std::vector<std::pair<char, std::string>>& fields) const {
    std::vector<std::uint8_t> b(platform::NorFlashSim::kSize, 0xFF);
    const std::uint32_t first = 4096 - static_cast<std::uint32_t>(fields.size());
    for (std::uint32_t s = 0; s < first; ++s) putRecord(b, s, 'P', "filler " + std::to_string(s));
    for (std::size_t i = 0; i < fields.size(); ++i) {
      putRecord(b, first + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(fields[i].first), fields[i].second);
    }
    return b;
  }
  // Records of a region in spot order, up to the first empty spot: "Xtext".
  std::vector<std::string> records(std::uint32_t base = 0) const {
    const auto b = bytes();
    std::vector<std::string> out;
    for (std::uint32_t at = base; at + 32 <= base + CFlashData::kRegionSize && at + 32 <= b.size(); at += 32) {
      if (b[at] == 0xFF) break;
      out.push_back(std::string(1, static_cast<char>(b[at])) +
                    std::string(reinterpret_cast<const char*>(&b[at + 1]), strnlen(reinterpret_cast<const char*>(&b[at + 1]), 31)));
    }
    return out;
  }

  CFlashData& open() {
    store.reset();  // one store at a time: the partition's descriptor is process-wide
    store = std::make_unique<CFlashData>();
    return *store;
  }
  std::string field(char id) {
    char buf[64];
    store->GetField(id, buf, sizeof buf);
    return buf;
  }
  // Runs f with the console lines captured: what it printed (standard output and error).
  static std::string quiet(const std::function<void()>& f) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    const std::string err = testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout() + err;
  }

  std::filesystem::path dir;
  std::string file;
  std::unique_ptr<platform::NorFlashSim> model;
  std::unique_ptr<platform::ScopedMtdDevice> scope;
  std::unique_ptr<CFlashData> store;
};

}  // namespace flash_test
