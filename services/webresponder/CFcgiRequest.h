/*
 * Keeps only a reference to the caller's FCGX_Request, so that request must outlive this object.
 */
#pragma once
// A request of libfcgi behind the request interface.
#include <fcgiapp.h>

#include "services/webresponder/IWebRequest.h"

class CFcgiRequest final : public IWebRequest {
 public:
  explicit CFcgiRequest(FCGX_Request& request) : m_request(request) {}
  std::optional<std::string> param(const char* name) const override;
  std::string readInput(std::size_t n) override;
  void write(const std::string& bytes) override;
  void finish() override;

 private:
  FCGX_Request& m_request;
  // Set by the first finish(); later writes are dropped.
  bool m_finished = false;
};
