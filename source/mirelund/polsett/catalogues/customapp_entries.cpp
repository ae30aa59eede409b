// The custom-application exports of the management server, on the smaller
// CUSTOM_APP_ENTRY record (ordinals 72 to 74).
#include <new>

#include "internal/internal.h"
#include "polsett/frame/blob_text.h"
#include "polsett/catalogues/customapp.h"
#include "polsett/catalogues/customapp_columns.h"
#include "polsett/frame/section_call.h"
#include "polsett/frame/section_rows.h"
#include "shared/dbscope.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "polsett/polsett.h"

using mirelund_sql::SqlValues;
using polsett::SectionCall;

namespace {

// The conditions under which an entry still describes its row, in the
// order of CustomAppEntryColumns.
#define POLSETT_ENTRY_MATCH                                                               \
  "ApplicationId=%u AND SubCategoryId=%u AND CategoryId=%u AND ApplicationName=%Q AND " \
  "ProcessName=%Q AND AppType=%u;"

// Sets the new name, process name and category, then takes the six match values: nine
// placeholders, filled in that order by EditEntry. SubCategoryId and AppType keep their stored
// values.
const char kEditApp[] =
    "update AppCtrlCustomApps set ApplicationName=%Q,ProcessName=%Q,CategoryId=%u where " POLSETT_ENTRY_MATCH;
// DeleteEntry runs this before any delete, so an entry that no longer matches leaves both its row
// and its signatures in place.
const char kFindApp[] = "select ApplicationId from AppCtrlCustomApps where " POLSETT_ENTRY_MATCH;
const char kDeleteApp[] = "delete from AppCtrlCustomApps where " POLSETT_ENTRY_MATCH;

// The six values come out in CustomAppEntryColumns order, which POLSETT_ENTRY_MATCH follows
// placeholder for placeholder. Reordering one without the other binds values to the wrong
// conditions.
SqlValues MatchValues(SectionCall& call, const CUSTOM_APP_ENTRY& entry) {
  SqlValues values;
  polsett::AppendValues(call, polsett::Fields(polsett::CustomAppEntryColumns(), &entry), values);
  return values;
}

// These statements are logged (level 1) before they run.
int LogAndRun(SectionCall& call, const char* pszTemplate, const SqlValues& values) {
  // Formatting before running means the logged text is exactly the text that runs. The statement's
  // result is passed back, and EditEntry reads 0 as no row matched.
  const std::string& strSql = call.Format(pszTemplate, values);
  call.Log(DBLOG_ERROR, "%s", strSql.c_str());
  return call.Db().runStatement(strSql.c_str());
}

// Opens the shared connection. On failure the error code is whatever OpenDatabase set, and this
// function only adds the two log lines.
bool OpenShared(SectionCall& call, DWORD* pdwError) {
  if (OpenDatabase(pdwError)) return true;
  call.Log(DBLOG_ERROR, "OpenDatabase failed.");
  call.Log(DBLOG_ERROR, "Exit");
  return false;
}

// An entry's signatures go only with its row: an entry that no longer
// matches (the application was changed meanwhile) deletes nothing.
void DeleteEntry(SectionCall& call, const CUSTOM_APP_ENTRY& entry) {
  call.LogWide(DBLOG_ERROR, "Delete Process Name  : %S", WideFieldText(entry.wszProcessName));
  const SqlValues match = MatchValues(call, entry);
  if (call.Load(kFindApp, match).numRows() == 0) {
    call.Log(DBLOG_WARN, "ApplicationId (%u) does not match its row; nothing deleted.",
             static_cast<unsigned>(entry.ApplicationId));
    return;
  }
  // Signatures are keyed by ApplicationId alone, so they go first, right after the match is
  // confirmed. The row itself is then deleted under the full match.
  LogAndRun(call, "delete from AppCtrlCustomAppsSignature where ApplicationId=%u;",
            {entry.ApplicationId});
  LogAndRun(call, kDeleteApp, match);
}

void ReadEntries(SectionCall& call, std::vector<CUSTOM_APP_ENTRY>& vtEntries) {
  CppSQLite3Table apps = call.Load("select * from AppCtrlCustomApps;", {});
  // ReadRows appends, so entries already in the vector are kept, and only those from nFirst on are
  // logged.
  const size_t nFirst = vtEntries.size();
  polsett::ReadRows(call, "AppCtrlCustomApps", apps, polsett::CustomAppEntryColumns(), vtEntries,
                    polsett::SkipNone);
  for (size_t i = nFirst; i < vtEntries.size(); ++i)
    call.LogWide(DBLOG_ERROR, "Process Name : %S", WideFieldText(vtEntries[i].wszProcessName));
}

// The openings inside a section's frame, which has logged the entry line.
constexpr exportentry::ExportOpening kInFrame = exportentry::kOpening.Entry(exportentry::kNoEntry);

bool EditEntry(const mirelund_log::Site& site, const CUSTOM_APP_ENTRY& stOld,
               const CUSTOM_APP_ENTRY& stNew, DWORD* pdwError) {
  return polsett::RunWriter(
      site, polsett::kOneLine, &g_RizUvuDB, pdwError, [&](SectionCall& call) {
        // Passes true as the arguments flag because this export takes its records by value, so
        // there is no pointer to refuse.
        if (!exportentry::Open(call.Site(), pdwError, true, kInFrame)) return false;
        if (!OpenShared(call, pdwError)) return false;
        call.LogWide(DBLOG_ERROR, "stNewCustmApp.wszProcessName : %S",
                     WideFieldText(stNew.wszProcessName));
        // For an entry renamed from A to B, B goes into the set part and A from stOld into the
        // where clause, so a row that was changed meanwhile is left alone.
        SqlValues values{polsett::EncodeWideField(stNew.ApplicationName),
                         polsett::EncodeWideField(stNew.wszProcessName), stNew.CategoryId};
        const SqlValues match = MatchValues(call, stOld);
        values.insert(values.end(), match.begin(), match.end());
        // No matching row is only a warning. The export still returns true, so the caller cannot
        // tell from the result that nothing changed.
        if (LogAndRun(call, kEditApp, values) == 0) {
          call.Log(DBLOG_WARN, "ApplicationId (%u) does not match its row; nothing changed.",
                   static_cast<unsigned>(stOld.ApplicationId));
        }
        return true;
      });
}

bool DeleteEntries(const mirelund_log::Site& site, const std::vector<CUSTOM_APP_ENTRY>* pvtApps,
                   DWORD* pdwError) {
  dbscope::CSqliteFile file;
  return polsett::RunWriter(
      site, polsett::kOneLine, file.get(), pdwError, [&](SectionCall& call) {
        // A null vector pointer is refused before any connection is opened.
        if (!exportentry::Open(call.Site(), pdwError, {pvtApps},
                               kInFrame.Joint().Missing("NULL parameter")))
          return false;
        // A connection of its own: statements of other threads on the shared
        // one must not land inside this transaction.
        if (!file.Open(DB_TYPE_RIZUVU, pdwError)) {
          call.Log(DBLOG_ERROR, "OpenDatabase failed.");
          call.Log(DBLOG_ERROR, "Exit");
          return false;
        }
        // All deletions for the vector share this transaction and are committed together once the
        // loop ends.
        dbscope::CSqliteTransaction transaction(file.get());
        // Entries are handled one by one: one that no longer matches is skipped with a warning,
        // and the rest are still deleted.
        for (const CUSTOM_APP_ENTRY& entry : *pvtApps) DeleteEntry(call, entry);
        transaction.Commit();
        return true;
      });
}

bool ReadAll(const mirelund_log::Site& site, std::vector<CUSTOM_APP_ENTRY>** ppvtApps,
             DWORD* pdwError) {
  return polsett::RunReader(
      site, polsett::kOneLine, &g_RizUvuDB, pdwError, [&](SectionCall& call) {
        if (!exportentry::Open(
                call.Site(), pdwError, {ppvtApps},
                kInFrame.Joint().Missing("NULL parameter", exportentry::kKeepError).EndLine("Exit")))
          return false;
        *ppvtApps = new (std::nothrow) std::vector<CUSTOM_APP_ENTRY>();
        // The vector is allocated before the database opens, so a failed open below still returns
        // with it at *ppvtApps.
        if (*ppvtApps == nullptr) {
          call.Log(DBLOG_ERROR, "Memory allocation failed.");
          call.Log(DBLOG_ERROR, "Exit");
          return false;
        }
        if (!OpenShared(call, pdwError)) return false;
        // A missing table is not a failure: the call returns true with an empty vector and sets no
        // error code of its own.
        if (!call.Db().hasTable("AppCtrlCustomApps")) {
          call.Log(DBLOG_ERROR, "CustomApps table does not exists.");
          return true;
        }
        try {
          ReadEntries(call, **ppvtApps);
        } catch (...) {
          // A failed read hands out nothing.
          delete *ppvtApps;
          *ppvtApps = nullptr;
          throw;
        }
        return true;
      });
}

}  // namespace

bool WINAPI EditCustomApplication(CUSTOM_APP_ENTRY stOldCustmApp, CUSTOM_APP_ENTRY stNewCustmApp,
                                  DWORD* pdwError) {
  // The log site is captured here, in the exported function, and handed down to the section that
  // does the work.
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError,
                       [&] { return EditEntry(site, stOldCustmApp, stNewCustmApp, pdwError); });
}

bool WINAPI DeleteCustomApplication(const std::vector<CUSTOM_APP_ENTRY>* pvtApps,
                                    DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] { return DeleteEntries(site, pvtApps, pdwError); });
}

bool WINAPI GetCustomApplication(std::vector<CUSTOM_APP_ENTRY>** ppvtApps, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] { return ReadAll(site, ppvtApps, pdwError); });
}
