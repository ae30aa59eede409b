// The DLP administrator lists of "rizuvu.db" (DlpGlobalAppWhiteList,
// DlpGlobalDomainWhiteList, DlpGlobalCustomFileTypes,
// DlpGlobalNetShareWhiteList), which policies select in their DLP settings,
// and the export files that carry chosen entries of one list to another
// server.
//
// An id list of a request (a delete's ItemIdList, an export's pszIdList) is
// decimal ids separated by commas; an empty text selects nothing and any
// other text is refused with 1 before anything is written.
#ifndef MIRELUND_POLSETT_DLP_ADMNSETT_H
#define MIRELUND_POLSETT_DLP_ADMNSETT_H

#include <platform/win32.h>

#include "polsett/dlp/dlp_admnsett_records.h"
#include "wrappers/CppSQLite3.h"

// The whole list of request->DlpListType (DlpOperation 0), in table order,
// as a new std::vector of DLP_APP_WHITELIST_ENTRY (kind 0),
// DLP_ID_NAME_ENTRY (1, 2) or DLP_NETSHARE_WHITELIST_ENTRY (3) handed out
// untyped; the caller releases it with DBDlpFreeAdmnSettData. An empty
// list: TRUE, code 11, *ppData NULL. A database error: FALSE, code 9,
// *ppData NULL.
ORV_EXPORT bool WINAPI DBDlpGetAdmnSettData(const DLP_ADMNSETT_REQUEST* request, void** ppData,
                                            DWORD* pdwError);

// One change of a list (add, edit, delete or import) on a connection of
// its own.
ORV_EXPORT bool WINAPI DBDlpSetAdmnSettData(DLP_ADMNSETT_REQUEST* request, DWORD* pdwError);

// Releases what the get handed out for the same DlpListType. A kind above
// 3 or a NULL pData frees nothing and gives TRUE.
ORV_EXPORT bool WINAPI DBDlpFreeAdmnSettData(const DLP_ADMNSETT_REQUEST* request, void* pData,
                                             DWORD* pdwError);

// Writes the entries of the ids into a new export file of the list (its
// path to the caller's buffer of cchExportFile characters).
ORV_EXPORT bool WINAPI DBDlpAdmnSettExport(DWORD DlpListType, const char* pszIdList,
                                           WCHAR* pwszExportFile, DWORD cchExportFile,
                                           DWORD* pdwError);

// Adds every entry of an export file of the list as an import request, in
// one transaction: duplicates are skipped, any other failure rolls all
// back. A file from a newer product version is refused with 16.
ORV_EXPORT bool WINAPI DBDlpAdmnSettImport(DWORD DlpListType, const WCHAR* pwszImportFile,
                                           DWORD* pdwError);

// One change on an open connection to "rizuvu.db":
// - add (1) and import (4): refused with 10 when the name (applications:
//   the identifier or, on add, the name) exists in exactly that spelling;
//   an imported application whose name exists is renamed "<name>_<n>" and
//   the request's ApplicationName holds the new name; the new entry gets
//   the next free id. Both run in the caller's transaction, if any;
// - edit (2): refused with 10 when another entry has the name, letter case
//   aside; then ItemId's entry takes the name (network shares: path and
//   flag) and the policies that select it with DLP and the list on get new
//   GUIDs;
// - delete (3): the selections and entries of ItemIdList, the policies
//   that selected them with DLP and the list on get new GUIDs.
// Edit and delete run in a transaction of their own and mirror the renewed
// policies to MySQL after the commit (a failed mirror only logged).
BOOL DlpSetAdmnSettData(DLP_ADMNSETT_REQUEST* request, DWORD* pdwError, CppSQLite3DB* db);

#endif
