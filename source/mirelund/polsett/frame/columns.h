// The column-to-field tables of the sections. A section lists, for its main
// table and for each list table, which column feeds which field; the
// readers and writers of section_rows.h move every value through that
// table, so a section itself holds only the table and its statements.
//
//   const polsett::Column kGeneralColumns[] = {
//       POLSETT_FIELD(GENERAL_SETTINGS, PasswordProtForClient),
//       POLSETT_FIELD(GENERAL_SETTINGS, SelfProtection).LogNull(),
//       POLSETT_COLUMN(SCHD_PATCH_MANAGEMENT_SETTINGS, SchdCommon.ScheduleScan, "scan"),
//   };
//
// The order of a table is the order of the placeholders in the section's
// insert and update statements (the policy id aside). The conversion
// follows the field's type:
//
//   field                        reading the column              writing
//   BYTE, WORD, DWORD            atoi (signed 32-bit), cut to     number
//                                the field; NULL gives 0
//   int64_t, or .As64()          _atoi64, cut to the field        number
//   char[N]                      bounded copy; a longer text is   text
//                                cut at a UTF-8 character
//                                boundary and the cut logged
//   std::string                  whole                           text
//   WCHAR[N]                     the blob text form of UTF-16     blob text form
//                                units, cut like char[N]
//   WCHAR[N] with .Utf8()        UTF-8 text                       UTF-8 text
//   std::u16string               the blob text form of UTF-16     blob text form
//                                units up to the first zero;
//                                .MaxChars(n) cuts like WCHAR[n+1]
//   BYTE[N]                      the blob text form of bytes      blob text form
//   SYSTEMTIME                   64-bit seconds since 1970 (UTC)  the same, seconds
//                                with the seconds dropped; 0 or   dropped; a date that
//                                less leaves the field            does not convert is 0
//
// A text column that is SQL NULL empties its field, or, with .LogNull(),
// logs "(%s.%s) is NULL." (table, column) at level 2 and keeps the field.
// .Hooks() gives a column a conversion of its own (a password's cipher);
// with .LogNull() the hook sees no NULL, which is logged and kept instead.
//
// Fields sit at any offset of a packed record: every access goes through
// memcpy, never through a typed pointer to the field.
#ifndef MIRELUND_POLSETT_COLUMNS_H
#define MIRELUND_POLSETT_COLUMNS_H

#include <platform/win32.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "shared/sqlformat.h"
#include "wrappers/CppSQLite3.h"

namespace polsett {

class SectionCall;

enum class Conv : BYTE {
  Integer,
  Integer64,
  CharArray,
  String,
  WideBlob,
  WideUtf8,
  WideString,
  ByteBlob,
  ScheduleTime,
  Custom,
};

// A column's own conversion. The read hook gets the column text (null for
// SQL NULL); the value hook gives the statement value of the field. Either
// returns false to fail the call, having logged and set the code itself.
using ReadHook = bool (*)(SectionCall& call, const char* pszText, void* pvField);
using ValueHook = bool (*)(SectionCall& call, const void* pvField, mirelund_sql::SqlValue* pValue);

template <typename T>
struct DependentFalse : std::false_type {};

// The conversion a field's type implies.
template <typename Declared>
constexpr Conv ConvFor() {
  using T = std::remove_cv_t<std::remove_reference_t<Declared>>;
  if constexpr (std::is_same<T, std::string>::value) {
    return Conv::String;
  } else if constexpr (std::is_same<T, std::u16string>::value) {
    return Conv::WideString;
  } else if constexpr (std::is_same<T, SYSTEMTIME>::value) {
    return Conv::ScheduleTime;
  } else if constexpr (std::is_array<T>::value) {
    using E = std::remove_extent_t<T>;
    if constexpr (std::is_same<E, char>::value) return Conv::CharArray;
    else if constexpr (std::is_same<E, WCHAR>::value) return Conv::WideBlob;
    else if constexpr (std::is_same<E, BYTE>::value) return Conv::ByteBlob;
    else static_assert(DependentFalse<T>::value, "no column conversion for this array");
  } else if constexpr (std::is_integral<T>::value) {
    return sizeof(T) == 8 ? Conv::Integer64 : Conv::Integer;
  } else {
    static_assert(DependentFalse<T>::value, "no column conversion for this field type");
  }
}

// One column and the field it feeds.
struct Column {
  const char* pszName;
  Conv eConv;
  size_t cbField;
  void* (*pfnField)(void* pRecord);  // the field inside a record
  bool bLogNull = false;
  ReadHook pfnRead = nullptr;
  ValueHook pfnValue = nullptr;
  size_t nMaxChars = 0;  // std::u16string: the longest text read (0: any)

