// Entries of the DLP administrator lists from the rows of their tables
// (the live ones or an import file's): integers NULL 0, texts NULL empty,
// by column name.
#ifndef MIRELUND_POLSETT_DLP_LIST_ROWS_H
#define MIRELUND_POLSETT_DLP_LIST_ROWS_H

#include "polsett/dlp/dlp_admnsett_records.h"
#include "wrappers/CppSQLite3.h"

namespace polsett::dlplists {

// A row of DlpGlobalAppWhiteList; ApplicationId is the one identifier,
// OsPlatformId its low byte.
DLP_APP_WHITELIST_ENTRY AppEntry(const CppSQLite3Table& row);

// A row of DlpGlobalDomainWhiteList or DlpGlobalCustomFileTypes.
DLP_ID_NAME_ENTRY IdNameEntry(const CppSQLite3Table& row, const char* pszIdColumn,
                              const char* pszNameColumn);

// A row of DlpGlobalNetShareWhiteList; subfolder_flag its low byte.
DLP_NETSHARE_WHITELIST_ENTRY NetShareEntry(const CppSQLite3Table& row);

}  // namespace polsett::dlplists

#endif
