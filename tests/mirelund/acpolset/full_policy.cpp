/*
 * Builds one fully populated policy fixture and the helpers that compare its rendered document
 * with a golden file. The FullPolicy constructor value-initializes the ACPOLICY header, then runs
 * one Fill helper per settings record, and fills the schedules last through the whole object.
 * Slots hands out pointers into those records, so the fixture must outlive every use of them.
 * AddDeviceCatalogue seeds the device tables whose ids the device control section refers to.
 * GoldenElements and ElementsOf cut the expected and actual documents into element lists that can
 * be compared line by line.
 */
#include "full_policy.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "grppol/schema.h"
#include "wide_field.h"
#include "test_paths.h"

namespace acpolset_test {

const char* const kProxyPassword = "Pr0xy&Secret!";
const char* const kClientPassword = "Gen3ral#Pass";
const char* const kPatchServerGuid = "{PM-1}";
// Two rows go in, and only the first carries kPatchServerGuid, so a lookup by GUID has to choose
// between them. The selected row's name holds <, > and &.
const char* const kPatchServerRow =
    "insert into pm_server_info (pm_server, pm_server_guid, pm_server_name) values "
    "('pm1.corp.example', '{PM-1}', 'Patch <Main> & Co'), "
    "('pm2.corp.example', '{PM-2}', 'Other');";

namespace {

// Copies narrow text into a fixed char array and zero-fills the rest. For char[8] and "log", bytes
// 3 to 7 stay zero, and an 8-character text fails the assertion because no room is left for a
// terminator.
template <size_t N>
void SetText(char (&aszField)[N], const std::string& strText) {
  // ASSERT_LT is fatal, so on failure only SetText returns early, leaving the field as it was; the
  // caller keeps running.
  ASSERT_LT(strText.size(), N);
  // Clearing the whole buffer first means no bytes from an earlier value survive behind the copied
  // text.
  memset(aszField, 0, N);
  memcpy(aszField, strText.data(), strText.size());
}

SCAN_EXCLUSION Exclusion(const char* pszPath, BYTE bySubFolders, BYTE byFor) {
  SCAN_EXCLUSION e;
  SET_WIDE(e.Path, pszPath);
  e.IncludeSubFolder = bySubFolders;
  e.ExcludeFor = byFor;
  return e;
}

void FillScan(SCAN_SETTINGS& s) {
  s.ScanType = 2;
  s.ScanFileType = 2;
  s.ScanPackedFile = s.ScanMailbox = s.ScanArchiveFile = 1;
  s.ScanArchiveLevel = 3;
  s.ArchiveActionOnVirusFound = 2;
  s.ActionOnVirusFound = 2;
  s.StartupLoadVirusProtection = s.VirusProtAlertMsg = s.VirusProtRptSrcOfInfection = 1;
  s.VirusProtActionOnVirusFound = 1;
  s.HeurScan = s.SubmitHeurSuspicious = s.NotifyOnHeurSubmission = s.BDS = 1;
  s.BDSLevel = 1;
  s.BlockSuspiciousPackedFiles = s.AutomaticRougewareScan = 1;
  s.DisconnectOnVirusFound = s.DisconnectOnHeurFound = 1;
  // The two entries differ in both flags, and their paths carry &, <, > and a non-ASCII letter.
  s.vtExclusions = {Exclusion("C:\\Program Files\\R&D", 1, 27),
                    Exclusion("D:\\Données\\<tmp>", 0, 2)};
  // The percent sign exercises any printf-style handling of the text.
  SetText(s.ExtensionsToBeExcluded, "log;tmp;%temp%");
}

void FillEmail(EMAIL_SETTINGS& s) {
  s.EmailProtection = s.TrustedMailClients = s.SpamProtection = 1;
  s.SpamProtLevel = 2;
  s.WhiteList = s.BlackList = s.SSLScanning = 1;
  s.POP3Port = 110;
  s.SMTPPort = 25;
  // The apostrophe and the angle brackets in these addresses exercise quoting and escaping.
  s.vtWhiteList = {mirelund_test::U16("boss@example.com"),
                   mirelund_test::U16("o'brien@example.ie")};
  s.vtBlackList = {mirelund_test::U16("spam@bad.example"), mirelund_test::U16("<x>@evil.example")};
  s.vtTrustedClientList = {mirelund_test::U16("trusted.exe")};
  EMAIL_ATTACHMENT_SETTINGS& a = s.AttachmentSettings;
  a.BlockAttachmentMultipleExt = a.BlockVulnerableEmails = a.AttachmentControl = 1;
  a.BlockAttachmentType = 2;
  a.vtExtensions = {"exe", "scr&js"};
}

FIREWALL_EXCEPTION Rule(const char* pszName, BYTE byStatus, BYTE byProtocol, BYTE byAction) {
  FIREWALL_EXCEPTION e;
  SET_WIDE(e.ExceptionName, pszName);
  e.ExceptionStatus = byStatus;
  e.Protocol = byProtocol;
  e.Action = byAction;
  return e;
}

void FillFirewall(FIREWALL_SETTINGS& s) {
  s.FirewallStatus = s.NotifyUserOnViolation = s.FirewallReport = s.MonitorWiFi = 1;
  s.FirewallLevel = 2;
  // The third rule has status 0, so the list mixes enabled and disabled entries.
  s.vtExceptions = {Rule("Remote Desktop", 1, 6, 1), Rule("Ping & Trace", 1, 1, 0),
                    Rule("Old rule", 0, 17, 1)};
}

WEBSEC_WEB_CATEGORY WebCategory(const char* pszName, BYTE byAccess) {
  WEBSEC_WEB_CATEGORY c;
  SET_WIDE(c.CategoryName, pszName);
  c.CategoryAccess = byAccess;
  return c;
}

RESTRICTED_WEBSITES Site(const char* pszUrl, BYTE bySubdomain) {
  RESTRICTED_WEBSITES site;
  SetText(site.URL, pszUrl);
  site.BlockSubdomain = bySubdomain;
  return site;
}

void FillWebSecurity(WEBSECURITY_SETTINGS& s) {
  s.BrowsingProt = s.PhishingProt = s.RestrictCategory = s.RestrictWebsites = 1;
  s.NotifyUser = s.WebSecReport = 1;
  s.vtBrowsPhishExclURLs = {"safe.example"};
  s.vtWebCategories = {WebCategory("Gambling", 0), WebCategory("News & Media", 1),
                       WebCategory("Adult <18>", 0)};
  // The query string's & must survive escaping; the two sites differ in their subdomain flag.
  s.vtRestrictedSites = {Site("www.example.com/a?b=1&c=2", 1), Site("ads.example.net", 0)};
  s.stInternetAccess.ScheduleInternetAccess = 1;
  s.stInternetAccess.AllowInternetAccessType = 2;
  s.stInternetAccess.vtAccessTimes = {{2, 8, 0, 12, 30}, {0, 13, 0, 18, 0}};
}

APPCTRL_APPLICATION_STATUS App(const char* pszName, BYTE byAccess) {
  APPCTRL_APPLICATION_STATUS app;
  SET_WIDE(app.wszName, pszName);
  app.AccessStatus = byAccess;
  return app;
}

APPCTRL_SUBCATEGORY_STATUS SubCategory(const char* pszName,
                                       std::vector<APPCTRL_APPLICATION_STATUS> vtApps) {
  APPCTRL_SUBCATEGORY_STATUS sub;
  SET_WIDE(sub.wszName, pszName);
  sub.vtApplications = std::move(vtApps);
  return sub;
}

void FillAppCtrl(APPLICATION_CONTROL_SETTINGS& s) {
  s.BlockUnauthApps = s.NotifyUser = 1;
  // Two categories with nested subcategories and mixed access values cover every level of the
  // application tree.
  APPCTRL_CATEGORY_STATUS im;
  SET_WIDE(im.wszName, "Instant Messaging");
  im.AccessStatus = 2;
  im.vtSubCategories = {SubCategory("Chat", {App("Skype", 1), App("ICQ", 0)}),
                        SubCategory("Voice", {App("Zoom & Co", 1)})};
  APPCTRL_CATEGORY_STATUS browsers;
  SET_WIDE(browsers.wszName, "Browsers");
  browsers.vtSubCategories = {SubCategory("Web", {App("Firefox", 1)})};
  s.vtCategories = {im, browsers};
}

DC_DEVICE_EXCEPTION Device(const char* pszName, const char* pszComputer, const char* pszSerial,
                           const char* pszModel, BYTE byType, DWORD dwPermissions) {
  DC_DEVICE_EXCEPTION e;
  SetText(e.DeviceName, pszName);
  SetText(e.ComputerName, pszComputer);
  SetText(e.SerialNo, pszSerial);
  SetText(e.ModelName, pszModel);
  e.DevTypeId = byType;
  e.Permissions = dwPermissions;
  return e;
}

void FillDevCtrl(DEVICE_CONTROL_SETTINGS& s) {
  s.DeviceControl = 1;
  DC_DEVICE_TYPE usb;
  // Type ids 10 and 18 match the rows AddDeviceCatalogue inserts, so their names can be looked up.
  usb.DevTypeId = 10;
  usb.Permissions = 1;
  DC_DEVICE_TYPE wifi;
  wifi.DevTypeId = 18;
  wifi.Permissions = 3;
  DC_DEVICE_CATEGORY storage;
  // Category ids 1 and 2 match the DcGlobalDevCat rows that AddDeviceCatalogue inserts; only
  // storage sets a status.
  storage.CategoryId = 1;
  storage.CategoryStatus = 1;
  storage.vtDevTypes = {usb};
  DC_DEVICE_CATEGORY wireless;
  wireless.CategoryId = 2;
  wireless.vtDevTypes = {wifi};
  s.vtCategories = {storage, wireless};
  // Each exception reuses one of the type ids above, and the first one's name and serial carry < >
  // and &.
  s.vtDevExceptions = {Device("Kingston <32GB>", "PC-SALES-01", "AB12&34", "DataTraveler", 10, 2),
                       Device("Phone", "PC-2", "SN2", "Model X", 18, 4)};
}

void FillUpdate(UPDATE_SETTINGS& s) {
  s.AutomaticUpdate = s.UpdateNotifyWindow = 1;
  s.UpdateFrequency = 2;
  s.UpdateStartTimeHr = 9;
  s.UpdateStartTimeMin = 5;
  s.UpdateRepeatHr = 3;
  s.UpdateMode = 4;
  UM_BASIC_INFO first;
  first.strUrl = "http://um1.example:8080";
  UM_BASIC_INFO second;
  // The second URL is https and carries a query with &, unlike the first.
  second.strUrl = "https://um2.example/update?x=1&y=2";
  s.vtUpdateURLs = {first, second};
}

void FillInternet(INTERNET_SETTINGS& s) {
  s.ProxyStatus = 1;
  s.ProxyType = 2;
  SET_WIDE(s.ProxyServer, "proxy.corp.example");
  s.ProxyPort = 3128;
  // The backslash and apostrophe test escaping in the user name.
  SET_WIDE(s.UserName, "CORP\\j.o'neil");
  // Both passwords come from shared constants so that tests can search the output for them.
  SET_WIDE(s.Password, kProxyPassword);
  s.AddAsException = 1;
}

void FillGeneral(GENERAL_SETTINGS& s) {
  s.PasswordProtForClient = s.SelfProtection = s.NewsAlert = s.SafeModeProtection = 1;
  s.ARWBkup = s.SafeBanking = s.SecureBrowse = 1;
  SET_WIDE(s.Password, kClientPassword);
}

FAM_CATEGORY FamCategory(const char* pszName, std::vector<FAM_EXTENSION> vtExtensions) {
  FAM_CATEGORY c;
  c.CategoryName = pszName;
  c.vtExtensions = std::move(vtExtensions);
  return c;
}

void FillFam(FAM_SETTINGS& s) {
  s.FileActMonitor = 1;
  s.SelectedDrives = 7;
  s.EvtForRemovableDrives = 7;
  s.EvtForNetworkDrives = 3;
  s.EvtForLocalDrives = 4;
  s.FilesWithoutExtensions = 5;
  // The extension entries use aggregate initialization, and one of them has a zero last value,
  // which gives a mixed list.
  s.vtCategories = {FamCategory("Documents", {{1, "doc", 3}, {2, "odt", 0}}),
                    FamCategory("Media & Images", {{3, "png", 4}})};
  s.vtExclusionPaths = {"C:\\Windows", "D:\\Backup & Restore"};
}

// Builds a fresh category tree on each call, so FillDlp and FillSchedules each get their own copy.
DLP_CATEGORY_STATUS Cards() {
  DLP_CATEGORY_STATUS visa;
  visa.Name = "Visa";
  visa.status = 1;
  DLP_CATEGORY_STATUS amex;
  amex.Name = "Amex";
  // The parent category's vtSubCategories holds visa and amex in that order, which index 1 in
  // FillDlp relies on.
  DLP_CATEGORY_STATUS cards;
  cards.Name = "Cards";
  cards.vtSubCategories = {visa, amex};
  return cards;
}

void FillDlp(DLP_SETTINGS& s) {
  s.EnableDLP = s.DisablePrintScreen = s.MntrRemovableDrives = s.MntrNetworkShare = 1;
  s.MntrClipboard = s.MntrApplication = s.MntrFileTypes = s.MntrConfData = 1;
  s.MntrDictionary = s.EnablePrompt = s.EnableDomainWhiteList = s.EnableAppWhiteList = 1;
  s.MntrPrinter = s.EnableNetShareWhiteList = s.EnableEmailScanOverSSL = 1;
  s.Action = 1;
  DLP_APP_CATEGORY_STATUS cloud;
  cloud.CategoryName = "Cloud";
  cloud.vtApplications = {{1, "Dropbox", 1, 1, {"db"}}, {2, "Box", 1, 0, {}}};
  DLP_APP_CATEGORY_STATUS mail;
  mail.CategoryName = "Mail";
  mail.vtApplications = {{3, "Gmail & Co", 1, 1, {}}};
  s.vtAppCategories = {cloud, mail};
  DLP_CATEGORY_STATUS docs;
  docs.vtFileTypes = {{1, "PDF", 1, {}}, {2, "DOCX", 0, {}}};
  DLP_CATEGORY_STATUS images;
  images.vtFileTypes = {{3, "PNG", 1, {}}};
  s.vtFileTypeCategories = {docs, images};
  DLP_CATEGORY_STATUS cards = Cards();
  // Index 1 is amex. Renaming only this copy keeps "Amex" in the scheduled DLP scan's copy, so the
  // two sections render differently.
  cards.vtSubCategories[1].Name = "A&B";
  s.vtCDataCategories = {cards};
  s.MatchWholeWord = 1;
  // The second dictionary has empty text and flag 0, an unselected entry with nothing to show.
  s.vtDictionaries = {{1, "Secret words", "alpha,beta", 25, 1}, {2, "Unused", "", 3, 0}};
  s.vtDomainWhiteList = {{1, "corp.example", 1}, {2, "x.example", 0}};
  DLP_APP_WHITELIST_STATUS notepad;
  notepad.ApplicationName = "Notepad++";
  notepad.status = 1;
  DLP_APP_WHITELIST_STATUS other;
  other.ApplicationName = "Other";
  s.vtAppWhiteList = {notepad, other};
  DLP_NETSHARE_WHITELIST_STATUS pub;
  pub.folder_path = "\\\\srv\\pub";
  pub.status = 1;
  DLP_NETSHARE_WHITELIST_STATUS priv;
  priv.folder_path = "\\\\srv\\priv";
  s.vtNetShareWhiteList = {pub, priv};
}

// Every schedule built here sets ScheduleScan to 1; the remaining values come from the arguments.
SCHD_COMMON_SETTINGS Schedule(BYTE byFrequency, BYTE byWeekday, WORD wHrs, WORD wMin,
                              WORD wRepeatHrs, WORD wRepeatDays, BYTE byOffline) {
  SCHD_COMMON_SETTINGS c;
  c.ScheduleScan = 1;
  c.SchdFrequency = byFrequency;
  c.SchdWeekday = byWeekday;
  c.SchdStartHrs = wHrs;
  c.SchdStartMin = wMin;
  c.SchdRepeatHrs = wRepeatHrs;
  c.SchdRepeatDays = wRepeatDays;
  c.OfflineNotification = byOffline;
  return c;
}

// Takes the whole fixture because it fills five schedule records plus the patch schedule.
void FillSchedules(FullPolicy& p) {
  SCHD_CLIENTSCAN_SETTINGS& c = p.schdClientScan;
  c.SchdCommon = Schedule(2, 5, 22, 30, 4, 1, 1);
  c.ScanMode = 1;
  c.ScanType = c.ScanFileType = 2;
  c.ScanPackedFile = c.ScanMailbox = c.ScanArchiveFile = 1;
  c.ScanArchiveLevel = 2;
  c.ArchiveActionOnVirusFound = 1;
  c.ActionOnVirusFound = 3;
  c.ScanAntiMalware = c.AntiMalwareAction = 1;
  p.schdAppScan.SchdCommon = Schedule(1, 4, 12, 0, 8, 2, 0);
  p.schdAppScan.ScanType = 2;
  p.schdTuneup.SchdCommon = Schedule(1, 0, 3, 15, 9, 2, 1);
  p.schdTuneup.TuneupType = 7;
  p.schdVulScan.SchdCommon = Schedule(1, 6, 1, 0, 9, 4, 1);
  p.schdVulScan.VulScanType = 3;
  SCHD_DLP_SCAN_SETTINGS& d = p.schdDlpScan;
  d.SchdCommon = Schedule(2, 1, 18, 45, 6, 1, 1);
  d.ScanMode = 3;
  d.vtScanPaths = {{1, "E:\\Share & Data"}, {2, "F:\\Archive"}};
  d.vtExclusions = {{0, "E:\\Share & Data\\Temp"}, {0, "F:\\Archive\\'old'"}};
  d.vtFileTypes = {{1, "PDF", 1, {}}, {4, "ZIP", 0, {}}};
  d.vtCDataCategories = {Cards()};
  // Unlike the DLP section, the first dictionary has empty text here.
  d.vtDictionaries = {{1, "Secret words", "", 25, 1}, {2, "Unused", "", 3, 0}};
  d.MatchCase = 1;
  SCHD_PATCH_MANAGEMENT_SETTINGS& pm = p.schdPatch;
  pm.enable_pms = 1;
  pm.SchdCommon = Schedule(1, 3, 2, 30, 0, 0, 0);
  pm.install_patches = 1;
  pm.severity = 2;
  pm.auto_restart = 1;
}

}  // namespace

// policy{} value-initializes the header, so every field not set below is zero.
FullPolicy::FullPolicy() : policy{} {
  policy.PolicyId = 7;
  policy.ExFlags = 1;
  // Double and single quotes, &, <, >, a percent sign, an en dash and non-ASCII letters all pass
  // through the rendering of the name.
  SET_WIDE(policy.PolicyName, "Sales & \"R&D\" <EU> 'Q%' – Ünïcode 販売");
  FillScan(scan);
  FillEmail(email);
  drives.ScanExternalDrives = drives.AutorunProtection = drives.ScanMobiles = 1;
  idsips.IDSIPSStatus = idsips.DetectPortScanAttack = idsips.DetectDDoSAttack = 1;
  idsips.BlockAttackerIP = idsips.DisconnectSystem = idsips.NotificationForAttack = 1;
  idsips.BlockDuration = 30;
  FillFirewall(firewall);
  FillWebSecurity(websec);
  FillAppCtrl(appctrl);
  FillDevCtrl(devctrl);
  FillUpdate(update);
  FillInternet(internet);
  FillGeneral(general);
  FillFam(fam);
  FillDlp(dlp);
  patch.enable_pms = 1;
  // The GUID matches the first row of kPatchServerRow, so the server name can be resolved from
  // pm_server_info.
  patch.pm_server_guid = kPatchServerGuid;
  patch.pm_server = "pm1.corp.example";
  patch.use_ms_pmserver_for_roaming = 1;
  // Runs last; it only writes the schedule members, so its order relative to the other fills does
  // not matter.
  FillSchedules(*this);
}

// The returned pointers refer to this object's members and own nothing. They dangle once the
// fixture is destroyed, and a copy of the fixture still points at the original.
ALL_POLICY_SETTINGS FullPolicy::Slots() {
  ALL_POLICY_SETTINGS all;
  all.pScanSettings = &scan;
  all.pEmailSettings = &email;
  all.pExternalDrivesDevicesSettings = &drives;
  all.pIdsIpsSettings = &idsips;
  all.pFirewallSettings = &firewall;
  all.pWebSecuritySettings = &websec;
  all.pAppCtrlSettings = &appctrl;
  all.pDevCtrlSettings = &devctrl;
  all.pUpdateSettings = &update;
  all.pInternetSettings = &internet;
  all.pGeneralSettings = &general;
  all.pFamSettings = &fam;
  all.pDlpSettings = &dlp;
  all.pSchdClientScanSettings = &schdClientScan;
  // The app-control slot is given schdAppScan.
  all.pSchdAppCtrlSettings = &schdAppScan;
  all.pSchdTuneupSettings = &schdTuneup;
  all.pSchdVulScanSettings = &schdVulScan;
  all.pSchdDlpScanSettings = &schdDlpScan;
  all.pPatchManagementSettings = &patch;
  all.pSchdPatchManagementSettings = &schdPatch;
  return all;
}

void AddDeviceCatalogue(CppSQLite3DB& db) {
  DWORD dwError = 0;
  // A fatal assertion failure returns from this function before the inserts run. Both calls share
  // dwError, so it holds the code of whichever call set it last.
  ASSERT_TRUE(CreateGlobalTable(&db, GLOBAL_TABLE_ID_DC_GLOBAL_DEV_CAT, &dwError));
  ASSERT_TRUE(CreateGlobalTable(&db, GLOBAL_TABLE_ID_DC_GLOBAL_DEV_TYPES, &dwError));
  db.runStatement("insert into DcGlobalDevCat values (1, 'Storage'), (2, 'Wireless & Network');");
  db.runStatement(
      "insert into DcGlobalDevTypes values (10, 'USB Drive', 7, 1), (18, 'Wi-Fi', 7, 2);");
}

std::vector<std::string> GoldenElements(const std::string& strFile) {
  // Binary mode keeps any carriage return, so a file with CRLF line ends yields lines ending in
  // '\r', and those will not match ElementsOf output.
  std::ifstream in(std::string(orvtest::SourceDir()) + "/tests/mirelund/acpolset/golden/" + strFile, std::ios::binary);
  // Non-fatal: a missing file gives an empty list, and the comparison that follows reports the
  // mismatch.
  EXPECT_TRUE(in.good());
  std::vector<std::string> vtLines;
  std::string strLine;
  while (std::getline(in, strLine))
    if (!strLine.empty()) vtLines.push_back(strLine);
  return vtLines;
}

// Cuts only where '>' is directly followed by '<', so text between tags stays with the element
// before it and whitespace between tags prevents a cut. An empty document gives an empty list.
std::vector<std::string> ElementsOf(const std::string& strDoc) {
  std::vector<std::string> vtElements;
  size_t nStart = 0;
  while (nStart < strDoc.size()) {
    // For "<a><b/></a>": the first find is at 2, giving "<a>"; the next is at 6, giving "<b/>";
    // none remain, so the rest, "</a>", is the last element.
    size_t nEnd = strDoc.find("><", nStart);
    // Adding one keeps the '>' in the current piece and starts the next piece at '<'.
    nEnd = nEnd == std::string::npos ? strDoc.size() : nEnd + 1;
    vtElements.push_back(strDoc.substr(nStart, nEnd - nStart));
    nStart = nEnd;
  }
  return vtElements;
}

}  // namespace acpolset_test
