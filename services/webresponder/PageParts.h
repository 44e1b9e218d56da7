#pragma once
// The parts that every page shares: XHTML 1.0 Transitional in iso-8859-1 with the
// "WebEnabled" style sheet, the banner row of pages in a window of their own, the LXI
// logo cell, name/value rows and the help window.
#include <string>

// "<!DOCTYPE ...><html><head>" up to and including the <title>; the caller adds its
// scripts and closes the head with pageHeadEnd().
std::string pageHead(const std::string& title, const char* styleSheet = "style/style.css");
inline std::string pageHeadEnd() { return "</head>\n"; }

// The maker's logo, the blue banner "AWG" and the blue line below.
std::string bannerRow();
// The LXI logo at the top right of pages inside the site's frames.
std::string lxiLogoCell();
// One name/value row: the label cell "labelBlue" and a value cell "dataWhite" (even
// index) or "dataGray" (odd); both texts are escaped here.
std::string nameValueRow(int index, const std::string& label, const std::string& value,
                         const char* labelWidth = nullptr, const char* valueWidth = nullptr);
// The value cell class of a row index.
inline const char* valueCellClass(int index) { return index % 2 == 0 ? "dataWhite" : "dataGray"; }
// A getHelp() script opening a help page in the window 'help' of 700 by 450.
std::string helpScript(const char* helpPage);
