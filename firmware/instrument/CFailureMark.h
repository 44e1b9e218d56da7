#pragma once
// The mark that an operation of the instrument image failed with an exception it caught:
// the initialisation, the settings cache and the hardware update log what they caught,
// set the mark and go on as if nothing happened; the executor's hardware update reports
// the mark once as "undefined error" and clears it, so a half-done reset or
// re-programming does not pass as success.
//
// Main thread only, like the image.
#include <utility>

class CFailureMark {
 public:
  void set() { m_set = true; }
  bool isSet() const { return m_set; }
  // True once for every run of set() calls: the caller reports it.
  bool take() { return std::exchange(m_set, false); }

 private:
  bool m_set = false;
};

// Called inside a catch block: logs the exception being handled as
// "ERR: <className>::<function>() (line <line>): <what>.\n" (a standard exception) or
// "ERR: <className>::<function>() (line <line>): unknown exception.\n", and sets the mark
// when one is given.
void reportCaughtException(const char* className, const char* function, int line, CFailureMark* mark) noexcept;
