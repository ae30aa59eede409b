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

namespace {

// The catalogue read into a new vector at *ppvtDictionaries; a missing
// table leaves it empty and sets *pbNoTable.
BOOL ReadDictionaries(const mirelund_log::Site& site,
                      std::vector<DLP_DICTIONARY_INFO>** ppvtDictionaries, bool* pbNoTable,
                      DWORD* pdwError) {
  // Returns the reader's BOOL. ppvtDictionaries is checked first, and only a non-null pointer gets
  // a vector.
  return polsett::RunReader(
      site, polsett::kOneLine, &g_RizUvuDB, pdwError, [&](SectionCall& call) {
        if (!exportentry::Open(
                call.Site(), pdwError, {ppvtDictionaries},
                exportentry::kOpening.Entry(exportentry::kNoEntry).Joint().Missing("NULL Params")))
          return false;
        // The database is opened before the vector is made, so a failed open hands out no vector
        // and leaves *ppvtDictionaries as the caller passed it.
        if (!OpenDatabase(pdwError)) {
          call.Log(DBLOG_ERROR, "OpenDatabase failed.");
          return false;
        }
        *ppvtDictionaries = new (std::nothrow) std::vector<DLP_DICTIONARY_INFO>();
        if (*ppvtDictionaries == nullptr) {
          call.Log(DBLOG_ERROR, "Memory Allocation Failed.");
          return false;
        }
        // A negative result means the table is missing. The empty vector stays with the caller,
        // and the flag lets DlpGetGlobalDictionaries set ERR_MIRELUND_NO_RECORD after the reader
        // has returned.
        if (IsTableExists(&call.Db(), pdwError, "DlpGlobalDictionary") < 0) {
          call.Log(DBLOG_INFO, "TABLE_NAME_DLP_GLOBAL_DICTIONARY doesn't exist. so returning TRUE.");
          *pbNoTable = true;
          return true;
        }
        // A failed read leaves the vector, as far as it got, to the caller.
        CppSQLite3Table rows = call.Load("select * from DlpGlobalDictionary;", {});
        // ReadRows appends to the fresh vector, so entries come out in table order.
        return polsett::ReadRows(call, "DlpGlobalDictionary", rows, polsett::DictionaryColumns(),
                                 **ppvtDictionaries, polsett::SkipNone);
      });
}

}  // namespace

bool WINAPI DlpGetGlobalDictionaries(std::vector<DLP_DICTIONARY_INFO>** ppvtDictionaries,
                                     DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    bool bNoTable = false;
    const BOOL bRead = ReadDictionaries(site, ppvtDictionaries, &bNoTable, pdwError);
    // Code 11 is set only when the read succeeded and the table was missing; a failed read keeps
    // the reader's code.
    if (bRead && bNoTable) *pdwError = ERR_MIRELUND_NO_RECORD;
    return bRead != FALSE;
  });
}

bool WINAPI DlpFreeGlobalDictionaries(std::vector<DLP_DICTIONARY_INFO>** ppvtDictionaries,
                                      DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {ppvtDictionaries},
                           exportentry::kOpening.Missing("NULL parameter received.")))
      return false;
    // Deleting a null vector does nothing, so a caller whose *ppvtDictionaries is already null
    // still gets success. Clearing the pointer keeps a second call from releasing the same vector
    // twice.
    delete *ppvtDictionaries;
    *ppvtDictionaries = nullptr;
    return exportentry::Succeed(site, pdwError);
  });
}
