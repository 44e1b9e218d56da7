#pragma once
// The command record of the serial coupling link: 68 bytes, sent as they are between
// two coupled instruments. The master's executor fills the id (a fast id), the flag
// byte and value 0; the receiving link turns the record into a command record whose
// origin is the flag byte.
#include <cstddef>
#include <cstdint>
#include <cstring>

struct fastCmd_t {
  static constexpr std::size_t kOffId = 0;        // unsigned 16-bit fast id
  static constexpr std::size_t kOffReserved = 2;  // always 0
  static constexpr std::size_t kOffFlag = 3;      // 2 forwarded setting, 5 synchronisation step
  static constexpr std::size_t kOffValues = 4;    // 8 values of 8 bytes
  static constexpr std::size_t kValueCount = 8;
  static constexpr std::size_t kSize = kOffValues + 8 * kValueCount;

  // Flag bytes.
  static constexpr std::uint8_t kFlagForwarded = 2;
  static constexpr std::uint8_t kFlagSync = 5;

  std::uint8_t raw[kSize]{};

  std::uint16_t id() const { return get<std::uint16_t>(kOffId); }
  void setId(std::uint16_t v) { put(kOffId, v); }
  std::uint8_t flag() const { return raw[kOffFlag]; }
  void setFlag(std::uint8_t v) { raw[kOffFlag] = v; }
  std::uint8_t reserved() const { return raw[kOffReserved]; }
  // The eight bytes of value i (0..7), as the command record's argument holds them.
  const std::uint8_t* value(std::size_t i) const { return raw + kOffValues + 8 * i; }
  std::uint8_t* value(std::size_t i) { return raw + kOffValues + 8 * i; }
  // Copies `n` bytes (1, 2 or 8) of an argument into value 0; the rest of value 0 is 0.
  void setValue0(const void* src, std::size_t n) {
    std::memset(value(0), 0, 8);
    std::memcpy(value(0), src, n > 8 ? 8 : n);
  }
  void clear() { std::memset(raw, 0, kSize); }

 private:
  template <typename T>
  T get(std::size_t off) const {
    T v;
    std::memcpy(&v, raw + off, sizeof v);
    return v;
  }
  template <typename T>
  void put(std::size_t off, T v) {
    std::memcpy(raw + off, &v, sizeof v);
  }
};
static_assert(sizeof(fastCmd_t) == 68, "a coupling record is 68 bytes");
static_assert(fastCmd_t::kSize == 68);
