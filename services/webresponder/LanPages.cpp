/*
 * Builds the LAN configuration pages: a read-only view of the settings in use, an edit form with
 * its client-side check script, and a countdown page shown after applying. Both views first
 * refresh the LAN tables through fcgi_configure_tables(2). The edit view also carries a form token
 * and hidden defaults derived from the serial row of info_table, matching the defaults
 * fcgi_lan_config_parser passes to lanCheckFields. The message left in mod_error_msg by a previous
 * apply appears at the bottom of the edit view.
 */
#include "services/webresponder/LanPages.h"

#include "services/webresponder/BrowserToken.h"
#include "services/webresponder/InfoTable.h"
#include "services/webresponder/LanTables.h"
#include "services/webresponder/LoginCheck.h"
#include "services/webresponder/PageParts.h"
#include "services/webresponder/WebResponse.h"
#include "services/webresponder/WebText.h"

namespace {

// The form script of the edit view: its checks, messages and defaults are the system's.
const char* const kFormScript = R"JS(
function RemoveSpaces(s) { return s.replace(/^\s+|\s+$/g, ''); }
function fail(field, text) { alert(text); field.select(); field.focus(); return false; }
function checkIp(field, prefix) {
  var v = RemoveSpaces(field.value);
  field.value = v;
  var m = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/.exec(v);
  if (!m || m[1] > 255 || m[2] > 255 || m[3] > 255 || m[4] > 255) return fail(field, prefix + v + ' is not a valid IP address.');
  field.value = parseInt(m[1], 10) + '.' + parseInt(m[2], 10) + '.' + parseInt(m[3], 10) + '.' + parseInt(m[4], 10);
  return true;
}
function setAddressFields(disabled, withDomain) {
  var f = document.forms['conf'];
  f.ipAddress.disabled = disabled;
  f.subnetMask.disabled = disabled;
  f.defaultGateway.disabled = disabled;
  f.domainNameServer.disabled = disabled;
  if (withDomain) f.domain.disabled = disabled;
}
function configLoadInit() {
  var f = document.forms['conf'];
  setAddressFields(f.autoTcpIp[1].checked, false);
}
function resetConfig() { document.forms['conf'].reset(); configLoadInit(); }
function dhcpOff() { setAddressFields(false, true); }
function dhcpOn() { setAddressFields(true, true); }
function factoryDefault() {
  var f = document.forms['conf'];
  f.autoTcpIp[1].checked = true;
  f.ipAddress.value = '192.168.0.223';
  f.subnetMask.value = '255.255.255.0';
  f.defaultGateway.value = '0.0.0.0';
  f.domainNameServer.value = '0.0.0.0';
  f.hostname.value = f.defaultHostName.value;
  f.domain.value = 'local';
  f.keepaliveTimeout.value = '120';
  f.description.value = f.defaultDescription.value;
  f.userName.value = 'admin';
  f.password.value = '';
  dhcpOn();
}
function CheckFields() {
  var f = document.forms['conf'];
  f.ContinueOn.value = 'False';
  if (!f.ipAddress.disabled) {
    if (!checkIp(f.ipAddress, 'IP Address: ')) return false;
    if (f.ipAddress.value == '0.0.0.0' || f.ipAddress.value == '255.255.255.255')
      return fail(f.ipAddress, 'IP Address: ' + f.ipAddress.value + ' is a special IP address and cannot be used here.');
  }
  if (!f.subnetMask.disabled && !checkIp(f.subnetMask, 'Subnet Mask: ')) return false;
  if (!f.defaultGateway.disabled && !checkIp(f.defaultGateway, 'Default Gateway: ')) return false;
  if (!f.domainNameServer.disabled && !checkIp(f.domainNameServer, 'Domain Name Server: ')) return false;
  var v = RemoveSpaces(f.hostname.value);
  f.hostname.value = v;
  if (v == '') {
    f.hostname.value = f.defaultHostName.value;
  } else if (!/^([A-Za-z][A-Za-z0-9]|[A-Za-z]|[A-Za-z][A-Za-z0-9\-]+[A-Za-z0-9])$/.test(v)) {
    return fail(f.hostname, 'Hostname: ' + v + ' is not a valid Hostname.');
  } else if (v.indexOf('--') >= 0) {
    return fail(f.hostname, 'Hostname: ' + v + ': Two adjacent hyphens are not valid.');
  }
  if (f.description.value == '') f.description.value = f.defaultDescription.value;
  v = RemoveSpaces(f.userName.value);
  f.userName.value = v;
  if (v != '') {
    if (v.length < 4) return fail(f.userName, 'Username: ' + v + ' is not a valid Username, the Username mast contain at least 4 chars.');
    if (!/^([A-Za-z0-9]|[A-Za-z0-9][A-Za-z0-9\-]+[A-Za-z0-9])$/.test(v)) return fail(f.userName, 'Username: ' + v + ' is not a valid Username.');
    if (v.indexOf('--') >= 0) return fail(f.userName, 'Username: ' + v + ': Two adjacent hyphens are not valid.');
  }
  v = RemoveSpaces(f.password.value);
  f.password.value = v;
  if (v != '') {
    if (v.length < 6 || v.length > 32) return fail(f.password, 'Password: ' + ' The Password mast contain 6-32 chars.');
    if (!/^([A-Za-z0-9]|[A-Za-z0-9][A-Za-z0-9\-]+[A-Za-z0-9])$/.test(v)) return fail(f.password, 'Password: ' + v + ' is not a valid Password.');
    if (v.indexOf('--') >= 0) return fail(f.password, 'Password: ' + v + ': Two adjacent hyphens are not valid.');
  }
  if (!f.domain.disabled) {
    v = RemoveSpaces(f.domain.value);
    f.domain.value = v;
    if (v != '' && v != '(none)' && !/^([A-Za-z]|[A-Za-z][A-za-z0-9]|[A-Za-z][A-Za-z0-9\-\.]+[A-Za-z0-9])$/.test(v))
      return fail(f.domain, 'Domain: ' + v + ' is not a valid domain.');
  }
  v = RemoveSpaces(f.keepaliveTimeout.value);
  f.keepaliveTimeout.value = v;
  if (!/^[0-9]+$/.test(v)) return fail(f.keepaliveTimeout, 'Lan Keepalive: ' + v + ' is not a valid integer.');
  var n = parseInt(v, 10);
  if ((n > 0 && n < 100) || n > 32000000)
    return fail(f.keepaliveTimeout, 'LAN Keepalive: Allowable value are 0 (off) and 100 - 32000000 seconds');
  return true;
}
function applyClick() {
  var f = document.forms['conf'];
  if (confirm("Are you sure you want to restart the instrument network? " +
              "(If you click OK, you will not have access to the " +
              "instrument via the web browser until the configuation " +
              "changes take effect.)")) {
    f.ContinueOn.value = 'True';
    f.target = '_self';
    f.action = 'lan_config.fcgi';
    f.submit();
  } else {
    f.ContinueOn.value = 'False';
  }
}
)JS";

