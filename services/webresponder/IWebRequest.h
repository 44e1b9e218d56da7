#pragma once
// One web request as the pages see it: its parameters, its input bytes and its output.
// The program fills it from libfcgi; tests fill it directly.
#include <cstddef>
#include <optional>
#include <string>

class IWebRequest {
 public:
  virtual ~IWebRequest() = default;
  // A request parameter (SCRIPT_NAME, REQUEST_METHOD, CONTENT_LENGTH, HTTP_COOKIE, ...).
  virtual std::optional<std::string> param(const char* name) const = 0;
  // Up to n bytes of the request's input; fewer at the input's end.
  virtual std::string readInput(std::size_t n) = 0;
  // Appends bytes to the response.
  virtual void write(const std::string& bytes) = 0;
  // Hands the response to the web server at once (the browser gets the whole page);
  // nothing may be written afterwards.
  virtual void finish() {}
};
