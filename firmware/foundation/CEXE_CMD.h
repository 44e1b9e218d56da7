#pragma once
// One executable command: what the SCPI translator produces from a parsed message, what
// the front panel and the coupling link build directly, and what the executor runs.
//
// Text arguments: a record owns the texts of its text arguments (SetText). The argument
// value then points into the record's own storage, and every copy of the record points
// into the copy's storage, so queues, the executor and setup recall can work on copies.
// A pointer stored directly into an argument (arg[i].pStr = ...) is copied as it is.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// One 8-byte argument value. The converter stores an integer of 8, 16 or 32 bits, a
// float, a double or a text pointer from its first byte, as the parameter's type says.
union _ALL_TYPE_ {
  double dVal;
  float fVal;
  int8_t cVal;
  uint8_t ucVal;
  int16_t sVal;
  uint16_t usVal;
  int32_t lVal;
  uint32_t ulVal;
  const char* pStr;
  uint64_t raw;  // all eight bytes
  uint8_t bytes[8];
};
static_assert(sizeof(_ALL_TYPE_) == 8, "an argument value is 8 bytes");

// Qualifier codes of the flag bytes.
enum : uint8_t {
  kQualNone = 0,
  kQualDef = 1,
  kQualMin = 2,
  kQualMax = 3,
  kQualRange = 4,
};

// Origins of a command.
enum : int32_t {
  kCmdOriginScpi = 0,       // SCPI text from a remote interface
  kCmdOriginMaster = 2,     // a setting forwarded by the coupled master
  kCmdOriginMasterXfer = 3, // a setting of the master's state transfer
  kCmdOriginPanel = 4,      // the front panel
  kCmdOriginSync = 5,       // a synchronisation record of the coupling link
};

class CEXE_CMD {
 public:
  static constexpr int kMaxArgs = 8;
  // Bit 7 of the first flag byte marks a query; its low 7 bits keep the first
  // parameter's qualifier code.
  static constexpr uint8_t kQueryFlag = 0x80;

  CEXE_CMD() { Reset(); }
  CEXE_CMD(const CEXE_CMD& other);
  CEXE_CMD& operator=(CEXE_CMD other);
  virtual ~CEXE_CMD() = default;

  // Id 0, all argument, type and flag bytes 0, origin 0, no texts.
  void Reset();

  // Stores a copy of `text` in the record and points argument i at it. Out-of-range i
  // does nothing.
  void SetText(int i, std::string_view text);
  // The text pointer of argument i (null for out-of-range i).
  const char* Text(int i) const;

  bool IsQuery() const { return (flag[0] & kQueryFlag) != 0; }
  void SetQuery(bool query) {
    flag[0] = static_cast<uint8_t>(query ? (flag[0] | kQueryFlag) : (flag[0] & ~kQueryFlag));
  }
  // Qualifier code of parameter i (the query bit masked off).
  uint8_t Qualifier(int i) const;

  // Equal in id, every argument byte, type, flag and origin; a text argument owned by
  // a record compares by its text.
  bool operator==(const CEXE_CMD& other) const;

  uint16_t id;                          // command id (0 in an empty record)
  std::array<_ALL_TYPE_, kMaxArgs> arg; // argument values, contiguous
  std::array<uint8_t, kMaxArgs> type;   // value-type byte per argument
  std::array<uint8_t, kMaxArgs> flag;   // qualifier code per parameter, query bit
  int32_t origin;                       // kCmdOrigin...

 private:
  // True when argument i still points at the text this record stores for it.
  bool OwnsText(int i) const;
  std::array<std::string, kMaxArgs> m_text;  // storage of text arguments
  std::array<bool, kMaxArgs> m_hasText;      // m_text[i] was set by SetText
};
