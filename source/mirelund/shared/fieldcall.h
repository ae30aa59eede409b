// A column table read and written under a call: the call's own lines take
// the NULL lines and the cuts of the blob kinds, and a Custom column's
// hooks get the call to log and to set its error code. The policy sections
// read and write their tables this way (their call logs under the section
// function's name).
//
//   field kind    reading a text                        statement value
//   AtoiInteger   atoi (signed 32-bit), cut; NULL 0      the number
//   Integer(64)   the 64-bit parse, cut; NULL 0          the number
//   Utf8Text      cut at a UTF-8 character boundary      the text
//   String        whole                                  the text
//   WideBlob      blob text of UTF-16 units, cut         blob text
//   Utf8Wide      UTF-8 text, cut                        UTF-8 text
//   WideString    blob text of units up to the first     blob text
//                 zero; MaxChars(n) cuts as WCHAR[n+1]
//   BlobBytes     blob text of bytes, cut                blob text
//   DateMinutes   seconds since 1970 (UTC), seconds      the same, seconds
//                 dropped; 0 or less leaves the field    dropped; 0 when it
//                                                        does not convert
//   Custom        the read hook                          the value hook
//
// Each cut is logged ("Value of column %s cut to fit its field (%zu to %zu
// characters)." or "bytes"), and the text kinds follow the column's NULL
// rule; under Logged a Custom column's NULL is logged and kept instead of
// reaching its hook.
#ifndef MIRELUND_SHARED_FIELDCALL_H
#define MIRELUND_SHARED_FIELDCALL_H

#include <platform/types.h>

#include <cstddef>

#include "shared/fieldtable.h"
#include "shared/sqlformat.h"

// The call a table is read or written in.
class FieldCall {
 public:
  // A line of the call (printf rules of the C library).
  virtual void Log(DWORD dwLevel, const char* pszFormat, ...)
      __attribute__((format(printf, 3, 4))) = 0;
  // The code the call gives back.
  virtual void SetError(DWORD dwCode) = 0;

 protected:
  ~FieldCall() = default;
};

// WideUnitsFitting, with a cut logged under the column's name.
size_t FitWideUnits(FieldCall& call, const char* pszColumn, const void* pUnits, size_t nUnits,
                    size_t nMax);

// One column's text (null for SQL NULL) into its field of the record;
// pszTable names the table in the NULL line. False when a hook failed.
bool ReadFieldUnder(FieldCall& call, const char* pszTable, const FieldColumn& column,
                    const char* pszText, void* pRecord);

// Appends the statement values of the record's fields, in column order;
// false when a hook failed. A wide text that is not valid UTF-16 cannot be
// stored as UTF-8 and throws CppSQLite3Exception.
bool AppendFieldValues(FieldCall& call, const FieldTable& table, const void* pRecord,
                       mirelund_sql::SqlValues& values);

#endif