// Rows of type 1 render an OFF/ON radio pair and check the value the row data starts with, so data
// "ON" checks ON. Only the Auto TCP IP pair gets handlers that enable or disable the address
// fields in the script.
std::string editRow(int index, const LAN_INFO_ITEM& row) {
  std::string cell;
  const bool isPassword = index == kRowPassword;
  if (row.type == 1) {
    for (const char* v : {"OFF", "ON"}) {
      cell += "<input type=\"radio\" class=\"radiobg\" name=\"" + escapeAttr(row.id) + "\" value=\"" + v + "\"";
      if (row.data.rfind(v, 0) == 0) cell += " checked=\"checked\"";
      // The second character tells "OFF" ('F') from "ON" ('N').
      if (index == kRowAutoTcpIp) cell += std::string(" onclick=\"") + (v[1] == 'F' ? "dhcpOff()" : "dhcpOn()") + "\"";
      cell += " />" + std::string(v) + " ";
    }
  } else {
    // The password field is always rendered empty. The description field shows the stored
    // `description` rather than the row's data.
    const std::string value = isPassword ? std::string() : index == kRowDescription ? description : row.data;
    // maxlength is one less than the size, so a row of width 31 accepts 30 characters.
    cell = "<input type=\"" + std::string(isPassword ? "password" : "text") + "\" name=\"" + escapeAttr(row.id) +
           "\" maxlength=\"" + std::to_string(row.width - 1) + "\" size=\"" + std::to_string(row.width) +
           "\" value=\"" + escapeAttr(value) + "\" />";
  }
  // Label and configured value are HTML-escaped, and the password's configured column stays blank.
  const char* cls = valueCellClass(index);
  return "<tr><td class=\"labelBlue\" align=\"right\">" + escapeHtml(row.label) + "</td><td class=\"" + cls + "\">" +
         escapeHtml(isPassword ? std::string() : row.data) + "</td><td class=\"" + cls + "\">" + cell + "</td></tr>\n";
}

}  // namespace

