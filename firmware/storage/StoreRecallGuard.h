#pragma once
// Runs one step of a setup operation that fails by throwing: an error object gives its
// row (or the step's default row when it carries none), anything else the default row;
// the failure is logged with the step's name and the row is returned.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <span>

#include "firmware/foundation/CError.h"
#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/instrument/ErrorRows.h"

namespace store_recall {

[[noreturn]] inline void Fail(std::uint16_t row, int line, const char* text = nullptr) {
  throw CError(row, static_cast<std::uint32_t>(line), text);
}

// Writes one formatted piece of a setup file; a failed write fails the step with `row`.
// Without arguments the text is written as it stands.
template <typename... Args>
void Write(std::FILE* f, std::uint16_t row, int line, const char* fmt, Args... args) {
  int written = 0;
  if constexpr (sizeof...(Args) == 0) {
    written = std::fputs(fmt, f);
  } else {
    written = std::fprintf(f, fmt, args...);
  }
  if (written < 0) Fail(row, line);
}

// Writes one formatted piece of a setup file; a failed write fails the step with the
// write error row.
template <typename... Args>
void WriteOrFail(std::FILE* f, int line, const char* fmt, Args... args) {
  Write(f, instrument_rows::kRowWrite, line, fmt, args...);
}

// Whether a table of command ids lists `id`.
inline bool ListsId(std::span<const unsigned short> ids, std::uint16_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A file of a setup that closes itself.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

namespace detail {

// Runs `body`; a failure sets `row` to what `pick` makes of the error's own row (0 for a
// failure that carries none) and is logged with the step's name and the row's message.
template <typename Body, typename Pick>
void RunLogged(const char* name, std::uint16_t& row, Body&& body, Pick&& pick) {
  try {
    body();
  } catch (const CError& e) {
    row = pick(e.ErrNum());
    LOG_ERR("CStoreRecall::%s() (line=%d): %s (%s).\n", name, static_cast<int>(e.Line()), GetErrMsgStr(row),
            e.what());
  } catch (const std::exception& e) {
    row = pick(0);
    LOG_ERR("CStoreRecall::%s() (line=%d): %s (%s).\n", name, __LINE__, GetErrMsgStr(row), e.what());
  } catch (...) {
    row = pick(0);
    LOG_ERR("CStoreRecall::%s() (line=%d): %s (unknown exception).\n", name, __LINE__, GetErrMsgStr(row));
  }
}

}  // namespace detail

template <typename Body>
std::uint16_t Guarded(const char* name, std::uint16_t defaultRow, Body&& body) {
  std::uint16_t row = 0;
  detail::RunLogged(
      name, row, [&] { row = body(); },
      [&](std::uint32_t own) { return own != 0 ? static_cast<std::uint16_t>(own) : defaultRow; });
  return row;
}

// Runs a step that keeps its own row and may also throw: a failure leaves the row that
// was set before it (the step's default row when none was), and is logged with the step's
// name, the row's message and the failure's text.
template <typename Body>
void Caught(const char* name, std::uint16_t defaultRow, std::uint16_t& row, Body&& body) {
  detail::RunLogged(name, row, body, [&](std::uint32_t) { return row != 0 ? row : defaultRow; });
}

}  // namespace store_recall
