/*
 * Reads and stores which DLP file types a policy selects, and seeds the global file-type
 * catalogue. Reading walks each catalogue category and joins its file types against the policy's
 * rows in DlpFileTypeSettings, so every type carries status 1 when selected and 0 otherwise.
 * Storing clears the policy's rows and inserts one row per status-1 type. Category 5 follows its
 * own path in both directions: its members come from DlpGlobalCustomFileTypes, and a selected
 * custom type is stored only while that table still holds it.
 */
#include <string>

#include "grppol/schema.h"
#include "polsett/columns.h"
#include "polsett/dlp_category_lists.h"
#include "polsett/selection_steps.h"
#include "polsett/dlp_selection_lists.h"
#include "polsett/section_rows.h"

namespace polsett {

namespace {

// The category whose members are the administrator's custom file types.
constexpr DWORD kCustomFileTypeCategory = 5;

// The columns that give each category its Id and Name from a DlpGlobalFileTypeCat row.
const Column kCategoryColumns[] = {
    POLSETT_COLUMN(DLP_CATEGORY_STATUS, Id, "CategoryId"),
    POLSETT_COLUMN(DLP_CATEGORY_STATUS, Name, "CategoryName"),
};

// The policy's selection table, with the statement that removes one policy's rows; the %d takes
// the PolicyId.
constexpr SelectionTable kFileTypeSettings = {
    "DlpFileTypeSettings", POLSETT_TABLE_ID_DLP_FILE_TYPE_SETTINGS,
    "delete from DlpFileTypeSettings where PolicyId =%d;"};

// The LEFT JOIN keeps every catalogue type, and status is 1 only where this policy has a selection
// row for that type in this category. The group by folds the catalogue's duplicate ids into one
// entry. For example, type 12 seeded with two MIME rows and selected once joins into two rows and
// comes back as one entry with status 1.
CppSQLite3Table LoadFileTypes(SectionCall& call, WORD wPolicyId, DWORD dwCategoryId) {
  // Custom types are not filtered by catalogue category: every row of the custom table is listed,
  // and only the selection side is matched on category 5.
  if (dwCategoryId == kCustomFileTypeCategory) {
    return call.Load(
        "select FileTypeId,FileTypeName, status from (select *, CASE WHEN SltdFileTypes.FileTypeId "
        "IS NOT NULL THEN 1 ELSE 0 END AS status from DlpGlobalCustomFileTypes AS fileTypes LEFT "
        "JOIN (select * from DlpFileTypeSettings where PolicyId=%d and %s = %d) AS SltdFileTypes ON "
        "fileTypes.FileTypeId= SltdFileTypes.FileTypeId )  group by FileTypeId;",
        {wPolicyId, "CategoryId", kCustomFileTypeCategory});
  }
  // dwCategoryId is bound twice: once to match the policy's selection rows, once to keep only this
  // category's catalogue types.
  return call.Load(
      "select FileTypeId,FileTypeName, status from (select *, CASE WHEN SltdFileTypes.FileTypeId IS "
      "NOT NULL THEN 1 ELSE 0 END AS status from DlpGlobalFileTypes AS fileTypes LEFT JOIN (select * "
      "from DlpFileTypeSettings where PolicyId=%d and %s = %d) AS SltdFileTypes ON "
      "fileTypes.FileTypeId= SltdFileTypes.FileTypeId where fileTypes.CategoryId=%lu) group by "
      "FileTypeId;",
      {wPolicyId, "CategoryId", dwCategoryId, dwCategoryId});
}

// Whether the administrator's list still holds a custom file type: a
// policy must not keep a selection of one that was removed from it.
bool CustomFileTypeExists(SectionCall& call, DWORD dwFileTypeId) {
  call.Log(DBLOG_DEBUG, "Forming Query.");
  const std::string& strQuery = call.Format("select count(*) from %s where %s = %lu;",
                                            {"DlpGlobalCustomFileTypes", "FileTypeId", dwFileTypeId});
  call.Log(DBLOG_DEBUG, "Executing Query: (%s).", strQuery.c_str());
  // runScalar gives the row count. Zero means the type was removed from the custom list.
  if (call.Db().runScalar(strQuery.c_str()) > 0) {
    call.Log(DBLOG_DEBUG, "******* Here in if.");
    return true;
  }
  call.Log(DBLOG_DEBUG, "******* Here in else.");
  return false;
}

}  // namespace

// When either catalogue table is missing, TablesPresent decides and true comes back with
// vtCategories untouched, so a missing catalogue reads as an empty one rather than a failure.
bool ReadFileTypeCategories(SectionCall& call, WORD wPolicyId,
                            std::vector<DLP_CATEGORY_STATUS>& vtCategories) {
  call.Log(DBLOG_INFO, "Getting DLP File Type list.");
  if (!TablesPresent(call,
                     {{"DlpGlobalFileTypeCat", "TABLE_NAME_DLP_GLOBAL_FILE_TYPE_CAT does not exist."},
                      {"DlpGlobalFileTypes", "TABLE_NAME_DLP_GLOBAL_FILE_TYPES does not exist."}}))
    return true;
  // For each category row that ReadCatalogue yields, the lambda loads that category's types with
  // this policy's statuses and appends them to the category.
  return ReadCatalogue(call, "select * from DlpGlobalFileTypeCat;", "DlpGlobalFileTypeCat",
                       kCategoryColumns, vtCategories, [&](DLP_CATEGORY_STATUS& category) {
                         CppSQLite3Table fileTypes = LoadFileTypes(call, wPolicyId, category.Id);
                         return AppendFileTypes(call, fileTypes, category.vtFileTypes);
                       });
}

// The catalogue tables are created before any insert. Each file type then gets one row per MIME
// type, so a type with three MIME types gives three rows with the same id, and a type with none
// gives no row at all.
bool SeedFileTypeCatalogue(SectionCall& call, const std::vector<DLP_CATEGORY_STATUS>& vtCategories) {
  if (!CreateCatalogueTables(call, {GLOBAL_TABLE_ID_DLP_GLOBAL_FILE_TYPE_CAT,
                                    GLOBAL_TABLE_ID_DLP_GLOBAL_FILE_TYPES}))
    return false;
  for (const DLP_CATEGORY_STATUS& category : vtCategories) {
    call.Run("insert into DlpGlobalFileTypeCat (CategoryId,CategoryName ) values (%lu, %Q);",
             {category.Id, category.Name});
    for (const DLP_FILE_TYPE_STATUS& fileType : category.vtFileTypes) {
      for (const std::string& strMime : fileType.vtMimeTypes) {
        call.Run("insert into DlpGlobalFileTypes (FileTypeId,FileTypeName,MimeType,CategoryId ) "
                 "values (%lu, %Q, %Q, %lu);",
                 {fileType.FileTypeId, fileType.FileTypeName, strMime, category.Id});
      }
    }
  }
  return true;
}

bool StoreFileTypeSelection(SectionCall& call, WORD wPolicyId,
                            const std::vector<DLP_CATEGORY_STATUS>& vtCategories) {
  // The policy's old rows are cleared first, so the given categories replace the selection instead
  // of adding to it. When this fails, nothing is inserted.
  if (!ClearOrCreateSelection(call, kFileTypeSettings, wPolicyId)) return false;
  for (const DLP_CATEGORY_STATUS& category : vtCategories) {
    for (const DLP_FILE_TYPE_STATUS& fileType : category.vtFileTypes) {
      // Only selected types (status 1) are stored. Any other status value is treated as not
      // selected.
      if (fileType.status != 1) continue;
      // A custom type that is no longer in the administrator's list is dropped silently, so the
      // stored selection never points at a removed type.
      if (category.Id == kCustomFileTypeCategory &&
          !CustomFileTypeExists(call, fileType.FileTypeId))
        continue;
      call.Run("insert into DlpFileTypeSettings (PolicyId,FileTypeId,CategoryId ) values (%d, "
               "%lu, %lu);",
               {wPolicyId, fileType.FileTypeId, category.Id});
    }
  }
  return true;
}

}  // namespace polsett
