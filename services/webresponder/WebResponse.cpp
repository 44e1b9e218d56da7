/*
 * Turns a WebResponse into the header block and body that go back to the web server, and builds
 * the short error pages. statusPage fills in a status and an escaped message, responseWire
 * serializes the response, and sendResponse writes that text to the request in one call.
 */
#include "services/webresponder/WebResponse.h"

#include "services/webresponder/IWebRequest.h"
#include "services/webresponder/WebText.h"

namespace {

// Statuses outside the five listed here, such as 500, get the reason "Error".
const char* reasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Request Entity Too Large";
    case 501: return "Not Implemented";
    default: return "Error";
  }
}

}  // namespace

std::string responseWire(const WebResponse& response) {
  std::string wire;
  // Example: status 404 with one cookie gives "Status: 404 Not Found", then the Set-Cookie line,
  // the content type, a blank line, the body and a closing CRLF; status 200 leaves out the Status
  // line.
  if (response.status != 200) wire += "Status: " + std::to_string(response.status) + " " + reasonOf(response.status) + "\r\n";
  for (const auto& c : response.cookies) wire += "Set-Cookie: " + c + "\r\n";
  wire += "Content-type: text/html\r\n\r\n";
  wire += response.body;
  wire += "\r\n";
  return wire;
}

void sendResponse(IWebRequest& request, const WebResponse& response) { request.write(responseWire(response)); }

WebResponse statusPage(int status, const std::string& message) {
  WebResponse r;
  r.status = status;
  r.body = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\" />"
           "<title>" + std::to_string(status) + " " + reasonOf(status) + "</title></head>\n<body><h3>" +
           escapeHtml(message) + "</h3></body></html>";
  return r;
}
