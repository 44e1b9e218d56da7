/*
 * Returns HTML pieces as strings for the pages to join. pageHead leaves the head open for scripts,
 * so its caller appends pageHeadEnd. Only the title, label and value texts are escaped; the style
 * sheet and help page are inserted as given.
 */
#include "services/webresponder/PageParts.h"

#include "services/webresponder/WebText.h"

std::string pageHead(const std::string& title, const char* styleSheet) {
  return "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\" />\n"
         "<link href=\"" + std::string(styleSheet) + "\" rel=\"stylesheet\" type=\"text/css\" title=\"WebEnabled\" />\n"
         "<title>" + escapeHtml(title) + "</title>\n";
}

std::string bannerRow() {
  return "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\n"
         "<tr><td width=\"230\"><img src=\"graphics/kavor.gif\" alt=\"KE\" width=\"230\" height=\"63\" /></td>"
         "<td class=\"blueBanner\">&nbsp;AWG</td><td class=\"blue\">&nbsp;</td></tr>\n"
         "<tr><td colspan=\"3\" class=\"blueLine\"><img src=\"graphics/filltrans.gif\" alt=\"\" width=\"1\" "
         "height=\"2\" /></td></tr>\n</table>\n";
}

std::string lxiLogoCell() {
  return "<td align=\"right\" valign=\"top\"><img src=\"graphics/lxi.jpg\" alt=\"LXI Compliant\" width=\"93\" "
         "height=\"63\" /></td>";
}

std::string nameValueRow(int index, const std::string& label, const std::string& value, const char* labelWidth,
                         const char* valueWidth) {
  std::string row = "<tr><td class=\"labelBlue\"";
  if (labelWidth != nullptr) row.append(" width=\"").append(labelWidth).append("\"");
  row.append(">").append(escapeHtml(label)).append("</td><td class=\"").append(valueCellClass(index)).append("\"");
  if (valueWidth != nullptr) row.append(" width=\"").append(valueWidth).append("\"");
  row.append(">").append(escapeHtml(value)).append("</td></tr>\n");
  return row;
}

// helpPage goes unchanged into the single-quoted window.open argument.
std::string helpScript(const char* helpPage) {
  return std::string("function getHelp() {\n  window.open('") + helpPage +
         "', 'help', 'width=700,height=450,resizable=yes,scrollbars=yes');\n}\n";
}
