/*
 * Stands in for the instrument's firmware callback table in screen tests. It answers attribute
 * reads and writes from a store keyed by (id, channel), or forwards them to a real instrument
 * table when one is given, and logs every call as an AttCall either way. The table's entries are
 * captureless functions, so they reach the live object through current(): the most recently
 * constructed instance. Scripts queue refusal rows per id, and hooks run after a fake write is
 * accepted. Without an instrument table, fillFakeEntries also answers flash, remote-interface,
 * LAN, MAC, GPIB, table and version queries from public fields that tests set directly.
 */
#include "gui/screens/tests/rig/FakeFirmware.h"

#include <algorithm>
#include <cstring>

#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/S_TblArgs.h"
#include "gui/shell/NumEdit.h"

namespace screen_rig {

namespace {

std::uint64_t rawOf(const _ALL_TYPE_& v) { return v.raw; }

}  // namespace

// The attribute is cleared first, so no earlier bits remain beside the tag and the raw value.
S_GenAtt tagged(std::uint8_t tag, std::uint64_t raw) {
  S_GenAtt a;
  a.Clear();
  a.SetTag(tag);
  a.SetValue(raw);
  return a;
}

S_GenAtt u8(std::uint8_t v) { return tagged(kGenAttU8, v); }
S_GenAtt u16(std::uint16_t v) { return tagged(kGenAttU16, v); }
S_GenAtt u32(std::uint32_t v) { return tagged(kGenAttU32, v); }

S_GenAtt f32(float v) {
  // The float's bits are copied, not converted. For example, 1.0f is stored as raw 0x3F800000, and
  // f64 stores the double the same way.
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof v);
  return tagged(kGenAttFloat, bits);
}

S_GenAtt f64(double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof v);
  return tagged(kGenAttDouble, bits);
}

double numberOf(const S_GenAtt& v) { return static_cast<double>(numedit::number(v)); }

// Queued rows come out first, in the order they were added. Once the queue is empty, the forever
// row repeats if one is set. Otherwise there is no row. For example, add(107, 2) then add(5, -1)
// yields 107, 107, 5, 5, ...
std::optional<std::uint16_t> FakeFirmware::Script::next() {
  if (!rows.empty()) {
    const std::uint16_t r = rows.front();
    rows.pop_front();
    return r;
  }
  if (forever) return foreverRow;
  return std::nullopt;
}

FakeFirmware*& FakeFirmware::current() {
  // One pointer for the whole process, shared by every table entry.
  static FakeFirmware* f = nullptr;
  return f;
}

FakeFirmware::FakeFirmware(const FwCB* instrument) : instrument_(instrument) {
  current() = this;
  // With an instrument table, every entry other than the two attribute entries and
  // GetErrDispParams stays the instrument's own.
  if (instrument_ != nullptr) table_ = *instrument_;
  table_.SetAttribute = &FakeFirmware::setAttribute;
  table_.GetAttribute = &FakeFirmware::getAttribute;
  if (instrument_ == nullptr) fillFakeEntries();
  // Both keep the rows the panel showed; how a row is shown is the instrument's table.
  table_.GetErrDispParams = [](std::uint32_t row, std::int32_t* kind, std::uint32_t* ms, std::uint8_t* symbol) {
    current()->shownRows.push_back(static_cast<std::uint16_t>(row));
    return dev_GetErrDispParams(row, kind, ms, symbol);
  };
}

FakeFirmware::~FakeFirmware() {
  // Cleared only if this object is still current, so a newer instance stays reachable.
  if (current() == this) current() = nullptr;
}

