#pragma once
// A request filled by a test: parameters, a body, and the response written back.
#include <map>
#include <string>

#include "services/webresponder/IWebRequest.h"

class TestRequest final : public IWebRequest {
 public:
  TestRequest(const std::string& script, const std::string& method = "GET", const std::string& body = "") {
    params["SCRIPT_NAME"] = script;
    params["REQUEST_METHOD"] = method;
    if (method == "POST") params["CONTENT_LENGTH"] = std::to_string(body.size());
    input = body;
  }
  std::optional<std::string> param(const char* name) const override {
    const auto it = params.find(name);
    if (it == params.end()) return std::nullopt;
    return it->second;
  }
  std::string readInput(std::size_t n) override {
    std::string out = input.substr(pos, n);
    pos += out.size();
    return out;
  }
  void write(const std::string& bytes) override {
    if (!finished) output += bytes;
  }
  void finish() override { finished = true; }

  // "200" or the number of the Status: line.
  int status() const {
    if (output.rfind("Status: ", 0) == 0) return std::stoi(output.substr(8, 3));
    return 200;
  }
  std::string body() const {
    const auto p = output.find("\r\n\r\n");
    return p == std::string::npos ? std::string() : output.substr(p + 4);
  }
  // The value of the first Set-Cookie line for name, or "".
  std::string setCookie(const std::string& name) const {
    const std::string key = "Set-Cookie: " + name + "=";
    const auto p = output.find(key);
    if (p == std::string::npos) return {};
    return output.substr(p + 12, output.find("\r\n", p) - p - 12);
  }

  std::map<std::string, std::string> params;
  std::string input;
  std::size_t pos = 0;
  std::string output;
  bool finished = false;
};
