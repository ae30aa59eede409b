// The DLP global lists of a policy export file merged before its policies
// are copied.
#include "acpolset/policy_import.h"
#include "polsett/dlp/dlp.h"
#include "shared/dblog.h"

// Reads the DLP global data from the file, adds it to the server's database, then rewrites the ids
// in the database attached as strAttachName. The steps run in that order, and any failing step
// stops the rest, leaving its code in *pdwError.
BOOL ImportDlpGlobalSettingsFromDB(DWORD* pdwError, CppSQLite3DB* pFileDB, CppSQLite3DB* pDB,
                                   const std::string& strAttachName) {
  DLP_GLOBAL_IMPORT_DATA data;
  DBLOG(DBLOG_INFO, "Entry.");
  if (!GetDLPGlobalImportDataFromDB(pFileDB, pdwError, &data)) {
    DBLOG(DBLOG_WARN, "GetDLPGlobalImportDataFromDB failed Error(%lu)",
          static_cast<unsigned long>(*pdwError));
    return FALSE;
  }
  if (!AddDLPGlobalImportDataToDB(&data, pdwError, pDB)) {
    DBLOG(DBLOG_WARN, "AddDLPGlobalImportDataToDB failed Error(%lu)",
          static_cast<unsigned long>(*pdwError));
    return FALSE;
  }
  if (!ChangeDlpGlobalImportInfoInDB(&data, pDB, strAttachName, pdwError)) {
    DBLOG(DBLOG_WARN, "ChangeDictionariesInfoInDB failed Error(%lu)",
          static_cast<unsigned long>(*pdwError));
    return FALSE;
  }
  DBLOG(DBLOG_INFO, "Exit.");
  return TRUE;
}
