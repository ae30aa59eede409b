/*
 * Defines the export's policy table set as two lists that cover the same ninety tables: the makers
 * that create each table in the export file, and the copies that fill them from the attached
 * source, which the statements name xyz. The copies run parents before children. The groups
 * variant is built once from these two lists. It places a groups table right after the policy
 * table, copies Wi-Fi details without rows, and moves the DLP application white list later.
 * Callers get Spans over storage that lives for the whole program.
 */
#include "acpolset/tableset.h"

#include <algorithm>
#include <vector>

#include "grppol/grppol.h"
#include "orvaltum/orvaltum.h"

namespace acpolset {

namespace {

// Shorthands for the two common row rules. Selected copies under Rows::PolicyList, whose
// statements take the chosen policies' ids, as the IN %s of the WebSecURLIP statement shows. Whole
// copies every row of the table.
constexpr ExportTable Selected(DWORD dwTableId) { return Copy(dwTableId, Rows::PolicyList); }
constexpr ExportTable Whole(DWORD dwTableId) { return Copy(dwTableId, Rows::Whole); }

// Creation order puts the policy table first, then each settings table with its global catalogues.
// MakeGroupsCreation relies on the policy table being at index 0, because it inserts groups right
// after it.
constexpr TableMaker kPolicyCreation[] = {
    PolicyTable(),
    SchemaTable(POLSETT_TABLE_ID_SCAN_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_SCAN_EXCLUSION),
    SchemaTable(POLSETT_TABLE_ID_EMAIL_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_EMAIL_TRUSTED_CLIENT_LIST),
    SchemaTable(POLSETT_TABLE_ID_EMAIL_WHITE_BLACK_LIST),
    SchemaTable(POLSETT_TABLE_ID_EMAIL_EXTENSION_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_EXTERNAL_DRIVE_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_IDSIPS_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_IDSIPS_EXCLUSION_IP),
    SchemaTable(POLSETT_TABLE_ID_IDSIPS_EXCLUSION_PORT),
    SchemaTable(POLSETT_TABLE_ID_FIREWALL_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_FIREWALL_EXCEPTION),
    SchemaTable(POLSETT_TABLE_ID_FIREWALL_ICMP),
    SchemaTable(GLOBAL_TABLE_ID_DEFAULT_FIREWALL_EXCEPTION),
    SchemaTable(GLOBAL_TABLE_ID_DEFAULT_FIREWALL_ICMP),
    SchemaTable(POLSETT_TABLE_ID_WEBSEC_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_WEBSEC_URL_EXCLUSION),
    SchemaTable(POLSETT_TABLE_ID_WEBSEC_WEB_CATEGORIES),
    SchemaTable(POLSETT_TABLE_ID_WEBSEC_WEB_CATEGORIES_EXCLUSION),
    SchemaTable(POLSETT_TABLE_ID_WEBSEC_RESTRICTED_SITES),
    SchemaTable(POLSETT_TABLE_ID_WEBSEC_URLIP),
    SchemaTable(GLOBAL_TABLE_ID_WEBSEC_CATEGORY),
    SchemaTable(POLSETT_TABLE_ID_WEBSEC_INTERNET_ACCESS_TIME_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_WEBSEC_INTERNET_ACCESS_URL_EXCLUSION),
    SchemaTable(POLSETT_TABLE_ID_APPCTRL_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_APPCTRL_CATEGORY),
    SchemaTable(POLSETT_TABLE_ID_APPCTRL_SUBCATEGORY),
    SchemaTable(POLSETT_TABLE_ID_APPCTRL_APPS),
    SchemaTable(POLSETT_TABLE_ID_APPCTRL_CUSTOM_APPS),
    SchemaTable(POLSETT_TABLE_ID_APPCTRL_CUSTOM_APPS_SIGNATURE),
    SchemaTable(GLOBAL_TABLE_ID_APPCTRL_CATEGORY),
    SchemaTable(GLOBAL_TABLE_ID_APPCTRL_SUBCATEGORY),
    SchemaTable(GLOBAL_TABLE_ID_APPCTRL_APPLICATION),
    SchemaTable(GLOBAL_TABLE_ID_DC_GLOBAL_DEV_CAT),
    SchemaTable(GLOBAL_TABLE_ID_DC_GLOBAL_DEV_TYPES),
    SchemaTable(GLOBAL_TABLE_ID_DC_GLOBAL_DEVICES),
    SchemaTable(POLSETT_TABLE_ID_DC_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_DC_DEV_CAT),
    SchemaTable(POLSETT_TABLE_ID_DC_DEV_TYPES),
    SchemaTable(POLSETT_TABLE_ID_DC_DEV_WIFI_DETAILS),
    SchemaTable(POLSETT_TABLE_ID_DC_DEV_EXCEPTIONS),
    SchemaTable(GLOBAL_TABLE_ID_ALTERNATE_UPDATE_MANAGERS),
    SchemaTable(POLSETT_TABLE_ID_UPDATE_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_UPDATE_URLS),
    SchemaTable(POLSETT_TABLE_ID_INTERNET_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_GENERAL_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_FAM_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_FAM_CATEGORIES),
    SchemaTable(POLSETT_TABLE_ID_FAM_ALL_EXTENSIONS),
    SchemaTable(POLSETT_TABLE_ID_FAM_CSTM_EXT_FOR_POLICY),
    SchemaTable(POLSETT_TABLE_ID_FAM_EXTENSION_STATUS),
    SchemaTable(POLSETT_TABLE_ID_FAM_EXCLUSION_PATH),
    SchemaTable(GLOBAL_TABLE_ID_DLP_GLOBAL_APP_CAT),
    SchemaTable(GLOBAL_TABLE_ID_DLP_GLOBAL_APPLICATIONS),
    SchemaTable(GLOBAL_TABLE_ID_DLP_GLOBAL_FILE_TYPE_CAT),
    SchemaTable(GLOBAL_TABLE_ID_DLP_GLOBAL_FILE_TYPES),
    SchemaTable(GLOBAL_TABLE_ID_DLP_GLOBAL_DICTIONARY),
    SchemaTable(GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_CAT),
    SchemaTable(GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_SUBCAT),
    SchemaTable(GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_COUNTRY),
    SchemaTable(GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_COUNTRY_MAP),
    SchemaTable(GLOBAL_TABLE_ID_DLP_GLOBAL_APP_WHITE_LIST),
    SchemaTable(GLOBAL_TABLE_ID_DLP_GLOBAL_DOMAIN_WHITE_LIST),
    SchemaTable(GLOBAL_TABLE_ID_DLP_GLOBAL_CUSTOM_EXTENSION_LIST),
    SchemaTable(GLOBAL_TABLE_ID_DLP_GLOBAL_NETWORK_SHARE_WHITELIST),
    SchemaTable(POLSETT_TABLE_ID_DLP_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_DLP_APP_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_DLP_FILE_TYPE_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_DLP_DICTIONARY_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_DLP_CDATA_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_DLP_CDATA_SUB_CAT_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_DLP_CDATA_COUNTRY_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_DLP_APP_WHITELIST),
    SchemaTable(POLSETT_TABLE_ID_DLP_DOMAIN_WHITELIST),
    SchemaTable(GLOBAL_TABLE_ID_DLP_NETWORK_SHARE_WHITELIST_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_PM_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_SCHEDULE_SCAN_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_SCHEDULE_APP_SCAN_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_SCHEDULE_TUNEUP_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_SCHEDULE_VULSCAN_SETTINGS),
    SchemaTable(GLOBAL_TABLE_ID_DLP_SCAN_GLOBAL_FILE_TYPES),
    SchemaTable(POLSETT_TABLE_ID_SCHEDULE_DLPSCAN_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_DLP_SCHD_SCAN_PATH),
    SchemaTable(POLSETT_TABLE_ID_DLP_SCHD_EXCLUSIONS),
    SchemaTable(POLSETT_TABLE_ID_DLP_SCHD_FILE_TYPE_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_DLP_SCHD_DICTIONARY_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_DLP_SCHD_CDATA_SUBCAT_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_DLP_SCHD_CDATA_COUNTRY_SETTINGS),
    SchemaTable(POLSETT_TABLE_ID_SCHEDULE_PM_SETTINGS),
};

// Parents before children, so that every row meets its foreign keys.
constexpr ExportTable kPolicyCopies[] = {
    Copy(PolicyTable(), Rows::PolicyList).Progress("Transfer Policy"),
    Selected(POLSETT_TABLE_ID_SCAN_SETTINGS).Progress("Transfer ScanSettings"),
    Selected(POLSETT_TABLE_ID_SCAN_EXCLUSION),
    Selected(POLSETT_TABLE_ID_EMAIL_SETTINGS).Progress("Transfer EmailSettings"),
    Selected(POLSETT_TABLE_ID_EMAIL_TRUSTED_CLIENT_LIST).LogStatement("Trusted client bufSql:(%s)"),
    Selected(POLSETT_TABLE_ID_EMAIL_WHITE_BLACK_LIST),
    Selected(POLSETT_TABLE_ID_EMAIL_EXTENSION_SETTINGS),
    Selected(POLSETT_TABLE_ID_EXTERNAL_DRIVE_SETTINGS).Progress("Transfer ExternalDriveSettings"),
    Selected(POLSETT_TABLE_ID_IDSIPS_SETTINGS).Progress("Transfer IDSIPSSettings"),
    Selected(POLSETT_TABLE_ID_IDSIPS_EXCLUSION_IP),
    Selected(POLSETT_TABLE_ID_IDSIPS_EXCLUSION_PORT),
    Selected(POLSETT_TABLE_ID_FIREWALL_SETTINGS).Progress("Transfer FirewallSettings"),
    Selected(POLSETT_TABLE_ID_FIREWALL_EXCEPTION),
    Selected(POLSETT_TABLE_ID_FIREWALL_ICMP),
    Whole(GLOBAL_TABLE_ID_DEFAULT_FIREWALL_EXCEPTION),
    Whole(GLOBAL_TABLE_ID_DEFAULT_FIREWALL_ICMP),
    Selected(POLSETT_TABLE_ID_WEBSEC_SETTINGS).Progress("Transfer WebSecSettings"),
    Selected(POLSETT_TABLE_ID_WEBSEC_URL_EXCLUSION),
    Selected(POLSETT_TABLE_ID_WEBSEC_WEB_CATEGORIES),
    Selected(POLSETT_TABLE_ID_WEBSEC_WEB_CATEGORIES_EXCLUSION),
    Selected(POLSETT_TABLE_ID_WEBSEC_RESTRICTED_SITES),
    // The addresses of the chosen policies' restricted sites.
    Selected(POLSETT_TABLE_ID_WEBSEC_URLIP)
        .WithStatement("insert into WebSecURLIP select * from xyz.WebSecURLIP where URLID IN "
                       "(select URLID from xyz.WebSecRestrictedSites where "
                       "xyz.WebSecRestrictedSites.PolicyId IN %s);"),
    Whole(GLOBAL_TABLE_ID_WEBSEC_CATEGORY),
    Selected(POLSETT_TABLE_ID_WEBSEC_INTERNET_ACCESS_TIME_SETTINGS),
    Selected(POLSETT_TABLE_ID_WEBSEC_INTERNET_ACCESS_URL_EXCLUSION),
    Selected(POLSETT_TABLE_ID_APPCTRL_SETTINGS).Progress("Transfer AppCtrlSettings"),
    Selected(POLSETT_TABLE_ID_APPCTRL_CATEGORY),
    Selected(POLSETT_TABLE_ID_APPCTRL_SUBCATEGORY).IfPresent(),
    Selected(POLSETT_TABLE_ID_APPCTRL_APPS).IfPresent(),
    Whole(POLSETT_TABLE_ID_APPCTRL_CUSTOM_APPS).IfPresent(),
    Whole(POLSETT_TABLE_ID_APPCTRL_CUSTOM_APPS_SIGNATURE).IfPresent(),
    Whole(GLOBAL_TABLE_ID_APPCTRL_CATEGORY),
    Whole(GLOBAL_TABLE_ID_APPCTRL_SUBCATEGORY),
    Whole(GLOBAL_TABLE_ID_APPCTRL_APPLICATION),
    Selected(POLSETT_TABLE_ID_DC_SETTINGS).Progress("Transfer DcSettings"),
    Whole(GLOBAL_TABLE_ID_DC_GLOBAL_DEV_CAT),
    Whole(GLOBAL_TABLE_ID_DC_GLOBAL_DEV_TYPES),
    Whole(GLOBAL_TABLE_ID_DC_GLOBAL_DEVICES),
    Selected(POLSETT_TABLE_ID_DC_DEV_CAT),
    Selected(POLSETT_TABLE_ID_DC_DEV_TYPES),
    Selected(POLSETT_TABLE_ID_DC_DEV_EXCEPTIONS).IfPresent(),
    Selected(POLSETT_TABLE_ID_DC_DEV_WIFI_DETAILS),
    Copy(GLOBAL_TABLE_ID_ALTERNATE_UPDATE_MANAGERS, Rows::UpdateManagers)
        .Progress("Transfer alt_update_manager"),
    Selected(POLSETT_TABLE_ID_UPDATE_SETTINGS).Progress("Transfer UpdateSettings"),
    Selected(POLSETT_TABLE_ID_UPDATE_URLS),
    Selected(POLSETT_TABLE_ID_INTERNET_SETTINGS).Progress("Transfer InternetSettings"),
    Selected(POLSETT_TABLE_ID_GENERAL_SETTINGS).Progress("Transfer GeneralSettings"),
    Selected(POLSETT_TABLE_ID_FAM_SETTINGS).Progress("Transfer FAMSettings"),
    Whole(POLSETT_TABLE_ID_FAM_CATEGORIES),
    Whole(POLSETT_TABLE_ID_FAM_ALL_EXTENSIONS),
    Selected(POLSETT_TABLE_ID_FAM_CSTM_EXT_FOR_POLICY),
    Selected(POLSETT_TABLE_ID_FAM_EXTENSION_STATUS),
    Selected(POLSETT_TABLE_ID_FAM_EXCLUSION_PATH),
    Selected(POLSETT_TABLE_ID_DLP_SETTINGS).Progress("Transfer DlpSettings"),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_APP_CAT),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_APPLICATIONS),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_FILE_TYPE_CAT),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_FILE_TYPES),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_DICTIONARY),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_CAT),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_SUBCAT),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_COUNTRY),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_COUNTRY_MAP),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_APP_WHITE_LIST),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_DOMAIN_WHITE_LIST),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_CUSTOM_EXTENSION_LIST),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_NETWORK_SHARE_WHITELIST),
    Selected(POLSETT_TABLE_ID_DLP_APP_SETTINGS),
    Selected(POLSETT_TABLE_ID_DLP_FILE_TYPE_SETTINGS),
    Selected(POLSETT_TABLE_ID_DLP_DICTIONARY_SETTINGS),
    Selected(POLSETT_TABLE_ID_DLP_CDATA_SETTINGS),
    Selected(POLSETT_TABLE_ID_DLP_CDATA_SUB_CAT_SETTINGS),
    Selected(POLSETT_TABLE_ID_DLP_CDATA_COUNTRY_SETTINGS),
    Selected(POLSETT_TABLE_ID_DLP_DOMAIN_WHITELIST),
    Selected(POLSETT_TABLE_ID_DLP_APP_WHITELIST),
    Selected(GLOBAL_TABLE_ID_DLP_NETWORK_SHARE_WHITELIST_SETTINGS),
    Selected(POLSETT_TABLE_ID_PM_SETTINGS).Progress("Transfer pm_settings"),
    Selected(POLSETT_TABLE_ID_SCHEDULE_SCAN_SETTINGS).Progress("Transfer ScheduleScanSettings"),
    Selected(POLSETT_TABLE_ID_SCHEDULE_APP_SCAN_SETTINGS),
    Selected(POLSETT_TABLE_ID_SCHEDULE_TUNEUP_SETTINGS),
    Selected(POLSETT_TABLE_ID_SCHEDULE_VULSCAN_SETTINGS),
    Selected(POLSETT_TABLE_ID_SCHEDULE_DLPSCAN_SETTINGS).Progress("Transfer ScheduleDlpScanSettings"),
    Whole(GLOBAL_TABLE_ID_DLP_SCAN_GLOBAL_FILE_TYPES),
    Selected(POLSETT_TABLE_ID_DLP_SCHD_SCAN_PATH),
    Selected(POLSETT_TABLE_ID_DLP_SCHD_EXCLUSIONS),
    Selected(POLSETT_TABLE_ID_DLP_SCHD_FILE_TYPE_SETTINGS),
    Selected(POLSETT_TABLE_ID_DLP_SCHD_DICTIONARY_SETTINGS),
    Selected(POLSETT_TABLE_ID_DLP_SCHD_CDATA_SUBCAT_SETTINGS),
    Selected(POLSETT_TABLE_ID_DLP_SCHD_CDATA_COUNTRY_SETTINGS),
    Selected(POLSETT_TABLE_ID_SCHEDULE_PM_SETTINGS).Progress("Transfer schedule_pm_Settings"),
};

