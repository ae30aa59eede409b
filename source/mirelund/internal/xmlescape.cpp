#include "shared/textconv.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

// The characters XML 1.0 allows: tab, line feed, carriage return, and
// everything from the blank on except the surrogates, U+FFFE and U+FFFF.
bool XmlAllows(char32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

// The six characters that XML text must not carry as they are, as
// entities; nullptr for every other character.
const char* EntityOf(char32_t c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&apos;";
    case '%': return "&#37;";
    default: return nullptr;
  }
}

// Appends an ASCII character, as its entity where it has one.
void AppendAscii(std::string& out, char32_t c) {
  if (!XmlAllows(c)) {
    out += kReplacementUtf8;
    return;
  }
  const char* pszEntity = EntityOf(c);
  if (pszEntity == nullptr) {
    out.push_back(static_cast<char>(c));
  } else {
    out += pszEntity;
  }
}

void AppendAscii(std::u16string& out, char32_t c) {
  if (!XmlAllows(c)) {
    out.push_back(kReplacement);
    return;
  }
  const char* pszEntity = EntityOf(c);
  if (pszEntity == nullptr) {
    out.push_back(static_cast<char16_t>(c));
    return;
  }
  for (const char* p = pszEntity; *p; ++p) out.push_back(static_cast<char16_t>(*p));
}

// The length of the well-formed UTF-8 sequence at text[i] (2 to 4, its
// code point in c), or 0 for a byte that starts none: a stray continuation
// byte, a cut, overlong or surrogate sequence, or one beyond U+10FFFF.
size_t Utf8Sequence(const std::string& text, size_t i, char32_t& c) {
  struct Lead {
    unsigned char first, last, valueBits;
    size_t nLength;
    char32_t min;  // below it the sequence is overlong
  };
  static constexpr Lead kLeads[] = {
      {0xC2, 0xDF, 0x1F, 2, 0x80}, {0xE0, 0xEF, 0x0F, 3, 0x800}, {0xF0, 0xF4, 0x07, 4, 0x10000}};
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  const Lead* pLead = nullptr;
  for (const Lead& l : kLeads)
    if (lead >= l.first && lead <= l.last) pLead = &l;
  if (pLead == nullptr) return 0;
  const size_t nLength = pLead->nLength;
  const char32_t min = pLead->min;
  c = lead & pLead->valueBits;
  if (i + nLength > text.size()) return 0;
  for (size_t k = 1; k < nLength; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return nLength;
}

}  // namespace

// What XML 1.0 does not allow (controls, U+FFFE, U+FFFF, and bytes that
// are no UTF-8 character) becomes U+FFFD, so the document stays readable.
std::string EscapeXmlString(const std::string& strText) {
  std::string out;
  out.reserve(strText.size());
  for (size_t i = 0; i < strText.size();) {
    const unsigned char byte = static_cast<unsigned char>(strText[i]);
    if (byte < 0x80) {
      AppendAscii(out, byte);
      ++i;
      continue;
    }
    char32_t c = 0;
    const size_t nLength = Utf8Sequence(strText, i, c);
    if (nLength == 0) {
      out += kReplacementUtf8;
      ++i;
      continue;
    }
    if (XmlAllows(c)) {
      out.append(strText, i, nLength);
    } else {
      out += kReplacementUtf8;
    }
    i += nLength;
  }
  return out;
}

// The same for UTF-16, where a lone surrogate is replaced and a pair kept.
std::u16string EscapeXmlStringW(const std::u16string& wstrText) {
  std::u16string out;
  out.reserve(wstrText.size());
  for (size_t i = 0; i < wstrText.size(); ++i) {
    const char16_t c = wstrText[i];
    if (c < 0x80) {
      AppendAscii(out, c);
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wstrText.size() &&
               wstrText[i + 1] >= 0xDC00 && wstrText[i + 1] <= 0xDFFF) {
      out.push_back(c);
      out.push_back(wstrText[++i]);
    } else {
      out.push_back(XmlAllows(c) ? c : kReplacement);
    }
  }
  return out;
}
