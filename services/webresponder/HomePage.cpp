/*
 * Builds the home page's HTML into a WebResponse. The browser token is fetched first, so a newly
 * made one reaches both the Set-Cookie list and the LAN identifier form's hidden field. Mode 0
 * gives the basic page; any other mode gives the advanced page, which links back and adds
 * info_table rows 6 to 12 after the common rows 0 to 5. The LAN identifier button posts, through
 * lxiIdenClicked, to the set page that matches the mode.
 */
#include "services/webresponder/HomePage.h"

#include "services/webresponder/BrowserToken.h"
#include "services/webresponder/InfoTable.h"
#include "services/webresponder/PageParts.h"
#include "services/webresponder/WebResponse.h"
#include "services/webresponder/WebText.h"

WebResponse fcgi_home(const IWebRequest& request, int mode) {
  WebResponse r;
  const std::string token = browserToken(request, r);
  // Runs before info_table is read below, with any nonzero mode passed as 1.
  fcgi_configure_tables(mode == 0 ? 0 : 1);
  const bool adv = mode != 0;
  const char* self = adv ? "homeadv.fcgi" : "home.fcgi";
  const char* toggle = adv ? "homeadv_set.fcgi" : "home_set.fcgi";

  std::string& p = r.body;
  p += pageHead("Welcome to your Web-Enabled AWG");
  p += "<script type=\"text/javascript\">\n"
       "function advancedInfo() { parent.frames['content'].location.href = 'homeadv.fcgi'; }\n"
       "function hideAdvancedInfo() { parent.frames['content'].location.href = 'home.fcgi'; }\n";
  p += helpScript("help/helpHome.html");
  // The script sets the form's action to the same toggle target again before submitting.
  p += std::string("function lxiIdenClicked() {\n  var f = document.forms['lanIdForm'];\n  f.action = '") + toggle +
       "';\n  f.submit();\n}\n</script>\n";
  p += pageHeadEnd();
  p += "<body>\n<form name=\"home\" method=\"post\" action=\"" + std::string(self) + "\">\n";
  p += "<table width=\"100%\" border=\"0\"><tr><td>\n<h2>Welcome to your</h2>\n"
       "<img src=\"graphics/line-heading.gif\" alt=\"horizontal line\" width=\"300\" height=\"4\" />\n"
       "<h1>Web-Enabled AWG</h1></td>" +
       lxiLogoCell() + "</tr></table>\n</form>\n";
  p += "<h3>Information about this Web-Enabled Instrument</h3>\n"
       "<table width=\"100%\" border=\"0\"><tr><td valign=\"top\">\n"
       "<table width=\"100%\" border=\"0\" cellspacing=\"1\" cellpadding=\"3\">\n";
  // Rows 0 to 5 appear in both modes, each with the same 42%/58% column widths.
  for (int i = 0; i <= 5; ++i) p += nameValueRow(i, info_table[i].label, info_table[i].data, "42%", "58%");
  p += "</table></td>\n<td valign=\"top\"><img src=\"graphics/rv.jpg\" alt=\"Image of this instrument\" "
       "width=\"220\" height=\"165\" /></td></tr></table>\n";
  // The token is escaped before it goes into the value attribute. The button label follows
  // isLanStatusSet, and '0' offers to enable.
  p += "<form name=\"lanIdForm\" method=\"post\" action=\"" + std::string(toggle) + "\">\n"
       "<input type=\"hidden\" name=\"" + std::string(kTokenField) + "\" value=\"" + escapeAttr(token) + "\" />\n"
       "<input type=\"button\" name=\"setLanStatusIden\" value=\"" +
       (isLanStatusSet == '0' ? "Enable LAN Identifier" : "Disable LAN Identifier") +
       "\" onmouseover=\"window.status='set the lan status indicator'; return true;\" "
       "onclick=\"lxiIdenClicked()\" />\n</form>\n";
  if (!adv) {
    p += "<p><a href=\"homeadv.fcgi\" onmouseover=\"window.status='Open advanced information'; return true;\">"
         "<img src=\"graphics/down.gif\" alt=\"\" border=\"0\" "
         "onmouseover=\"this.src='graphics/down-over.gif'\" onmouseout=\"this.src='graphics/down.gif'\" />"
         " Advanced information</a></p>\n";
  } else {
    p += "<p><a href=\"home.fcgi\" onmouseover=\"this.firstChild.src='graphics/up-over.gif'; "
         "window.status='Close advanced information'; return true;\" "
         "onmouseout=\"this.firstChild.src='graphics/up.gif'\">"
         "<img src=\"graphics/up.gif\" alt=\"\" border=\"0\" "
         "onmouseover=\"this.src='graphics/down-over.gif'\" />"
         " Advanced information</a></p>\n";
    p += "<table width=\"100%\" border=\"0\" cellspacing=\"1\" cellpadding=\"3\">\n";
    // Advanced rows only; the basic page stops at row 5.
    for (int i = 6; i <= 12; ++i) p += nameValueRow(i, info_table[i].label, info_table[i].data, "42%", "58%");
    p += "</table>\n";
  }
  // The device name and description go through escapeHtml before they join the page text.
  p += "<p>Use the navigation bar on the left to access your " + escapeHtml(dev_info.name) + " " +
       escapeHtml(dev_info.desc) + " and related information.</p>\n<p>Kavor Electronics, Ltd</p>\n</body>\n</html>";
  return r;
}
