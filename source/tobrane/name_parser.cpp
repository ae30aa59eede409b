#include "name_parser.h"

#include <cctype>
#include <cstdlib>
#include <clocale>
#include <cwctype>
#include <locale.h>

#include <platform/text.h>

namespace tobrane {
namespace {

// A version part longer than this is not a version (and would overflow the
// decimal conversion).
constexpr std::size_t kMaxVersionText = 9;

// Narrow names: a letter of the current C locale.
bool IsLetterAt(const std::string& text, std::size_t i) {
  return std::isalpha(static_cast<unsigned char>(text[i])) != 0;
}

// Wide names: any Unicode letter. The process locale is left alone, so the
// test uses a UTF-8 character-type locale of its own.
bool IsUnicodeLetter(char32_t cp) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (cp < 0x80 || utf8 == static_cast<locale_t>(0))
    return (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z');
  return iswalpha_l(static_cast<wint_t>(cp), utf8) != 0;
}

// A low surrogate is judged together with the high one before it.
bool IsLetterAt(const std::u16string& text, std::size_t i) {
  const char16_t unit = text[i];
  if (unit >= 0xDC00 && unit <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF) {
    const char32_t cp = 0x10000 + ((char32_t(text[i - 1]) - 0xD800) << 10) + (char32_t(unit) - 0xDC00);
    return IsUnicodeLetter(cp);
  }
  return IsUnicodeLetter(unit);
}

// The C runtime's integer conversion: blanks, an optional sign, leading
// digits; no digits give 0. Callers limit the text to nine characters, so
// the value cannot overflow.
int LeadingInteger(const std::string& text) { return std::atoi(text.c_str()); }
int LeadingInteger(const std::u16string& text) { return _wtoi(text.c_str()); }

std::uint8_t LowByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

// "Service 7.4": the text after the last blank, major before its first point,
// minor after it.
template <class Ch>
bool ParseSpacedName(const std::basic_string<Ch>& name, VersionPair& version) {
  const std::size_t blank = name.rfind(Ch(' '));
  if (blank == std::basic_string<Ch>::npos) return false;
  const std::basic_string<Ch> tail = name.substr(blank + 1);
  if (tail.size() > kMaxVersionText) return false;
  const std::size_t point = tail.find(Ch('.'));
  if (point == std::basic_string<Ch>::npos) return false;
  version.bMajor = LowByte(LeadingInteger(tail.substr(0, point)));
  version.bMinor = LowByte(LeadingInteger(tail.substr(point + 1)));
  return true;
}

// "gantrel704.exe", "User704", "Web7": the digits after the last letter of
// the name without its extension. The first character never counts as that
// letter, so a name without one yields everything after its first character.
template <class Ch>
bool ParseJoinedName(const std::basic_string<Ch>& name, bool bShortMeansMajorOnly, VersionPair& version) {
  const std::basic_string<Ch> stem = name.substr(0, name.rfind(Ch('.')));
  std::size_t start = stem.empty() ? 0 : 1;
  for (std::size_t i = stem.size(); i > 1; --i) {
    if (IsLetterAt(stem, i - 1)) {
      start = i;
      break;
    }
  }
  const std::basic_string<Ch> digits = stem.substr(start);
  if (digits.size() > kMaxVersionText) return false;
  const int number = LeadingInteger(digits);
  if (bShortMeansMajorOnly && digits.size() <= 2) {
    version = {LowByte(number), 0};
  } else {
    version = {LowByte(number / 100), LowByte(number % 100)};
  }
  return true;
}

}  // namespace

template <class Ch>
bool ParseVersionedName(unsigned kind, const Ch* pName, VersionPair& version) {
  const std::basic_string<Ch> name(pName);
  if (name.size() >= kMaxVersionedName) return false;
  switch (kind) {
    case 1: case 2: case 3: case 5: case 6: case 8:
      return ParseSpacedName(name, version);
    case 4: case 7: case 10:
      return ParseJoinedName(name, false, version);
    case 9:
      return ParseJoinedName(name, true, version);
    default:
      return false;
  }
}

template bool ParseVersionedName<char>(unsigned, const char*, VersionPair&);
template bool ParseVersionedName<char16_t>(unsigned, const char16_t*, VersionPair&);

}  // namespace tobrane