void FakeFirmware::fillFakeEntries() {
  table_.ReadFlashParam = [](char code, char* buf, std::uint32_t size) -> std::int32_t {
    // A null buffer is treated as size 0, so only the length is reported.
    if (buf == nullptr) size = 0;
    // The buffer is emptied first, so a missing code leaves an empty string as well as returning
    // -1.
    if (size != 0) buf[0] = '\0';
    const auto it = current()->flash.find(code);
    if (it == current()->flash.end()) return -1;
    if (size != 0) {
      const std::size_t n = std::min<std::size_t>(it->second.size(), size - 1);
      std::memcpy(buf, it->second.data(), n);
      buf[n] = '\0';
    }
    return static_cast<std::int32_t>(it->second.size());
  };
  table_.GetRemoteIntfType = [] { return current()->remoteType; };
  table_.SetRemoteIntfType = [](std::uint16_t type) -> std::uint16_t {
    FakeFirmware& f = *current();
    // Row 0 accepts the type. Any other row refuses the switch and is returned as the error row.
    if (f.remoteRow == 0) f.remoteType = type;
    return f.remoteRow;
  };
  table_.SaveRemoteIntfSettings = [] { return current()->remoteRow; };
  table_.IsRemoteIntfLocked = [] { return current()->remoteLocked; };
  table_.LockRemoteIntf = [](bool lock) { current()->remoteLocked = lock ? 1 : 0; };
  table_.GetLanState = [](std::uint32_t* state, std::uint32_t* ip, std::uint32_t* mask,
                          std::uint32_t* gateway) -> std::uint32_t {
    const Lan& l = current()->lan;
    // Each output pointer carries the caller's previous value in. The result is 1 when any of them
    // differs, so a caller that keeps its last values sees 0 when nothing changed.
    std::uint32_t changed = 0;
    const std::pair<std::uint32_t*, std::uint32_t> out[] = {{state, l.state}, {ip, l.ip}, {mask, l.mask}, {gateway, l.gateway}};
    for (const auto& [p, v] : out) {
      if (p == nullptr) continue;
      if (*p != v) changed = 1;
      *p = v;
    }
    return changed;
  };
  table_.GetMacAddress = [](char* buf, std::int32_t size) -> std::int32_t {
    const std::string& mac = current()->mac;
    // A null buffer or a size of 0 or less returns only the length. Otherwise the value is
    // truncated like the flash values, and the full length is returned.
    if (buf == nullptr || size <= 0) return static_cast<std::int32_t>(mac.size());
    const std::size_t n = std::min<std::size_t>(mac.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buf, mac.data(), n);
    buf[n] = '\0';
    return static_cast<std::int32_t>(mac.size());
  };
  table_.GetGpibPrimAddress = [] { return current()->gpibAddress; };
  table_.SetGpibPrimAddress = [](std::uint8_t address) -> std::uint16_t {
    FakeFirmware& f = *current();
    if (f.remoteRow == 0) f.gpibAddress = address;
    return f.remoteRow;
  };
  table_.WriteTable = [](S_TblWrArgs* a) -> std::uint16_t {
    FakeFirmware& f = *current();
    // Null args get row 123, as in the attribute entries.
    if (a == nullptr) return 123;
    const auto* p = static_cast<const std::uint8_t*>(a->data);
    const std::size_t n = p != nullptr ? static_cast<std::size_t>(a->count) * a->itemSize : 0;
    std::vector<std::uint8_t> bytes(p, p + n);
    // Every write is logged, refused ones included, but only a write with row 0 replaces the
    // stored table for its type.
    f.tableWrites.push_back({a->type, a->itemSize, bytes, f.tableRow});
    if (f.tableRow == 0) f.tables[a->type] = Table{a->itemSize, std::move(bytes)};
    return f.tableRow;
  };
  table_.ReadTable = [](S_TblRdArgs* a) -> std::uint16_t {
    FakeFirmware& f = *current();
    if (a == nullptr) return 123;
    // The count and item size are reset first, so a refused or unknown read reports no items.
    a->count = 0;
    a->itemSize = 1;
    if (f.tableRow != 0) return f.tableRow;
    const auto it = f.tables.find(a->type);
    if (it == f.tables.end()) return 0;
    const Table& t = it->second;
    const std::uint32_t item = std::max<std::uint32_t>(t.itemSize, 1);
    a->itemSize = item;
    a->count = static_cast<std::uint32_t>(t.bytes.size() / item);
    if (a->buffer != nullptr && !t.bytes.empty()) {
      // Only whole items that fit in the buffer are copied, but count reports every item. For
      // example, 10 bytes of 4-byte items with bufferSize 6 gives count 2 and copies 4 bytes.
      const std::size_t n = std::min<std::size_t>(t.bytes.size(), a->bufferSize / item * item);
      std::memcpy(a->buffer, t.bytes.data(), n);
    }
    return 0;
  };
  table_.GetLastCmdErr = [](sender_t sender) -> std::uint16_t {
    // Only GUI requests see the row of the last fake write. Every other sender gets 0.
    return sender == SENDER_GUI ? current()->lastGuiRow_ : 0;
  };
  table_.GetFwStatus = [] { return current()->fwStatus; };
  table_.GetDPodGuiRdOffset = [] { return current()->dpodOffset; };
  table_.SetDPodGuiRdOffset = [](std::uint32_t offset) { current()->dpodOffset = offset; };
  table_.GetHwVersion = [](char* buf, std::int32_t size) -> std::int32_t {
    if (buf == nullptr || size <= 0) return 0;
    const std::string& v = current()->hwVersion;
    const std::size_t n = std::min<std::size_t>(v.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buf, v.data(), n);
    buf[n] = '\0';
    // Unlike the MAC entry, this returns the number of characters copied, not the full length.
    return static_cast<std::int32_t>(n);
  };
  table_.GetHwVers = [](std::uint16_t* rev) -> std::uint16_t {
    if (rev != nullptr) *rev = current()->hwRevision;
    return 0;
  };
}

