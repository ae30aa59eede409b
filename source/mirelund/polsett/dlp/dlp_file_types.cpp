#include <string>
#include <unordered_set>

#include "grppol/grppol.h"
#include "polsett/frame/columns.h"
#include "polsett/dlp/dlp_category_lists.h"
#include "polsett/frame/selection_steps.h"
#include "polsett/dlp/dlp_selection_lists.h"
#include "polsett/frame/grouped_rows.h"
#include "polsett/frame/section_rows.h"

namespace polsett {

namespace {

// The category whose members are the administrator's custom file types.
constexpr DWORD kCustomFileTypeCategory = 5;

const FieldColumn kCategoryColumns[] = {
    POLSETT_COLUMN(DLP_CATEGORY_STATUS, Id, "CategoryId"),
    POLSETT_COLUMN(DLP_CATEGORY_STATUS, Name, "CategoryName"),
};

constexpr SelectionTable kFileTypeSettings = {
    "DlpFileTypeSettings", POLSETT_TABLE_ID_DLP_FILE_TYPE_SETTINGS,
    "delete from DlpFileTypeSettings where PolicyId =%d;"};

// The catalogue's file types of every category with one statement,
// grouped by category first: each category's rows are those a query of
// that category alone gives, in FileTypeId order, a group's values from its
// first row.
constexpr const char* kFileTypes =
    "select CategoryId,FileTypeId,FileTypeName from DlpGlobalFileTypes group by CategoryId,"
    "FileTypeId order by CategoryId,FileTypeId;";

const FieldColumn kFileTypeColumns[] = {
    POLSETT_FIELD(DLP_FILE_TYPE_STATUS, FileTypeId),
    POLSETT_FIELD(DLP_FILE_TYPE_STATUS, FileTypeName),
};

// The policy's selected (CategoryId, FileTypeId) pairs as stored, read with
// one statement the first time a category asks.
class SelectedFileTypes {
 public:
  SelectedFileTypes(SectionCall& call, WORD wPolicyId) : m_call(call), m_wPolicyId(wPolicyId) {}

  // A file type is selected in a category when a row of the policy holds
  // both; the category as the 32-bit number a "%d" gave the look-up.
  bool Has(DWORD dwCategoryId, const char* pszFileTypeId) {
    if (!m_bLoaded) Load();
    return pszFileTypeId != nullptr &&
           m_pairs.count(Pair(std::to_string(static_cast<int>(dwCategoryId)), pszFileTypeId)) != 0;
  }

 private:
  static std::string Pair(const std::string& strCategory, const char* pszFileTypeId) {
    return strCategory + '\n' + pszFileTypeId;
  }

  void Load() {
    CppSQLite3Table rows =
        m_call.Load("select CategoryId,FileTypeId from DlpFileTypeSettings where PolicyId=%d;",
                    {m_wPolicyId});
    for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
      rows.setRow(nRow);
      if (rows.fieldText(0) != nullptr && rows.fieldText(1) != nullptr)
        m_pairs.insert(Pair(rows.fieldText(0), rows.fieldText(1)));
    }
    m_bLoaded = true;
  }

  SectionCall& m_call;
  WORD m_wPolicyId;
  bool m_bLoaded = false;
  std::unordered_set<std::string> m_pairs;
};

// The catalogue and the selection, each read once.
struct FileTypeLists {
  FileTypeLists(SectionCall& call, WORD wPolicyId)
      : fileTypes(call, kFileTypes, {}, 0), selected(call, wPolicyId) {}

  GroupedRows fileTypes;
  SelectedFileTypes selected;
};

bool ReadFileTypes(SectionCall& call, WORD wPolicyId, FileTypeLists& lists,
                   DLP_CATEGORY_STATUS& category) {
  if (category.Id != kCustomFileTypeCategory) {
    const auto status = [&](const CppSQLite3Table& row, DLP_FILE_TYPE_STATUS& fileType) {
      fileType.status = lists.selected.Has(category.Id, row.fieldText(1));
      return true;
    };
    return lists.fileTypes.Read("DlpGlobalFileTypes", kFileTypeColumns, category.Id,
                                category.vtFileTypes, status);
  }
  CppSQLite3Table custom = call.Load(
      "select FileTypeId,FileTypeName, status from (select *, CASE WHEN SltdFileTypes.FileTypeId "
      "IS NOT NULL THEN 1 ELSE 0 END AS status from DlpGlobalCustomFileTypes AS fileTypes LEFT "
      "JOIN (select * from DlpFileTypeSettings where PolicyId=%d and %s = %d) AS SltdFileTypes ON "
      "fileTypes.FileTypeId= SltdFileTypes.FileTypeId )  group by FileTypeId;",
      {wPolicyId, "CategoryId", kCustomFileTypeCategory});
  return AppendFileTypes(call, custom, category.vtFileTypes);
}

// Whether the administrator's list still holds a custom file type: a
// policy must not keep a selection of one that was removed from it.
bool CustomFileTypeExists(SectionCall& call, DWORD dwFileTypeId) {
  call.Log(DBLOG_DEBUG, "Forming Query.");
  const std::string& strQuery = call.Format("select count(*) from %s where %s = %lu;",
                                            {"DlpGlobalCustomFileTypes", "FileTypeId", dwFileTypeId});
  call.Log(DBLOG_DEBUG, "Executing Query: (%s).", strQuery.c_str());
  if (call.Db().runScalar(strQuery.c_str()) > 0) {
    call.Log(DBLOG_DEBUG, "******* Here in if.");
    return true;
  }
  call.Log(DBLOG_DEBUG, "******* Here in else.");
  return false;
}

}  // namespace

bool ReadFileTypeCategories(SectionCall& call, WORD wPolicyId,
                            std::vector<DLP_CATEGORY_STATUS>& vtCategories) {
  call.Log(DBLOG_INFO, "Getting DLP File Type list.");
  if (!TablesPresent(call,
                     {{"DlpGlobalFileTypeCat", "TABLE_NAME_DLP_GLOBAL_FILE_TYPE_CAT does not exist."},
                      {"DlpGlobalFileTypes", "TABLE_NAME_DLP_GLOBAL_FILE_TYPES does not exist."}}))
    return true;
  FileTypeLists lists(call, wPolicyId);
  return ReadCatalogue(call, "select * from DlpGlobalFileTypeCat;", "DlpGlobalFileTypeCat",
                       kCategoryColumns, vtCategories, [&](DLP_CATEGORY_STATUS& category) {
                         return ReadFileTypes(call, wPolicyId, lists, category);
                       });
}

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
  if (!ClearOrCreateSelection(call, kFileTypeSettings, wPolicyId)) return false;
  for (const DLP_CATEGORY_STATUS& category : vtCategories) {
    for (const DLP_FILE_TYPE_STATUS& fileType : category.vtFileTypes) {
      if (fileType.status != 1) continue;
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
