/*
 * FormatSql builds a statement by walking its template once: text between placeholders is copied
 * as it stands, "%%" becomes one percent sign, and each other placeholder is parsed and replaced
 * by the next value in the list. Each value is formatted on its own through sqlite3_mprintf, using
 * only that placeholder's directive, so a quoting conversion such as "%Q" still quotes and escapes
 * the way SQLite does. A wrong kind of value, an unknown conversion, or a value count that differs
 * from the placeholder count ends in Refuse, which throws. StoredId is a separate helper that
 * turns a stored id column's text into a 32-bit id using the same digit rules.
 */
#include "polsett/sql_values.h"

#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <utility>

#include "wrappers/CppSQLite3.h"

namespace polsett {

// A null pointer marks SQL NULL: m_bNull is set and m_strText stays empty, so Text() returns
// nullptr and "%Q" writes NULL.
SqlValue::SqlValue(const char* pszText) : m_bNull(pszText == nullptr) {
  if (pszText != nullptr) m_strText = pszText;
}

// A std::string can never be null, so this constructor always gives a non-NULL text, even when the
// string is empty.
SqlValue::SqlValue(std::string strText) : m_strText(std::move(strText)) {}

namespace {

// Each formatting error is thrown as a CppSQLite3Exception with CPPSQLITE_ERROR, so callers handle
// it like any other SQLite failure.
[[noreturn]] void Refuse(const char* pszWhy) { throw CppSQLite3Exception(CPPSQLITE_ERROR, pszWhy); }

// One placeholder: the text of its printf directive (flags, width,
// precision, length and conversion character) and what it reads.
struct Placeholder {
  std::string strSpec;
  int nLongs = 0;  // 0, 1 ("l") or 2 ("ll")
  char chConversion = 0;
};

// Parses the placeholder that starts at p (just after its '%'); p is left
// after it.
Placeholder ParsePlaceholder(const char*& p) {
  // Example: for "%05lu" the result is spec "%05lu", nLongs 1 and conversion 'u', and p is left on
  // the character after the 'u'.
  Placeholder ph;
  ph.strSpec = "%";
  while (*p != '\0' && std::strchr("-+ 0#!,", *p) != nullptr) ph.strSpec += *p++;
  while (*p >= '0' && *p <= '9') ph.strSpec += *p++;
  if (*p == '.') {
    ph.strSpec += *p++;
    while (*p >= '0' && *p <= '9') ph.strSpec += *p++;
  }
  // At most two 'l's are taken. In "%llld" the third 'l' is read as the conversion character,
  // which AppendValue then refuses as unknown.
  while (*p == 'l' && ph.nLongs < 2) {
    ph.strSpec += *p++;
    ++ph.nLongs;
  }
  // A template that ends right after '%' or partway through a directive throws here, so the parser
  // never reads past the terminator.
  if (*p == '\0') Refuse("Statement template ends inside a placeholder");
  ph.chConversion = *p++;
  ph.strSpec += ph.chConversion;
  return ph;
}

using SqlitePtr = std::unique_ptr<char, decltype(&sqlite3_free)>;

// The 64-bit value is converted to the exact C type that the directive's length modifier and
// signedness tell printf to read. A value outside that type wraps: -1 given to "%u" is printed as
// 4294967295.
char* FormatNumber(const Placeholder& ph, int64_t llValue) {
  const char* pszSpec = ph.strSpec.c_str();
  const bool bSigned = ph.chConversion == 'd' || ph.chConversion == 'i';
  switch (ph.nLongs) {
    case 0:
      return bSigned ? sqlite3_mprintf(pszSpec, static_cast<int>(llValue))
                     : sqlite3_mprintf(pszSpec, static_cast<unsigned int>(llValue));
    case 1:
      return bSigned ? sqlite3_mprintf(pszSpec, static_cast<long>(llValue))
                     : sqlite3_mprintf(pszSpec, static_cast<unsigned long>(llValue));
    default:
      return bSigned ? sqlite3_mprintf(pszSpec, static_cast<long long>(llValue))
                     : sqlite3_mprintf(pszSpec, static_cast<unsigned long long>(llValue));
  }
}

void AppendValue(std::string& strOut, const Placeholder& ph, const SqlValue& value) {
  char* pszText = nullptr;
  // 'c' is counted as a numeric conversion, so it takes a number value and is formatted through
  // FormatNumber as an int.
  if (std::strchr("diuxXoc", ph.chConversion) != nullptr) {
    if (!value.IsNumber()) Refuse("Statement value is not a number");
    pszText = FormatNumber(ph, value.Number());
  } else if (std::strchr("sqQw", ph.chConversion) != nullptr && ph.nLongs == 0) {
    if (value.IsNumber()) Refuse("Statement value is not a text");
    pszText = sqlite3_mprintf(ph.strSpec.c_str(), value.Text());
  } else {
    Refuse("Statement template has an unknown placeholder");
  }
  // The owning pointer frees SQLite's buffer even when Refuse throws on the next line. A null
  // result means sqlite3_mprintf could not allocate.
  SqlitePtr text(pszText, &sqlite3_free);
  if (!text) Refuse("Cannot format the statement text");
  strOut += text.get();
}

}  // namespace

// Example: the template "values (%d, %Q);" with the values {7, nullptr} gives "values (7, NULL);".
// The template "%d%%" with {5} gives "5%".
std::string FormatSql(const char* pszTemplate, const SqlValues& values) {
  std::string strOut;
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
    if (*p == '%') {
      strOut += '%';
      ++p;
      continue;
    }
    const Placeholder ph = ParsePlaceholder(p);
    // Checked before the value is read, so a template with more placeholders than values throws
    // instead of indexing past the end of the list.
    if (nNext == values.size()) Refuse("Statement has more placeholders than values");
    AppendValue(strOut, ph, values[nNext++]);
  }
  // Values left over once the template is fully consumed are also refused, so the counts must
  // match exactly.
  if (nNext != values.size()) Refuse("Statement has fewer placeholders than values");
  return strOut;
}

bool StoredId(const char* pszText, uint32_t& dwId) {
  // Empty or null text is refused, and so is any sign, space or decimal point, because only the
  // digits '0' to '9' are accepted.
  if (pszText == nullptr || *pszText == '\0') return false;
  uint64_t qwValue = 0;
  for (const char* p = pszText; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    qwValue = qwValue * 10 + static_cast<uint64_t>(*p - '0');
    // The check runs after each digit. Because qwValue is at most UINT32_MAX before it is
    // multiplied by 10, the next step cannot overflow 64 bits. Example: "4294967296" fails on its
    // last digit.
    if (qwValue > UINT32_MAX) return false;
  }
  dwId = static_cast<uint32_t>(qwValue);
  return true;
}

}  // namespace polsett
