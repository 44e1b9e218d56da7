#pragma once
// The home page in its basic (mode 0) and advanced (mode 1) form, with the button of
// the LAN identifier.
class IWebRequest;
struct WebResponse;

WebResponse fcgi_home(const IWebRequest& request, int mode);
