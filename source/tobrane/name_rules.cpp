#include "name_rules.h"

#include <algorithm>

namespace tobrane {
namespace {

template <class Ch>
std::basic_string<Ch> Widen(const std::string& ascii) {
  return std::basic_string<Ch>(ascii.begin(), ascii.end());
}

// Version bytes print as unsigned decimal numbers.
template <class Ch>
std::basic_string<Ch> Decimal(std::uint8_t value) {
  return Widen<Ch>(std::to_string(value));
}

// At least two digits, as "%02u" prints them.
template <class Ch>
std::basic_string<Ch> TwoDigits(std::uint8_t value) {
  std::string text = std::to_string(value);
  if (text.size() < 2) text.insert(0, 1, '0');
  return Widen<Ch>(text);
}

// "base 7.4": events, mutexes, windows, registry keys, services, folders.
template <class Ch>
std::basic_string<Ch> SpacedName(const Ch* pBase, VersionPair v) {
  std::basic_string<Ch> name(pBase);
  name += Ch(' ');
  name += Decimal<Ch>(v.bMajor);
  name += Ch('.');
  name += Decimal<Ch>(v.bMinor);
  return name;
}

// "gantrel704.exe": the version digits go before the extension. A base
// without an extension gets them at its end, with the same two-digit minor,
// so that the parser reads the version back.
template <class Ch>
std::basic_string<Ch> InsertedName(const Ch* pBase, VersionPair v) {
  std::basic_string<Ch> name(pBase);
  const std::basic_string<Ch> digits = Decimal<Ch>(v.bMajor) + TwoDigits<Ch>(v.bMinor);
  const std::size_t point = name.rfind(Ch('.'));
  if (point == std::basic_string<Ch>::npos) return name + digits;
  name.insert(point, digits);
  return name;
}

// "base704", or "base7" for web names of a minor 0.
template <class Ch>
std::basic_string<Ch> JoinedName(const Ch* pBase, VersionPair v, bool bDropZeroMinor) {
  std::basic_string<Ch> name(pBase);
  name += Decimal<Ch>(v.bMajor);
  if (!(bDropZeroMinor && v.bMinor == 0)) name += TwoDigits<Ch>(v.bMinor);
  return name;
}

}  // namespace

bool IsKnownNameKind(unsigned kind) { return kind >= 1 && kind <= 10; }

template <class Ch>
bool ComposeVersionedName(unsigned kind, const Ch* pBase, VersionPair version, std::basic_string<Ch>& name) {
  name.clear();
  switch (kind) {
    case 1: case 2: case 3: case 5: case 6: case 8:
      name = SpacedName(pBase, version);
      return true;
    case 4: case 7:
      name = InsertedName(pBase, version);
      return true;
    case 9:
      name = JoinedName(pBase, version, true);
      return true;
    case 10:
      name = JoinedName(pBase, version, false);
      return true;
    default:
      return false;
  }
}

template <class Ch>
bool CopyBounded(const std::basic_string<Ch>& text, Ch* pOut, std::size_t cchCapacity) {
  if (cchCapacity == 0) return false;
  const std::size_t cch = std::min(text.size(), cchCapacity - 1);
  std::copy_n(text.data(), cch, pOut);
  pOut[cch] = Ch(0);
  return cch == text.size();
}

template bool ComposeVersionedName<char>(unsigned, const char*, VersionPair, std::string&);
template bool ComposeVersionedName<char16_t>(unsigned, const char16_t*, VersionPair, std::u16string&);
template bool CopyBounded<char>(const std::string&, char*, std::size_t);
template bool CopyBounded<char16_t>(const std::u16string&, char16_t*, std::size_t);

}  // namespace tobrane
