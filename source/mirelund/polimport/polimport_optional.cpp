// The sections an older export file may lack as a whole: the
// vulnerability-scan schedule, file activity monitor, device control, DLP
// and its schedule, and patch management. A section the file lacks comes
// from policy 0.
#include <cstdint>

#include "grppol/grppol.h"
#include "internal/internal.h"
#include "polimport/polimport_copy.h"
#include "polsett/exports/exports.h"
#include "shared/dblog.h"

namespace polimport {
namespace {

using mirelund_sql::SqlValues;

// The probe statements of the optional sections read the file ("%s.").
const SettingsStep kVulScan = {
    "ScheduleVulScanSettings", nullptr,
    "TABLE_NAME_SCHEDULE_VULSCAN_SETTINGS no record found for preconfig policy.",
    "insert or replace into main.ScheduleVulScanSettings select %d AS PolicyId, ScheduleScan, "
    "SchdWeekday, SchdStartHrs, SchdStartMin, SchdRepeatScan, SchdRepeatWeeks, "
    "OfflineNotification, VulScanType, ScanPriority, SkipOption, ValidityMins, SystemTime from "
    "%s%sScheduleVulScanSettings where PolicyId=%d;",
    {{"ScanPriority",
      "insert or replace into main.ScheduleVulScanSettings select %d AS PolicyId, ScheduleScan, "
      "SchdWeekday, SchdStartHrs, SchdStartMin, SchdRepeatScan, SchdRepeatWeeks, "
      "OfflineNotification, VulScanType,  %d AS ScanPriority,  %d AS SkipOption,  %d AS "
      "ValidityMins,  %lld AS SystemTime from %s.ScheduleVulScanSettings where PolicyId=%d;",
      {"ScanPriority", "SkipOption", "ValidityMins", "SystemTime"}}}};

// The file activity settings take no defaulted columns and have no message for a missing preset
// row. Their placeholders come in the order From gives: new policy id, schema, separator, source
// policy id.
const SettingsStep kFam = {
    "FAMSettings", nullptr, nullptr,
    "insert or replace into main.FAMSettings select %d AS PolicyId, FileActMonitor, "
    "SelectedDrives, EvtForRemovableDrives, EvtForNetworkDrives, EvtForLocalDrives, MntrAllFiles, "
    "FilesWithoutExtensions from %s%sFAMSettings where PolicyId=%d;",
    {}};
// Exclusion paths are copied as they stand, with no catalogue filter, since a path refers to no
// global table.
const ListStep kFamExclusions = {
    "FAMExclusionPath", POLSETT_TABLE_ID_FAM_EXCLUSION_PATH,
    "insert into main.FAMExclusionPath select %d AS PolicyId, Path from %s%sFAMExclusionPath "
    "where PolicyId=%d;"};

// When the file's DcSettings lacks WiFiConType, the second statement fills that column from a %d
// value. It names its source as "%s." and takes only the schema, with no separator.
const SettingsStep kDevCtrl = {
    "DcSettings", nullptr, "TABLE_NAME_DC_SETTINGS no record found for preconfig policy.",
    "insert or replace into main.DcSettings select %d AS PolicyId, DeviceControl, WiFiConType "
    "from %s%sDcSettings where PolicyId=%d;",
    {{"WiFiConType",
      "insert or replace into main.DcSettings select %d AS PolicyId, DeviceControl,  %d AS "
      "WiFiConType from %s.DcSettings where PolicyId=%d;",
      {"WiFiConType"}}}};
// An exception is copied only when its DeviceId is in main.DcGlobalDevices. Exceptions for devices
// that the catalogue of "rizuvu.db" lacks are dropped without notice.
const ListStep kDevExceptions = {
    "DcDevExceptions", POLSETT_TABLE_ID_DC_DEV_EXCEPTIONS,
    "insert into main.DcDevExceptions select %d AS PolicyId, DeviceId, Permissions from "
    "%s%sDcDevExceptions where PolicyId=%d AND (DeviceId IN (select DeviceId from "
    "main.DcGlobalDevices ));"};

// Copies every DlpSettings column from the source. CopyDlpSettings uses it when the source is
// main, or when the file has EnableEmailScanOverSSL.
constexpr char kDlpAll[] =
    "insert or replace into main.DlpSettings select %d AS PolicyId, EnableDLP, "
    "DisablePrintScreen, MntrRemovableDrives, MntrNetworkShare, MntrClipboard, MntrApplication, "
    "MntrFileTypes, MntrConfData, MntrDictionary, MatchWholeWord, MatchCase, EnablePrompt, "
    "Action, EnableDomainWhiteList, EnableAppWhiteList, MntrPrinter, EnableNetShareWhiteList, "
    "EnableEmailScanOverSSL from %s%sDlpSettings where PolicyId=%d;";
// Used for a file that has neither the white-list columns nor the SSL one. The five listed columns
// take %d values in list order, between the new id and the schema, separator and policy id. That
// makes nine placeholders in all.
const Defaulted kDlpNoWhiteLists = {
    "EnableDomainWhiteList",
    "insert or replace into main.DlpSettings select %d AS PolicyId, EnableDLP, "
    "DisablePrintScreen, MntrRemovableDrives, MntrNetworkShare, MntrClipboard, MntrApplication, "
    "MntrFileTypes, MntrConfData, MntrDictionary, MatchWholeWord, MatchCase, EnablePrompt, "
    "Action,  %d AS EnableDomainWhiteList,  %d AS EnableAppWhiteList,  %d AS MntrPrinter,  %d AS "
    "EnableNetShareWhiteList,  %d AS EnableEmailScanOverSSL from %s%sDlpSettings where "
    "PolicyId=%d;",
    {"EnableDomainWhiteList", "EnableAppWhiteList", "MntrPrinter", "EnableNetShareWhiteList",
     "EnableEmailScanOverSSL"}};
// Used for a file that has the white-list columns but lacks EnableEmailScanOverSSL. Only that
// column takes a supplied value.
const Defaulted kDlpNoSsl = {
    "EnableEmailScanOverSSL",
    "insert or replace into main.DlpSettings select %d AS PolicyId, EnableDLP, "
    "DisablePrintScreen, MntrRemovableDrives, MntrNetworkShare, MntrClipboard, MntrApplication, "
    "MntrFileTypes, MntrConfData, MntrDictionary, MatchWholeWord, MatchCase, EnablePrompt, "
    "Action, EnableDomainWhiteList, EnableAppWhiteList, MntrPrinter, EnableNetShareWhiteList,  "
    "%d AS EnableEmailScanOverSSL from %s%sDlpSettings where PolicyId=%d;",
    {"EnableEmailScanOverSSL"}};

// Only applications that are in main.DlpGlobalApplications are copied. MergeDlpApplications then
// runs on the same source rows.
const ListStep kDlpApps = {
    "DlpAppSettings", POLSETT_TABLE_ID_DLP_APP_SETTINGS,
    "insert into main.DlpAppSettings select %d AS PolicyId, LocalAppId, CategoryId, status from "
    "%s%sDlpAppSettings where PolicyId=%d AND (LocalAppId IN (select LocalAppId from "
    "main.DlpGlobalApplications ));"};
// Skips rows of the category given by the extra %d (kCustomFileTypeCategory). The rest are checked
// against DlpGlobalFileTypes, and the skipped category is copied apart by kDlpCustomFileTypes.
const ListStep kDlpFileTypes = {
    "DlpFileTypeSettings", POLSETT_TABLE_ID_DLP_FILE_TYPE_SETTINGS,
    "insert into main.DlpFileTypeSettings select %d AS PolicyId, FileTypeId, CategoryId from "
    "%s%sDlpFileTypeSettings where PolicyId=%d AND CategoryId != %d AND (FileTypeId IN (select "
    "FileTypeId from main.DlpGlobalFileTypes ));"};
// The complement of kDlpFileTypes: only rows of the custom category, checked against
// main.DlpGlobalCustomFileTypes instead of the standard catalogue.
constexpr char kDlpCustomFileTypes[] =
    "insert into main.DlpFileTypeSettings select %d AS PolicyId, FileTypeId, CategoryId from "
    "%s%sDlpFileTypeSettings where PolicyId=%d AND CategoryId = %d AND (FileTypeId IN (select "
    "FileTypeId from main.DlpGlobalCustomFileTypes ));";
// The one category on which the two file-type statements split. Both statements take it as the %d
// after the source policy id.
constexpr int kCustomFileTypeCategory = 5;
// Each selection keeps only the ids that its main catalogue holds. CopyOptionalLists copies them
// in this order and stops at the first that fails.
const ListStep kDlpLists[] = {
    {"DlpDictionarySettings", POLSETT_TABLE_ID_DLP_DICTIONARY_SETTINGS,
     "insert into main.DlpDictionarySettings select %d AS PolicyId, DictionaryId from "
     "%s%sDlpDictionarySettings where PolicyId=%d AND (DictionaryId IN (select DictionaryId from "
     "main.DlpGlobalDictionary ));"},
    {"DlpCDataSettings", POLSETT_TABLE_ID_DLP_CDATA_SETTINGS,
     "insert into main.DlpCDataSettings select %d AS PolicyId, CategoryId from "
     "%s%sDlpCDataSettings where PolicyId=%d AND (CategoryId IN (select CategoryId from "
     "main.DlpGlobalCDataCat ));"},
    {"DlpCDataSubCatSettings", POLSETT_TABLE_ID_DLP_CDATA_SUB_CAT_SETTINGS,
     "insert into main.DlpCDataSubCatSettings select %d AS PolicyId, SubCatId from "
     "%s%sDlpCDataSubCatSettings where PolicyId=%d AND (SubCatId IN (select SubCatId from "
     "main.DlpGlobalCDataSubCat ));"},
    {"DlpCDataCountrySettings", POLSETT_TABLE_ID_DLP_CDATA_COUNTRY_SETTINGS,
     "insert into main.DlpCDataCountrySettings select %d AS PolicyId, SubCatId, CountryId from "
     "%s%sDlpCDataCountrySettings where PolicyId=%d AND (CountryId IN (select CountryId from "
     "main.DlpGlobalCDataCountry ));"},
};
// Each white list is a section of its own.
const ListStep kDlpWhiteLists[] = {
    {"DlpDomainWhiteListSettings", POLSETT_TABLE_ID_DLP_DOMAIN_WHITELIST,
     "insert into main.DlpDomainWhiteListSettings select %d AS PolicyId, domain_id from "
     "%s%sDlpDomainWhiteListSettings where PolicyId=%d AND (domain_id IN (select domain_id from "
     "main.DlpGlobalDomainWhiteList ));"},
    {"DlpAppWhiteListSettings", POLSETT_TABLE_ID_DLP_APP_WHITELIST,
     "insert into main.DlpAppWhiteListSettings select %d AS PolicyId, LocalAppId from "
     "%s%sDlpAppWhiteListSettings where PolicyId=%d AND (LocalAppId IN (select LocalAppId from "
     "main.DlpGlobalAppWhiteList ));"},
    {"DlpNetShareWhiteListSettings", GLOBAL_TABLE_ID_DLP_NETWORK_SHARE_WHITELIST_SETTINGS,
     "insert into main.DlpNetShareWhiteListSettings select %d AS PolicyId, id from "
     "%s%sDlpNetShareWhiteListSettings where PolicyId=%d AND (id IN (select id from "
     "main.DlpGlobalNetShareWhiteList ));"},
};

// A file without ScanPriority gets ScanPriority, SkipOption, ValidityMins and SystemTime from
// supplied values. SystemTime is formatted with %lld, so it takes a 64-bit value.
const SettingsStep kDlpSchedule = {
    "ScheduleDlpScanSettings", nullptr,
    "TABLE_NAME_SCHEDULE_DLPSCAN_SETTINGS no record found for preconfig policy.",
    "insert or replace into main.ScheduleDlpScanSettings select %d AS PolicyId, ScheduleScan, "
    "SchdFrequency, SchdWeekday, SchdDate, SchdStartHrs, SchdStartMin, SchdRepeatScan, "
    "SchdRepeatHrs, SchdRepeatDays, OfflineNotification, ScanMode, MatchWholeWord, MatchCase, "
    "ScanPriority, SkipOption, ValidityMins, SystemTime from %s%sScheduleDlpScanSettings where "
    "PolicyId=%d;",
    {{"ScanPriority",
      "insert or replace into main.ScheduleDlpScanSettings select %d AS PolicyId, ScheduleScan, "
      "SchdFrequency, SchdWeekday, SchdDate, SchdStartHrs, SchdStartMin, SchdRepeatScan, "
      "SchdRepeatHrs, SchdRepeatDays, OfflineNotification, ScanMode, MatchWholeWord, MatchCase,  "
      "%d AS ScanPriority,  %d AS SkipOption,  %d AS ValidityMins,  %lld AS SystemTime from "
      "%s.ScheduleDlpScanSettings where PolicyId=%d;",
      {"ScanPriority", "SkipOption", "ValidityMins", "SystemTime"}}}};
// The scan paths and exclusions are copied unfiltered. The other four are checked against
// catalogues. File types are checked against DlpScanGlobalFileTypes, not the DlpGlobalFileTypes of
// the real-time settings.
const ListStep kDlpScheduleLists[] = {
    {"DlpSchdScanPath", POLSETT_TABLE_ID_DLP_SCHD_SCAN_PATH,
     "insert into main.DlpSchdScanPath select %d AS PolicyId, Path, ExcludeInclude from "
     "%s%sDlpSchdScanPath where PolicyId=%d;"},
    {"DlpSchdExclusions", POLSETT_TABLE_ID_DLP_SCHD_EXCLUSIONS,
     "insert into main.DlpSchdExclusions select %d AS PolicyId, Exclusion, ExcludeInclude from "
     "%s%sDlpSchdExclusions where PolicyId=%d;"},
    {"DlpSchdFileTypeSettings", POLSETT_TABLE_ID_DLP_SCHD_FILE_TYPE_SETTINGS,
     "insert into main.DlpSchdFileTypeSettings select %d AS PolicyId, FileTypeId from "
     "%s%sDlpSchdFileTypeSettings where PolicyId=%d AND (FileTypeId IN (select FileTypeId from "
     "main.DlpScanGlobalFileTypes ));"},
    {"DlpSchdDictionarySettings", POLSETT_TABLE_ID_DLP_SCHD_DICTIONARY_SETTINGS,
     "insert into main.DlpSchdDictionarySettings select %d AS PolicyId, DictionaryId from "
     "%s%sDlpSchdDictionarySettings where PolicyId=%d AND (DictionaryId IN (select DictionaryId "
     "from main.DlpGlobalDictionary ));"},
    {"DlpSchdCDataSubCatSettings", POLSETT_TABLE_ID_DLP_SCHD_CDATA_SUBCAT_SETTINGS,
     "insert into main.DlpSchdCDataSubCatSettings select %d AS PolicyId, SubCatId from "
     "%s%sDlpSchdCDataSubCatSettings where PolicyId=%d AND (SubCatId IN (select SubCatId from "
     "main.DlpGlobalCDataSubCat ));"},
    {"DlpSchdCDataCountrySettings", POLSETT_TABLE_ID_DLP_SCHD_CDATA_COUNTRY_SETTINGS,
     "insert into main.DlpSchdCDataCountrySettings select %d AS PolicyId, SubCatId, CountryId "
     "from %s%sDlpSchdCDataCountrySettings where PolicyId=%d AND (CountryId IN (select CountryId "
     "from main.DlpGlobalCDataCountry ));"},
};

// Copies the server guid, name and port as stored. It is used for a main source, or for a file
// whose guid matches a known patch server.
constexpr char kPatchAll[] =
    "insert or replace into main.pm_settings select %d AS PolicyId, enable_pms, pm_server_guid, "
    "pm_server, port, ssl_enable, use_ms_pmserver_for_roaming from %s%spm_settings where "
    "PolicyId=%d;";
// An unknown server: patch management off, no server, port 0, SSL off.
constexpr char kPatchUnknownServer[] =
    "insert or replace into main.pm_settings select %d AS PolicyId, %d AS enable_pms, %Q AS "
    "pm_server_guid, %Q AS pm_server, %d AS port, %d AS ssl_enable, use_ms_pmserver_for_roaming "
    "from %s%spm_settings where PolicyId=%d;";

// Same defaulted shape as the other schedules: a file lacking ScanPriority gets the four listed
// columns from supplied values.
const SettingsStep kPatchSchedule = {
    "schedule_pm_Settings", nullptr,
    "TABLE_NAME_SCHEDULE_PM_SETTINGS no record found for preconfig policy.",
    "insert or replace into main.schedule_pm_Settings select %d AS PolicyId, scan, frequency, "
    "weekday, date, start_hrs, start_min, offline_notification, install_patches, severity, "
    "auto_restart, ScanPriority, SkipOption, ValidityMins, SystemTime from "
    "%s%sschedule_pm_Settings where PolicyId=%d;",
    {{"ScanPriority",
      "insert or replace into main.schedule_pm_Settings select %d AS PolicyId, scan, frequency, "
      "weekday, date, start_hrs, start_min, offline_notification, install_patches, severity, "
      "auto_restart,  %d AS ScanPriority,  %d AS SkipOption,  %d AS ValidityMins,  %lld AS "
      "SystemTime from %s.schedule_pm_Settings where PolicyId=%d;",
      {"ScanPriority", "SkipOption", "ValidityMins", "SystemTime"}}}};

// Builds the four values of the common "%d AS PolicyId … from %s%s… where PolicyId=%d" shape, in
// that order. For example, new id 7 and source policy 3 write rows under PolicyId 7 from the
// source rows where PolicyId=3.
SqlValues From(const PolicyCopy& copy, const Source& source) {
  return {copy.NewId(), source.strSchema, source.strSeparator, source.wPolicyId};
}

// A result of -1 stands for a missing table, as ResetPolicyRows reads it. Callers therefore test
// for a result above zero before reading rows.
int SourceCount(PolicyCopy& copy, const Source& source, const char* pszTable) {
  return source.bFromFile ? copy.FileCount(pszTable) : copy.MainCount(pszTable);
}

// Stops at the first failing step. Rows written by the steps before it stay in "rizuvu.db".
template <size_t N>
bool CopyOptionalLists(PolicyCopy& copy, const Source& source, const ListStep (&steps)[N]) {
  for (const ListStep& step : steps)
    if (!CopyOptionalList(copy, source, step)) return false;
  return true;
}

// A catalogue-linked table of "rizuvu.db": made when missing, else the new
// policy's rows deleted.
bool ResetPolicyRows(PolicyCopy& copy, const char* pszTable, DWORD dwTableId) {
  // A freshly created table holds no rows for the new policy, so creation alone is the reset.
  if (copy.MainCount(pszTable) == -1) return copy.Create(dwTableId);
  // Clears the new policy's earlier rows so that the copy that follows does not add to them.
  const std::string strDelete = std::string("delete from main.") + pszTable + " where PolicyId =%d;";
  copy.Run(strDelete.c_str(), {copy.NewId()});
  return true;
}

// One extension of the source: its id in "rizuvu.db" (by name, letter case
// aside), made when the name is new.
bool ExtensionId(PolicyCopy& copy, DWORD dwCategory, const char* pszName, DWORD* pdwId) {
  // The lookup ignores letter case, so "DOC" finds an extension saved as "doc". If several rows
  // match, the first is used.
  const CppSQLite3Table known = copy.Load(
      "select ExtensionId from main.FAMAllExtensions where ExtensionName=%Q COLLATE NOCASE;",
      {pszName});
  if (known.numRows() > 0) {
    *pdwId = static_cast<DWORD>(known.getInt64Field(0));
    return true;
  }
  // A new id is taken from the table's next column value. On failure, the error code set in
  // copy.Error() is logged and false returned.
  if (!GetNextValueForColumn(&copy.Db(), pdwId, "FAMAllExtensions", "ExtensionId", copy.Error())) {
    DBLOG(DBLOG_ERROR, "GetNextValueForColumn() failed (Error -> %d)",
          static_cast<int>(*copy.Error()));
    return false;
  }
  // The new extension is saved under the source row's category, so later lookups by name find it.
  copy.Run(
      "insert into main.FAMAllExtensions (CategoryId, ExtensionId, ExtensionName ) values (%u, "
      "%u, %Q);",
      {dwCategory, *pdwId, pszName});
  return true;
}

// Maps one source FAMAllExtensions row to its id in "rizuvu.db" by name. A null name is looked up
// as "". The source id is kept only to find the row's status in the source FAMExtensionStatus.
bool CopyExtension(PolicyCopy& copy, const Source& source, const CppSQLite3Table& row) {
  const DWORD dwSourceId = static_cast<DWORD>(row.getInt64Field("ExtensionId"));
  const DWORD dwCategory = static_cast<DWORD>(row.getInt64Field("CategoryId"));
  const char* pszName = row.fieldIsNull("ExtensionName") ? "" : row.fieldText("ExtensionName");
  DWORD dwId = 0;
  if (!ExtensionId(copy, dwCategory, pszName, &dwId)) return false;
  // Category 0 extensions are tied to policies through FAMCstmExtForPolicy, so the new policy gets
  // a link row. The final pruning in CopyExtensions keeps only linked ones.
  if (dwCategory == 0)
    copy.Run("insert into main.FAMCstmExtForPolicy (PolicyId, ExtensionId ) values (%d, %u);",
             {copy.NewId(), dwId});
  CppSQLite3Table status =
      copy.Load("select * from %s%sFAMExtensionStatus where PolicyId=%d AND ExtensionId=%u;",
                {source.strSchema, source.strSeparator, source.wPolicyId, dwSourceId});
  // An extension without a status row is still linked, but gets no FAMExtensionStatus row.
  if (status.numRows() == 0) return true;
  // Only the first status row is read. Its SelectedDrives is written under the mapped id, not the
  // source id.
  status.setRow(0);
  copy.Run(
      "insert into main.FAMExtensionStatus (PolicyId, ExtensionId, SelectedDrives ) values (%d, "
      "%u, %d);",
      {copy.NewId(), dwId, status.getIntField("SelectedDrives")});
  return true;
}

// The order matters. The catalogue table must exist before lookups, the policy's rows are cleared
// before copying, and pruning runs last so that extensions just linked are kept.
bool CopyExtensions(PolicyCopy& copy, const Source& source) {
  if (copy.MainCount("FAMAllExtensions") == -1 &&
      !copy.Create(POLSETT_TABLE_ID_FAM_ALL_EXTENSIONS))
    return false;
  if (!ResetPolicyRows(copy, "FAMCstmExtForPolicy", POLSETT_TABLE_ID_FAM_CSTM_EXT_FOR_POLICY) ||
      !ResetPolicyRows(copy, "FAMExtensionStatus", POLSETT_TABLE_ID_FAM_EXTENSION_STATUS))
    return false;
  // Selects every non-custom extension plus the custom ones linked to the source policy, and only
  // from categories already in main's catalogue. A custom extension used by another policy of the
  // file is skipped.
  if (SourceCount(copy, source, "FAMAllExtensions") > 0) {
    CppSQLite3Table rows = copy.Load(
        "select * from %s%sFAMAllExtensions where (CategoryId != %d OR ExtensionId IN ( select "
        "ExtensionId from %s%sFAMCstmExtForPolicy where PolicyId=%d)) AND CategoryId IN (select "
        "distinct CategoryId from main.FAMAllExtensions );",
        {source.strSchema, source.strSeparator, 0, source.strSchema, source.strSeparator,
         source.wPolicyId});
    // Stops at the first extension that fails. Extensions already copied stay.
    for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
      rows.setRow(nRow);
      if (!CopyExtension(copy, source, rows)) return false;
    }
  }
  // Custom extensions no policy uses any more go.
  copy.Run(
      "delete from main.FAMAllExtensions where CategoryId = %d AND ExtensionId NOT IN (select "
      "distinct ExtensionId from main.FAMCstmExtForPolicy);",
      {0});
  return true;
}

// LeftAlone answers true here, so a left-alone section counts as success. Settings, extensions and
// exclusions run in that order, and && stops at the first failure.
bool CopyFileActivity(PolicyCopy& copy) {
  const Source source = ChooseSource(copy, "FAMSettings");
  if (LeftAlone(copy, source)) return true;
  return CopyOptionalSettings(copy, source, kFam) && CopyExtensions(copy, source) &&
         CopyOptionalList(copy, source, kFamExclusions);
}

// Clears the new policy's categories, device types and Wi-Fi rows only when main's DcDevCat has
// rows. A source without categories then leaves the new policy with none.
bool CopyDeviceCategories(PolicyCopy& copy, const Source& source) {
  const int nMain = copy.MainCount("DcDevCat");
  if (nMain > 0) {
    copy.Run("delete from main.DcDevCat where PolicyId =%d;", {copy.NewId()});
    copy.Run("delete from main.DcDevTypes where PolicyId=%d;", {copy.NewId()});
    copy.Run("delete from main.DcAuthWiFiInfo where PolicyId=%d;", {copy.NewId()});
  }
  if (SourceCount(copy, source, "DcDevCat") <= 0) return true;
  // A result below zero means main lacks DcDevCat, so all three tables are created together before
  // any insert.
  if (nMain < 0 && !(copy.Create(POLSETT_TABLE_ID_DC_DEV_CAT) &&
                     copy.Create(POLSETT_TABLE_ID_DC_DEV_TYPES) &&
                     copy.Create(POLSETT_TABLE_ID_DC_DEV_WIFI_DETAILS)))
    return false;
  // Categories and device types are kept only when their ids are in main's global category and
  // type catalogues.
  copy.Run(
      "insert into main.DcDevCat select %d AS PolicyId, CategoryId, CategoryStatus from "
      "%s%sDcDevCat where PolicyId=%d AND (CategoryId IN (select CategoryId from "
      "main.DcGlobalDevCat ));",
      From(copy, source));
  copy.Run(
      "insert into main.DcDevTypes select %d AS PolicyId, DevTypeId, Permissions from "
      "%s%sDcDevTypes where PolicyId=%d AND (DevTypeId IN (select DevTypeId from "
      "main.DcGlobalDevTypes ));",
      From(copy, source));
  return true;
}

// Files up to "6.4" know fewer device types: those they lack take policy
// 0's permissions.
void AddUnknownDeviceTypes(PolicyCopy& copy, const Source& source) {
  // CompareProductVersions above zero means the file is newer than "6.4". For example, "6.4"
  // compares equal, so it still gets the added types.
  const char* pszVersion = copy.Data().szORVImportVersion;
  DBLOG(DBLOG_WARN, "szORVImportVersion : %s", pszVersion);
  if (polsett::CompareProductVersions(pszVersion, "6.4") > 0) return;
  // Adds policy 0's rows for each type id that appears nowhere in the source DcDevTypes, under any
  // policy. Values: new id, 0, schema, separator.
  copy.Run(
      "insert into main.DcDevTypes select %d AS PolicyId, DevTypeId, Permissions from "
      "main.DcDevTypes where PolicyId=%d AND (DevTypeId NOT IN (select DevTypeId from "
      "%s%sDcDevTypes ));",
      {copy.NewId(), 0, source.strSchema, source.strSeparator});
}

// Wi-Fi rows come only from a file that has DcAuthWiFiInfo. They are read under the file's import
// id, not through the schema and separator.
void CopyWiFi(PolicyCopy& copy, const Source& source) {
  DWORD dwProbe = 0;
  if (!source.bFromFile || IsTableExists(&copy.File(), &dwProbe, "DcAuthWiFiInfo") <= 0) return;
  CppSQLite3Table rows =
      copy.LoadFile("select * from DcAuthWiFiInfo where PolicyId=%d;", {copy.ImportId()});
  if (rows.numRows() == 0) return;
  DBLOG(DBLOG_ERROR, "TABLE_NAME_DC_AUTH_WIFI_DETAILS iRowCount  : \n%d", rows.numRows());
  for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
    rows.setRow(nRow);
    DBLOG(DBLOG_ERROR, "TABLE_NAME_DC_AUTH_WIFI_DETAILS iLoop  : \n%d", nRow);
    // Null SSID or MAC texts are written as '' through %Q.
    const char* pszSsid = rows.fieldIsNull("SSID") ? "" : rows.fieldText("SSID");
    const char* pszMac = rows.fieldIsNull("MacAddress") ? "" : rows.fieldText("MacAddress");
    copy.Run(
        "insert or replace into main.DcAuthWiFiInfo select %d AS PolicyId, %Q AS SSID, %Q AS "
        "MacAddress;",
        {copy.NewId(), pszSsid, pszMac});
    DBLOG(DBLOG_ERROR, "TABLE_NAME_DC_AUTH_WIFI_DETAILS Insert Query  : \n%s",
          copy.Statement().c_str());
  }
}

