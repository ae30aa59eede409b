// Application control of files older than "5.3": the global catalogue and
// every policy's selections renumbered to today's ids, in one transaction
// of the working copy. An old id that one of the maps has no entry for
// counts as removed from the catalogue: its row is logged and left out.
#include <platform/win32.h>

#include "grppol/grppol.h"
#include "polimport/appctrl_maps.h"
#include "polimport/convert_work.h"
#include "internal/internal.h"
#include "shared/dbscope.h"

namespace convert_policies {

namespace {

using appctrl_ids::NewApplicationId;
using appctrl_ids::NewCategoryId;
using appctrl_ids::NewSubCategoryId;
using Lookup = bool (*)(int64_t, WORD*);

// Begin, commit and rollback texts handed to dbscope::CSqliteTransaction in RenumberAppControl,
// which wraps the whole renumbering.
constexpr dbscope::SqliteTransactionTexts kRenumbering = {"begin transaction;",
                                                          "commit transaction;", "rollback;"};
// An old application id that is skipped whatever its map entry holds.
constexpr int64_t kRemovedApplication = 636;
// The old sub-category under which selections hold user-added applications, whose ids bypass the
// application map.
constexpr int64_t kUserAddedSubCategory = 1;
constexpr int kLastOldCategory = 15;

// Every table the renumbering refills. Each is emptied first, so the copies below start from empty
// tables rather than adding to the rows already in the working copy.
constexpr const char* kEmptied[] = {"AppCtrlCustomApps", "AppCtrlApps",        "AppCtrlSubCategory",
                                    "AppCtrlCategory",   "GlobalApplications", "GlobalSubCategory",
                                    "GlobalCategory"};

// An id of a row, NULL read as 0.
int64_t OldId(const CppSQLite3Table& rows, const char* pszColumn) {
  // A NULL id reads as 0, so it goes through the maps as old id 0.
  return rows.fieldIsNull(pszColumn) ? 0 : rows.getInt64Field(pszColumn);
}

// The current id of an old one; an id the map lacks is logged and false.
bool Renumber(ConvertWork& work, Lookup pfnLookup, const char* pszKind, int64_t llOld,
              WORD* pwNew) {
  if (pfnLookup(llOld, pwNew)) return true;
  work.Call().Log(DBLOG_INFO, "%s Id:: old = %lld has no 5.3 id. so continue.", pszKind,
                  static_cast<long long>(llOld));
  return false;
}

// Loads old rows (pszTemplate formatted with values) and hands each to
// the body.
template <typename Body>
void ForEachOldRow(ConvertWork& work, const char* pszTemplate,
                   const mirelund_sql::SqlValues& values, Body&& body) {
  // Load formats the template with values and returns the matching rows as one table; setRow moves
  // that table's current row, so body reads the fields of row nRow.
  CppSQLite3Table rows = work.Call().Load(pszTemplate, values);
  for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
    rows.setRow(nRow);
    body(rows);
  }
}

// The row's sub-category and category under their new ids; false (logged)
// when a map lacks either.
bool RenumberGroup(ConvertWork& work, const CppSQLite3Table& rows, WORD* pwSub, WORD* pwCategory) {
  // && short-circuits: when the sub-category has no new id, the category is not looked up, so one
  // row logs at most one miss.
  return Renumber(work, NewSubCategoryId, "SubCategory", OldId(rows, "SubCategoryId"), pwSub) &&
         Renumber(work, NewCategoryId, "Category", OldId(rows, "CategoryId"), pwCategory);
}

// A catalogue application that 5.3 dropped (old id 636, or a new id of 0).
bool IsRemovedApplication(int64_t llOld, WORD wNew) {
  // Old id 636 is skipped even if its map entry were non-zero, and any entry of 0 is skipped as
  // well.
  return llOld == kRemovedApplication || wNew == 0;
}

// Copies the old global applications of one sub-category under their new application, sub-category
// and category ids. The tempdb row is matched by its old ids, so only its name is copied from it.
void CopyGlobalApplications(ConvertWork& work, int nCategory, WORD wCategory, int64_t llSubCategory,
                            WORD wSubCategory) {
  polsett::SectionCall& call = work.Call();
  ForEachOldRow(
      work, "select * from tempdb.GlobalApplications where SubCategoryId=%d;", {llSubCategory},
      [&](const CppSQLite3Table& apps) {
        const int64_t llApp = OldId(apps, "ApplicationId");
        WORD wApp = 0;
        if (!Renumber(work, NewApplicationId, "App", llApp, &wApp)) return;
        if (IsRemovedApplication(llApp, wApp)) {
          call.Log(DBLOG_INFO, "App Id:: old = %d, new = %d", static_cast<int>(llApp), wApp);
          call.Log(DBLOG_INFO, "This application is removed from 5.3 app ctrl. so continue.");
          return;
        }
        // Example: old app 10 in old sub-category 5 of old category 3, with new ids a, s and c,
        // inserts (a, ApplicationName, s, c) from the tempdb row with ApplicationId 10, CategoryId
        // 3 and SubCategoryId 5.
        work.Statement().Format(
            "Insert into %s select %u, %s, %u, %u from tempdb.%s where %s = %d AND %s = %d AND "
            "%s = %d;",
            "GlobalApplications", wApp, "ApplicationName", wSubCategory, wCategory,
            "GlobalApplications", "ApplicationId", static_cast<int>(llApp), "CategoryId", nCategory,
            "SubCategoryId", static_cast<int>(llSubCategory));
        work.RunStatement();
      });
}

// Categories 1 to 15 with their sub-categories and applications; old
// category 0 and anything above 15 are not carried over.
void CopyGlobalCatalogue(ConvertWork& work) {
  polsett::SectionCall& call = work.Call();
  call.Log(DBLOG_INFO, "Updating Global Application control settings.");
  for (int nCategory = 1; nCategory <= kLastOldCategory; ++nCategory) {
    WORD wCategory = 0;
    // The return value is ignored: old ids 1 to 15 all lie within the 16-entry category map, so
    // each of these lookups succeeds.
    NewCategoryId(nCategory, &wCategory);
    call.Log(DBLOG_INFO, "Category Id:: old = %d, new = %d", nCategory, wCategory);
    // Writes the category under its new id with the old row's name; if tempdb has no row with this
    // old id, nothing is inserted.
    work.Statement().Format("Insert into %s select %u, %s from tempdb.%s where %s = %d;",
                            "GlobalCategory", wCategory, "CategoryName", "GlobalCategory",
                            "CategoryId", nCategory);
    work.RunStatement();
    ForEachOldRow(
        work, "select * from tempdb.GlobalSubCategory where CategoryId=%d;", {nCategory},
        [&](const CppSQLite3Table& subs) {
          const int64_t llSub = OldId(subs, "SubCategoryId");
          WORD wSub = 0;
          // A sub-category with no new id is skipped together with all its applications, because
          // CopyGlobalApplications is never reached for it.
          if (!Renumber(work, NewSubCategoryId, "SubCategory", llSub, &wSub)) return;
          work.Statement().Format(
              "Insert into %s select %u, %s, %u from tempdb.%s where %s = %d AND %s = %d;",
              "GlobalSubCategory", wSub, "SubCategoryName", wCategory, "GlobalSubCategory",
              "SubCategoryId", static_cast<int>(llSub), "CategoryId", nCategory);
          work.RunStatement();
          // Applications are copied right after their sub-category. Both old ids are passed for
          // the tempdb match and both new ids for the insert.
          CopyGlobalApplications(work, nCategory, wCategory, llSub, wSub);
        });
  }
}

void CopyCategorySelections(ConvertWork& work) {
  work.Call().Log(DBLOG_INFO, "Updating TABLE_NAME_APPCTRL_CATEGORY table.");
  ForEachOldRow(
      work, "select * from tempdb.AppCtrlCategory;", {}, [&](const CppSQLite3Table& rows) {
        WORD wCategory = 0;
        if (!Renumber(work, NewCategoryId, "Category", OldId(rows, "CategoryId"), &wCategory))
          return;
        work.Statement().Format("Insert into %s values ( %d, %u, %d);", "AppCtrlCategory",
                                static_cast<int>(OldId(rows, "PolicyId")), wCategory,
                                static_cast<int>(OldId(rows, "AccessStatus")));
        work.RunStatement();
      });
}

void CopySubCategorySelections(ConvertWork& work) {
  work.Call().Log(DBLOG_INFO, "Updating TABLE_NAME_APPCTRL_SUBCATEGORY table.");
  ForEachOldRow(
      work, "select * from tempdb.AppCtrlSubCategory;", {}, [&](const CppSQLite3Table& rows) {
        WORD wSub = 0;
        WORD wCategory = 0;
        if (!RenumberGroup(work, rows, &wSub, &wCategory)) return;
        work.Statement().Format("Insert into %s values ( %d, %u, %u, %d);", "AppCtrlSubCategory",
                                static_cast<int>(OldId(rows, "PolicyId")), wSub, wCategory,
                                static_cast<int>(OldId(rows, "AccessStatus")));
        work.RunStatement();
      });
}

// The application and sub-category ids a selection row gets, false when
// the row is left out. A user-added application (sub-category 1) keeps
// its own id, which no map covers.
bool SelectedApplication(ConvertWork& work, int64_t llApp, int64_t llSub, int64_t* pllApp,
                         WORD* pwSub) {
  polsett::SectionCall& call = work.Call();
  WORD wApp = 0;
  // The lookup runs for every row, user-added ones included. So a user-added application whose id
  // is 636, or maps to 0, is still dropped.
  const bool bKnown = NewApplicationId(llApp, &wApp);
  if (bKnown && IsRemovedApplication(llApp, wApp)) {
    call.Log(DBLOG_INFO, "This application is removed from 5.3 app ctrl. so continue.");
    return false;
  }
  // User-added applications keep their old id; sub-category 1 itself still goes through the
  // sub-category map, and a miss there is not logged.
  if (llSub == kUserAddedSubCategory) {
    call.Log(DBLOG_INFO, "user added applications (1 == iSubCatId).");
    *pllApp = llApp;
    return NewSubCategoryId(llSub, pwSub);
  }
  // Reached only for an unknown id outside sub-category 1. Renumber repeats the failing lookup
  // just to log the miss, and returns false.
  if (!bKnown) return Renumber(work, NewApplicationId, "App", llApp, &wApp);
  *pllApp = wApp;
  return Renumber(work, NewSubCategoryId, "SubCategory", llSub, pwSub);
}

void CopyApplicationSelections(ConvertWork& work) {
  work.Call().Log(DBLOG_INFO, "Updating TABLE_NAME_APPCTRL_APPS table.");
  ForEachOldRow(work, "select * from tempdb.AppCtrlApps;", {}, [&](const CppSQLite3Table& rows) {
    int64_t llApp = 0;
    WORD wSub = 0;
    WORD wCategory = 0;
    if (!SelectedApplication(work, OldId(rows, "ApplicationId"), OldId(rows, "SubCategoryId"),
                             &llApp, &wSub) ||
        !Renumber(work, NewCategoryId, "Category", OldId(rows, "CategoryId"), &wCategory))
      return;
    work.Statement().Format("Insert into %s values ( %d, %u, %u, %u, %d);", "AppCtrlApps",
                            static_cast<int>(OldId(rows, "PolicyId")), static_cast<unsigned>(llApp),
                            wSub, wCategory, static_cast<int>(OldId(rows, "AccessStatus")));
    work.RunStatement();
  });
}

// The custom applications keep their ids; a file from before process
// names gets the table in today's layout, an empty process name and
// application type 2.
void CopyCustomApplications(ConvertWork& work) {
  polsett::SectionCall& call = work.Call();
  call.Log(DBLOG_INFO, "Updating TABLE_NAME_APPCTRL_CUSTOM_APPS table.");
  // Probed before the drop below; once the table is remade in today's layout it always has the
  // column, and the old rows' layout could no longer be told.
  const bool bProcessName = IsColumnExists(&work.Imp(), "AppCtrlCustomApps", "ProcessName");
  if (!bProcessName) {
    // Only the old layout is dropped and remade; with ProcessName present, the table was already
    // emptied in RenumberAppControl and keeps its layout.
    call.Run("drop table AppCtrlCustomApps;", {});
    work.CreateTable(POLSETT_TABLE_ID_APPCTRL_CUSTOM_APPS, "POLSETT_TABLE_ID_APPCTRL_CUSTOM_APPS");
  }
  ForEachOldRow(work, "select * from tempdb.AppCtrlCustomApps;", {},
                [&](const CppSQLite3Table& rows) {
                  WORD wSub = 0;
                  WORD wCategory = 0;
                  if (!RenumberGroup(work, rows, &wSub, &wCategory)) return;
                  // Unlike the other copies, this insert goes through call.Run with %Q. That
                  // quotes the names, paths and descriptions taken from the old row and doubles
                  // their single quotes.
                  call.Run("Insert into %s values ( %u, %u, %u, %Q, %Q, %Q, %u, %Q, %u);",
                           {"AppCtrlCustomApps", OldId(rows, "ApplicationId"), wSub, wCategory,
                            rows.fieldText("ApplicationName"), rows.fieldText("ApplicationPath"),
                            rows.fieldText("Description"), OldId(rows, "Submit"),
                            bProcessName ? rows.fieldText("ProcessName") : "",
                            bProcessName ? OldId(rows, "AppType") : 2});
                });
}

}  // namespace

void RenumberAppControl(ConvertWork& work) {
  // Runs before the transaction begins, so nothing below is written unless this check returns.
  work.CheckRowsRead(polimport::FileTables::OlderAppControl, "tempdb");
  // Everything from the deletes to the custom applications runs in this one transaction; an
  // exception before Commit leaves the scope without committing.
  dbscope::CSqliteTransaction transaction(&work.Imp(), kRenumbering);
  polsett::SectionCall& call = work.Call();
  call.Log(DBLOG_INFO, "Updating Application control settings.");
  for (const char* pszTable : kEmptied)
    call.Run((std::string("delete from ") + pszTable + ";").c_str(), {});
  // The order is the catalogue first, then the per-policy selections from category down to single
  // applications, and last the custom applications, whose table may be dropped and remade.
  CopyGlobalCatalogue(work);
  CopyCategorySelections(work);
  CopySubCategorySelections(work);
  CopyApplicationSelections(work);
  CopyCustomApplications(work);
  transaction.Commit();
}

}  // namespace convert_policies
