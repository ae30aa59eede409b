/*
 * Replaces three global catalogues with what the caller passes: the application-control
 * categories, sub-categories and applications; the web categories; and the device categories and
 * device types. Each exported entry runs its work inside GuardedExport and then ChangeCatalogue.
 * ChangeCatalogue checks the arguments, opens a connection of its own and wraps the body in one
 * transaction. Each body first creates any of its tables that are missing, then empties the
 * catalogue and inserts every record again. Name fields of the packed records are cut at their
 * terminator within the field and encoded by StoredName before they are stored.
 */
#include <ctime>
#include <initializer_list>
#include <string>

#include "grppol/grppol.h"
#include "internal/internal.h"
#include "shared/textconv.h"
#include "polsett/frame/blob_text.h"
#include "polsett/frame/section_call.h"
#include "shared/dbscope.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "polsett/polsett.h"

using polsett::SectionCall;

namespace {

// The Wi-Fi device type, which carries the policies' access points.
constexpr DWORD kWiFiDevType = 18;

// A catalogue table made when missing, and the line its failure logs.
struct CatalogueTable {
  DWORD dwTableId;
  bool bPerPolicy;
  const char* pszFailed;
};

// The stored form of a name field of a caller record, up to its terminator
// within the field. The packed records are taken by address: their fields
// may sit unaligned.
std::string StoredName(const void* pvField, size_t cbField) {
  // cbField is a size in bytes, so it is halved to a count of characters. For example,
  // CategoryName[50] gives 100 bytes, so at most 50 characters are read before encoding.
  return EncodeWideText(WideFieldText(pvField, cbField / sizeof(WCHAR)));
}

bool CreateTables(SectionCall& call, std::initializer_list<CatalogueTable> tables) {
  for (const CatalogueTable& table : tables) {
    // bPerPolicy picks the per-policy creator over the global one. The loop stops at the first
    // failure, so the tables after it are not attempted.
    const BOOL bMade = table.bPerPolicy
                           ? CreatePolicySettingTable(&call.Db(), table.dwTableId, call.ErrorCode())
                           : CreateGlobalTable(&call.Db(), table.dwTableId, call.ErrorCode());
    if (!bMade) {
      call.Log(DBLOG_ERROR, "%s", table.pszFailed);
      return false;
    }
  }
  return true;
}

// The frame of a catalogue change: the argument check (bArgsPresent, with
// pdwError itself checked here), a connection of its own and one immediate
// transaction around body(call), committed only when it succeeds.
template <typename Body>
bool ChangeCatalogue(const mirelund_log::Site& site, bool bArgsPresent, DWORD* pdwError,
                     Body&& body) {
  dbscope::CSqliteFile file;
  return polsett::RunWriter(site, polsett::kOneLine, file.get(), pdwError, [&](SectionCall& call) {
    if (!exportentry::Open(
            call.Site(), pdwError, bArgsPresent,
            exportentry::kOpening.Entry(exportentry::kNoEntry).Joint().Missing("NULL parameter")))
      return false;
    // The connection is opened only after the argument check has passed, so a call with missing
    // arguments never touches the database.
    if (!file.Open(DB_TYPE_RIZUVU, pdwError)) {
      call.Log(DBLOG_ERROR, "OpenDatabase failed.");
      call.Log(DBLOG_ERROR, "Exit");
      return false;
    }
    // Every delete and insert of the body runs inside this transaction, so a body that fails part
    // way leaves none of them committed.
    dbscope::CSqliteTransaction transaction(file.get());
    if (!body(call)) return false;
    transaction.Commit();
    return true;
  });
}

void FillAppCtrlCatalogue(SectionCall& call, const GLOBAL_APPCTRL_CATEGORY* pCategories,
                          DWORD dwCategoryCount, const GLOBAL_APPCTRL_SUBCATEGORY* pSubCategories,
                          DWORD dwSubCategoryCount, const GLOBAL_APPCTRL_APPLICATION* pApplications,
                          DWORD dwApplicationCount) {
  // The whole catalogue is replaced. All three tables are emptied, dependents first, before any
  // insert, so records dropped by the caller do not survive.
  call.Run("delete from GlobalApplications;", {});
  call.Run("delete from GlobalSubCategory;", {});
  call.Run("delete from GlobalCategory;", {});
  // Each count must match its array. A count of 0 inserts nothing and leaves that table empty.
  for (DWORD i = 0; i < dwCategoryCount; ++i) {
    const GLOBAL_APPCTRL_CATEGORY& category = pCategories[i];
    call.Log(DBLOG_ERROR, "Category Id (%d)", static_cast<int>(category.CategoryId));
    call.Run("insert into GlobalCategory (CategoryId,CategoryName ) values (%u, %Q);",
             {category.CategoryId, StoredName(category.CategoryName, sizeof(category.CategoryName))});
  }
  for (DWORD i = 0; i < dwSubCategoryCount; ++i) {
    const GLOBAL_APPCTRL_SUBCATEGORY& sub = pSubCategories[i];
    call.Log(DBLOG_ERROR, "SubCatID (%d) Category Id (%d)", static_cast<int>(sub.SubCategoryId),
             static_cast<int>(sub.CategoryId));
    call.Run("insert into GlobalSubCategory (SubCategoryId,SubCategoryName,CategoryId ) values "
             "(%u, %Q, %u);",
             {sub.SubCategoryId, StoredName(sub.SubCategoryName, sizeof(sub.SubCategoryName)), sub.CategoryId});
  }
  for (DWORD i = 0; i < dwApplicationCount; ++i) {
    const GLOBAL_APPCTRL_APPLICATION& app = pApplications[i];
    call.Log(DBLOG_ERROR, "AppID (%d) SubCatID (%d) Category Id (%d)",
             static_cast<int>(app.ApplicationId), static_cast<int>(app.SubCategoryId),
             static_cast<int>(app.CategoryId));
    call.Run("insert into GlobalApplications (ApplicationId,ApplicationName,SubCategoryId,"
             "CategoryId ) values (%u, %Q, %u, %u);",
             {app.ApplicationId, StoredName(app.ApplicationName, sizeof(app.ApplicationName)), app.SubCategoryId,
              app.CategoryId});
  }
}

// The name as the log shows it: its first 199 characters in UTF-8 (a pair
// of surrogates is kept or dropped whole).
std::string LoggedName(const GLOBAL_WEB_CATEGORY& category) {
  std::u16string wstrName = WideFieldText(
      category.CategoryName, sizeof(category.CategoryName) / sizeof(WCHAR));
  // The cut is at most 199 UTF-16 units.
  if (wstrName.size() > 199) {
    size_t nKeep = 199;
    // If unit 198 is a high surrogate (0xD800 to 0xDBFF), its low half would sit at 199 and be cut
    // off. In that case only 198 units are kept, so the pair is dropped whole.
    if (wstrName[nKeep - 1] >= 0xD800 && wstrName[nKeep - 1] <= 0xDBFF) --nKeep;
    wstrName.resize(nKeep);
  }
  std::string strName;
  // A name that fails to convert is logged as empty rather than as partial text.
  if (!ConvertWStringToUTF8(wstrName, strName)) strName.clear();
  return strName;
}

void FillWebCategories(SectionCall& call, const GLOBAL_WEB_CATEGORY* pCategories, DWORD dwCount) {
  call.Run("delete from GlobalWebCategory;", {});
  for (DWORD i = 0; i < dwCount; ++i) {
    const GLOBAL_WEB_CATEGORY& category = pCategories[i];
    call.Run("insert into GlobalWebCategory (CategoryId,CategoryName,Description,DefaultStatus ) "
             "values (%u, %Q, %Q, %u);",
             {category.CategoryId, StoredName(category.CategoryName, sizeof(category.CategoryName)),
              StoredName(category.Description, sizeof(category.Description)), category.DefaultStatus});
    // Logged after the insert, so a line appears only for a category whose insert did not throw.
    call.Log(DBLOG_INFO, "WebCat Name:%s, ID: %u, Status:%u", LoggedName(category).c_str(),
             static_cast<unsigned>(category.CategoryId), static_cast<unsigned>(category.DefaultStatus));
  }
}

void RegisterDeviceCatalogue(SectionCall& call, const std::vector<DC_DEVICE_CATEGORY>& vtCategories) {
  // DcGlobalMisc always ends with exactly one row: the current time in seconds and an EnumDevCount
  // of 0.
  call.Run("delete from DcGlobalMisc;", {});
  call.Run("insert into DcGlobalMisc (MergingTime,EnumDevCount ) values (%lld, 0);",
           {static_cast<int64_t>(std::time(nullptr))});
  for (const DC_DEVICE_CATEGORY& category : vtCategories) {
    // "insert or replace" overwrites a row that clashes on a unique key instead of failing.
    // Category and type names are stored as a single space.
    call.Run("insert or replace into DcGlobalDevCat(CategoryId,CategoryName) values (%d, \" \");",
             {category.CategoryId});
    for (const DC_DEVICE_TYPE& type : category.vtDevTypes) {
      call.Run("insert or replace into DcGlobalDevTypes(DevTypeId,DevTypeName,ValidPermissions,"
               "CategoryId) values (%d, \" \", %lu, %d);",
               {type.DevTypeId, type.ValidPermissions, category.CategoryId});
      // When the list contains the Wi-Fi type, every stored access point is removed, whatever
      // policy it belongs to.
      if (type.DevTypeId == kWiFiDevType) call.Run("delete from DcAuthWiFiInfo;", {});
    }
  }
}

}  // namespace

