#pragma once
// A firmware table for the screen tests: every FwCB entry over data the test holds and
// reads back. Attributes live in a store of tagged values per attribute and user channel
// (the channel is the store's own 1002); a test scripts the result rows of an id and the
// side effects of its writes; every SetAttribute and GetAttribute is logged with its tag
// and value. Tables are kept as bytes, flash fields as texts, the LAN state as numbers.
//
// Given the instrument's own table instead (`FakeFirmware(dev_GetFwApi())`), every entry
// goes to the instrument and only the log is kept, so a test reads the same log on both.
// One table is current at a time (the FwCB entries are plain functions).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "firmware/instrument/DevCallbackTables.h"
#include "firmware/scpi/S_GenAtt.h"

namespace screen_rig {

// Tagged values, as the store holds them and as tests write them.
S_GenAtt tagged(std::uint8_t tag, std::uint64_t raw);
S_GenAtt u8(std::uint8_t v);
S_GenAtt u16(std::uint16_t v);
S_GenAtt u32(std::uint32_t v);
S_GenAtt f32(float v);
S_GenAtt f64(double v);
// The value of a tagged record as a number (0 for tags that hold none).
double numberOf(const S_GenAtt& v);

// One call of the attribute entries.
struct AttCall {
  enum Kind : std::uint8_t { kSet, kGet };
  Kind kind = kSet;
  std::uint16_t id = 0;
  std::uint16_t channel = 0;  // the user channel when the call was made
  std::uint8_t count = 0;     // values written / answers asked
  S_GenAtt value{};           // the first value written (the attribute's tag) or answered
  std::uint16_t row = 0;      // the result

  std::uint8_t tag() const { return value.Tag(); }
  double number() const { return numberOf(value); }
};

class FakeFirmware {
 public:
  static constexpr std::uint16_t kIdChannel = 1002;
  static constexpr std::uint16_t kRowUnknown = 116;  // a read of an id the store lacks

  // The fake (`instrument` null) or the recorder over the instrument's table.
  explicit FakeFirmware(const FwCB* instrument = nullptr);
  ~FakeFirmware();
  FakeFirmware(const FakeFirmware&) = delete;
  FakeFirmware& operator=(const FakeFirmware&) = delete;

  const FwCB* table() const { return &table_; }
  bool recording() const { return instrument_ != nullptr; }

  // ---- the attribute store (the fake's; the recorder keeps only the tags) ----
  // An instrument-wide value (1002, coupling, the horizontal unit...): one for every
  // channel.
  void setShared(std::uint16_t id, const S_GenAtt& value);
  // The value of every channel that has none of its own.
  void set(std::uint16_t id, const S_GenAtt& value);
  // One channel's value (user channel 1..4).
  void set(std::uint16_t id, std::uint16_t channel, const S_GenAtt& value);
  // Several answers of one query (HW_GetValueEx), for every channel.
  void setMany(std::uint16_t id, std::vector<S_GenAtt> values);
  void erase(std::uint16_t id);
  // What a read of the id answers on the channel (the current one by default).
  std::optional<S_GenAtt> value(std::uint16_t id, std::uint16_t channel = 0) const;
  double number(std::uint16_t id, std::uint16_t channel = 0) const;
  // The user channel: the store's 1002 (1 without one).
  std::uint16_t channel() const;
  // The tag a write of the id is kept and logged with: the stored value's (0 unknown).
  std::uint8_t tagOf(std::uint16_t id) const;
  // Copies the answers of `source` for the ids into the store: the ids of `shared` as
  // instrument-wide values, the others as the value of every channel. Ids the source
  // does not answer stay out.
  void seedFrom(const FwCB& source, const std::vector<std::uint16_t>& ids, const std::vector<std::uint16_t>& shared);

