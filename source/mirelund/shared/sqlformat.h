// The one way the library builds statement text. A template keeps SQLite's
// printf directives ("%d", "%lu", "%lld", "%s", "%q", "%Q", "%w", ...) and
// its values are typed: each value is handed to SQLite's printf as exactly
// the C type its directive reads ("%d" an int, "%u" an unsigned int, "%ld"
// and "%lu" a long, "%lld" and "%llu" a long long), so a 32-bit field given
// to "%lu" is widened, never read past, and no caller casts for it.
//
// A value fits its directive when it is a text for "%s", "%q", "%Q" or "%w"
// (a null text is SQL NULL for "%Q"), or an integer for "%d", "%u", "%x"
// ... whose value fits in the bits the directive reads, as a signed or an
// unsigned number: it is read as the directive's type, as a DWORD given to
// "%d" always was, and never cut. A value that does not fit, or a count of
// values that differs from the directives', throws CppSQLite3Exception,
// which an export's frame reports as a failed query.
//
// The text is the same for SQLite and for MySQL: the MySQL connection
// doubles its backslashes when the server's SQL mode reads them as escapes.
#ifndef MIRELUND_SHARED_SQLFORMAT_H
#define MIRELUND_SHARED_SQLFORMAT_H

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace mirelund_sql {

// One value of a statement: an integer with its signedness, or a text (a
// null text is SQL NULL).
class SqlValue {
 public:
  template <typename T, std::enable_if_t<std::is_integral<T>::value, int> = 0>
  SqlValue(T nValue)
      : m_eKind(std::is_signed<T>::value ? Kind::Signed : Kind::Unsigned),
        m_qwBits(std::is_signed<T>::value ? static_cast<uint64_t>(static_cast<int64_t>(nValue))
                                          : static_cast<uint64_t>(nValue)) {}
  SqlValue(const char* pszText);
  SqlValue(std::string strText);

  bool IsText() const { return m_eKind == Kind::Text; }
  bool IsSigned() const { return m_eKind == Kind::Signed; }
  // The integer's value, sign-extended when it is signed.
  uint64_t RawBits() const { return m_qwBits; }
  // Null for SQL NULL.
  const char* Text() const { return m_bNull ? nullptr : m_strText.c_str(); }

 private:
  enum class Kind { Signed, Unsigned, Text };
  Kind m_eKind = Kind::Text;
  uint64_t m_qwBits = 0;
  bool m_bNull = false;
  std::string m_strText;
};

using SqlValues = std::vector<SqlValue>;

// The statement with its directives replaced by the values in order; "%%"
// is a percent sign.
std::string FormatSql(const char* pszTemplate, const SqlValues& values);

// The same with the values given one by one. The values are taken by
// value: many are fields of packed records, which a reference cannot bind.
template <typename... Args>
std::string FormatSql(const char* pszTemplate, Args... args) {
  return FormatSql(pszTemplate, SqlValues{SqlValue(args)...});
}

// A statement text that lives until the next Format or the buffer's end,
// for the code that hands a const char* to the connection.
class SqlText {
 public:
  template <typename... Args>
  const char* Format(const char* pszTemplate, Args... args) {
    m_strText = FormatSql(pszTemplate, args...);
    return m_strText.c_str();
  }
  const char* Text() const { return m_strText.c_str(); }

 private:
  std::string m_strText;
};

// A stored id column's text as a statement's "=%lu" with a 32-bit id
// compares it: only a stored integer from 0 to 4294967295 can equal one.
// False for anything else (NULL, a negative or real number, a text).
bool StoredId(const char* pszText, uint32_t& dwId);

}  // namespace mirelund_sql

#endif
