// Statement text of the section readers and writers. A statement template
// keeps the SQLite printf placeholders it is written with ("%d", "%Q",
// "%lld", ...), but its values are passed as a list and formatted one
// placeholder at a time, each handed to SQLite's printf as exactly the C
// type its conversion reads: "%d" an int, "%u" an unsigned int, "%ld" and
// "%lu" a long, "%lld" and "%llu" a long long. A 32-bit field given to
// "%lu" is therefore widened, never read past. A value of the wrong kind
// for its placeholder, or a count that differs from the placeholders',
// throws CppSQLite3Exception, which the catch of the reader or writer
// reports like any other database error.
#ifndef MIRELUND_POLSETT_SQL_VALUES_H
#define MIRELUND_POLSETT_SQL_VALUES_H

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace polsett {

// One value of a statement: a number, a text, or SQL NULL (a null text,
// which "%Q" writes as NULL).
class SqlValue {
 public:
  template <typename T, std::enable_if_t<std::is_integral<T>::value, int> = 0>
  SqlValue(T nValue) : m_bNumber(true), m_llNumber(static_cast<int64_t>(nValue)) {}
  SqlValue(const char* pszText);
  SqlValue(std::string strText);

  bool IsNumber() const { return m_bNumber; }
  int64_t Number() const { return m_llNumber; }
  // Null for SQL NULL.
  const char* Text() const { return m_bNull ? nullptr : m_strText.c_str(); }

 private:
  bool m_bNumber = false;
  bool m_bNull = false;
  int64_t m_llNumber = 0;
  std::string m_strText;
};

using SqlValues = std::vector<SqlValue>;

// The statement with its placeholders replaced by the values in order;
// "%%" is a percent sign.
std::string FormatSql(const char* pszTemplate, const SqlValues& values);

// A stored id column's text as a statement's "=%lu" with a 32-bit id
// compares it: only a stored integer from 0 to 4294967295 can equal one.
// False for anything else (NULL, a negative or real number, a text).
bool StoredId(const char* pszText, uint32_t& dwId);

}  // namespace polsett

#endif