  // ---- scripted results ----
  // The next `times` writes (-1: all) of the id answer `row`; a row other than 0 leaves
  // the store as it was.
  void refuseSet(std::uint16_t id, std::uint16_t row, int times = -1);
  // The next `times` reads (-1: all) of the id answer `row` and no value.
  void failGet(std::uint16_t id, std::uint16_t row, int times = -1);
  // Runs after each accepted write of the id (the store already holds the value): the
  // attributes that follow it, a read that changes...
  using SetHook = std::function<void(FakeFirmware&, const AttCall&)>;
  void onSet(std::uint16_t id, SetHook hook);
  void clearScripts();

  // ---- the call log ----
  const std::vector<AttCall>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }
  std::vector<AttCall> sets(std::uint16_t id) const { return callsOf(AttCall::kSet, id); }
  std::vector<AttCall> gets(std::uint16_t id) const { return callsOf(AttCall::kGet, id); }
  std::vector<AttCall> setsOfAll() const { return callsOf(AttCall::kSet, std::nullopt); }  // every write, in order
  std::optional<AttCall> lastSet(std::uint16_t id) const;

  // ---- tables, flash fields, LAN, remote interface, versions (the fake's) ----
  struct Table {
    std::uint32_t itemSize = 1;
    std::vector<std::uint8_t> bytes;
  };
  std::map<std::uint16_t, Table> tables;  // by DataDownloadType
  struct TableWrite {
    std::uint16_t type;
    std::uint32_t itemSize;
    std::vector<std::uint8_t> bytes;
    std::uint16_t row;
  };
  std::vector<TableWrite> tableWrites;
  // The error rows the panel showed (asked how to show), in order, on both backends.
  std::vector<std::uint16_t> shownRows;
  std::uint16_t tableRow = 0;  // the result of every table call
  std::map<char, std::string> flash;  // ReadFlashParam; a missing letter answers -1
  struct Lan {
    std::uint32_t state = 0, ip = 0, mask = 0, gateway = 0;
  } lan;
  std::string mac = "00:00:00:00:00:00";
  std::uint16_t remoteType = 1;
  std::uint16_t remoteRow = 0;  // result of SetRemoteIntfType / SaveRemoteIntfSettings
  std::uint8_t remoteLocked = 0;
  std::uint8_t gpibAddress = 4;
  std::string hwVersion = "1.0/1.0";
  std::uint16_t hwRevision = 0;
  std::uint16_t fwStatus = 0;
  std::uint32_t dpodOffset = 0;

 private:
  struct Script {
    std::deque<std::uint16_t> rows;
    bool forever = false;
    std::uint16_t foreverRow = 0;
    std::optional<std::uint16_t> next();
    void add(std::uint16_t row, int times);  // times < 0: every call from now on
  };
  std::vector<AttCall> callsOf(AttCall::Kind kind, std::optional<std::uint16_t> id) const;
  static FakeFirmware*& current();
  AttCall newCall(AttCall::Kind kind, std::uint16_t id, std::uint8_t count) const;
  static std::uint16_t setAttribute(const S_SetAttArgs* args);
  static std::uint16_t getAttribute(S_GetAttArgs* args);
  std::uint16_t fakeSet(const S_SetAttArgs& args, AttCall& call);
  std::uint16_t fakeGet(S_GetAttArgs& args, AttCall& call);
  const std::vector<S_GenAtt>* find(std::uint16_t id, std::uint16_t channel) const;
  void fillFakeEntries();

  const FwCB* instrument_ = nullptr;
  FwCB table_{};
  // By (id, channel); channel 0 holds the value of every channel without its own.
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::vector<S_GenAtt>> store_;
  std::map<std::uint16_t, bool> shared_;  // instrument-wide ids
  std::map<std::uint16_t, Script> setScripts_, getScripts_;
  std::map<std::uint16_t, std::vector<SetHook>> hooks_;
  std::vector<AttCall> calls_;
  std::uint16_t lastGuiRow_ = 0;
};

}  // namespace screen_rig
