/*
 * Formats SQL statement text from a printf-style template and a list of values, and reads stored
 * numeric ids. FormatSql copies the template and parses each directive with ParseDirective. It
 * then checks the next value against that directive and formats it with sqlite3_mprintf. Every
 * mismatch throws CppSQLite3Exception instead of giving text. StoredId accepts only plain decimal
 * digits that fit in 32 bits.
 */
#include "shared/sqlformat.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "wrappers/CppSQLite3.h"

namespace mirelund_sql {

// A null pointer makes a NULL value; any other pointer makes a text value.
SqlValue::SqlValue(const char* pszText) : m_bNull(pszText == nullptr) {
  if (pszText != nullptr) m_strText = pszText;
}

SqlValue::SqlValue(std::string strText) : m_strText(std::move(strText)) {}

namespace {

// Every formatting error goes through here, so FormatSql never returns partial text.
[[noreturn]] void Refuse(const char* pszWhy) { throw CppSQLite3Exception(CPPSQLITE_ERROR, pszWhy); }

// One directive: its text (flags, width, precision, length and conversion
// character) and what it reads.
struct Directive {
  std::string strSpec;
  int nLongs = 0;  // 0, 1 ("l") or 2 ("ll")
  char chConversion = 0;

  bool IsText() const { return std::strchr("sqQw", chConversion) != nullptr; }
  bool IsInteger() const { return std::strchr("diuxXoc", chConversion) != nullptr; }
  bool IsSigned() const {
    return chConversion == 'd' || chConversion == 'i' || chConversion == 'c';
  }
  // The width of the C type the directive reads: int or long (64 bits).
  int Bits() const { return nLongs == 0 ? 32 : 64; }
};

// Parses the directive that starts at p (just after its '%'); p is left
// after it.
Directive ParseDirective(const char*& p) {
  // Flags, width, precision and up to two 'l' are copied into strSpec as written. For example,
  // "%-10lld" gives nLongs 2 and the conversion 'd'.
  Directive d;
  d.strSpec = "%";
  while (*p != '\0' && std::strchr("-+ 0#!,", *p) != nullptr) d.strSpec += *p++;
  while (*p >= '0' && *p <= '9') d.strSpec += *p++;
  if (*p == '.') {
    d.strSpec += *p++;
    while (*p >= '0' && *p <= '9') d.strSpec += *p++;
  }
  while (*p == 'l' && d.nLongs < 2) {
    d.strSpec += *p++;
    ++d.nLongs;
  }
  // A template that ends after the '%', flags or length has no conversion character to read.
  if (*p == '\0') Refuse("Statement template ends inside a placeholder");
  d.chConversion = *p++;
  d.strSpec += d.chConversion;
  return d;
}

// An integer fits when its value fits in the bits its directive reads, as
// a signed or an unsigned number: nothing of it is cut.
void CheckInteger(const Directive& d, const SqlValue& value) {
  if (value.IsText()) Refuse("Statement value is not a number");
  // A directive with any 'l' counts as 64 bits here, so any number passes; only a directive
  // without 'l' is range-checked.
  if (d.Bits() == 64) return;
  const uint64_t qwBits = value.RawBits();
  // A signed value fits from INT32_MIN up to UINT32_MAX, so both -1 and 4294967295 pass. An
  // unsigned value fits up to 0xFFFFFFFF.
  const bool bFits = value.IsSigned()
                         ? static_cast<int64_t>(qwBits) >= INT32_MIN &&
                               static_cast<int64_t>(qwBits) <= static_cast<int64_t>(UINT32_MAX)
                         : qwBits <= 0xFFFFFFFFull;
  if (!bFits) Refuse("Statement value is wider than its placeholder");
}

char* FormatInteger(const Directive& d, uint64_t qwBits) {
  const char* pszSpec = d.strSpec.c_str();
  // The bits are cast to the C type that the directive's length reads, so sqlite3_mprintf gets the
  // argument type its conversion expects. For example, "%u" with 4294967295 is passed as an
  // unsigned int.
  switch (d.nLongs) {
    case 0:
      return d.IsSigned() ? sqlite3_mprintf(pszSpec, static_cast<int>(qwBits))
                          : sqlite3_mprintf(pszSpec, static_cast<unsigned int>(qwBits));
    case 1:
      return d.IsSigned() ? sqlite3_mprintf(pszSpec, static_cast<long>(qwBits))
                          : sqlite3_mprintf(pszSpec, static_cast<unsigned long>(qwBits));
    default:
      return d.IsSigned() ? sqlite3_mprintf(pszSpec, static_cast<long long>(qwBits))
                          : sqlite3_mprintf(pszSpec, static_cast<unsigned long long>(qwBits));
  }
}

void AppendValue(std::string& strOut, const Directive& d, const SqlValue& value) {
  char* pszText = nullptr;
  if (d.IsInteger()) {
    CheckInteger(d, value);
    pszText = FormatInteger(d, value.RawBits());
  } else if (d.IsText() && d.nLongs == 0) {
    if (!value.IsText()) Refuse("Statement value is not a text");
    pszText = sqlite3_mprintf(d.strSpec.c_str(), value.Text());
  } else {
    // Unknown conversions, and text directives carrying an 'l', end here.
    Refuse("Statement template has an unknown placeholder");
  }
  // The formatted text is freed with sqlite3_free on every path, including the refusal of a null
  // result.
  std::unique_ptr<char, decltype(&sqlite3_free)> text(pszText, &sqlite3_free);
  if (!text) Refuse("Cannot format the statement text");
  strOut += text.get();
}

}  // namespace

std::string FormatSql(const char* pszTemplate, const SqlValues& values) {
  if (pszTemplate == nullptr) Refuse("Cannot format the statement text");
  std::string strOut;
  // nNext counts the values used so far. It must end equal to the number of values, so extra
  // values are an error too.
  size_t nNext = 0;
  const char* p = pszTemplate;
  while (*p != '\0') {
    const char* pszPercent = std::strchr(p, '%');
    if (pszPercent == nullptr) {
      strOut += p;
      break;
    }
    strOut.append(p, pszPercent);
    p = pszPercent + 1;
    // "%%" gives a literal percent sign and uses no value.
    if (*p == '%') {
      strOut += '%';
      ++p;
      continue;
    }
    const Directive d = ParseDirective(p);
    if (nNext == values.size()) Refuse("Statement has more placeholders than values");
    AppendValue(strOut, d, values[nNext++]);
  }
  if (nNext != values.size()) Refuse("Statement has fewer placeholders than values");
  return strOut;
}

// Accepts only a non-empty run of decimal digits. The check after each digit stops at the first
// value over UINT32_MAX, so "4294967296" fails and dwId stays unchanged.
bool StoredId(const char* pszText, uint32_t& dwId) {
  if (pszText == nullptr || *pszText == '\0') return false;
  uint64_t qwValue = 0;
  for (const char* p = pszText; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    qwValue = qwValue * 10 + static_cast<uint64_t>(*p - '0');
    if (qwValue > UINT32_MAX) return false;
  }
  dwId = static_cast<uint32_t>(qwValue);
  return true;
}

}  // namespace mirelund_sql