void fcgi_lan_config(const IWebRequest& request, WebResponse& r, int read_only, const std::string& formToken) {
  fcgi_get_login_data();
  // The tables are refreshed before either view reads them.
  fcgi_configure_tables(2);
  std::string& p = r.body;
  // A non-zero read_only gives the view page, whose button loads login_conf.fcgi into the content
  // frame.
  if (read_only != 0) {
    p += pageHead("Current Network Configuration");
    p += "<script type=\"text/javascript\">\n"
         "function ConfigPage() { parent.frames['content'].location.href = 'login_conf.fcgi'; }\n" +
         helpScript("help/helpViewConfig.html") + "</script>\n" + pageHeadEnd();
    p += "<body>\n<table width=\"100%\" border=\"0\"><tr><td><h1>Current Network Configuration</h1></td>" +
         lxiLogoCell() + "</tr></table>\n";
    p += "<form name=\"viewConf\" method=\"post\" action=\"login_conf.fcgi\">\n"
         "<input type=\"button\" name=\"modConfig\" value=\"Modify Configuration\" "
         "onmouseover=\"window.status='Open editor for network settings'; return true;\" "
         "onclick=\"ConfigPage()\" />\n</form>\n";
    p += "<table border=\"0\" cellspacing=\"1\" cellpadding=\"3\">\n"
         "<tr><td class=\"labelGray\">Parameter</td><td class=\"labelGray\">Currently in use</td></tr>\n";
    // Only the first ten rows of lan_curr_table are shown.
    for (int i = 0; i < 10; ++i) p += nameValueRow(i, lan_curr_table[static_cast<std::size_t>(i)].label, lan_curr_table[static_cast<std::size_t>(i)].data);
    p += "</table>\n</body>\n</html>";
    return;
  }
  // A token passed in is reused; otherwise browserToken derives one from the request and response.
  const std::string token = formToken.empty() ? browserToken(request, r) : formToken;
  // The hidden defaults use the same serial and prefix as fcgi_lan_config_parser, so the script's
  // empty-field defaults match what the server fills in.
  const std::string serial = rowValue(info_table[1].data.c_str());
  p += pageHead("Modify Network Configuration", "style/styleCAMA8Q11.css");
  p += "<script type=\"text/javascript\">" + std::string(kFormScript) + "</script>\n" + pageHeadEnd();
  // ContinueOn is reset on every load. configLoadInit disables the address fields when the second
  // radio, ON, is checked.
  p += "<body onload=\"document.forms['conf'].ContinueOn.value = 'False'; configLoadInit();\">\n";
  p += "<table width=\"100%\" border=\"0\"><tr><td><h1>Modify Network Configuration</h1></td>" + lxiLogoCell() +
       "</tr></table>\n";
  // Apply runs CheckFields first and submits only when the checks pass and the user confirms,
  // after applyClick sets ContinueOn to "True".
  p += "<form name=\"conf\" method=\"post\" action=\"lan_config.fcgi\">\n<p>"
       "<input type=\"button\" name=\"cancelChg\" value=\"Undo Changes\" "
       "onmouseover=\"window.status='Undo any changes made prior to Apply'; return true;\" onclick=\"resetConfig()\" />\n"
       "<input type=\"button\" name=\"DefaultSettings\" value=\"Factory Defaults\" "
       "onmouseover=\"window.status='Set entries to factory default settings'; return true;\" "
       "onclick=\"factoryDefault()\" />\n"
       "<input type=\"button\" name=\"Apply\" value=\"Apply Changes\" "
       "onmouseover=\"window.status='Apply changes: Save and activate configuration changes'; return true;\" "
       "onclick=\"if (CheckFields()) applyClick();\" /></p>\n";
  p += "<input type=\"hidden\" name=\"ContinueOn\" value=\"False\" />\n"
       "<input type=\"hidden\" name=\"defaultHostName\" value=\"" + escapeAttr(serial) + "\" />\n"
       "<input type=\"hidden\" name=\"defaultDescription\" value=\"" + escapeAttr("KE AWG RV5730D " + serial) + "\" />\n"
       "<input type=\"hidden\" name=\"" + std::string(kTokenField) + "\" value=\"" + escapeAttr(token) + "\" />\n";
  p += "<table border=\"0\" cellspacing=\"1\" cellpadding=\"3\">\n"
       "<tr><td class=\"labelGray\">Parameter</td><td class=\"labelGray\">Configured Value</td>"
       "<td class=\"labelGray\">Edit Configuration</td></tr>\n";
  // The first group title comes before the first row. Each row flagged EOG closes its group and
  // starts the next title. The bound on the title count means extra EOG flags add no titles.
  std::size_t title = 0;
  p += "<tr><td colspan=\"3\" class=\"labelGray\">" + escapeHtml(lan_conf_titles[title++]) + "</td></tr>\n";
  for (int i = 0; i < kLanRows; ++i) {
    const auto& row = lan_conf_table[static_cast<std::size_t>(i)];
    p += editRow(i, row);
    if (row.EOG && title < lan_conf_titles.size()) {
      p += "<tr><td colspan=\"3\" class=\"labelGray\">" + escapeHtml(lan_conf_titles[title++]) + "</td></tr>\n";
    }
  }
  // doApply is posted with an empty value.
  p += "</table>\n<input type=\"hidden\" name=\"doApply\" value=\"\" />\n</form>\n";
  // The message is HTML-escaped before it is shown.
  p += "<center><h5>" + escapeHtml(mod_error_msg) + "</h5></center>\n</body>\n</html>";
}

void fcgi_lan_countdown(WebResponse& r) {
  // Counts 30 down to 0 in steps of about one second, which is 31 ticks, then shows the restart
  // message. The seconds are zero-padded, so 5 shows as "05".
  r.body = pageHead("Countdown Page") +
           "<script type=\"text/javascript\">\n"
           "var count = 30;\n"
           "function tick() {\n"
           "  var e = document.getElementById('counter');\n"
           "  if (count >= 0) {\n"
           "    var s = count % 60;\n"
           "    e.innerHTML = 'Please wait ' + (s < 10 ? '0' : '') + s + '<b> Seconds</b>';\n"
           "    count = count - 1;\n"
           "    setTimeout(tick, 999);\n"
           "  } else {\n"
           "    e.innerHTML = '<b>Please restart the remote application with new network configurations.</b>';\n"
           "  }\n"
           "}\n</script>\n" +
           pageHeadEnd() +
           "<body onload=\"tick()\">\n<h1>Restarting Network</h1>\n<div id=\"counter\">Please wait 30<b> Seconds</b></div>\n"
           "</body>\n</html>";
}