// ---- the store -----------------------------------------------------------------------------

void FakeFirmware::setShared(std::uint16_t id, const S_GenAtt& value) {
  // Marking the id shared and erasing every channel's entry leaves exactly one value, at channel
  // 0.
  shared_[id] = true;
  erase(id);
  store_[{id, 0}] = {value};
}

void FakeFirmware::set(std::uint16_t id, const S_GenAtt& value) { store_[{id, 0}] = {value}; }

void FakeFirmware::set(std::uint16_t id, std::uint16_t channel, const S_GenAtt& value) {
  // Shared ids ignore the channel, so a write for any channel lands at channel 0.
  store_[{id, shared_.count(id) != 0 ? std::uint16_t{0} : channel}] = {value};
}

void FakeFirmware::setMany(std::uint16_t id, std::vector<S_GenAtt> values) { store_[{id, 0}] = std::move(values); }

void FakeFirmware::erase(std::uint16_t id) {
  // Removes every channel's entry for the id. erase returns the next iterator, so the loop stays
  // valid.
  for (auto it = store_.begin(); it != store_.end();) it = it->first.first == id ? store_.erase(it) : std::next(it);
}

const std::vector<S_GenAtt>* FakeFirmware::find(std::uint16_t id, std::uint16_t channel) const {
  if (shared_.count(id) == 0) {
    // Ids that are not shared try their own channel first, then fall back to channel 0.
    if (const auto it = store_.find({id, channel}); it != store_.end()) return &it->second;
  }
  const auto it = store_.find({id, 0});
  return it != store_.end() ? &it->second : nullptr;
}

std::optional<S_GenAtt> FakeFirmware::value(std::uint16_t id, std::uint16_t channel) const {
  // Channel 0 means the channel currently selected in the store.
  const std::vector<S_GenAtt>* v = find(id, channel != 0 ? channel : this->channel());
  if (v == nullptr || v->empty()) return std::nullopt;
  return v->front();
}

double FakeFirmware::number(std::uint16_t id, std::uint16_t channel) const {
  const auto v = value(id, channel);
  return v ? numberOf(*v) : 0.0;
}

std::uint16_t FakeFirmware::channel() const {
  const auto it = store_.find({kIdChannel, 0});
  if (it == store_.end() || it->second.empty()) return 1;
  const auto c = static_cast<std::uint16_t>(numberOf(it->second.front()));
  // The channel comes from the kIdChannel entry. A missing entry or a value outside 1-4 gives 1.
  return c >= 1 && c <= 4 ? c : 1;
}

std::uint8_t FakeFirmware::tagOf(std::uint16_t id) const {
  for (const auto& [key, values] : store_)
    if (key.first == id && !values.empty()) return values.front().Tag();
  return kGenAttNone;
}

void FakeFirmware::seedFrom(const FwCB& source, const std::vector<std::uint16_t>& ids,
                            const std::vector<std::uint16_t>& shared) {
  for (const std::uint16_t id : ids) {
    S_GenAtt answer;
    answer.Clear();
    S_GetAttArgs args;
    args.cmdId = id;
    args.sender = SENDER_GUI;
    args.atts = &answer;
    args.nAtts = 1;
    // Ids whose read fails or comes back untagged are skipped, so the store has no entry for them.
    if (source.GetAttribute == nullptr || source.GetAttribute(&args) != 0 || answer.Tag() == kGenAttNone) continue;
    if (std::find(shared.begin(), shared.end(), id) != shared.end()) {
      setShared(id, answer);
    } else {
      set(id, answer);
    }
  }
}

// ---- scripts -------------------------------------------------------------------------------

void FakeFirmware::Script::add(std::uint16_t row, int times) {
  if (times < 0) {
    forever = true;
    foreverRow = row;
  } else {
    // A count of 0 queues nothing.
    rows.insert(rows.end(), static_cast<std::size_t>(times), row);
  }
}

void FakeFirmware::refuseSet(std::uint16_t id, std::uint16_t row, int times) { setScripts_[id].add(row, times); }

void FakeFirmware::failGet(std::uint16_t id, std::uint16_t row, int times) { getScripts_[id].add(row, times); }

void FakeFirmware::onSet(std::uint16_t id, SetHook hook) { hooks_[id].push_back(std::move(hook)); }

void FakeFirmware::clearScripts() {
  setScripts_.clear();
  getScripts_.clear();
  hooks_.clear();
}

// ---- the attribute entries -----------------------------------------------------------------

AttCall FakeFirmware::newCall(AttCall::Kind kind, std::uint16_t id, std::uint8_t count) const {
  AttCall call;
  call.kind = kind;
  call.id = id;
  // The channel is captured at call time, so later channel changes do not alter the log.
  call.channel = channel();
  call.count = count;
  return call;
}