// AddUnknownDeviceTypes runs after CopyDeviceCategories, so the device types copied from the file
// come first, and policy 0 fills only what the file lacks.
bool CopyDeviceControl(PolicyCopy& copy) {
  const Source source = ChooseSource(copy, "DcSettings");
  if (LeftAlone(copy, source)) return true;
  if (!CopyOptionalSettings(copy, source, kDevCtrl) || !CopyDeviceCategories(copy, source))
    return false;
  AddUnknownDeviceTypes(copy, source);
  if (!CopyOptionalList(copy, source, kDevExceptions)) return false;
  CopyWiFi(copy, source);
  return true;
}

bool CopyDlpSettings(PolicyCopy& copy, const Source& source) {
  // The newest column stands for the full column set: when it is present, or the source is main,
  // every column is copied.
  if (!source.bFromFile || copy.FileHasColumn("DlpSettings", "EnableEmailScanOverSSL")) {
    copy.Run(kDlpAll, From(copy, source));
    return true;
  }
  const CppSQLite3Table preset = copy.PolicyZeroRow("DlpSettings");
  // Defaults come from policy 0's DlpSettings row. Without it the missing columns have no values,
  // and the section fails.
  if (preset.numRows() == 0) {
    DBLOG(DBLOG_ERROR, "Columns not present in Preconfig setting also. Return FALSE.");
    return false;
  }
  const Defaulted& probe =
      copy.FileHasColumn("DlpSettings", "EnableDomainWhiteList") ? kDlpNoSsl : kDlpNoWhiteLists;
  // Values in placeholder order: new id, then policy 0's values of the probe's columns, then
  // schema, separator and source policy id.
  SqlValues values = {copy.NewId()};
  PolicyCopy::AddColumns(preset, probe.vtColumns, values);
  values.insert(values.end(), {source.strSchema, source.strSeparator, source.wPolicyId});
  copy.Run(probe.pszStatement, values);
  return true;
}

