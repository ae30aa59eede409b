// The steps inside the administrator settings store's three exports over
// "hestoril.db" (acadmnst/acadmnst.h). Records, module ids and the filter
// are in acadmnst/records.h.
#ifndef MIRELUND_ACADMNST_ADMIN_STORE_H
#define MIRELUND_ACADMNST_ADMIN_STORE_H

#include <platform/win32.h>

#include "acadmnst/acadmnst.h"
#include "acadmnst/records.h"
#include "wrappers/CppSQLite3.h"

// The record the reader of a module returns, zero-filled but for the
// initial values of its shape; false for 17 and ids above 25, or when the
// allocation fails.
bool AllocateStructure(void** ppOut, const HESTORIL_FILTER* pFilter, DWORD dwModuleId,
                       BYTE bSubType);
// Frees a record of AllocateStructure's shape for the same filter and
// module and clears the pointer; a null record is success.
bool FreeStructure(const HESTORIL_FILTER* pFilter, DWORD dwModuleId, void** ppRecord);

// Sorts an SQLite error into the family's error code; some errors leave
// the code as it was.
void SortSQLiteError(const CppSQLite3Exception& e, DWORD* pdwError);

// The end of a read that met an SQLite error: logged "SQL error => (%s)",
// sorted into the code; false.
bool FailWithSQLiteError(const CppSQLite3Exception& e, DWORD* pdwError);

// Reads one module into the allocated record.
bool GetAdminSetting(void** ppRecord, DWORD* pdwError, CppSQLite3DB* pDB, DWORD dwModuleId,
                     const HESTORIL_FILTER* pFilter);
// One query of a read: its text, the table whose columns it returns, and
// whether it fills one record or a list and may come back empty.
struct READ_PLAN {
  const char* pszQuery;
  DWORD dwTableId;
  bool bSingleRow;
  bool bEmptyAllowed;
};
// Loads the plan's query and copies its rows into the record; an empty
// result that is not allowed gives error 1. SQLite errors throw.
bool RunReadPlan(CppSQLite3DB* pDB, void** ppRecord, const READ_PLAN& plan, DWORD* pdwError);
// Fills the record from a loaded result: the first row of a single-row
// read, one element a row of a list.
bool CopyGetDataFromDb(void** ppRecord, DWORD dwTableId, bool bSingleRow, CppSQLite3Table& tbl);

// Writes one module's record, in one transaction.
bool SetAdminSetting(void** ppRecord, DWORD* pdwError, CppSQLite3DB* pDB, DWORD dwModuleId,
                     const HESTORIL_FILTER* pFilter, DWORD dwSubType);
// Binds the record's fields to the prepared statement and runs it, once
// an element for the lists.
bool CopySetDataToDb(CppSQLite3Statement& stmt, void** ppRecord, DWORD dwTableId,
                     const HESTORIL_FILTER* pFilter);

// The filter's decisions on a record's shape.
bool IsOneUser(const HESTORIL_FILTER* pFilter);
bool HasFilterFlag(const HESTORIL_FILTER* pFilter, BYTE bFlag);

#endif
