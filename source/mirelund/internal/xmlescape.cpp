#include "internal/textconv.h"

namespace {

// One pattern for both widths: the six characters that XML text must not
// carry as they are become entities; everything else is copied.
template <typename String>
String Escape(const String& text) {
  using Char = typename String::value_type;
  String out;
  out.reserve(text.size());
  for (Char c : text) {
    const char* pszEntity = nullptr;
    switch (c) {
      case '&': pszEntity = "&amp;"; break;
      case '<': pszEntity = "&lt;"; break;
      case '>': pszEntity = "&gt;"; break;
      case '"': pszEntity = "&quot;"; break;
      case '\'': pszEntity = "&apos;"; break;
      case '%': pszEntity = "&#37;"; break;
      default: break;
    }
    if (!pszEntity) {
      out.push_back(c);
      continue;
    }
    for (const char* p = pszEntity; *p; ++p) out.push_back(static_cast<Char>(*p));
  }
  return out;
}

}  // namespace

std::string EscapeXmlString(const std::string& strText) { return Escape(strText); }

std::u16string EscapeXmlStringW(const std::u16string& wstrText) { return Escape(wstrText); }