std::uint16_t FakeFirmware::setAttribute(const S_SetAttArgs* args) {
  FakeFirmware& f = *current();
  if (args == nullptr) return f.instrument_ != nullptr ? f.instrument_->SetAttribute(args) : 123;
  AttCall call = f.newCall(AttCall::kSet, args->cmdId, args->count);
  // The logged value takes the store's tag for the id, not the caller's, and the raw bits of the
  // first value. With no values, the raw part is 0.
  call.value = tagged(f.tagOf(args->cmdId),
                      args->values != nullptr && args->count > 0 ? rawOf(args->values[0]) : 0);
  if (f.instrument_ != nullptr) {
    call.row = f.instrument_->SetAttribute(args);
  } else {
    call.row = f.fakeSet(*args, call);
  }
  f.calls_.push_back(call);
  if (f.instrument_ == nullptr && call.row == 0) {
    if (const auto it = f.hooks_.find(call.id); it != f.hooks_.end()) {
      // Iterates over a copy, because a hook that adds hooks for this id would otherwise
      // invalidate the loop.
      const std::vector<SetHook> hooks = it->second;  // a hook may add hooks
      for (const SetHook& h : hooks) h(f, call);
    }
  }
  return call.row;
}

std::uint16_t FakeFirmware::fakeSet(const S_SetAttArgs& args, AttCall& call) {
  std::uint16_t row = 0;
  if (const auto it = setScripts_.find(args.cmdId); it != setScripts_.end()) {
    // A scripted row takes precedence. When one is nonzero, the store is left unchanged.
    if (const auto r = it->second.next()) row = *r;
  }
  // A write with no values is accepted without touching the store.
  if (row == 0 && args.values != nullptr && args.count > 0) {
    const std::uint16_t ch = shared_.count(args.cmdId) != 0 ? std::uint16_t{0} : call.channel;
    std::vector<S_GenAtt>& slot = store_[{args.cmdId, ch}];
    slot.clear();
    // Each value is stored with the id's existing tag, via call.tag(), and its own raw bits.
    for (std::uint8_t i = 0; i < args.count; ++i) slot.push_back(tagged(call.tag(), rawOf(args.values[i])));
  }
  // Kept for GetLastCmdErr, so the screen can ask for the row of its last write.
  lastGuiRow_ = row;
  return row;
}

std::uint16_t FakeFirmware::getAttribute(S_GetAttArgs* args) {
  FakeFirmware& f = *current();
  if (args == nullptr) return f.instrument_ != nullptr ? f.instrument_->GetAttribute(args) : 123;
  AttCall call = f.newCall(AttCall::kGet, args->cmdId, args->nAtts);
  if (f.instrument_ != nullptr) {
    call.row = f.instrument_->GetAttribute(args);
    if (call.row == 0 && args->atts != nullptr && args->nAtts > 0) call.value = args->atts[0];
  } else {
    call.row = f.fakeGet(*args, call);
  }
  f.calls_.push_back(call);
  return call.row;
}

std::uint16_t FakeFirmware::fakeGet(S_GetAttArgs& args, AttCall& call) {
  // The text output is emptied first, so a failed read leaves an empty string.
  if (args.text != nullptr && args.textSize > 0) args.text[0] = 0;
  if (const auto it = getScripts_.find(args.cmdId); it != getScripts_.end()) {
    // A scripted row of 0 falls through to the store, so only nonzero rows fail the read.
    if (const auto r = it->second.next(); r && *r != 0) return *r;
  }
  const std::vector<S_GenAtt>* v = find(args.cmdId, call.channel);
  if (v == nullptr || v->empty()) return kRowUnknown;
  if (args.atts != nullptr) {
    // Copies at most the number of values asked for. Slots beyond the stored values are left
    // untouched.
    const std::size_t n = std::min<std::size_t>(args.nAtts, v->size());
    std::copy_n(v->begin(), n, args.atts);
  }
  call.value = v->front();
  return 0;
}

// ---- the log -------------------------------------------------------------------------------

std::vector<AttCall> FakeFirmware::callsOf(AttCall::Kind kind, std::optional<std::uint16_t> id) const {
  std::vector<AttCall> out;
  // An empty id selects every call of that kind.
  for (const AttCall& c : calls_)
    if (c.kind == kind && (!id || c.id == *id)) out.push_back(c);
  return out;
}

std::optional<AttCall> FakeFirmware::lastSet(std::uint16_t id) const {
  // Searched from the end, so the most recent write wins, whatever row it returned.
  for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
    if (it->kind == AttCall::kSet && it->id == id) return *it;
  return std::nullopt;
}

}  // namespace screen_rig
