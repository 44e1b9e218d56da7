#include "services/webresponder/WebDispatch.h"

#include <array>
#include <string_view>

#include "services/webresponder/BrowserToken.h"
#include "services/webresponder/FormInput.h"
#include "services/webresponder/HomePage.h"
#include "services/webresponder/IWebRequest.h"
#include "services/webresponder/InfoPages.h"
#include "services/webresponder/InfoTable.h"
#include "services/webresponder/LanApply.h"
#include "services/webresponder/LanPages.h"
#include "services/webresponder/LanTables.h"
#include "services/webresponder/LoginCheck.h"
#include "services/webresponder/LoginPages.h"
#include "services/webresponder/WebLogins.h"
#include "services/webresponder/WebResponse.h"

namespace {

using Handler = WebResponse (*)(IWebRequest&);

bool isPost(const IWebRequest& r) { return r.param("REQUEST_METHOD").value_or("") == "POST"; }


WebResponse home(IWebRequest& r) { return fcgi_home(r, 0); }
WebResponse infoLicense(IWebRequest& r) { return fcgi_info(r, 0); }
WebResponse infoVersion(IWebRequest& r) { return fcgi_info(r, 1); }
WebResponse infoCal(IWebRequest& r) { return fcgi_info(r, 2); }
WebResponse networkStatus(IWebRequest& r) { return fcgi_network_status(r); }

// Logs out the browser that asked, then the home page.
WebResponse initHome(IWebRequest& r) {
  WebResponse out = fcgi_home(r, 0);
  endLogin(r, out);
  return out;
}

// The login of a protected page. Logged in: the page. Otherwise the posted form is
// checked (its token first: a foreign page cannot log a browser in); success starts a
// login, failure shows the login page in mode 1.
enum class Gate { LoggedIn, JustLoggedIn, Refused, Forbidden, TooLarge };

struct GateResult {
  Gate gate;
  WebLogin* login = nullptr;  // the request's login, or the one just made
  FormPairs form;             // the posted form of a new login
};

GateResult loginGate(IWebRequest& r, WebResponse& out) {
  if (WebLogin* l = currentLogin(r)) return {Gate::LoggedIn, l, {}};
  const auto body = fcgi_read_std_input(r);
  if (!body) return {Gate::TooLarge, nullptr, {}};
  FormPairs pairs = decodeForm(*body);
  const std::string* token = formValue(pairs, kTokenField);
  if (isPost(r) && token != nullptr && !formTokenValid(r, token)) return {Gate::Forbidden, nullptr, {}};
  if (!isPost(r) || token == nullptr || !fcgi_check_password(pairs)) return {Gate::Refused, nullptr, {}};
  WebLogin& l = startLogin(r, out);
  return {Gate::JustLoggedIn, &l, std::move(pairs)};
}

WebResponse gateFailure(IWebRequest& r, Gate g, int originator) {
  if (g == Gate::TooLarge) return statusPage(413, "The form is too large.");
  if (g == Gate::Forbidden) return statusPage(403, "The form's token does not match.");
  WebResponse out;
  fcgi_login(r, out, 1, originator);
  return out;
}

bool admitted(Gate g) { return g == Gate::LoggedIn || g == Gate::JustLoggedIn; }

WebResponse applet(IWebRequest& r) {
  WebResponse out;
  const GateResult g = loginGate(r, out);
  if (!admitted(g.gate)) return gateFailure(r, g.gate, 2);
  fcgi_applet(r, out);
  return out;
}

// Runs the command fields of a posted command form: "scpiCmd" runs, the page's own
// hidden fields and the token are passed over, any other name ends the parsing. The page
// sends one command: a form that names a field twice runs nothing, and a command holding
// a control character is refused.
int fcgi_scpi_cmd_parser(const FormPairs& form, std::string& cmdResponse) {
  if (hasRepeatedName(form)) {
    cmdResponse = "Refused: the form names a field twice.";
    return -1;
  }
  for (const auto& pair : form) {
    if (!pair.hasEquals) return -1;
    if (pair.name == "scpiCmd") {
      cmdResponse.clear();
      if (hasControlCharacter(pair.value)) {
        cmdResponse = "Refused: the command holds a control character.";
        continue;
      }
      if (!pair.value.empty()) fcgi_execute_scpi_cmd(pair.name, pair.value, cmdResponse);
    } else if (pair.name != "ContinueOn" && pair.name != "doApply" && pair.name != kTokenField) {
      return -1;
    }
  }
  return 0;
}

WebResponse setRemoteProg(IWebRequest& r) {
  WebResponse out;
  GateResult g = loginGate(r, out);
  if (!admitted(g.gate)) return gateFailure(r, g.gate, 1);
  WebLogin& login = *g.login;
  if (g.gate == Gate::LoggedIn && isPost(r)) {
    const auto body = fcgi_read_std_input(r);
    if (!body) return statusPage(413, "The form is too large.");
    const FormPairs form = decodeForm(*body);
    if (!formTokenValid(r, formValue(form, kTokenField))) return statusPage(403, "The form's token does not match.");
    login.cmdResponse.clear();
    fcgi_scpi_cmd_parser(form, login.cmdResponse);
  } else if (g.gate == Gate::JustLoggedIn) {
    login.cmdResponse.clear();
    fcgi_scpi_cmd_parser(g.form, login.cmdResponse);
  }
  fcgi_remote_prog(r, out, login.cmdResponse, login.formToken);
  return out;
}

WebResponse getLanConfig(IWebRequest& r) {
  WebResponse out;
  fcgi_lan_config(r, out, 1);
  return out;
}

WebResponse loginConf(IWebRequest& r) {
  WebResponse out;
  if (WebLogin* l = currentLogin(r)) {
    fcgi_lan_config(r, out, 0, l->formToken);
  } else {
    fcgi_login(r, out, 0, 0);
  }
  return out;
}

// The LAN editor: the login first; a GET shows the edit view; a posted form is checked
// and applied, and then either the countdown (the request ends, the interface is
// reconfigured) or the view follows.
WebResponse lanConfig(IWebRequest& r) {
  mod_error_msg.clear();
  WebResponse out;
  const GateResult g = loginGate(r, out);
  if (!admitted(g.gate)) return gateFailure(r, g.gate, 0);
  if (g.gate == Gate::JustLoggedIn || !isPost(r)) {
    fcgi_lan_config(r, out, 0, g.login->formToken);
    return out;
  }
  const auto body = fcgi_read_std_input(r);
  if (!body) return statusPage(413, "The form is too large.");
  const FormPairs form = decodeForm(*body);
  if (!formTokenValid(r, formValue(form, kTokenField))) return statusPage(403, "The form's token does not match.");
  fcgi_configure_tables(2);
  LanPending pending;
  const int parsed = fcgi_lan_config_parser(form, pending);
  if (parsed < 0) {
    fcgi_parser_status(out);
    return out;
  }
  if (parsed > 0) {  // a check failed: the editor again, with its message
    fcgi_lan_config(r, out, 0, g.login->formToken);
    return out;
  }
  fcgi_configure_tables(2);
  if (pending.changes.empty()) {
    fcgi_lan_config(r, out, 1);
    return out;
  }
  fcgi_lan_countdown(out);
  sendResponse(r, out);
  r.finish();
  fcgi_set_network_configuration(pending);
  return {};
}

WebResponse loginRemoteApp(IWebRequest& r) {
  WebResponse out;
  if (currentLogin(r) != nullptr) {
    fcgi_applet(r, out);
  } else {
    fcgi_login(r, out, 0, 2);
  }
  return out;
}

WebResponse loginRemoteCom(IWebRequest& r) {
  WebResponse out;
  if (WebLogin* l = currentLogin(r)) {
    l->cmdResponse.clear();
    fcgi_remote_prog(r, out, l->cmdResponse, l->formToken);
  } else {
    fcgi_login(r, out, 0, 1);
  }
  return out;
}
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
    {"/init_home.fcgi", initHome},
    {"/home.fcgi", home},
    {"/homeadv.fcgi", homeAdv},
    {"/home_set.fcgi", homeSet},
    {"/homeadv_set.fcgi", homeAdvSet},
    {"/applet.fcgi", applet},
    {"/set_remote_prog.fcgi", setRemoteProg},
    {"/get_lan_config.fcgi", getLanConfig},
    {"/lan_config.fcgi", lanConfig},
    {"/infoLicense.fcgi", infoLicense},
    {"/infoVersion.fcgi", infoVersion},
    {"/infoCal.fcgi", infoCal},
    {"/networkStatus.fcgi", networkStatus},
    {"/login_conf.fcgi", loginConf},
    {"/login_remote_app.fcgi", loginRemoteApp},
    {"/login_remote_com.fcgi", loginRemoteCom},
}};

}  // namespace

void webresponder_startup() {
  fcgi_configure_tables(1);
  fcgi_lan_idn_status();
  fcgi_get_login_data();
}

void fcgi_perform_request(IWebRequest& request) {
  const std::string script = request.param("SCRIPT_NAME").value_or("");
  for (const auto& route : kRoutes) {
    if (script == route.url) {
      const WebResponse response = route.handler(request);
      if (!response.body.empty() || response.status != 200) sendResponse(request, response);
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