// Application 62 of older files is part of 102 today: 102 takes the
// statuses of both.
void MergeDlpApplications(PolicyCopy& copy, const Source& source) {
  // Merges the statuses of applications 62 and 102 of the source policy by bitwise OR. For
  // example, statuses 1 and 2 give 3 for application 102.
  constexpr int kOldApp = 62;
  constexpr int kNewApp = 102;
  CppSQLite3Table rows =
      copy.Load("select * from %s%sDlpAppSettings where LocalAppId IN (%d, %d) AND PolicyId=%d;",
                {source.strSchema, source.strSeparator, kOldApp, kNewApp, source.wPolicyId});
  DBLOG(DBLOG_DEBUG, "%s", copy.Statement().c_str());
  BYTE byStatus = 0;
  for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
    rows.setRow(nRow);
    byStatus |= static_cast<BYTE>(rows.getIntField("status") & 0xFF);
  }
  // When both statuses are zero, or neither application has a row, nothing is written.
  if (byStatus == 0) return;
  // When Run's result is above zero, the existing row for 102 took the merged status. Otherwise a
  // row is inserted with category 2.
  if (copy.Run("update main.DlpAppSettings set status =%d where PolicyId=%d AND LocalAppId=%d;",
               {byStatus, copy.NewId(), kNewApp}) > 0)
    return;
  copy.Run(
      "insert into main.DlpAppSettings (PolicyId, LocalAppId, CategoryId, status ) values (%d, "
      "%d, %d, %d);",
      {copy.NewId(), kNewApp, 2, byStatus});
}

