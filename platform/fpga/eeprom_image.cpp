/*
 * Builds, reads and writes the 512-byte EEPROM image file, and takes the lock beside it.
 * factoryEeprom starts from an all-0xFFFF image and packs the identity fields into fixed words,
 * throwing as soon as a value does not fit its field. Files are read only when exactly 512 bytes
 * long, and are written through a temporary file renamed over the target. loadOrCreateEepromFile
 * combines the two and moves an unreadable file aside before writing a fresh one.
 */
#include "platform/fpga/eeprom_image.h"

#include <sys/file.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace platform::fpga {

EepromWords blankEeprom() {
  EepromWords w;
  w.fill(0xFFFF);
  return w;
}

EepromWords factoryEeprom(const FactoryIdentity& id) {
  EepromWords w = blankEeprom();
  // Serial 0x00012345 gives word 0 = 0x2345 and word 1 = 0x0001.
  w[0] = static_cast<std::uint16_t>(id.serialNumber & 0xFFFF);
  w[1] = static_cast<std::uint16_t>(id.serialNumber >> 16);

  const std::string& v = id.hwVersion;
  const auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  if (v.empty() || v.size() > 2 || !alnum(v[0]) || (v.size() == 2 && !alnum(v[1]))) {
    throw std::invalid_argument("hardware version must be one or two letters or digits");
  }
  const auto second = static_cast<std::uint16_t>(v.size() == 2 ? static_cast<unsigned char>(v[1]) : 0);
  // The first character goes in the low byte and the second (or 0) in the high byte: "C" gives
  // 0x0043.
  w[2] = static_cast<std::uint16_t>(static_cast<unsigned char>(v[0]) | (second << 8));

  if (id.memoryOption < '0' || id.memoryOption > '2') {
    throw std::invalid_argument("memory option must be 0, 1 or 2");
  }
  if (id.digitalOption != '0' && id.digitalOption != '1') {
    throw std::invalid_argument("digital option must be 0 or 1");
  }
  w[4] = static_cast<std::uint16_t>(static_cast<unsigned char>(id.memoryOption) |
                                    (static_cast<unsigned char>(id.digitalOption) << 8));
  // Stored inverted, so deviceOptions 0 leaves the erased value 0xFFFF.
  w[6] = static_cast<std::uint16_t>(~id.deviceOptions);

  if (id.calibrationDate) {
    const auto [day, month, year] = *id.calibrationDate;
    if (day < 1 || day > 31 || month < 1 || month > 12) {
      throw std::invalid_argument("calibration date out of range");
    }
    w[8] = year;
    // Day 15, month 3 packs to 0x0F03; the year takes word 8 whole.
    w[9] = static_cast<std::uint16_t>(month | (day << 8));
  }
  return w;
}

std::optional<EepromWords> loadEepromFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return std::nullopt;
  // One byte more than an image, so a longer file is caught: its count is 513, not 512.
  unsigned char bytes[513];
  in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  if (in.gcount() != 512) return std::nullopt;
  EepromWords w;
  for (std::size_t i = 0; i < w.size(); ++i) {
    w[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return w;
}

bool saveEepromFile(const std::string& hostPath, const EepromWords& words) {
  std::error_code ec;
  const std::filesystem::path path(hostPath);
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  unsigned char bytes[512];
  for (std::size_t i = 0; i < words.size(); ++i) {
    bytes[2 * i] = static_cast<unsigned char>(words[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<unsigned char>(words[i] >> 8);
  }
  const std::string tmp = hostPath + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    out.flush();
    if (!out) return false;
  }
  // The rename replaces the image in one step, so a reader sees either the old or the new content,
  // never half of each.
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

EepromWords loadOrCreateEepromFile(const std::string& hostPath, const EepromWords& fresh) {
  if (auto stored = loadEepromFile(hostPath)) return *stored;
  std::error_code ec;
  // symlink_status counts a dangling link as present, so it is moved aside instead of written
  // through.
  if (std::filesystem::symlink_status(hostPath, ec).type() != std::filesystem::file_type::not_found && !ec) {
    const std::string aside = hostPath + ".bad";
    std::filesystem::rename(hostPath, aside, ec);
    std::cerr << "ERR: EEPROM file " << hostPath << " is not a 512-byte image; "
              << (ec ? "left in place" : "moved to " + aside) << ", starting from a new image.\n";
    if (ec) return fresh;  // never write over what could not be kept
  }
  saveEepromFile(hostPath, fresh);
  return fresh;
}

namespace {

// The lock file's path, its folder made when missing.
std::string preparedLockPath(const std::string& eepromFile) {
  const std::filesystem::path path(EepromFileLock::lockPath(eepromFile));
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  return path.string();
}

}  // namespace

EepromFileLock::EepromFileLock(const std::string& eepromFile, Kind kind)
    : lock_(preparedLockPath(eepromFile), kind == Kind::Instrument ? LOCK_SH : LOCK_EX | LOCK_NB) {}

}  // namespace platform::fpga
