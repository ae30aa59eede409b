// The whole web security section written for a policy.
#include <cstring>
#include <string>
#include <vector>

#include "polsett/sections/websec_section.h"
#include "polsett/frame/stored_tables.h"
#include "polsett/sections/websec_tables.h"

namespace {

using namespace polsett;
using namespace polsett::websec;

// Only the policy's access to each category; names stay in the catalogue.
constexpr ListTable kCategoryAccess = {
    "WebSecWebCategories",
    POLSETT_TABLE_ID_WEBSEC_WEB_CATEGORIES,
    TableTest::RowCount,
    nullptr,
    "insert into WebSecWebCategories (PolicyId,CategoryId,CategoryAccess ) values (%d, %d, %d);",
};

constexpr FieldColumn kCategoryAccessColumns[] = {
    POLSETT_FIELD(WEBSEC_WEB_CATEGORY, CategoryId),
    POLSETT_FIELD(WEBSEC_WEB_CATEGORY, CategoryAccess),
};

constexpr ListTable kBrowsPhishWrite = kBrowsPhishUrls.Tested(TableTest::CatalogueCount);

// The statement passed to DeleteFirst removes the address rows that belong to this policy's
// current restricted sites. Address rows are keyed only by URLID, not by policy id.
constexpr ListTable kSitesWrite =
    kRestrictedSites.Tested(TableTest::RowCount)
        .DeleteFirst(
            "delete from WebSecURLIP where URLID in (select URLID from "
            "WebSecRestrictedSites where PolicyId =%d);")
        .CreateFailed("CreatePolicySettingTable(Restricted Sites) failed.");

constexpr ListTable kAccessTimesWrite =
    kAccessTimes.Tested(TableTest::RowCount)
        .QuietCreate()
        .CreateFailed(
            "CreatePolicySettingTable(POLSETT_TABLE_ID_WEBSEC_INTERNET_ACCESS_TIME_SETTINGS) "
            "failed.");

constexpr ListTable kAccessUrlsWrite =
    kAccessUrls.Tested(TableTest::RowCount)
        .CreateFailed(
            "CreatePolicySettingTable(POLSETT_TABLE_ID_WEBSEC_INTERNET_ACCESS_URL_EXCLUSION) "
            "failed.");

// The addresses' table; the sites can still be written without it, so a
// failed creation is only logged.
void CreateAddressTable(SectionCall& call) {
  // If the table is already found, creation is skipped. If creation fails, the failure is only
  // logged and the site write goes on.
  if (ReaderFindsTable(call, TableTest::CatalogueCount, "WebSecURLIP")) return;
  if (!CreatePolicySettingTable(&call.Db(), POLSETT_TABLE_ID_WEBSEC_URLIP, call.ErrorCode()))
    call.Log(DBLOG_ERROR, "CreatePolicySettingTable(URL-IP) failed.");
}

// The addresses of the site just inserted, under its URLID. The id is the
// insert's own row: two sites of the policy may share a URL.
void WriteAddresses(SectionCall& call, const RESTRICTED_WEBSITES& site) {
  // This must run directly after the site's insert and before any other insert, because
  // last_insert_rowid() returns the row of the most recent insert on this connection.
  const int nUrlId = call.Scalar("select last_insert_rowid();", {});
  for (const DWORD dwAddress : site.vtIPAddresses) {
    // The DWORD is formatted as unsigned decimal text and then spliced in through "%s", so the
    // address is stored as an unquoted number literal.
    const std::string strAddress = mirelund_sql::FormatSql("%lu", {dwAddress});
    call.Log(DBLOG_ERROR, "%s", strAddress.c_str());
    const std::string strInsert = call.Format(
        "insert into WebSecURLIP (URLID,IPAddress ) values (%d, %s);", {nUrlId, strAddress});
    call.Log(DBLOG_ERROR, "%s", strInsert.c_str());
    // Each address gets its own insert statement, run one by one for the site just inserted.
    call.Db().runStatement(strInsert.c_str());
  }
}

bool WriteRestrictedSites(SectionCall& call, WORD wPolicyId,
                          const std::vector<RESTRICTED_WEBSITES>& vtSites) {
  // Runs first, so the address table exists before the list statements that name WebSecURLIP are
  // run.
  CreateAddressTable(call);
  if (!ClearOrCreateList(call, kSitesWrite, wPolicyId)) return false;
  for (const RESTRICTED_WEBSITES& site : vtSites) {
    // The values begin with the policy id, and AppendValues adds the site's columns after it for
    // the site insert template.
    mirelund_sql::SqlValues values{wPolicyId};
    if (!AppendValues(call, {kSiteColumns, &site}, values)) return false;
    call.Run(kSitesWrite.pszInsert, values);
    // The rowid is read only when the site has addresses, immediately after that site's insert.
    if (!site.vtIPAddresses.empty()) WriteAddresses(call, site);
  }
  return true;
}

bool WriteAccessUrls(SectionCall& call, WORD wPolicyId, const std::vector<std::string>& vtUrls) {
  // If clearing or creating the list fails, nothing is logged or inserted.
  if (!ClearOrCreateList(call, kAccessUrlsWrite, wPolicyId)) return false;
  call.Log(DBLOG_INFO, "vtInternetAccessExclURLs sizee: (%d)", static_cast<int>(vtUrls.size()));
  return InsertList(call, kAccessUrlsWrite, wPolicyId, kUrlColumn, vtUrls,
                    [&](const std::string& strUrl) {
                      call.Log(DBLOG_INFO, "Internet Access Excluded URL: (%s)", strUrl.c_str());
                    });
}

}  // namespace

