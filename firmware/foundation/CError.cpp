/*
 * Keeps the error text as one string with three recorded parts (first location, second location,
 * message), each stored as offset and length, so the parts can be read back and kept when another
 * part is replaced. Every constructor and setter ends in BuildErrStr, which copies its inputs,
 * clears the text and appends locations, line, the row's message from the error table and the
 * message in that order. SetLocation and SetErrMsg read the parts they keep with PartText before
 * rebuilding.
 */
#include "firmware/foundation/CError.h"

#include <cstdarg>
#include <cstdio>
#include <optional>

#include "firmware/foundation/CStrBuilder.h"
#include "firmware/foundation/ErrorTable.h"

namespace {

// Takes a copy of a text that may point into the error's own text.
std::optional<std::string> own(const char* text) {
  // A null text stays absent, while an empty one becomes a present part of length 0.
  return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}


}  // namespace

CError::CError(uint32_t row, uint32_t line) : m_row(row), m_line(line) {
  BuildErrStr(nullptr, nullptr, nullptr);
}

CError::CError(uint32_t row, uint32_t line, const char* msg) : m_row(row), m_line(line) {
  BuildErrStr(msg, nullptr, nullptr);
}

CError::CError(uint32_t row, uint32_t line, const char* msg, const char* loc1, const char* loc2)
    : m_row(row), m_line(line) {
  BuildErrStr(msg, loc1, loc2);
}

CError::CError(const CError& other) : std::exception(other) { Copy(other); }

CError& CError::operator=(const CError& other) { return Copy(other); }

CError& CError::Copy(const CError& other) {
  if (&other == this) return *this;
  m_text = other.m_text;
  m_row = other.m_row;
  m_line = other.m_line;
  m_loc1 = other.m_loc1;
  m_loc2 = other.m_loc2;
  m_msg = other.m_msg;
  return *this;
}

void CError::Reset() {
  m_text.clear();
  m_row = 0;
  m_line = 0;
  m_loc1 = {};
  m_loc2 = {};
  m_msg = {};
}

void CError::SetErrInfo(uint32_t row, uint32_t line, const char* msg, const char* loc1,
                        const char* loc2) {
  m_row = row;
  m_line = line;
  BuildErrStr(msg, loc1, loc2);
}

std::string CError::PartText(const Part& part) const {
  // A zero-length part or one past the end reads as empty, so absent parts and the text after
  // Reset need no separate check.
  if (part.length == 0 || part.offset >= m_text.size()) return {};
  return m_text.substr(part.offset, part.length);
}

std::string CError::Location1() const { return PartText(m_loc1); }
std::string CError::Location2() const { return PartText(m_loc2); }
std::string CError::Message() const { return PartText(m_msg); }

CError& CError::SetLocation(const char* loc1, const char* loc2) {
  const std::string msg = PartText(m_msg);
  // An empty message is passed as null, so the rebuilt text gets no " - " tail.
  BuildErrStr(msg.empty() ? nullptr : msg.c_str(), loc1, loc2);
  return *this;
}

CError& CError::SetErrMsg(const char* format, ...) {
  CStrBuilder text;
  va_list args;
  va_start(args, format);
  text.FormatV(format, args);
  va_end(args);
  const std::string loc1 = PartText(m_loc1);
  const std::string loc2 = PartText(m_loc2);
  const char* msg = text.Str();
  // Empty kept locations are passed as null, so they add no ", " separator.
  BuildErrStr(*msg != '\0' ? msg : nullptr, loc1.empty() ? nullptr : loc1.c_str(),
              loc2.empty() ? nullptr : loc2.c_str());
  return *this;
}

const char* CError::what() const noexcept {
  return m_text.empty() ? GetErrMsgStr(m_row) : m_text.c_str();
}

void CError::BuildErrStr(const char* msgIn, const char* loc1In, const char* loc2In) {
  // The texts may be parts of this very text: keep copies before clearing it.
  const auto msg = own(msgIn);
  const auto loc1 = own(loc1In);
  const auto loc2 = own(loc2In);

  m_text.clear();
  m_loc1 = {};
  m_loc2 = {};
  m_msg = {};

  auto appendPart = [this](Part& part, const std::string& text) {
    part.offset = static_cast<uint32_t>(m_text.size());
    m_text += text;
    part.length = static_cast<uint32_t>(text.size());
  };

  if (loc1) appendPart(m_loc1, *loc1);
  if (loc2) {
    if (!m_text.empty()) m_text += ", ";
    appendPart(m_loc2, *loc2);
  }
  // The line is written only with a row or a location: alone it reads "(line: 12)", after
  // locations " (12)".
  if (m_line != 0 && (m_row != 0 || !m_text.empty())) {
    char line[20];
    std::snprintf(line, sizeof(line), m_text.empty() ? "(line: %u)" : " (%u)", m_line);
    m_text += line;
  }
  // With no location, no written line and no message the text stays empty, so what() falls back to
  // the row's message.
  if (m_text.empty() && !msg) return;
  m_text += ": ";
  m_text += GetErrMsgStr(m_row);
  if (msg) {
    m_text += " - ";
    appendPart(m_msg, *msg);
  }
}
