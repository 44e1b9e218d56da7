#pragma once
// A page as it goes back to the web server: "Status:" where it is not 200, the
// "Set-Cookie:" lines, "Content-type: text/html" and the page.
#include <string>
#include <vector>

class IWebRequest;

struct WebResponse {
  int status = 200;
  std::vector<std::string> cookies;  // values of Set-Cookie lines
  std::string body;
};

std::string responseWire(const WebResponse& response);
void sendResponse(IWebRequest& request, const WebResponse& response);

// Short pages of the error answers.
WebResponse statusPage(int status, const std::string& message);