// Both lists must cover the same ninety tables. A table added to one list and not the other fails
// the build here until both lists and the count agree again.
static_assert(sizeof(kPolicyCreation) / sizeof(kPolicyCreation[0]) == 90, "policy table set");
static_assert(sizeof(kPolicyCopies) / sizeof(kPolicyCopies[0]) == 90, "policy table set");

// This table is made from its text, not from a table id, so IsTable never matches it. Its foreign
// key names policy, which is why both groups lists place it right after the policy table.
constexpr TableMaker kGroupsTable = CreateText(
    "groups",
    "create table IF NOT EXISTS groups (GroupId integer PRIMARY KEY NOT NULL,ParentGrpId "
    "integer,PolicyId integer NOT NULL,GroupName blob NOT NULL,GroupGUID varchar UNIQUE NOT "
    "NULL,FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );");

// A group whose parent stays behind keeps its ParentGrpId.
constexpr ExportTable kGroupsCopy =
    Copy(kGroupsTable, Rows::ExcludingZero)
        .WithStatement("insert into groups select * from xyz.groups where GroupId != %d AND "
                       "PolicyId != %d;")
        .Progress("Transfer Groups");

// Only Schema-kind makers with this id match; text-made tables such as groups never do, whatever
// the id looks like.
bool IsTable(const ExportTable& table, DWORD dwTableId) {
  return table.maker.eKind == TableMaker::Kind::Schema && table.maker.dwTableId == dwTableId;
}

