/*
 * Adapts libfcgi's request calls to IWebRequest; once finish has run, m_finished turns write and
 * further finish calls into no-ops.
 */
#include "services/webresponder/CFcgiRequest.h"

std::optional<std::string> CFcgiRequest::param(const char* name) const {
  const char* value = FCGX_GetParam(name, m_request.envp);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string CFcgiRequest::readInput(std::size_t n) {
  std::string data(n, '\0');
  std::size_t got = 0;
  // FCGX_GetStr may return fewer bytes than asked; the loop stops at end of input and the string
  // shrinks to what arrived.
  while (got < n) {
    const int r = FCGX_GetStr(data.data() + got, static_cast<int>(n - got), m_request.in);
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  data.resize(got);
  return data;
}

void CFcgiRequest::write(const std::string& bytes) {
  if (m_finished) return;
  FCGX_PutStr(bytes.data(), static_cast<int>(bytes.size()), m_request.out);
}

void CFcgiRequest::finish() {
  if (m_finished) return;
  m_finished = true;
  FCGX_Finish_r(&m_request);
}
