#pragma once
// Escaping of every value that goes into a page, one function per context.
#include <string>
#include <string_view>

// Text of an element: & < > " ' as character references.
std::string escapeHtml(std::string_view text);
// A quoted attribute value: the same set, so the quote cannot end the attribute.
std::string escapeAttr(std::string_view text);
// The inside of a JavaScript string literal (single or double quoted): quotes,
// backslashes, line ends, '<', '>', '&' and every byte outside printable ASCII as \xNN,
// so "</script>" cannot end the script.
std::string escapeJsString(std::string_view text);