bool WINAPI SetGlobalAppCtrlCategory(const GLOBAL_APPCTRL_CATEGORY* pCategories,
                                     DWORD dwCategoryCount,
                                     const GLOBAL_APPCTRL_SUBCATEGORY* pSubCategories,
                                     DWORD dwSubCategoryCount,
                                     const GLOBAL_APPCTRL_APPLICATION* pApplications,
                                     DWORD dwApplicationCount, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    // All three pointers must be non-null, even when a count is 0.
    const bool bArgs = pCategories != nullptr && pSubCategories != nullptr && pApplications != nullptr;
    return ChangeCatalogue(site, bArgs, pdwError, [&](SectionCall& call) {
      if (!CreateTables(call,
                        {{GLOBAL_TABLE_ID_APPCTRL_CATEGORY, false, "CreateGlobalTable(Category) failed."},
                         {GLOBAL_TABLE_ID_APPCTRL_SUBCATEGORY, false,
                          "CreateGlobalTable(Subcategory) failed."},
                         {GLOBAL_TABLE_ID_APPCTRL_APPLICATION, false,
                          "CreateGlobalTable(Application) failed."}}))
        return false;
      FillAppCtrlCatalogue(call, pCategories, dwCategoryCount, pSubCategories, dwSubCategoryCount,
                           pApplications, dwApplicationCount);
      return true;
    });
  });
}

