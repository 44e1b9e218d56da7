/*
 * Implements the command record's copying, reset, text arguments and comparison. Copying,
 * assignment and equality all rely on OwnsText, which holds only while an argument still points
 * into the record's own text storage. Copies therefore re-point owned texts at their own strings
 * and treat every other pointer as a plain value.
 */
#include "firmware/foundation/CEXE_CMD.h"

#include <cstring>
#include <utility>

CEXE_CMD::CEXE_CMD(const CEXE_CMD& other)
    : id(other.id),
      arg(other.arg),
      type(other.type),
      flag(other.flag),
      origin(other.origin),
      m_text(other.m_text),
      m_hasText(other.m_hasText) {
  // Texts this record stores for itself are pointed at the copies.
  for (int i = 0; i < kMaxArgs; ++i) {
    // A text is re-pointed only if the source still owned it. If argument i was overwritten with a
    // number or another pointer after SetText, the stale text is dropped so OwnsText is false in
    // the copy too.
    if (other.OwnsText(i)) {
      arg[static_cast<std::size_t>(i)].pStr = m_text[static_cast<std::size_t>(i)].c_str();
    } else {
      m_hasText[static_cast<std::size_t>(i)] = false;
      m_text[static_cast<std::size_t>(i)].clear();
    }
  }
}

// Taking the argument by value lets the copy constructor re-point the texts first; the strings are
// then moved so the pointers set below refer to this record's storage.
CEXE_CMD& CEXE_CMD::operator=(CEXE_CMD other) {
  id = other.id;
  arg = other.arg;
  type = other.type;
  flag = other.flag;
  origin = other.origin;
  m_hasText = other.m_hasText;
  for (std::size_t i = 0; i < kMaxArgs; ++i) {
    if (m_hasText[i]) {
      m_text[i] = std::move(other.m_text[i]);
      arg[i].pStr = m_text[i].c_str();
    } else {
      m_text[i].clear();
    }
  }
  return *this;
}

void CEXE_CMD::Reset() {
  id = 0;
  for (auto& a : arg) a.raw = 0;
  type.fill(0);
  flag.fill(0);
  origin = kCmdOriginScpi;
  for (auto& t : m_text) t.clear();
  m_hasText.fill(false);
}

void CEXE_CMD::SetText(int i, std::string_view text) {
  if (i < 0 || i >= kMaxArgs) return;
  const auto k = static_cast<std::size_t>(i);
  // Clears all eight bytes first, so bytes past a pointer narrower than eight bytes are zero.
  arg[k].raw = 0;
  m_text[k].assign(text.data(), text.size());
  m_hasText[k] = true;
  arg[k].pStr = m_text[k].c_str();
}

const char* CEXE_CMD::Text(int i) const {
  if (i < 0 || i >= kMaxArgs) return nullptr;
  return arg[static_cast<std::size_t>(i)].pStr;
}

uint8_t CEXE_CMD::Qualifier(int i) const {
  if (i < 0 || i >= kMaxArgs) return kQualNone;
  const uint8_t f = flag[static_cast<std::size_t>(i)];
  // Only the first flag byte carries the query bit, e.g. flag[0] = 0x83 gives qualifier 3 (max)
  // for parameter 0.
  return i == 0 ? static_cast<uint8_t>(f & ~kQueryFlag) : f;
}

bool CEXE_CMD::OwnsText(int i) const {
  const auto k = static_cast<std::size_t>(i);
  return m_hasText[k] && arg[k].pStr == m_text[k].c_str();
}

bool CEXE_CMD::operator==(const CEXE_CMD& other) const {
  if (id != other.id || type != other.type || flag != other.flag || origin != other.origin) {
    return false;
  }
  for (int i = 0; i < kMaxArgs; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const bool mine = OwnsText(i);
    if (mine != other.OwnsText(i)) return false;
    if (mine) {
      if (m_text[k] != other.m_text[k]) return false;
    } else if (arg[k].raw != other.arg[k].raw) {
      return false;
    }
  }
  return true;
}