// The extra value 5 fills the category placeholder of kDlpFileTypes. Custom types follow only when
// that step copied and the file (copy.File()) has DlpGlobalCustomFileTypes.
bool CopyDlpFileTypes(PolicyCopy& copy, const Source& source) {
  bool bCopied = false;
  if (!CopyOptionalList(copy, source, kDlpFileTypes, {kCustomFileTypeCategory}, &bCopied))
    return false;
  DWORD dwProbe = 0;
  if (bCopied && IsTableExists(&copy.File(), &dwProbe, "DlpGlobalCustomFileTypes") > 0) {
    SqlValues values = From(copy, source);
    values.emplace_back(kCustomFileTypeCategory);
    copy.Run(kDlpCustomFileTypes, values);
  }
  return true;
}

// The three white lists each choose their own source. They are copied even when the DLP settings
// themselves are left alone.
bool CopyDlp(PolicyCopy& copy) {
  const Source source = ChooseSource(copy, "DlpSettings");
  if (!LeftAlone(copy, source)) {
    bool bCopied = false;
    if (!CopyDlpSettings(copy, source) ||
        !CopyOptionalList(copy, source, kDlpApps, {}, &bCopied))
      return false;
    // The 62-to-102 merge runs only for a file source, and only when the application list was
    // copied.
    if (bCopied && source.bFromFile) MergeDlpApplications(copy, source);
    if (!CopyDlpFileTypes(copy, source) || !CopyOptionalLists(copy, source, kDlpLists))
      return false;
  }
  for (const ListStep& step : kDlpWhiteLists) {
    const Source own = ChooseSource(copy, step.pszTable);
    if (!LeftAlone(copy, own) && !CopyOptionalList(copy, own, step)) return false;
  }
  return true;
}

