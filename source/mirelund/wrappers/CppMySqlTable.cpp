// A stored MySQL result with a current row, read the way the library reads
// its SQLite tables. The values are read in place from the client library's
// buffer (CMySqlResult); names find their columns through the result's
// index of names.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "wrappers/CppMySql.h"

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int64_t* pYear, unsigned* pMonth, unsigned* pDay) {
  // Shifts the day count so that day 0 is 1 March of year 0. Years then begin in March, which puts
  // any leap day at the end of a year. For example, 1970-01-01 (z = 0) becomes 719468.
  z += 719468;
  // Splits the days into 400-year eras of 146097 days. Subtracting 146096 first makes the division
  // round down for negative counts, so z = -1 gives era -1.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Year of the era, from 0 to 399, with the leap days of every 4th, 100th and 400th year taken
  // out. For 1970-01-01, doe is 135080, so yoe is 369 and doy is 306.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month counted from March, from 0 to 11. For doy 306 it is 10, which maps to January, day 1,
  // year 369 + 1600 + 1 = 1970.
  const unsigned mp = (5 * doy + 2) / 153;
  *pDay = doy - (153 * mp + 2) / 5 + 1;
  *pMonth = mp < 10 ? mp + 3 : mp - 9;
  *pYear = static_cast<int64_t>(yoe) + era * 400 + (*pMonth <= 2 ? 1 : 0);
}

// Reads a text made only of the digits 0 to 9; false for anything else or
// a value too large to be a time.
bool ParseSeconds(const char* pszText, int64_t* pSeconds) {
  // Null and empty texts are refused, as is any sign, blank or decimal point.
  if (pszText == nullptr || *pszText == '\0') return false;
  int64_t value = 0;
  for (const char* p = pszText; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    // The bound is checked before multiplying, so value * 10 + 9 can never overflow int64_t.
    if (value > (INT64_MAX - 9) / 10) return false;
    value = value * 10 + (*p - '0');
  }
  *pSeconds = value;
  return true;
}

}  // namespace

// The copy shares the same stored result, but its cache of row lengths is marked stale because
// m_lengths itself is not assigned.
CppMySqlTable& CppMySqlTable::operator=(const CppMySqlTable& other) {
  if (this == &other) return *this;
  m_result = other.m_result;
  m_nLengthsRow = -1;
  m_bPending = other.m_bPending;
  m_dwUserValue = other.m_dwUserValue;
  m_pfnCallback = other.m_pfnCallback;
  return *this;
}

// Copies of the table share this const result. The lengths cache is marked stale so the next
// fieldLength fetches the new result's lengths.
void CppMySqlTable::assignResult(MySqlResultPtr result) {
  // The result stays with the argument until the new holder exists.
  m_result = std::make_shared<const CMySqlResult>(std::move(result));
  m_nLengthsRow = -1;
}

const CMySqlResult& CppMySqlTable::result() const {
  // A static empty holder, so result() always yields a reference, even before any result is
  // assigned.
  static const CMySqlResult kNoResult{MySqlResultPtr()};
  return m_result ? *m_result : kNoResult;
}

int CppMySqlTable::fieldCount() {
  // With zero rows this gives 0, so every column index check fails and throws, even when the
  // result has columns.
  return result().numRows() == 0 ? 0 : static_cast<int>(result().numFields());
}

int CppMySqlTable::numRows() { return static_cast<int>(result().numRows()); }

const char* CppMySqlTable::nameOfField(int nCol) {
  if (nCol < 0 || nCol >= fieldCount())
    throw CppMySqlException("Specified column number is invalid");
  return result().fieldName(static_cast<unsigned>(nCol));
}

MYSQL_ROW CppMySqlTable::currentRow() const {
  // Throws on an empty result as well, since any row index is then past the end.
  if (m_dwCurrentRow >= result().numRows())
    throw CppMySqlException("Invalid row index requested");
  return result().row(m_dwCurrentRow);
}

// An unknown name throws as MySQL++ did for its rows.
const char* CppMySqlTable::valueByName(const char* pszField) {
  MYSQL_ROW row = currentRow();
  const int nCol = result().columnOf(pszField);
  // columnOf gives a negative index for a name that is not in the result.
  if (nCol < 0) throw mysqlpp::BadFieldName(pszField != nullptr ? pszField : "");
  return row[nCol];
}

const char* CppMySqlTable::valueByColumn(int nCol) {
  // The column is checked before the row, so an invalid column reports its own error first.
  if (nCol < 0 || nCol >= fieldCount()) throw CppMySqlException("Invalid field index requested");
  return currentRow()[nCol];
}

// SQL NULL reads as a null pointer, so fieldIsNull can tell it from text.
const char* CppMySqlTable::fieldText(const char* pszField) { return valueByName(pszField); }

const char* CppMySqlTable::fieldText(int nCol) { return valueByColumn(nCol); }

int CppMySqlTable::getIntField(const char* pszField, int) {
  const char* pszText = fieldText(pszField);
  // SQL NULL and non-numeric text both read as 0. The second argument is not used by these
  // overloads.
  return pszText ? std::atoi(pszText) : 0;
}

int CppMySqlTable::getIntField(int nCol, int) {
  const char* pszText = fieldText(nCol);
  return pszText ? std::atoi(pszText) : 0;
}

double CppMySqlTable::getFloatField(const char* pszField, double) {
  const char* pszText = fieldText(pszField);
  return pszText ? std::atof(pszText) : 0.0;
}

double CppMySqlTable::getFloatField(int nCol, double) {
  const char* pszText = fieldText(nCol);
  return pszText ? std::atof(pszText) : 0.0;
}

