/*
 * Fills the four ListKind rows that the shared list code reads. The small accessors return each
 * list's name and id-list buffers inside a request, and the insert and update builders return
 * values in the order their row's statements format them. FindKind hands out the rows by indexing
 * an array with the list type, so the order of that array has to match the dwType each row
 * carries. The rows are constants, shared by every caller.
 */
#include "polsett/dlp/dlp_lists.h"

#include "grppol/grppol.h"
#include "shared/fieldtext.h"

namespace polsett::dlplists {

namespace {

// --- The request's fields of each list.

char* AppName(DLP_ADMNSETT_REQUEST& r) { return r.AppWhiteList.ApplicationName; }
// A writable pointer into the request, so a row reaches its list's buffer without knowing which
// member of the request holds it.
char* AppIds(DLP_ADMNSETT_REQUEST& r) { return r.AppWhiteList.ItemIdList; }
char* DomainName(DLP_ADMNSETT_REQUEST& r) { return r.DomainWhiteList.domain_name; }
char* DomainIds(DLP_ADMNSETT_REQUEST& r) { return r.DomainWhiteList.ItemIdList; }
char* FileTypeName(DLP_ADMNSETT_REQUEST& r) { return r.CustomExtension.FileTypeName; }
char* FileTypeIds(DLP_ADMNSETT_REQUEST& r) { return r.CustomExtension.ItemIdList; }
// For net shares the name is folder_path: the add and edit checks compare paths.
char* SharePath(DLP_ADMNSETT_REQUEST& r) { return r.NetShare.folder_path; }
char* ShareIds(DLP_ADMNSETT_REQUEST& r) { return r.NetShare.ItemIdList; }

// Applications are stored with OsPlatformId 1 whatever the caller's.
constexpr int kAppPlatform = 1;

// Values in the column order of pszInsert: new id, Application, ApplicationName, ApplicationId,
// then the fixed platform.
mirelund_sql::SqlValues AppInsert(DWORD dwId, const DLP_ADMNSETT_REQUEST& r) {
  const DLP_ADMNSETT_APP_DATA& app = r.AppWhiteList;
  return {dwId, FieldText(app.Application), FieldText(app.ApplicationName),
          FieldText(app.ApplicationId), kAppPlatform};
}
mirelund_sql::SqlValues DomainInsert(DWORD dwId, const DLP_ADMNSETT_REQUEST& r) {
  return {dwId, FieldText(r.DomainWhiteList.domain_name)};
}
// Id and name only, the same shape as the domains' insert.
mirelund_sql::SqlValues FileTypeInsert(DWORD dwId, const DLP_ADMNSETT_REQUEST& r) {
  return {dwId, FieldText(r.CustomExtension.FileTypeName)};
}
mirelund_sql::SqlValues ShareInsert(DWORD dwId, const DLP_ADMNSETT_REQUEST& r) {
  // The flag is widened to int for the insert's %d.
  return {dwId, FieldText(r.NetShare.folder_path), static_cast<int>(r.NetShare.subfolder_flag)};
}

// Name, then ItemId, matching the update's %Q and then %lu; the application edit changes the name
// and nothing else.
mirelund_sql::SqlValues AppUpdate(const DLP_ADMNSETT_REQUEST& r) {
  return {FieldText(r.AppWhiteList.ApplicationName), r.ItemId};
}
mirelund_sql::SqlValues DomainUpdate(const DLP_ADMNSETT_REQUEST& r) {
  return {FieldText(r.DomainWhiteList.domain_name), r.ItemId};
}
mirelund_sql::SqlValues FileTypeUpdate(const DLP_ADMNSETT_REQUEST& r) {
  return {FieldText(r.CustomExtension.FileTypeName), r.ItemId};
}
// Path, flag, then ItemId: this edit is the only one that also changes a second column.
mirelund_sql::SqlValues ShareUpdate(const DLP_ADMNSETT_REQUEST& r) {
  return {FieldText(r.NetShare.folder_path), static_cast<int>(r.NetShare.subfolder_flag),
          r.ItemId};
}

// Applications: the two nulls stand in the add check and its duplicate line. The edit check
// compares without case and leaves out the edited entry itself, so entry 7 may change its own
// letter case, but renaming it to Chrome is refused while entry 9 is named chrome.
const ListKind kApplications = {
    DLP_ADMNSETT_TYPE_APP_WHITE_LIST,
    "In Switch Case : DLP_ADMNSETT_TYPE_APP_WHITE_LIST.",
    "In Switch Case(DLP_ADMNSETT_TYPE_APP_WHITE_LIST) : Default.",
    "DlpGlobalAppWhiteList",
    GLOBAL_TABLE_ID_DLP_GLOBAL_APP_WHITE_LIST,
    "LocalAppId",
    "ApplicationName",
    "GetNextValueForColumn(TABLE_NAME_DLP_GLOBAL_APP_WHITE_LIST)",
    nullptr,
    nullptr,
    "insert into DlpGlobalAppWhiteList (LocalAppId,Application,ApplicationName,ApplicationId,"
    "OsPlatformId ) values (%lu, %Q, %Q, %Q, %d);",
    "select * from DlpGlobalAppWhiteList where LocalAppId != %lu AND ApplicationName =%Q COLLATE "
    "NOCASE;",
    "Application name: %s, already exist..",
    "update DlpGlobalAppWhiteList set ApplicationName = %Q where LocalAppId = %lu;",
    "select distinct PolicyId from DlpAppWhiteListSettings where LocalAppId IN (%s) AND PolicyId "
    "IN (select PolicyId from DlpSettings where EnableDLP=%d AND EnableAppWhiteList=%d);",
    "delete from DlpAppWhiteListSettings where LocalAppId in (%s);",
    "delete from DlpGlobalAppWhiteList where LocalAppId in (%s);",
    0,
    u"appex",
    10,
    "CreateGlobalTable(Apps) Failed",
    "insert into DlpGlobalAppWhiteList select * from xyz.DlpGlobalAppWhiteList where LocalAppId in "
    "(%s);",
    "select * from DlpGlobalAppWhiteList;",
    AppName,
    sizeof(DLP_ADMNSETT_APP_DATA::ApplicationName),
    AppIds,
    AppInsert,
    AppUpdate,
};

const ListKind kDomains = {
    DLP_ADMNSETT_TYPE_DOMAIN_WHITE_LIST,
    "In Switch Case : DLP_ADMNSETT_TYPE_DOMAIN_WHITE_LIST.",
    "In Switch Case(DLP_ADMNSETT_TYPE_DOMAIN_WHITE_LIST) : Default.",
    "DlpGlobalDomainWhiteList",
    GLOBAL_TABLE_ID_DLP_GLOBAL_DOMAIN_WHITE_LIST,
    "domain_id",
    "domain_name",
    "GetNextValueForColumn(TABLE_NAME_DLP_GLOBAL_DOMAIN_WHITE_LIST)",
    "select * from DlpGlobalDomainWhiteList where domain_name=%Q;",
    "Domain Name: %s, already exists",
    "insert into DlpGlobalDomainWhiteList (domain_id,domain_name ) values (%lu, %Q);",
    "select * from DlpGlobalDomainWhiteList where domain_id != %lu AND domain_name =%Q COLLATE "
    "NOCASE;",
    "Domain name: %s, already exist..",
    "update DlpGlobalDomainWhiteList set domain_name = %Q  where domain_id = %lu;",
    "select distinct PolicyId from DlpDomainWhiteListSettings where domain_id IN (%s) AND PolicyId "
    "IN (select PolicyId from DlpSettings where EnableDLP=%d AND EnableDomainWhiteList=%d);",
    "delete from DlpDomainWhiteListSettings where domain_id in (%s);",
    "delete from DlpGlobalDomainWhiteList where domain_id in (%s);",
    0,
    u"domex",
    8,
    "CreateGlobalTable(Domain) Failed",
    "insert into DlpGlobalDomainWhiteList select * from xyz.DlpGlobalDomainWhiteList where "
    "domain_id in (%s);",
    "select * from DlpGlobalDomainWhiteList;",
    DomainName,
    sizeof(DLP_ADMNSETT_DOMAIN_DATA::domain_name),
    DomainIds,
    DomainInsert,
    DomainUpdate,
};

// Category 5 of DlpFileTypeSettings holds the custom file types; the other
// categories select file types of the DLP catalogue and are not touched.
constexpr int kCustomFileTypeCategory = 5;

// The category fills the %d that follows the ids in pszUsers and in the selection delete. Deleting
// custom file type 12 therefore removes only its category-5 selections, and a file type 12 of
// another category stays selected.
const ListKind kCustomFileTypes = {
    DLP_ADMNSETT_TYPE_CUSTOM_EXTENSTION,
    "In Switch Case : DLP_ADMNSETT_TYPE_CUSTOM_EXTENSTION.",
    "In Switch Case(DLP_ADMNSETT_TYPE_CUSTOM_EXTENSTION) : Default.",
    "DlpGlobalCustomFileTypes",
    GLOBAL_TABLE_ID_DLP_GLOBAL_CUSTOM_EXTENSION_LIST,
    "FileTypeId",
    "FileTypeName",
    "GetNextValueForColumn(TABLE_NAME_DLP_GLOBAL_CUSTOM_FILE_TYPES)",
    "select * from DlpGlobalCustomFileTypes where FileTypeName=%Q;",
    "Custom File Name: %s, already exists",
    "insert into DlpGlobalCustomFileTypes (FileTypeId,FileTypeName ) values (%lu, %Q);",
    "select * from DlpGlobalCustomFileTypes where FileTypeId != %lu AND FileTypeName =%Q COLLATE "
    "NOCASE;",
    "Custom file type name: %s,  already exist..",
    "update DlpGlobalCustomFileTypes set FileTypeName = %Q where FileTypeId = %lu;",
    "select distinct PolicyId from DlpFileTypeSettings where FileTypeId IN (%s) AND CategoryId = "
    "%d AND PolicyId IN (select PolicyId from DlpSettings where EnableDLP=%d AND "
    "MntrFileTypes=%d);",
    "delete from DlpFileTypeSettings where FileTypeId in (%s) AND CategoryId = %d;",
    "delete from DlpGlobalCustomFileTypes where FileTypeId in (%s);",
    kCustomFileTypeCategory,
    u"cfex",
    9,
    "CreateGlobalTable(CustomFileType) Failed",
    "insert into DlpGlobalCustomFileTypes select * from xyz.DlpGlobalCustomFileTypes where "
    "FileTypeId in (%s);",
    "select * from DlpGlobalCustomFileTypes;",
    FileTypeName,
    sizeof(DLP_ADMNSETT_CUSTOM_EXTENSION_DATA::FileTypeName),
    FileTypeIds,
    FileTypeInsert,
    FileTypeUpdate,
};

// The edit refuses a path that any other entry holds, letter case aside:
// two entries of one path, whatever their flags, would be one folder
// allowed twice.
const ListKind kNetShares = {
    DLP_ADMNSETT_TYPE_NETWORK_SHARE,
    "In Switch Case : DLP_ADMNSETT_TYPE_NETWORK_SHARE.",
    "In Switch Case(DLP_ADMNSETT_TYPE_NETWORK_SHARE) : Default.",
    "DlpGlobalNetShareWhiteList",
    GLOBAL_TABLE_ID_DLP_GLOBAL_NETWORK_SHARE_WHITELIST,
    "id",
    "folder_path",
    "GetNextValueForColumn(TABLE_NAME_DLP_GLOBAL_NETWORK_SHARE_WHITELIST)",
    "select * from DlpGlobalNetShareWhiteList where folder_path=%Q;",
    "Path : %s, already exists",
    "insert into DlpGlobalNetShareWhiteList (id,folder_path,subfolder_flag ) values (%lu, %Q, %d);",
    "select * from DlpGlobalNetShareWhiteList where id != %lu AND folder_path =%Q COLLATE NOCASE;",
    "Path name: %s, already exist..",
    "update DlpGlobalNetShareWhiteList set folder_path = %Q, subfolder_flag = %d  where id = %lu;",
    "select distinct PolicyId from DlpNetShareWhiteListSettings where id IN (%s) AND PolicyId IN "
    "(select PolicyId from DlpSettings where EnableDLP=%d AND EnableNetShareWhiteList=%d);",
    "delete from DlpNetShareWhiteListSettings where id in (%s);",
    "delete from DlpGlobalNetShareWhiteList where id in (%s);",
    0,
    u"netsh",
    11,
    "CreateGlobalTable(NetShare) Failed",
    "insert into DlpGlobalNetShareWhiteList select * from xyz.DlpGlobalNetShareWhiteList where id "
    "in (%s);",
    "select * from DlpGlobalNetShareWhiteList;",
    SharePath,
    sizeof(DLP_ADMNSETT_NETSHARE_DATA::folder_path),
    ShareIds,
    ShareInsert,
    ShareUpdate,
};

}  // namespace

// Index equals the type: 0 gives the applications and 3 the net shares, while 4 or more gives
// null. A DWORD cannot be negative, so only the upper bound is checked.
const ListKind* FindKind(DWORD dwListType) {
  static const ListKind* const kKinds[] = {&kApplications, &kDomains, &kCustomFileTypes,
                                           &kNetShares};
  return dwListType < 4 ? kKinds[dwListType] : nullptr;
}

}  // namespace polsett::dlplists
