#pragma once
// Dispatch of one request over the responder's URLs, by exact SCRIPT_NAME.
#include <functional>
#include <string>
#include <vector>

class IWebRequest;
struct WebResponse;

// What start-up fills: the information table, the LAN identifier state (and, as the
// pages come, the LAN tables and the login).
void webresponder_startup();

// Serves one request: writes the page (or an error answer) to the request.
void fcgi_perform_request(IWebRequest& request);

// The URLs the responder answers, in the table's order.
std::vector<std::string> webresponder_urls();