// Never hands out a null pointer: an SQL NULL reads as an empty text.
const char* CppMySqlTable::getStringField(const char* pszField, const char*) {
  const char* pszText = fieldText(pszField);
  return pszText ? pszText : "";
}

const char* CppMySqlTable::getStringField(int nCol, const char*) {
  const char* pszText = fieldText(nCol);
  return pszText ? pszText : "";
}

bool CppMySqlTable::fieldIsNull(const char* pszField) { return fieldText(pszField) == nullptr; }

bool CppMySqlTable::fieldIsNull(int nCol) { return fieldText(nCol) == nullptr; }

void CppMySqlTable::setRow(int nRow) {
  // Negative rows are refused here because m_dwCurrentRow is unsigned.
  if (nRow < 0 || nRow >= numRows()) throw CppMySqlException("Invalid row index requested");
  m_dwCurrentRow = static_cast<uint32_t>(nRow);
}

int CppMySqlTable::getIntField(int nRow, const char* pszField, int nNullValue) {
  // These row-taking overloads leave the table on nRow after they return. They give nNullValue,
  // not 0, for SQL NULL.
  setRow(nRow);
  return fieldIsNull(pszField) ? nNullValue : getIntField(pszField, nNullValue);
}

int CppMySqlTable::getIntField(int nRow, int nCol, int nNullValue) {
  setRow(nRow);
  return fieldIsNull(nCol) ? nNullValue : getIntField(nCol, nNullValue);
}

int64_t CppMySqlTable::getInt64Field(int nRow, const char* pszField, int nNullValue) {
  setRow(nRow);
  const char* pszText = fieldText(pszField);
  // Base 10 only, so a leading "0x" or "0" prefix is not read as hex or octal.
  return pszText ? std::strtoll(pszText, nullptr, 10) : static_cast<int64_t>(nNullValue);
}

int64_t CppMySqlTable::getInt64Field(int nRow, int nCol, int nNullValue) {
  setRow(nRow);
  const char* pszText = fieldText(nCol);
  return pszText ? std::strtoll(pszText, nullptr, 10) : static_cast<int64_t>(nNullValue);
}

const char* CppMySqlTable::getStringField(int nRow, const char* pszField,
                                          const char* pszNullValue) {
  setRow(nRow);
  const char* pszText = fieldText(pszField);
  return pszText ? pszText : pszNullValue;
}

const char* CppMySqlTable::getStringField(int nRow, int nCol, const char* pszNullValue) {
  setRow(nRow);
  const char* pszText = fieldText(nCol);
  return pszText ? pszText : pszNullValue;
}

// Seconds since 1970 as "14 Nov 2023 (22:13:20)" in UTC; any other text is
// handed back as it is.
const char* CppMySqlTable::formatTime(const char* pszText, char* pszBuffer, int nSize) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int64_t seconds = 0;
  // For example, 1700000000 seconds gives day 19675 and 80000 seconds into that day, that is
  // 22:13:20.
  if (!ParseSeconds(pszText, &seconds)) return pszText;
  int64_t year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(seconds / 86400, &year, &month, &day);
  // Years above 9999 are handed back unchanged, which keeps the year field to at most four digits.
  if (year > 9999) return pszText;
  const int64_t secOfDay = seconds % 86400;
  const int n = std::snprintf(pszBuffer, static_cast<size_t>(nSize), "%u %s %lld (%02d:%02d:%02d)",
                              day, kMonths[month - 1], static_cast<long long>(year),
                              static_cast<int>(secOfDay / 3600),
                              static_cast<int>(secOfDay / 60 % 60),
                              static_cast<int>(secOfDay % 60));
  // A failed or truncated write returns the original text, so a cut-off date is never returned.
  if (n < 0 || n >= nSize) return pszText;
  return pszBuffer;
}

const char* CppMySqlTable::getDateTimeString(int nRow, const char* pszField, char* pszBuffer,
                                             int nSize, const char* pszNullText) {
  // Refused arguments return null before setRow, so the current row is left unchanged.
  if (pszBuffer == nullptr || nSize <= 0 || pszField == nullptr) return nullptr;
  setRow(nRow);
  const char* pszText = fieldText(pszField);
  return pszText ? formatTime(pszText, pszBuffer, nSize) : pszNullText;
}

const char* CppMySqlTable::getDateTimeString(int nRow, int nCol, char* pszBuffer, int nSize,
                                             const char* pszNullText) {
  if (pszBuffer == nullptr || nSize <= 0) return nullptr;
  setRow(nRow);
  const char* pszText = fieldText(nCol);
  return pszText ? formatTime(pszText, pszBuffer, nSize) : pszNullText;
}

void CppMySqlTable::invokeCallback() {
  // The flag is cleared before the call, so the callback sees the previous value and may set it
  // again.
  const uint8_t bPrevious = m_bPending;
  m_bPending = 0;
  if (m_pfnCallback != nullptr) m_pfnCallback(m_dwUserValue, this, bPrevious);
}

int CppMySqlTable::fieldLength(const char* pszField) {
  // Called only for its exceptions: an invalid row or an unknown name throws here, as with a read
  // by name.
  valueByName(pszField);  // the row and name checks of a read by name
  return fieldLength(result().columnOf(pszField));
}

int CppMySqlTable::fieldLength(int nCol) {
  // SQL NULL has length 0, and reaching this point also confirms that the row and column are
  // valid.
  if (valueByColumn(nCol) == nullptr) return 0;
  // Lengths are fetched once per row and reused. The -1 set on assignment forces a fetch after
  // each new result.
  if (m_nLengthsRow != m_dwCurrentRow) {
    result().lengthsOf(m_dwCurrentRow, m_lengths);
    m_nLengthsRow = m_dwCurrentRow;
  }
  return static_cast<int>(m_lengths[static_cast<size_t>(nCol)]);
}
