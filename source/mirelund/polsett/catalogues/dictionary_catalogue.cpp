// The dictionary catalogue handed out whole, and its release.
#include <new>

#include "internal/internal.h"
#include "polsett/catalogues/dictionary_columns.h"
#include "polsett/frame/section_call.h"
#include "polsett/frame/section_rows.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "polsett/polsett.h"

using polsett::SectionCall;

namespace unguarded {

bool DlpGetGlobalDictionaries(std::vector<DLP_DICTIONARY_INFO>** ppvtDictionaries,
                              DWORD* pdwError) {
  bool bNoTable = false;
  const BOOL bRead = polsett::RunReader(
      DBLOG_HERE, polsett::kOneLine, &g_RizUvuDB, pdwError, [&](SectionCall& call) {
        if (!exportentry::Open(
                call.Site(), pdwError, {ppvtDictionaries},
                exportentry::kOpening.Entry(exportentry::kNoEntry).Joint().Missing("NULL Params")))
          return false;
        if (!OpenDatabase(pdwError)) {
          call.Log(DBLOG_ERROR, "OpenDatabase failed.");
          return false;
        }
        *ppvtDictionaries = new (std::nothrow) std::vector<DLP_DICTIONARY_INFO>();
        if (*ppvtDictionaries == nullptr) {
          call.Log(DBLOG_ERROR, "Memory Allocation Failed.");
          return false;
        }
        if (IsTableExists(&call.Db(), pdwError, "DlpGlobalDictionary") < 0) {
          call.Log(DBLOG_INFO, "TABLE_NAME_DLP_GLOBAL_DICTIONARY doesn't exist. so returning TRUE.");
          bNoTable = true;
          return true;
        }
        // A failed read leaves the vector, as far as it got, to the caller.
        CppSQLite3Table rows = call.Load("select * from DlpGlobalDictionary;", {});
        return polsett::ReadRows(call, "DlpGlobalDictionary", rows, polsett::DictionaryColumns(),
                                 **ppvtDictionaries, polsett::SkipNone);
      });
  if (bRead && bNoTable) *pdwError = ERR_MIRELUND_NO_RECORD;
  return bRead;
}

bool DlpFreeGlobalDictionaries(std::vector<DLP_DICTIONARY_INFO>** ppvtDictionaries,
                               DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {ppvtDictionaries},
                         exportentry::kOpening.Missing("NULL parameter received.")))
    return false;
  delete *ppvtDictionaries;
  *ppvtDictionaries = nullptr;
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

}  // namespace unguarded

bool WINAPI DlpGetGlobalDictionaries(std::vector<DLP_DICTIONARY_INFO>** ppvtDictionaries,
                                     DWORD* pdwError) {
  return GuardedExport(__func__, pdwError, [&] {
    return unguarded::DlpGetGlobalDictionaries(ppvtDictionaries, pdwError);
  });
}

bool WINAPI DlpFreeGlobalDictionaries(std::vector<DLP_DICTIONARY_INFO>** ppvtDictionaries,
                                      DWORD* pdwError) {
  return GuardedExport(__func__, pdwError, [&] {
    return unguarded::DlpFreeGlobalDictionaries(ppvtDictionaries, pdwError);
  });
}
