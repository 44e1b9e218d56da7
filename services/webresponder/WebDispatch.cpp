#include "services/webresponder/WebDispatch.h"

#include <array>
#include <string_view>

#include "services/webresponder/BrowserToken.h"
#include "services/webresponder/FormInput.h"
#include "services/webresponder/HomePage.h"
#include "services/webresponder/IWebRequest.h"
#include "services/webresponder/InfoTable.h"
#include "services/webresponder/WebResponse.h"

namespace {

using Handler = WebResponse (*)(IWebRequest&);

bool isPost(const IWebRequest& r) { return r.param("REQUEST_METHOD").value_or("") == "POST"; }

WebResponse notBuilt(IWebRequest&) { return statusPage(501, "This page is not built yet."); }

WebResponse home(IWebRequest& r) { return fcgi_home(r, 0); }
WebResponse homeAdv(IWebRequest& r) { return fcgi_home(r, 1); }

// The LAN identifier changes only on a POST that carries the browser's token; a GET
// (a link, a prefetch) shows the page and changes nothing.
WebResponse toggleLanIdentifier(IWebRequest& r, int mode) {
  if (isPost(r)) {
    const auto body = fcgi_read_std_input(r);
    if (!body) return statusPage(413, "The form is too large.");
    if (!postTokenMatches(r, decodeForm(*body))) return statusPage(403, "The form's token does not match.");
    fcgi_set_lan_idn();
  }
  return fcgi_home(r, mode);
}
WebResponse homeSet(IWebRequest& r) { return toggleLanIdentifier(r, 0); }
WebResponse homeAdvSet(IWebRequest& r) { return toggleLanIdentifier(r, 1); }

struct Route {
  std::string_view url;
  Handler handler;
};

constexpr std::array<Route, 16> kRoutes = {{
    {"/init_home.fcgi", home},
    {"/home.fcgi", home},
    {"/homeadv.fcgi", homeAdv},
    {"/home_set.fcgi", homeSet},
    {"/homeadv_set.fcgi", homeAdvSet},
    {"/applet.fcgi", notBuilt},
    {"/set_remote_prog.fcgi", notBuilt},
    {"/get_lan_config.fcgi", notBuilt},
    {"/lan_config.fcgi", notBuilt},
    {"/infoLicense.fcgi", notBuilt},
    {"/infoVersion.fcgi", notBuilt},
    {"/infoCal.fcgi", notBuilt},
    {"/networkStatus.fcgi", notBuilt},
    {"/login_conf.fcgi", notBuilt},
    {"/login_remote_app.fcgi", notBuilt},
    {"/login_remote_com.fcgi", notBuilt},
}};

}  // namespace

void webresponder_startup() {
  fcgi_configure_tables(1);
  fcgi_lan_idn_status();
}

void fcgi_perform_request(IWebRequest& request) {
  const std::string script = request.param("SCRIPT_NAME").value_or("");
  for (const auto& route : kRoutes) {
    if (script == route.url) {
      sendResponse(request, route.handler(request));
      return;
    }
  }
  sendResponse(request, statusPage(404, "No such page."));
}

std::vector<std::string> webresponder_urls() {
  std::vector<std::string> urls;
  for (const auto& r : kRoutes) urls.emplace_back(r.url);
  return urls;
}