// pRecord must be non-null, because stInternetAccess is read before RunWriter is entered.
BOOL SetWebSecuritySetting(CppSQLite3DB* pDB, const WEBSECURITY_SETTINGS* pRecord, WORD wPolicyId,
                           DWORD* pdwError) {
  const WEBSEC_INTERNET_ACCESS_SETTINGS& access = pRecord->stInternetAccess;
  return RunWriter(DBLOG_HERE, kCatch, pDB, pdwError, [&](SectionCall& call) {
    const auto logBrowsPhish = [&](const std::string& strUrl) {
      call.Log(DBLOG_ERROR, "BrowsingPhishing Excluded URL: (%s)", strUrl.c_str());
    };
    const auto logWebCat = [&](const RESTRICTED_WEBSITES& site) {
      // The caller's URL may fill its field without a terminator.
      call.Log(DBLOG_ERROR, "WebCat Excluded URL: (%.*s) block subdomain (%d)",
               static_cast<int>(strnlen(site.URL, sizeof(site.URL))), site.URL,
               site.BlockSubdomain);
    };
    // The writes are chained with &&, so they run in this order and the first one that returns
    // false skips all the ones after it.
    return WriteMainRow(call, kMain, wPolicyId, {{kMainColumns, pRecord}}) &&
           WriteList(call, kCategoryAccess, wPolicyId, kCategoryAccessColumns,
                     pRecord->vtWebCategories) &&
           WriteList(call, kBrowsPhishWrite, wPolicyId, kUrlColumn, pRecord->vtBrowsPhishExclURLs,
                     logBrowsPhish) &&
           WriteList(call, kWebCatUrls, wPolicyId, kSiteColumns, pRecord->vtWebCatExclusions,
                     logWebCat) &&
           WriteRestrictedSites(call, wPolicyId, pRecord->vtRestrictedSites) &&
           WriteList(call, kAccessTimesWrite, wPolicyId, kAccessTimeColumns,
                     access.vtAccessTimes) &&
           WriteAccessUrls(call, wPolicyId, access.vtInternetAccessExclURLs);
  });
}

// Maps each web security table name to the column set stored in it. The web-category exclusions
// and the restricted sites share kSiteColumns.
polsett::StoredTables polsett::WebSecStoredTables() {
  return {{websec::kMain.pszName, {websec::kMainColumns}},
          {websec::kBrowsPhishUrls.pszName, {websec::kUrlColumn}},
          {kCategoryAccess.pszName, {kCategoryAccessColumns}},
          {websec::kWebCatUrls.pszName, {websec::kSiteColumns}},
          {websec::kRestrictedSites.pszName, {websec::kSiteColumns}},
          {websec::kAccessTimes.pszName, {websec::kAccessTimeColumns}},
          {websec::kAccessUrls.pszName, {websec::kUrlColumn}}};
}
