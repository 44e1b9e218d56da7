#pragma once
// The LAN configuration's view (read_only 1), edit view (0) and the countdown page.
#include <string>

class IWebRequest;
struct WebResponse;

void fcgi_lan_config(const IWebRequest& request, WebResponse& response, int read_only,
                     const std::string& formToken = {});
void fcgi_lan_countdown(WebResponse& response);
