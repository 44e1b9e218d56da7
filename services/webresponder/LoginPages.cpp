/*
 * Builds the pages behind the login as HTML appended to the response body. fcgi_login picks an
 * originator row that decides where the form posts and what Cancel does. It also embeds the
 * browser's form token, without which the dispatcher's login gate refuses the post.
 * fcgi_remote_prog shows the last command reply, fcgi_applet embeds the PC control aimed at the
 * server's own address, and fcgi_parser_status replaces the body outright.
 */
#include "services/webresponder/LoginPages.h"

#include "pc/control/OrlentaClsid.h"
#include "services/webresponder/BrowserToken.h"
#include "services/webresponder/IWebRequest.h"
#include "services/webresponder/PageParts.h"
#include "services/webresponder/WebLogins.h"
#include "services/webresponder/WebResponse.h"
#include "services/webresponder/WebText.h"

namespace {

// ownWindow adds the banner row to pages opened in a window of their own.
struct Originator {
  const char* target;
  const char* cancelTarget;  // null: cancelling closes the window
  bool ownWindow;
};

// The index is the originator number: 0 is the LAN configuration, 1 the command page and 2 the PC
// control page. The dispatcher passes these same numbers.
constexpr Originator kOriginators[] = {
    {"lan_config.fcgi", "get_lan_config.fcgi", false},
    {"set_remote_prog.fcgi", nullptr, true},
    {"applet.fcgi", nullptr, true},
};

// The token is escaped for the attribute, so a quote inside it cannot end the value.
std::string hiddenToken(const std::string& token) {
  return "<input type=\"hidden\" name=\"" + std::string(kTokenField) + "\" value=\"" + escapeAttr(token) + "\" />\n";
}

}  // namespace

void fcgi_login(const IWebRequest& request, WebResponse& r, int mode, int originator) {
  // An originator outside 0 to 2 falls back to row 0; for example, 5 gives the LAN configuration
  // form.
  const Originator& o = kOriginators[originator >= 0 && originator <= 2 ? originator : 0];
  const std::string token = formTokenFor(request, r);
  std::string& p = r.body;
  p += pageHead("loginForm");
  // loginClick sets ContinueOn to 'True' just before it submits; the body's onload sets it back to
  // 'False' whenever the page loads.
  p += "<script type=\"text/javascript\">\n"
       "function loginClick() {\n  document.forms['conf'].ContinueOn.value = 'True';\n"
       "  document.forms['conf'].target = '_self';\n  document.forms['conf'].action = '" +
       std::string(o.target) + "';\n  document.forms['conf'].submit();\n}\n"
       "function cancelClick() {\n";
  // Only the LAN configuration row has a cancel target, so its Cancel posts the form to the view
  // that cannot be edited; the others close the window.
  if (o.cancelTarget != nullptr) {
    p += "  document.forms['conf'].ContinueOn.value = 'True';\n  document.forms['conf'].action = '" +
         std::string(o.cancelTarget) + "';\n  document.forms['conf'].submit();\n";
  } else {
    p += "  window.close();\n";
  }
  p += "}\n</script>\n" + pageHeadEnd();
  p += "<body onload=\"document.forms['conf'].ContinueOn.value = 'False';\">\n";
  if (o.ownWindow) p += bannerRow();
  p += "<table width=\"100%\" border=\"0\"><tr><td>\n";
  p += "<form name=\"conf\" method=\"post\" action=\"" + std::string(o.target) + "\">\n";
  p += "<h3>User Login</h3>\n";
  // Any mode other than 1 leaves the heading empty.
  p += std::string("<h5>") + (mode == 1 ? "The Username/Password you entered is incorrect please try again!" : "") +
       "</h5>\n";
  // maxlength 32 matches the longest password that checkPassword accepts.
  p += "<table border=\"0\" cellspacing=\"1\" cellpadding=\"3\">\n"
       "<tr><td class=\"labelBlue\">User Name</td><td class=\"dataWhite\"><input type=\"text\" name=\"userName\" "
       "maxlength=\"32\" size=\"33\" /></td></tr>\n"
       "<tr><td class=\"labelBlue\">Password</td><td class=\"dataGray\"><input type=\"password\" name=\"password\" "
       "maxlength=\"32\" size=\"33\" /></td></tr>\n</table>\n";
  // The onclick returns false, so the form is sent only by loginClick's submit, with the target
  // and action it sets.
  p += "<p><input type=\"submit\" name=\"Apply\" value=\"Login\" onclick=\"loginClick(); return false;\" />\n"
       "<input type=\"button\" name=\"cancelChg\" value=\"Cancel\" "
       "onmouseover=\"window.status='Undo any changes made prior to Apply'; return true;\" "
       "onclick=\"cancelClick()\" /></p>\n";
  // The token field is needed: without it the login gate refuses the post.
  p += hiddenToken(token);
  p += "<input type=\"hidden\" name=\"ContinueOn\" value=\"False\" />\n"
       "<input type=\"hidden\" name=\"doApply\" value=\"\" />\n</form>\n</td>";
  p += lxiLogoCell() + "</tr></table>\n</body>\n</html>";
}

