// The steps the policy imports share.
#ifndef MIRELUND_ACPOLSET_POLICY_IMPORT_H
#define MIRELUND_ACPOLSET_POLICY_IMPORT_H

#include <platform/win32.h>

#include <string>

#include "wrappers/CppSQLite3.h"

// Merges the export file's DLP global lists (dictionaries, custom file
// types, application, domain and network-share white lists) into
// "rizuvu.db" (pDB) and rewrites the ids inside the file, attached to pDB
// as strAttachName, to the server's, so that the policies copied next
// point to the right entries. Runs inside the import's transaction.
// FALSE with the code of the step that failed (logged).
BOOL ImportDlpGlobalSettingsFromDB(DWORD* pdwError, CppSQLite3DB* pFileDB, CppSQLite3DB* pDB,
                                   const std::string& strAttachName);

#endif
