// The whole web security section read for a policy.
#include <cstring>
#include <utility>
#include <vector>

#include "polsett/sections/websec_section.h"
#include "polsett/sections/websec_tables.h"

namespace {

using namespace polsett;
using namespace polsett::websec;

// Every category of the catalogue with the policy's access to it, or the
// catalogue's default where the policy has none.
constexpr char kCategorySelect[] =
    "select CategoryId,CategoryName,Description,coalesce ((select CategoryAccess from "
    "WebSecWebCategories where CategoryId=GWCT.CategoryId AND PolicyId=%d) , (select "
    "DefaultStatus from GlobalWebCategory where CategoryId=GWCT.CategoryId ) ) as CategoryAccess  "
    "from GlobalWebCategory As GWCT;";

constexpr FieldColumn kCategoryColumns[] = {
    POLSETT_FIELD(WEBSEC_WEB_CATEGORY, CategoryId),
    POLSETT_FIELD(WEBSEC_WEB_CATEGORY, CategoryName),
    POLSETT_FIELD(WEBSEC_WEB_CATEGORY, Description),
    POLSETT_FIELD(WEBSEC_WEB_CATEGORY, CategoryAccess),
};

// A restricted site as read, with the id its addresses hang on.
struct SiteRow {
  RESTRICTED_WEBSITES site;
  DWORD URLID = 0;
};

constexpr FieldColumn kSiteRowColumns[] = {
    POLSETT_COLUMN(SiteRow, site.URL, "URL").LogNull(),
    POLSETT_COLUMN(SiteRow, site.BlockSubdomain, "BlockSubdomain"),
    POLSETT_COLUMN(SiteRow, URLID, "URLID"),
};

// The real column keeps a decimal point: the 64-bit parse stops there.
constexpr FieldColumn kAddressColumn[] = {ElementColumn<DWORD>("IPAddress").As(FieldKind::Integer)};

// A policy's access to the categories cannot be read without its table: a
// missing one is made for the next read, and this read fails.
bool CategoryTableFound(SectionCall& call) {
  if (call.Db().hasTable("WebSecWebCategories")) return true;
  call.Log(DBLOG_ERROR, "Table(WebSecWebCategories) does not exists.");
  if (!CreatePolicySettingTable(&call.Db(), POLSETT_TABLE_ID_WEBSEC_WEB_CATEGORIES,
                                call.ErrorCode()))
    call.Log(DBLOG_ERROR, "CreateTableIfNotExists(POLSETT_TABLE_ID_WEBSEC_WEB_CATEGORIES) Failed.");
  return false;
}

bool ReadCategories(SectionCall& call, WORD wPolicyId, std::vector<WEBSEC_WEB_CATEGORY>& vtList) {
  CppSQLite3Table tbl = call.Load(kCategorySelect, {wPolicyId});
  return ReadRows(call, "GlobalWebCategory", tbl, kCategoryColumns, vtList, SkipNone);
}

// A URL that does not fit the field whole is passed over, not cut: a cut
// URL would exclude another site.
bool ReadCategoryExclusions(SectionCall& call, WORD wPolicyId,
                            std::vector<RESTRICTED_WEBSITES>& vtList) {
  const size_t nBefore = vtList.size();
  const auto tooLong = [&](const CppSQLite3Table& row) {
    if (std::strlen(row.fieldText("URL")) < sizeof(RESTRICTED_WEBSITES::URL)) return false;
    call.Log(DBLOG_INFO, "StringCchCopyA failed.");
    return true;
  };
  if (!ReadList(call, kWebCatUrls, wPolicyId, kSiteColumns, vtList, tooLong)) return false;
  for (size_t i = nBefore; i < vtList.size(); ++i)
    call.Log(DBLOG_INFO, "Web Cat URL (%s) (%d).", vtList[i].URL, vtList[i].BlockSubdomain);
  return true;
}

bool ReadRestrictedSites(SectionCall& call, WORD wPolicyId,
                         std::vector<RESTRICTED_WEBSITES>& vtList) {
  const bool bAddresses = ReaderFindsTable(call, TableTest::CatalogueCount, "WebSecURLIP");
  call.Log(DBLOG_INFO, "URLIP Table (%d).", bAddresses ? 1 : 0);
  std::vector<SiteRow> vtRows;
  if (!ReadList(call, kRestrictedSites, wPolicyId, kSiteRowColumns, vtRows)) return false;
  for (SiteRow& row : vtRows) {
    if (bAddresses) {
      CppSQLite3Table tbl =
          call.Load("select IPAddress from WebSecURLIP where URLID=%d", {row.URLID});
      if (!ReadRows(call, "WebSecURLIP", tbl, kAddressColumn, row.site.vtIPAddresses, SkipNone))
        return false;
    }
    vtList.push_back(std::move(row.site));
  }
  return true;
}

}  // namespace

BOOL GetWebSecuritySetting(WEBSECURITY_SETTINGS* pRecord, WORD wPolicyId, DWORD* pdwError) {
  WEBSEC_INTERNET_ACCESS_SETTINGS& access = pRecord->stInternetAccess;
  return RunReader(DBLOG_HERE, kCatch, pdwError, [&](SectionCall& call) {
    return ReadMainRow(call, kMain, wPolicyId, {{kMainColumns, pRecord}}) &&
           CategoryTableFound(call) && ReadCategories(call, wPolicyId, pRecord->vtWebCategories) &&
           ReadList(call, kBrowsPhishUrls, wPolicyId, kUrlColumn, pRecord->vtBrowsPhishExclURLs) &&
           ReadCategoryExclusions(call, wPolicyId, pRecord->vtWebCatExclusions) &&
           ReadRestrictedSites(call, wPolicyId, pRecord->vtRestrictedSites) &&
           ReadList(call, kAccessTimes, wPolicyId, kAccessTimeColumns, access.vtAccessTimes) &&
           ReadList(call, kAccessUrls, wPolicyId, kUrlColumn, access.vtInternetAccessExclURLs);
  });
}