  // A 32-bit field read with the 64-bit parse.
  constexpr Column As64() const { return With(Conv::Integer64); }
  // A wide field stored as UTF-8 text instead of the blob text form.
  constexpr Column Utf8() const { return With(Conv::WideUtf8); }
  constexpr Column LogNull() const {
    Column c = *this;
    c.bLogNull = true;
    return c;
  }
  // A std::u16string read back cut to n UTF-16 units, as into a WCHAR[n+1].
  constexpr Column MaxChars(size_t n) const {
    Column c = *this;
    c.nMaxChars = n;
    return c;
  }
  constexpr Column Hooks(ReadHook pfnReadHook, ValueHook pfnValueHook) const {
    Column c = With(Conv::Custom);
    c.pfnRead = pfnReadHook;
    c.pfnValue = pfnValueHook;
    return c;
  }

 private:
  constexpr Column With(Conv eNew) const {
    Column c = *this;
    c.eConv = eNew;
    return c;
  }
};

// The element of a list is itself the field (a list of texts).
template <typename Element>
constexpr Column ElementColumn(const char* pszColumn) {
  return Column{pszColumn, ConvFor<Element>(), sizeof(Element), [](void* p) -> void* { return p; }};
}

// A column table, or a part of one.
struct ColumnSet {
  const Column* pFirst;
  size_t nCount;

  template <size_t N>
  constexpr ColumnSet(const Column (&aColumns)[N]) : pFirst(aColumns), nCount(N) {}
  constexpr ColumnSet(const Column* pColumns, size_t nColumns) : pFirst(pColumns), nCount(nColumns) {}
  const Column* begin() const { return pFirst; }
  const Column* end() const { return pFirst + nCount; }
};

// A column set bound to the record, or the part of a record, it describes:
// {kColumns, pRecord} or {kSchdHead, &pRecord->SchdCommon}. Writers bind a
// const record; they only read through it.
struct Fields {
  ColumnSet set;
  void* pRecord;

  template <typename R>
  Fields(const ColumnSet& columns, R* p) : set(columns), pRecord(p) {}
  template <typename R>
  Fields(const ColumnSet& columns, const R* p) : set(columns), pRecord(const_cast<R*>(p)) {}
};

// Reads one result into records, the columns resolved once for the result.
class ColumnReader {
 public:
  // pszTable names the table in the NULL lines. A column the result lacks
  // throws "Invalid field name requested".
  ColumnReader(SectionCall& call, const char* pszTable, const CppSQLite3Table& tbl,
               const ColumnSet& columns);

  // Fills the record from the result's current row; false when a hook
  // failed the read.
  bool Read(void* pRecord) const;

 private:
  bool ReadColumn(const Column& col, const char* pszText, void* pvField) const;

  SectionCall& m_call;
  const char* m_pszTable;
  const CppSQLite3Table& m_tbl;
  ColumnSet m_columns;
  std::vector<int> m_vnIndex;
};

// How many of the nUnits UTF-16 units at pUnits fit into nMax without
// splitting a surrogate pair; a cut is logged under the column's name.
size_t FitWideUnits(SectionCall& call, const char* pszColumn, const void* pUnits, size_t nUnits,
                    size_t nMax);
// Appends the statement values of the fields, in column order; false when
// a hook failed. A wide text that is not valid UTF-16 cannot be stored as
// UTF-8 and throws CppSQLite3Exception.
bool AppendValues(SectionCall& call, const Fields& fields, mirelund_sql::SqlValues& values);

}  // namespace polsett

// A column named like its field.
#define POLSETT_FIELD(Record, field) POLSETT_COLUMN(Record, field, #field)
// A column and the field (a member, or a member path such as
// SchdCommon.ScheduleScan) of Record that it feeds.
#define POLSETT_COLUMN(Record, field, column)                                        \
  ::polsett::Column {                                                                \
    column, ::polsett::ConvFor<decltype(std::declval<Record&>().field)>(),           \
        sizeof(std::declval<Record&>().field),                                       \
        [](void* pvRecord) -> void* { return &static_cast<Record*>(pvRecord)->field; } \
  }

#endif
