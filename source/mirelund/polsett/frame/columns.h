// The column tables of the sections: one FieldTable (shared/fieldtable.h)
// a section's main table and each of its list tables, saying which column
// feeds which field; the readers and writers of section_rows.h move every
// value through that table under the section's call (shared/fieldcall.h,
// which gives the conversions), so a section itself holds only the table
// and its statements. A result's rows are read with SQLiteFieldReader
// (shared/fieldrows_sqlite.h).
//
//   const FieldColumn kGeneralColumns[] = {
//       POLSETT_FIELD(GENERAL_SETTINGS, PasswordProtForClient),
//       POLSETT_FIELD(GENERAL_SETTINGS, SelfProtection).LogNull(),
//       POLSETT_COLUMN(SCHD_PATCH_MANAGEMENT_SETTINGS, SchdCommon.ScheduleScan, "scan"),
//   };
//
// The order of a table is the order of the placeholders in the section's
// insert and update statements (the policy id aside). A column's kind
// follows its field's type (FieldKindOf: a DWORD reads with the 64-bit
// parse, whole); .As(FieldKind::Integer) reads any other field of up to 32
// bits with the 64-bit parse too, .As(FieldKind::Utf8Wide) stores a
// wide field as UTF-8 text. A text column that is SQL NULL empties its
// field, or, with .LogNull(), logs "(%s.%s) is NULL." (table, column) at
// level 2 and keeps the field. .Hooks() gives a column a conversion of its
// own (a password's cipher).
#ifndef MIRELUND_POLSETT_COLUMNS_H
#define MIRELUND_POLSETT_COLUMNS_H

#include "shared/fieldcall.h"
#include "shared/fieldrows_sqlite.h"
#include "shared/fieldtable.h"
#include "shared/sqlformat.h"

namespace polsett {

// The element of a list is itself the field (a list of texts).
template <typename Element>
constexpr FieldColumn ElementColumn(const char* pszColumn) {
  return FieldColumn{pszColumn, FieldKindOf<Element>(), 0, sizeof(Element), nullptr, 0,
                     [](void* p) -> void* { return p; }, FieldNull::Clears};
}

// A column table bound to the record, or the part of a record, it
// describes: {kColumns, pRecord} or {kSchdHead, &pRecord->SchdCommon}.
// Writers bind a const record; they only read through it.
struct Fields {
  FieldTable set;
  void* pRecord;

  template <typename R>
  Fields(const FieldTable& columns, R* p) : set(columns), pRecord(p) {}
  template <typename R>
  Fields(const FieldTable& columns, const R* p) : set(columns), pRecord(const_cast<R*>(p)) {}
};

// Appends the statement values of the bound fields, in column order
// (AppendFieldValues).
inline bool AppendValues(FieldCall& call, const Fields& fields, mirelund_sql::SqlValues& values) {
  return AppendFieldValues(call, fields.set, fields.pRecord, values);
}

}  // namespace polsett

// A column named like its field.
#define POLSETT_FIELD(Record, field) FIELD_TYPED(Record, field, #field)
// A column and the field (a member, or a member path such as
// SchdCommon.ScheduleScan) of Record that it feeds.
#define POLSETT_COLUMN(Record, field, column) FIELD_TYPED(Record, field, column)

#endif