// Yields 91 makers: the policy table, then groups, then the other 89 in their usual order. Groups
// must come after policy because its foreign key needs the policy table to exist.
std::vector<TableMaker> MakeGroupsCreation() {
  std::vector<TableMaker> vtCreation(std::begin(kPolicyCreation), std::end(kPolicyCreation));
  vtCreation.insert(vtCreation.begin() + 1, kGroupsTable);
  return vtCreation;
}

// The groups rows are copied right after the policy rows, so any later table can meet a group row.
// Entry 0 must stay the policy copy for this insert to land there.
std::vector<ExportTable> MakeGroupsCopies() {
  std::vector<ExportTable> vtCopies(std::begin(kPolicyCopies), std::end(kPolicyCopies));
  vtCopies.insert(vtCopies.begin() + 1, kGroupsCopy);
  // Wi-Fi details get Rows::None, so in a groups export the table is still made by the creation
  // list but stays empty.
  for (ExportTable& table : vtCopies)
    if (IsTable(table, POLSETT_TABLE_ID_DC_DEV_WIFI_DETAILS)) table.eRows = Rows::None;
  // Both finds assume the two tables are present with the app white list first, as kPolicyCopies
  // has them. If one is missing or the order is reversed, the range given to std::rotate is not a
  // valid one.
  auto app = std::find_if(vtCopies.begin(), vtCopies.end(), [](const ExportTable& t) {
    return IsTable(t, GLOBAL_TABLE_ID_DLP_GLOBAL_APP_WHITE_LIST);
  });
  auto custom = std::find_if(vtCopies.begin(), vtCopies.end(), [](const ExportTable& t) {
    return IsTable(t, GLOBAL_TABLE_ID_DLP_GLOBAL_CUSTOM_EXTENSION_LIST);
  });
  // Take the run app white list, domain white list, custom extensions. Rotating [app, custom+1) by
  // one gives domain white list, custom extensions, app white list. Every table outside that run
  // keeps its place.
  std::rotate(app, app + 1, custom + 1);  // now right after the custom file types
  return vtCopies;
}

}  // namespace