// The request is not used. The command field always starts empty, and only the reply is filled in.
void fcgi_remote_prog(const IWebRequest&, WebResponse& r, const std::string& cmdResponse,
                      const std::string& token) {
  std::string& p = r.body;
  p += pageHead("Command Editor");
  p += "<script type=\"text/javascript\">\n"
       "function applyClick() {\n  document.forms['remotCmd'].ContinueOn.value = 'True';\n"
       "  document.forms['remotCmd'].target = '_self';\n"
       "  document.forms['remotCmd'].submit();\n}\n</script>\n" +
       pageHeadEnd();
  p += "<body>\n" + bannerRow();
  p += "<form name=\"remotCmd\" method=\"post\" action=\"set_remote_prog.fcgi\" style=\"width:600px\">\n"
       "<fieldset>\n<h3>Command Editor</h3>\n"
       "<input type=\"text\" name=\"scpiCmd\" style=\"width:405px\" value=\"\" />\n"
       "<input type=\"button\" name=\"Apply\" value=\"Download\" "
       "onmouseover=\"window.status='Apply changes: Save and activate configuration changes'; return true;\" "
       "onclick=\"applyClick()\" />\n"
       "<input type=\"hidden\" name=\"ContinueOn\" value=\"False\" />\n";
  p += hiddenToken(token);
  // The reply is command output or a refusal text, so it is escaped before it goes into the value
  // attribute.
  p += "<h3>Response</h3>\n<input type=\"text\" id=\"txtResponse\" readonly=\"readonly\" style=\"width:405px\" "
       "value=\"" +
       escapeAttr(cmdResponse) + "\" />\n</fieldset>\n</form>\n</body>\n</html>";
}

void fcgi_applet(const IWebRequest& request, WebResponse& r) {
  // A missing SERVER_ADDR gives an empty address. The address is escaped for the single-quoted
  // script string it is placed in.
  const std::string address = request.param("SERVER_ADDR").value_or("");
  std::string& p = r.body;
  p += "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
       "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\" />\n"
       "<link href=\"style/style.css\" rel=\"stylesheet\" type=\"text/css\" title=\"Wisdom Stylesheet\" />\n"
       "<title>Command Editor</title>\n";
  // InitActiveX retries every 1000 ms until the control reports readyState 4. It then sets the
  // address and port, and calls LoadParameter when the control has it; otherwise it shows the
  // start hint, but only if IPAddress was already a string. The load handler is attached with
  // whichever of addEventListener, attachEvent or onload the browser offers.
  p += "<script type=\"text/javascript\">\n"
       "function InitActiveX() {\n"
       "  var ctrl = document.getElementById('RV5730D');\n"
       "  if (ctrl && ctrl.readyState == 4) {\n"
       "    var hasAddress = (typeof ctrl.IPAddress == 'string');\n"
       "    ctrl.IPAddress = '" + escapeJsString(address) + "';\n"
       "    ctrl.PortNumber = '5025';\n"
       "    if (typeof ctrl.LoadParameter != 'undefined') {\n      ctrl.LoadParameter();\n"
       "    } else if (hasAddress) {\n      alert('Click the green (on/off) button to start');\n    }\n"
       "  } else {\n    setTimeout(InitActiveX, 1000);\n  }\n}\n"
       "if (window.addEventListener) {\n  window.addEventListener('load', InitActiveX, false);\n"
       "} else if (window.attachEvent) {\n  window.attachEvent('onload', InitActiveX);\n"
       "} else {\n  window.onload = InitActiveX;\n}\n</script>\n</head>\n<body>\n";
  p += bannerRow();
  // The object element is written from script, with the class id taken from kOrlentaClsid.
  p += "<table width=\"100%\" border=\"0\"><tr><td>&nbsp;</td><td align=\"center\">\n"
       "<script type=\"text/javascript\">\n"
       "document.write('<object id=\"RV5730D\" name=\"RV5730D\" classid=\"CLSID:" + std::string(kOrlentaClsid) +
       "\" codebase=\"downloads/RV5730D.cab\" width=\"1233\" height=\"345\"></object>');\n"
       "</script>\n</td><td>&nbsp;</td></tr></table>\n"
       "<p><a class=\"btn\" href=\"index.html\">Back</a></p>\n"
       "<p>Kavor Electronics, Ltd.</p>\n</body>\n</html>";
}

void fcgi_parser_status(WebResponse& r) {
  // Assigns rather than appends, so anything already in the body is discarded.
  r.body = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html><head>"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"
           "<title>Parser Status</title></head>\n<body>\n"
           "<h1>Some of the data  modification is invalid or disabled</h1>\n"
           "<h2>A PARSER found wrong things!!!</h2>\n</body></html>";
}
