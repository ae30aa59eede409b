// The one way a table's columns map onto the fields of a packed record: a
// table of entries (column name, field offset and size, conversion kind),
// written once a table and used both to read rows into records and to
// write records as rows.
//
//   const FieldColumn kAgent[] = {
//       FIELD_OF(CLIENTAGENTINFO, guid, Text),
//       FIELD_NAMED(SMTP_SETTINGS_INFO, wszPassword, "Password", Encrypted),
//   };
//
// Reading: the row adapters (fieldrows_mysql.h, fieldrows_sqlite.h) take
// each column by an index found once per result and store its value through
// StoreFieldValue. Writing: a writer walks the table and binds or formats
// each field by its kind (LoadIntegerField, StoredWideText, FieldText); the
// SQLite binder is BindSQLiteFields. Fields sit at any offset of a packed
// record: every access goes through memcpy, never a typed pointer.
//
// A table read and written under a call (fieldcall.h: a policy section's
// lines and error code) may also hold fields reached through an accessor
// (a member path, a std::string), a NULL rule, a cut of its own and hooks:
//
//   FIELD_TYPED(SCHEDULE, Common.ScheduleScan, "scan").LogNull()
#ifndef MIRELUND_SHARED_FIELDTABLE_H
#define MIRELUND_SHARED_FIELDTABLE_H

#include <platform/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

class FieldCall;
namespace mirelund_sql {
class SqlValue;
}

// How a column holds its field; "NULL leaves" means SQL NULL keeps the
// field as the caller set it.
enum class FieldKind : uint8_t {
  Integer,      // 8-, 16- or 32-bit unsigned field: the stored decimal cut to it
  Integer64,    // signed 64-bit field, read like Integer
  Text,         // char field: the text cut to the field; NULL leaves
  Utf8Text,     // the same, a cut never splitting a UTF-8 character
  Utf8Wide,     // UTF-16 field stored as UTF-8 text; NULL leaves
  Utf8Upper,    // the same, its ASCII letters upper-cased when written
  AnsiWide,     // UTF-16 field stored in the ANSI code page, kept if it does not fit
  WideBlob,     // UTF-16 field stored as the blob text of its units; NULL leaves
  Encrypted,    // UTF-16 clear text, enciphered and stored as WideBlob
  Bytes,        // raw bytes stored as they are; NULL leaves
  ZeroedBytes,  // the same, the field zeroed first (also for NULL)
  BlobBytes,    // raw bytes stored as blob text; NULL leaves
  DateSeconds,  // SYSTEMTIME leading the field, as seconds since 1970 (UTC)
  DateMinutes,  // the same with the seconds taken as 0
  SystemTime,   // a whole SYSTEMTIME as seconds since 1970, read into a cleared one
  IPv6,         // eight 16-bit words stored as the full IPv6 text
  Derived,      // written only: the writer makes it from the whole record
  AtoiInteger,  // 8-, 16- or 32-bit field: the text read as atoi reads it (signed 32-bit), cut
  String,       // std::string field (through an accessor): the whole text
  WideString,   // std::u16string field: the blob text of its units up to the first zero
  Custom,       // converted by the column's hooks only
};

// What a text column that is SQL NULL does to its field. Under Clears and
// Logged a value read into a text field replaces all of it: the field is
// zeroed (a string emptied) before the value goes in.
enum class FieldNull : uint8_t {
  Leaves,  // the field stays as the caller set it
  Clears,  // the field is zeroed, a string emptied
  Logged,  // "(%s.%s) is NULL." (table, column) through the call, level 2; the field stays
};

// A column's own conversion, for FieldKind::Custom. The read hook gets the
// column text (null for SQL NULL, unless the NULL rule logs it); the value
// hook gives the statement value of the field. Either returns false to
// fail the call, having logged and set the code itself.
using FieldReadHook = bool (*)(FieldCall& call, const char* pszText, void* pvField);
using FieldValueHook = bool (*)(FieldCall& call, const void* pvField,
                                mirelund_sql::SqlValue* pValue);

// One column and the field it holds. A writer that makes a value of its own
// for the column (a computed column, or a stored form other than the read
// one) finds its rule in nRule (0: none).
struct FieldColumn {
  const char* pszColumn;
  FieldKind eKind;
  uint16_t wOffset;  // of the field in its record
  uint16_t wSize;    // of the field, in bytes
  const char* pszCutLine = nullptr;  // logged besides the usual line when a text is cut
  uint8_t nRule = 0;
  void* (*pfnField)(void* pRecord) = nullptr;  // reaches the field when it is no plain offset
  FieldNull eNull = FieldNull::Leaves;
  uint16_t wMaxChars = 0;  // WideString: the longest text read, cut as into WCHAR[n+1] (0: any)
  FieldReadHook pfnRead = nullptr;
  FieldValueHook pfnValue = nullptr;

  // The same field under another kind (a 32-bit field read with the
  // 64-bit parse, a wide field stored as UTF-8).
  constexpr FieldColumn As(FieldKind eOther) const {
    FieldColumn column = *this;
    column.eKind = eOther;
    return column;
  }
  constexpr FieldColumn LogNull() const {
    FieldColumn column = *this;
    column.eNull = FieldNull::Logged;
    return column;
  }
  constexpr FieldColumn MaxChars(uint16_t wChars) const {
    FieldColumn column = *this;
    column.wMaxChars = wChars;
    return column;
  }
  constexpr FieldColumn Hooks(FieldReadHook pfnReadHook, FieldValueHook pfnValueHook) const {
    FieldColumn column = As(FieldKind::Custom);
    column.pfnRead = pfnReadHook;
    column.pfnValue = pfnValueHook;
    return column;
  }
};