// Returns the update managers the export writes. A failed GetUMBasicInfoList is logged only as a
// warning and yields an empty list, so the export goes on without them.
std::vector<UM_BASIC_INFO> ExportedUpdateManagers(polsett::SectionCall& call) {
  std::vector<UM_BASIC_INFO> vtList;
  // This is GetUMBasicInfoList's own code, used only for the log line; the call's error code is
  // never set here.
  DWORD dwError = 0;
  if (!GetUMBasicInfoList(vtList, &dwError)) {
    call.Log(DBLOG_WARN, "GetUMBasicInfoList failed (Error: %lu) but not returning..",
             static_cast<unsigned long>(dwError));
    // Cleared so that a failure never hands back whatever entries the call may have left.
    vtList.clear();
  }
  return vtList;
}

// These spans view constexpr arrays with static storage, so they never dangle.
Span<TableMaker> PolicyTableCreation() { return kPolicyCreation; }
Span<ExportTable> PolicyTableCopies() { return kPolicyCopies; }

// Built on the first call and kept in a function-local static, whose initialisation C++ runs once
// even when threads race. The vector is never changed afterwards, so the returned span stays
// valid.
Span<TableMaker> GroupsTableCreation() {
  static const std::vector<TableMaker> vtCreation = MakeGroupsCreation();
  return vtCreation;
}

// The copies get the same once-only build. Both groups lists hold 91 tables, with groups at index
// 1.
Span<ExportTable> GroupsTableCopies() {
  static const std::vector<ExportTable> vtCopies = MakeGroupsCopies();
  return vtCopies;
}

}  // namespace acpolset