// Settings first, then the six schedule lists. The first failure ends the section.
bool CopyDlpSchedule(PolicyCopy& copy) {
  const Source source = ChooseSource(copy, "ScheduleDlpScanSettings");
  if (LeftAlone(copy, source)) return true;
  return CopyOptionalSettings(copy, source, kDlpSchedule) &&
         CopyOptionalLists(copy, source, kDlpScheduleLists);
}

// The guid is compared exactly, letter case included. An empty guid matches only a server whose
// guid is empty.
bool KnownPatchServer(const PolicyCopy& copy, const std::string& strGuid) {
  for (const PATCH_SERVER_INFO& server : copy.Data().vtPatchServers)
    if (server.pm_server_guid == strGuid) return true;
  return false;
}

// Returns nothing, so its outcome never stops the import. A file without a pm_settings row for the
// import id leaves the new policy untouched.
void CopyPatchManagement(PolicyCopy& copy) {
  const Source source = ChooseSource(copy, "pm_settings");
  if (LeftAlone(copy, source)) return;
  if (!source.bFromFile) {
    copy.Run(kPatchAll, From(copy, source));
    return;
  }
  // The file row is read by the import id to get the server guid that decides between the two
  // statements.
  CppSQLite3Table row = copy.LoadFile("select * from pm_settings where PolicyId=%d;", {copy.ImportId()});
  if (row.numRows() == 0) return;
  row.setRow(0);
  const std::string strGuid = row.fieldIsNull("pm_server_guid") ? "" : row.fieldText("pm_server_guid");
  const bool bKnown = KnownPatchServer(copy, strGuid);
  DBLOG(DBLOG_DEBUG, bKnown ? "PMS found. GUID: %s" : "PMS Not found. GUID: %s", strGuid.c_str());
  const char* pszStatement = bKnown ? kPatchAll : kPatchUnknownServer;
  // Empty texts as '' (SQLite may refuse "" as an identifier).
  const SqlValues values =
      bKnown ? From(copy, source)
             : SqlValues{copy.NewId(), 0, "", "", 0, 0, source.strSchema, source.strSeparator,
                         source.wPolicyId};
  DBLOG(DBLOG_DEBUG, "Query: %s", mirelund_sql::FormatSql(pszStatement, values).c_str());
  copy.Run(pszStatement, values);
}

// True when the schedule is left alone or its copy succeeds.
bool CopyOptionalSchedule(PolicyCopy& copy, const SettingsStep& step) {
  const Source source = ChooseSource(copy, step.pszTable);
  return LeftAlone(copy, source) || CopyOptionalSettings(copy, source, step);
}

}  // namespace

// Sections run in this order, and the first failure ends the import with the earlier sections
// already written. Patch management cannot fail, so the result then rests on its schedule.
bool CopyOptionalSections(PolicyCopy& copy) {
  if (!CopyOptionalSchedule(copy, kVulScan) || !CopyFileActivity(copy) ||
      !CopyDeviceControl(copy) || !CopyDlp(copy) || !CopyDlpSchedule(copy))
    return false;
  CopyPatchManagement(copy);
  return CopyOptionalSchedule(copy, kPatchSchedule);
}

}  // namespace polimport