// A column table, or a run of one.
struct FieldTable {
  const FieldColumn* pColumns;
  size_t nCount;

  template <size_t N>
  constexpr FieldTable(const FieldColumn (&aColumns)[N]) : pColumns(aColumns), nCount(N) {}
  constexpr FieldTable(const FieldColumn* pFirst, size_t nColumns)
      : pColumns(pFirst), nCount(nColumns) {}
  const FieldColumn* begin() const { return pColumns; }
  const FieldColumn* end() const { return pColumns + nCount; }
  // The table without its first nSkip columns.
  constexpr FieldTable From(size_t nSkip) const {
    return FieldTable(pColumns + nSkip, nCount - nSkip);
  }
};

// The field of a column inside a record.
inline void* FieldIn(void* pRecord, const FieldColumn& column) {
  if (column.pfnField != nullptr) return column.pfnField(pRecord);
  return static_cast<unsigned char*>(pRecord) + column.wOffset;
}
inline const void* FieldIn(const void* pRecord, const FieldColumn& column) {
  return FieldIn(const_cast<void*>(pRecord), column);
}

// "first, <column>, ..." for the column list of a statement.
std::string ColumnNames(const char* pszFirst, const FieldTable& table);

// How many of the nUnits UTF-16 units at pUnits fit into nMax without
// splitting a surrogate pair.
size_t WideUnitsFitting(const void* pUnits, size_t nUnits, size_t nMax);

// The value of an integer field (1, 2 or 4 bytes unsigned, 8 signed).
int64_t LoadIntegerField(const void* pvField, size_t cbField);

// Stores one stored value into its field: pszValue is the column's text
// (null for SQL NULL), cbValue its byte length (read for Bytes only).
// False when the value cannot be converted (logged): a text that is not
// UTF-8, a password that does not decipher, a Custom column (its hooks
// read under a call). A Derived column stores nothing. The NULL rule is
// the caller's (fieldcall.h): here a NULL text leaves its field.
bool StoreFieldValue(const FieldColumn& column, const char* pszValue, size_t cbValue,
                     void* pRecord);

// The text a wide field is stored as: UTF-8 (Utf8Wide and Utf8Upper, the
// letters as they are), the blob text (WideBlob) or the enciphered blob
// text (Encrypted); false when it cannot be made (only the cipher logs).
bool StoredWideText(const FieldColumn& column, const void* pRecord, std::string& strOut);

template <typename T>
struct NoFieldKind : std::false_type {};

// The kind a field's type implies: integers of up to 32 bits read as atoi
// reads them, but a DWORD (unsigned 32 bits) and 64-bit ones with the
// 64-bit parse, so that every value a DWORD holds reads back whole; char
// arrays as UTF-8 text cut on a character boundary; WCHAR arrays and
// strings of UTF-16 units, and BYTE arrays, as blob text; a SYSTEMTIME as
// minutes since 1970.
template <typename Declared>
constexpr FieldKind FieldKindOf() {
  using T = std::remove_cv_t<std::remove_reference_t<Declared>>;
  if constexpr (std::is_same<T, std::string>::value) {
    return FieldKind::String;
  } else if constexpr (std::is_same<T, std::u16string>::value) {
    return FieldKind::WideString;
  } else if constexpr (std::is_same<T, SYSTEMTIME>::value) {
    return FieldKind::DateMinutes;
  } else if constexpr (std::is_array<T>::value) {
    using E = std::remove_extent_t<T>;
    if constexpr (std::is_same<E, char>::value) return FieldKind::Utf8Text;
    else if constexpr (std::is_same<E, WCHAR>::value) return FieldKind::WideBlob;
    else if constexpr (std::is_same<E, BYTE>::value) return FieldKind::BlobBytes;
    else static_assert(NoFieldKind<T>::value, "no column kind for this array");
  } else if constexpr (std::is_integral<T>::value) {
    if constexpr (sizeof(T) == 8) return FieldKind::Integer64;
    else if constexpr (sizeof(T) == 4 && std::is_unsigned<T>::value) return FieldKind::Integer;
    else return FieldKind::AtoiInteger;
  } else {
    static_assert(NoFieldKind<T>::value, "no column kind for this field type");
  }
}

// A column named like its field.
#define FIELD_OF(Record, member, kind) \
  FieldColumn { #member, FieldKind::kind, offsetof(Record, member), sizeof(Record::member) }
// A column and the field of Record it holds, under a name of its own.
#define FIELD_NAMED(Record, member, column, kind) \
  FieldColumn { column, FieldKind::kind, offsetof(Record, member), sizeof(Record::member) }
// A column and the field of Record it holds (a member, or a member path
// such as Common.ScheduleScan), of the kind its type implies, reached
// through an accessor; a NULL text clears the field.
#define FIELD_TYPED(Record, field, column)                                              \
  FieldColumn {                                                                         \
    column, FieldKindOf<decltype(std::declval<Record&>().field)>(), 0,                  \
        sizeof(std::declval<Record&>().field), nullptr, 0,                              \
        [](void* pvRecord) -> void* { return &static_cast<Record*>(pvRecord)->field; }, \
        FieldNull::Clears                                                               \
  }

#endif
