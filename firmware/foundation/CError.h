#pragma once
// CError: the exception thrown by operations that fail deep inside, and the error
// object that long operations fill and inspect at their end. It carries an error row
// (see ErrorTable.h), the source line of the failure and a text built from up to two
// location texts and a free message:
//   "<loc1>, <loc2> (<line>): <row message> - <msg>"
//   "(line: <line>): <row message>"           when there are no locations
//   ": <row message> - <msg>"                 line 0, no locations, a message
// An empty text (row only) makes what() give the row's message.
#include <cstdint>
#include <exception>
#include <string>

class CError : public std::exception {
 public:
  CError() = default;
  explicit CError(uint32_t row) : m_row(row) {}
  CError(uint32_t row, uint32_t line);
  CError(uint32_t row, uint32_t line, const char* msg);
  CError(uint32_t row, uint32_t line, const char* msg, const char* loc1, const char* loc2);
  CError(const CError& other);
  CError& operator=(const CError& other);
  ~CError() override = default;

  // Copies text, row, line and the three text parts; self-copy does nothing.
  CError& Copy(const CError& other);

  // Clears the text and sets row, line and all parts to 0.
  void Reset();

  bool IsError() const { return m_row != 0; }
  uint32_t ErrNum() const { return m_row; }
  uint32_t Line() const { return m_line; }

  // Sets row and line and rebuilds the text (each text may be null).
  void SetErrInfo(uint32_t row, uint32_t line, const char* msg, const char* loc1,
                  const char* loc2);

  // Keeps the current message and rebuilds the text with new locations.
  CError& SetLocation(const char* loc1, const char* loc2);

  // Formats a new message with printf rules (an empty result counts as no message),
  // keeps the current locations and rebuilds the text.
  CError& SetErrMsg(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // The text when not empty, else the row's message.
  const char* what() const noexcept override;

  // The parts of the text as they stand (empty when absent).
  std::string Location1() const;
  std::string Location2() const;
  std::string Message() const;

  // Builds the text from the parts, with row and line already set.
  void BuildErrStr(const char* msg, const char* loc1, const char* loc2);

 private:
  struct Part {
    uint32_t offset = 0;
    uint32_t length = 0;
  };
  std::string PartText(const Part& part) const;

  std::string m_text;
  uint32_t m_row = 0;
  uint32_t m_line = 0;
  Part m_loc1;
  Part m_loc2;
  Part m_msg;
};