bool WINAPI SetGlobalWebCategory(const GLOBAL_WEB_CATEGORY* pCategories, DWORD dwCount,
                                 DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    // Only the pointer is checked; dwCount of 0 simply empties GlobalWebCategory.
    return ChangeCatalogue(site, pCategories != nullptr, pdwError, [&](SectionCall& call) {
      if (!CreateTables(call, {{GLOBAL_TABLE_ID_WEBSEC_CATEGORY, false,
                                "CreateGlobalTable(Category) failed."}}))
        return false;
      FillWebCategories(call, pCategories, dwCount);
      return true;
    });
  });
}

bool WINAPI SetGlobalDevCategoryAndDevTypes(const std::vector<DC_DEVICE_CATEGORY>* pvtCategories,
                                            DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    return ChangeCatalogue(site, pvtCategories != nullptr, pdwError, [&](SectionCall& call) {
      // Global device tables and per-policy device tables are created together, so later policy
      // sections find them present.
      if (!CreateTables(
              call,
              {{GLOBAL_TABLE_ID_DC_GLOBAL_MISC, false,
                "CreateGlobalTable(GLOBAL_TABLE_ID_DC_GLOBAL_MISC) failed."},
               {GLOBAL_TABLE_ID_DC_GLOBAL_DEV_CAT, false,
                "CreateGlobalTable(GLOBAL_TABLE_ID_DC_GLOBAL_DEV_CAT) failed."},
               {GLOBAL_TABLE_ID_DC_GLOBAL_DEV_TYPES, false,
                "CreateGlobalTable(GLOBAL_TABLE_ID_DC_GLOBAL_DEV_TYPES) failed."},
               {GLOBAL_TABLE_ID_DC_GLOBAL_DEVICES, false,
                "CreateGlobalTable(GLOBAL_TABLE_ID_DC_GLOBAL_DEVICES) failed."},
               {GLOBAL_TABLE_ID_DC_ENUM_DEVICES, false,
                "CreateGlobalTable(GLOBAL_TABLE_ID_DC_ENUM_DEVICES) failed."},
               {POLSETT_TABLE_ID_DC_SETTINGS, true,
                "CreatePolicySettingTable(POLSETT_TABLE_ID_DC_SETTINGS) failed."},
               {POLSETT_TABLE_ID_DC_DEV_CAT, true,
                "CreatePolicySettingTable(POLSETT_TABLE_ID_DC_DEV_CAT) failed."},
               {POLSETT_TABLE_ID_DC_DEV_TYPES, true,
                "CreatePolicySettingTable(POLSETT_TABLE_ID_DC_DEV_TYPES) failed."},
               {POLSETT_TABLE_ID_DC_DEV_WIFI_DETAILS, true,
                "CreatePolicySettingTable(POLSETT_TABLE_ID_DC_DEV_WIFI_DETAILS) failed."}}))
        return false;
      // Dereferenced only after the argument check has accepted a non-null pointer.
      RegisterDeviceCatalogue(call, *pvtCategories);
      return true;
    });
  });
}
