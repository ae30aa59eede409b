/*
 * Builds the data for whole-policy tests: the catalogues that sections choose from, seeded sample
 * records for the application-control, device-control, FAM, DLP and DLP-scan sections, and a
 * writer that stores every section of one policy. Seeded turns a seed and a field number into a
 * status, so each seed gives a fixed, repeatable policy and different seeds give different ones.
 * The samples name what RegisterCatalogues stores: the application-control tree is built from the
 * same tables the catalogue export gets, and the device exception uses DeviceId 1, the row
 * inserted there.
 */
#include "whole_policy_data.h"

#include <cstdio>
#include <string>
#include <vector>

#include "catalogue_test_util.h"
#include "device_catalogue_data.h"
#include "dlp_test_data.h"
#include "polsett/polsett.h"
#include "section_samples.h"

namespace polsett_test {

namespace {

using catalogue_test::SetWideAt;

// Cycles through 0, 1 and 2: seed 1 gives 2 for field 1 and 0 for field 2, while seed 2 gives 0
// and 1.
BYTE Seeded(int nSeed, int nField) { return static_cast<BYTE>((nSeed + nField) % 3); }

template <typename R>
BOOL Write(WORD wPolicyId, DWORD dwSectionId, const R& record, DWORD* pdwError,
           const POLICY_SETTINGS_FILTER* pFilter = nullptr) {
  // Hands the record's address to DBSetPolicySettings as the section payload, so the caller pairs
  // dwSectionId with the matching record type; the filter stays null except for the IDS/IPS parts.
  return DBSetPolicySettings(wPolicyId, dwSectionId, &record, pFilter, pdwError) ? TRUE : FALSE;
}

// --- The application-control catalogue, as export 64 takes it and as a
// category's tree reads it (names in order of their ids).

struct AppEntry {
  // A category row leaves dwSub and dwId at 0, and a sub-category row leaves dwId at 0; dwSub
  // values differ across categories, which AppCtrlSample relies on when it matches applications by
  // dwSub alone.
  DWORD dwCategory;
  DWORD dwSub;
  DWORD dwId;
  const char16_t* pwszName;
};

// AppCtrlSample walks this array in order, so category 1 comes last in the sample; the
// sub-categories and applications below are already in name order within each parent.
const AppEntry kAppCategories[] = {{2, 0, 0, u"Browsers"}, {3, 0, 0, u"Games"}, {1, 0, 0, u"Other"}};
const AppEntry kAppSubCategories[] = {{2, 20, 0, u"Engines"}, {2, 21, 0, u"Extensions"},
                                      {3, 30, 0, u"Arcade"}, {1, 10, 0, u"Tools"}};
// Sub-category 1 of a catalogue category never shows in a tree.
const AppEntry kHiddenSubCategory = {2, 1, 0, u"Catalogue One"};
const AppEntry kApplications[] = {{2, 20, 200, u"Alpha"}, {2, 20, 201, u"Beta"},
                                  {2, 21, 210, u"Blocker"}, {3, 30, 300, u"Pong"},
                                  {1, 10, 100, u"Hammer"}};

// Builds flat category, sub-category and application arrays and passes them to
// SetGlobalAppCtrlCategory in one call; only its result is returned, and the error code is
// dropped.
bool RegisterAppCatalogue() {
  std::vector<GLOBAL_APPCTRL_CATEGORY> vtCategories;
  for (const AppEntry& e : kAppCategories) {
    GLOBAL_APPCTRL_CATEGORY c;
    c.CategoryId = e.dwCategory;
    SetWideAt(c.CategoryName, sizeof(c.CategoryName), e.pwszName);
    vtCategories.push_back(c);
  }
  std::vector<GLOBAL_APPCTRL_SUBCATEGORY> vtSubs;
  for (const AppEntry& e : kAppSubCategories) {
    GLOBAL_APPCTRL_SUBCATEGORY s;
    s.CategoryId = e.dwCategory;
    s.SubCategoryId = e.dwSub;
    SetWideAt(s.SubCategoryName, sizeof(s.SubCategoryName), e.pwszName);
    vtSubs.push_back(s);
  }
  // This sub-category is registered with the catalogue but is absent from kAppSubCategories and
  // has no applications, so AppCtrlSample never emits it.
  GLOBAL_APPCTRL_SUBCATEGORY hidden;
  hidden.CategoryId = kHiddenSubCategory.dwCategory;
  hidden.SubCategoryId = kHiddenSubCategory.dwSub;
  SetWideAt(hidden.SubCategoryName, sizeof(hidden.SubCategoryName), kHiddenSubCategory.pwszName);
  vtSubs.push_back(hidden);
  std::vector<GLOBAL_APPCTRL_APPLICATION> vtApps;
  for (const AppEntry& e : kApplications) {
    GLOBAL_APPCTRL_APPLICATION a;
    a.CategoryId = e.dwCategory;
    a.SubCategoryId = e.dwSub;
    a.ApplicationId = e.dwId;
    SetWideAt(a.ApplicationName, sizeof(a.ApplicationName), e.pwszName);
    vtApps.push_back(a);
  }
  DWORD dwError = 0;
  return SetGlobalAppCtrlCategory(vtCategories.data(), static_cast<DWORD>(vtCategories.size()),
                                  vtSubs.data(), static_cast<DWORD>(vtSubs.size()), vtApps.data(),
                                  static_cast<DWORD>(vtApps.size()), &dwError);
}

FAM_EXTENSION Extension(DWORD dwId, const char* pszName, BYTE byDrives) {
  FAM_EXTENSION extension;
  extension.ExtensionId = dwId;
  extension.ExtensionName = pszName;
  extension.SelectedDrives = byDrives;
  return extension;
}

FAM_CATEGORY FamCategory(DWORD dwId, const char* pszName, std::vector<FAM_EXTENSION> vtExtensions) {
  FAM_CATEGORY category;
  category.CategoryId = dwId;
  category.CategoryName = pszName;
  category.vtExtensions = std::move(vtExtensions);
  return category;
}

DLP_APPLICATION_STATUS DlpApp(DWORD dwId, const char* pszName, BYTE byPlatform, BYTE byStatus,
                              std::vector<std::string> vtIds) {
  DLP_APPLICATION_STATUS app;
  app.LocalAppId = dwId;
  app.AppName = pszName;
  app.Platform = byPlatform;
  app.status = byStatus;
  app.vtApplicationId = std::move(vtIds);
  return app;
}

}  // namespace

// Short-circuits: a failed application-control export skips the device export. The device row is
// written straight into DcGlobalDevices after the exports, with DeviceId 1 and type 14.
bool RegisterCatalogues(CppSQLite3DB& db) {
  MakeWebCatalogue(db);
  if (!RegisterAppCatalogue() || !control_test::RegisterDeviceCatalogue()) return false;
  db.runStatement(
      "insert into DcGlobalDevices (DeviceId,DeviceName,DevTypeId,DevGuid,VendorId,VendorName,"
      "ProductId,SerialNo,Size,ComputerName,ComputerGuid,AuthenticationStatus,ModelName,AddedAs) "
      "values (1,'Stick',14,'{dev-1}',11,'Vendor',12,'S1',64,'PC-A','c',1,'M1',2);");
  return true;
}

APPLICATION_CONTROL_SETTINGS AppCtrlSample(int nSeed) {
  APPLICATION_CONTROL_SETTINGS s;
  s.BlockUnauthApps = 1;
  s.NotifyUser = Seeded(nSeed, 1);
  // nField runs across the whole tree in walk order, so every status draws a new field number; for
  // seed 1, category 2 gets Seeded(1,1) = 2, sub-category 20 gets Seeded(1,2) % 2 = 0 and Alpha
  // gets Seeded(1,3) % 2 = 1. Sub-category and application statuses are cut to 0 or 1, while
  // category statuses range from 0 to 2.
  int nField = 0;
  for (const AppEntry& c : kAppCategories) {
    APPCTRL_CATEGORY_STATUS category;
    category.dwId = c.dwCategory;
    SetWide(category.wszName, c.pwszName);
    category.AccessStatus = Seeded(nSeed, ++nField);
    for (const AppEntry& sc : kAppSubCategories) {
      if (sc.dwCategory != c.dwCategory) continue;
      APPCTRL_SUBCATEGORY_STATUS sub;
      sub.dwId = sc.dwSub;
      SetWide(sub.wszName, sc.pwszName);
      sub.AccessStatus = Seeded(nSeed, ++nField) % 2;
      for (const AppEntry& a : kApplications) {
        if (a.dwSub != sc.dwSub) continue;
        APPCTRL_APPLICATION_STATUS app;
        app.dwId = a.dwId;
        SetWideAt(app.wszName, sizeof(app.wszName), a.pwszName);
        app.AccessStatus = Seeded(nSeed, ++nField) % 2;
        sub.vtApplications.push_back(app);
      }
      category.vtSubCategories.push_back(sub);
    }
    s.vtCategories.push_back(category);
  }
  return s;
}

DEVICE_CONTROL_SETTINGS DevCtrlSample(int nSeed) {
  DEVICE_CONTROL_SETTINGS s;
  s.DeviceControl = 1;
  s.vtCategories = control_test::DeviceCatalogue();
  int nField = 0;
  for (DC_DEVICE_CATEGORY& category : s.vtCategories) {
    category.CategoryStatus = Seeded(nSeed, ++nField) % 2;
    for (DC_DEVICE_TYPE& type : category.vtDevTypes) {
      type.Permissions = static_cast<DWORD>(1 + Seeded(nSeed, ++nField));
      // Only device type 18 gets a connection type and authorised networks. For seed 3 these are
      // WiFiConType 3 and two entries copied from SSID home-3 with MAC aa:bb:cc:dd:ee:03; the
      // second is then renamed it's work and keeps that MAC.
      if (type.DevTypeId != 18) continue;
      type.WiFiConType = static_cast<DWORD>(2 + nSeed % 2);
      DC_AUTH_WIFI home;
      std::snprintf(home.SSID, sizeof(home.SSID), "home-%d", nSeed);
      std::snprintf(home.MacAddress, sizeof(home.MacAddress), "aa:bb:cc:dd:ee:%02d", nSeed);
      type.vtAuthWiFi = {home, home};
      std::snprintf(type.vtAuthWiFi[1].SSID, sizeof(home.SSID), "it's work");
    }
  }
  DC_DEVICE_EXCEPTION exception;
  exception.DeviceId = 1;
  // Device 1 is the catalogue device that RegisterCatalogues inserts; its permissions equal the
  // seed.
  exception.Permissions = static_cast<DWORD>(nSeed);
  s.vtDevExceptions.push_back(exception);
  return s;
}

FAM_SETTINGS FamSample(int nSeed) {
  FAM_SETTINGS s;
  s.FileActMonitor = 1;
  s.SelectedDrives = static_cast<BYTE>(nSeed);
  s.EvtForNetworkDrives = Seeded(nSeed, 1);
  s.MntrAllFiles = Seeded(nSeed, 2);
  s.vtCategories = {
      FamCategory(0, "Custom", {Extension(30, ".own", 1)}),
      FamCategory(1, "Documents",
                  {Extension(10, ".doc", static_cast<BYTE>(nSeed)), Extension(11, ".xls", 0)}),
      FamCategory(2, "Images", {Extension(20, ".png", 2)}),
  };
  // The second path holds an apostrophe and the seed, e.g. D:\Temp\it's 2 for seed 2.
  s.vtExclusionPaths = {"C:\\Windows", "D:\\Temp\\it's " + std::to_string(nSeed)};
  return s;
}

// Action equals the seed, and the statuses of application alpha and of file type Pdf flip with the
// seed's parity.
DLP_SETTINGS DlpSample(int nSeed) {
  DLP_SETTINGS s;
  s.EnableDLP = 1;
  s.MntrPrinter = Seeded(nSeed, 1);
  s.MntrClipboard = Seeded(nSeed, 2);
  s.Action = static_cast<DWORD>(nSeed);
  s.MatchCase = 1;
  DLP_APP_CATEGORY_STATUS browsers;
  browsers.CategoryId = 1;
  browsers.CategoryName = "Browsers";
  browsers.vtApplications = {DlpApp(100, "Zeta", 2, 1, {"A", "B"}),
                             DlpApp(101, "alpha", 1, static_cast<BYTE>(nSeed % 2), {"C"})};
  DLP_APP_CATEGORY_STATUS mail;
  mail.CategoryId = 2;
  mail.CategoryName = "Mail";
  mail.vtApplications = {DlpApp(200, "mailer", 1, 0, {"M"})};
  s.vtAppCategories = {browsers, mail};
  DLP_CATEGORY_STATUS documents;
  documents.Id = 1;
  documents.Name = "Documents";
  documents.vtFileTypes = {FileType(10, "Word", 1, {"application/msword", "application/rtf"}),
                           FileType(11, "Pdf", static_cast<BYTE>(nSeed % 2), {"application/pdf"})};
  s.vtFileTypeCategories = {documents};
  s.vtCDataCategories = CDataTree();
  s.vtDictionaries = DictionaryStatuses();
  return s;
}

SCHD_DLP_SCAN_SETTINGS DlpScanSample(int nSeed) {
  SCHD_DLP_SCAN_SETTINGS s;
  s.SchdCommon = CommonSample(nSeed);
  s.ScanMode = 2;
  s.MatchWholeWord = 1;
  s.ScanPriority = Seeded(nSeed, 1);
  s.vtScanPaths = {ScanPath(1, "C:\\data"), ScanPath(7, ("E:\\it's " + std::to_string(nSeed)).c_str())};
  s.vtExclusions = {ScanPath(0, "C:\\data\\tmp")};
  s.vtFileTypes = ScanFileTypes();
  s.vtCDataCategories = CDataTree();
  s.vtDictionaries = DictionaryStatuses();
  return s;
}

// Writes the ConnectedSections samples first and stops at the first failure, leaving pdwError as
// that write set it. The remaining sections follow in a fixed order, where && also stops at the
// first failing write.
BOOL WriteWholePolicy(WORD wPolicyId, int nSeed, DWORD* pdwError) {
  for (const SectionSample& section : ConnectedSections())
    if (!section.write(wPolicyId, nSeed, pdwError)) return FALSE;
  // Both IDS/IPS detectors go to the same section id; the filter's byIdsIpsPart, 1 for port scan
  // and 2 for DDoS, goes with each record.
  POLICY_SETTINGS_FILTER portScan;
  portScan.byIdsIpsPart = 1;
  POLICY_SETTINGS_FILTER ddos;
  ddos.byIdsIpsPart = 2;
  return Write(wPolicyId, SECTION_IDSIPS_SETTINGS, PortScanSample(nSeed), pdwError, &portScan) &&
         Write(wPolicyId, SECTION_IDSIPS_SETTINGS, DDoSSample(nSeed), pdwError, &ddos) &&
         Write(wPolicyId, SECTION_APPLICATIONCONTROL_SETTINGS, AppCtrlSample(nSeed), pdwError) &&
         Write(wPolicyId, SECTION_DEVICECONTROL_SETTINGS, DevCtrlSample(nSeed), pdwError) &&
         Write(wPolicyId, SECTION_FAM_SETTINGS, FamSample(nSeed), pdwError) &&
         Write(wPolicyId, SECTION_DLP_SETTINGS, DlpSample(nSeed), pdwError) &&
         Write(wPolicyId, SECTION_SCHD_DLPSCAN_SETTINGS, DlpScanSample(nSeed), pdwError);
}

}  // namespace polsett_test
