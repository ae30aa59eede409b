// The custom applications of application control behind their exports
// (polsett/polsett.h): the catalogue read and written on a caller's
// connection, as the settings import and the utility exports use it.
#ifndef MIRELUND_POLSETT_CUSTOMAPP_H
#define MIRELUND_POLSETT_CUSTOMAPP_H

#include <platform/win32.h>

#include <string>
#include <vector>

#include "polsett/catalogues/customapp_records.h"
#include "wrappers/CppSQLite3.h"

// --- Internal functions.

// Appends every application of the catalogue on pDB ("rizuvu.db" or an
// export file), with its signatures, in table order. A catalogue without a
// ProcessName column (an older database) gives every record dwAppType 2.
// FALSE: 9 for a database error, a missing table or a stored signature or
// version longer than its field (the records read so far stay).
bool GetGlobalCustomAppCtrlData(CppSQLite3DB* pDB, std::vector<CUSTOMIZED_APPLICATION>* pvtApps,
                                DWORD* pdwError);

// Stores the records on pDB inside the caller's transaction: an application
// already in the catalogue gets its SubCategoryId, CategoryId, name and
// process name updated; one that is not is inserted whole under its own
// ApplicationId with all its signatures, unless its name is taken (10).
// FALSE: 10, or 1 for a database error; the caller rolls back.
bool SetGlobalCustomAppCtrlData(CppSQLite3DB* pDB,
                                const std::vector<CUSTOMIZED_APPLICATION>* pvtApps,
                                DWORD* pdwError);

// Adds one application on the shared connection (g_RizUvuDB, opened by the
// caller), making the two tables when missing. A name already in the
// catalogue adds no row: TRUE, and an application known by signature
// (dwAppType 2) gains its first signature. A new application is inserted
// with an id of the database's choosing and, for dwAppType 2, its first
// signature. FALSE: 1 for dwAppType 2 without a signature, for a database
// error or when the new row cannot be found again; 10 when the first
// signature is stored under any application already; or the table
// creator's code.
bool AddCustomApplication(const CUSTOMIZED_APPLICATION* pApp, DWORD* pdwError);

// Merges the catalogue of an export file (pvtApps, read from it with
// GetGlobalCustomAppCtrlData) into the live one of pDB, whose connection has
// the file attached as strSchema, inside the caller's transaction, and
// renumbers the file's selections (strSchema.AppCtrlApps) to the live ids:
// - every application first moves to the temporary id 1000000 + its
//   position (the vector keeps these ids), so a new live id can never meet
//   another application's old one;
// - an application known live by name (exact comparison) gives its
//   selections the live ApplicationId and CategoryId and adds nothing;
// - a new one is inserted with all its signatures, and its selections
//   follow its new id.
// FALSE: 1 for a database error (logged with its statement) or a new row
// not found again, or the table creator's code; the caller rolls back.
bool AddCustomApplicationEx(CppSQLite3DB* pDB, std::vector<CUSTOMIZED_APPLICATION>* pvtApps,
                            const std::string& strSchema, DWORD* pdwError);

// --- Exports of the management server (ordinals 72 to 74), on the shared
// connection, which they open themselves.

#endif
