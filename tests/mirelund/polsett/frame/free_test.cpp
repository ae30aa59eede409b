// DBFreePolicySettings releases every record a read hands out, by the
// section id and filter of the read, with every list inside (LeakSanitizer
// fails the program on anything left), and never writes the error code.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "polsett/polsett.h"
#include "polsett_fixture.h"

namespace {

// Texts long enough to live on the heap.
const std::string kLong = "a text that is too long for any small-string buffer";

// Appends a value-initialised element and returns a reference to it, so one expression can fill it
// or grow a list inside it. Nesting such as Grown(Grown(x).y) builds an element two levels deep.
// The reference stays good only until that vector grows again.
template <typename T>
T& Grown(std::vector<T>& vt) {
  vt.emplace_back();
  return vt.back();
}

// A record of every section, each list holding an element with its own
// lists and texts.
ALL_POLICY_SETTINGS* HandBuiltWholeRecord() {
  // Every section slot gets a record, so the free has to walk into each section's own lists. After
  // the handover as void* the record belongs to DBFreePolicySettings.
  ALL_POLICY_SETTINGS* pAll = new ALL_POLICY_SETTINGS();
  pAll->pScanSettings = new SCAN_SETTINGS();
  Grown(pAll->pScanSettings->vtExclusions);
  pAll->pEmailSettings = new EMAIL_SETTINGS();
  // The texts are longer than any small-string buffer, so each element owns heap memory and any
  // element left unreleased shows up as a leak.
  Grown(pAll->pEmailSettings->vtWhiteList) = u"white@example.com and a long tail";
  Grown(pAll->pEmailSettings->vtBlackList) = u"black@example.com and a long tail";
  Grown(pAll->pEmailSettings->vtTrustedClientList) = u"trusted@example.com and a long tail";
  Grown(pAll->pEmailSettings->AttachmentSettings.vtExtensions) = kLong;
  pAll->pExternalDrivesDevicesSettings = new EXTERNALDRIVESDEVICES_SETTINGS();
  pAll->pIdsIpsSettings = new IDSIPS_SETTINGS();
  // The IDS/IPS record carries its two detector records as pointers of its own, so the free has to
  // follow them as well as the section's lists.
  pAll->pIdsIpsSettings->pPortScanSettings = new IDSIPS_PORTSCAN_SETTINGS();
  Grown(pAll->pIdsIpsSettings->pPortScanSettings->vtExclusionIP);
  Grown(pAll->pIdsIpsSettings->pPortScanSettings->vtExclusionPort);
  pAll->pIdsIpsSettings->pDDoSSettings = new IDSIPS_DDOS_SETTINGS();
  Grown(pAll->pIdsIpsSettings->pDDoSSettings->vtExclusionIP);
  Grown(pAll->pIdsIpsSettings->pDDoSSettings->vtExclusionPort);
  pAll->pFirewallSettings = new FIREWALL_SETTINGS();
  Grown(Grown(pAll->pFirewallSettings->vtExceptions).vtICMPSettings);
  pAll->pWebSecuritySettings = new WEBSECURITY_SETTINGS();
  WEBSECURITY_SETTINGS& web = *pAll->pWebSecuritySettings;
  Grown(web.vtBrowsPhishExclURLs) = kLong;
  Grown(web.vtWebCategories);
  Grown(Grown(web.vtWebCatExclusions).vtIPAddresses);
  Grown(Grown(web.vtRestrictedSites).vtIPAddresses);
  Grown(web.stInternetAccess.vtAccessTimes);
  Grown(web.stInternetAccess.vtInternetAccessExclURLs) = kLong;
  pAll->pAppCtrlSettings = new APPLICATION_CONTROL_SETTINGS();
  // Three levels, category, sub-category and application, each one an element of the list above
  // it.
  Grown(Grown(Grown(pAll->pAppCtrlSettings->vtCategories).vtSubCategories).vtApplications);
  pAll->pDevCtrlSettings = new DEVICE_CONTROL_SETTINGS();
  Grown(Grown(Grown(pAll->pDevCtrlSettings->vtCategories).vtDevTypes).vtAuthWiFi);
  Grown(pAll->pDevCtrlSettings->vtDevExceptions);
  pAll->pUpdateSettings = new UPDATE_SETTINGS();
  Grown(pAll->pUpdateSettings->vtUpdateURLs).strUrl = kLong;
  pAll->pInternetSettings = new INTERNET_SETTINGS();
  pAll->pGeneralSettings = new GENERAL_SETTINGS();
  pAll->pFamSettings = new FAM_SETTINGS();
  FAM_CATEGORY& category = Grown(pAll->pFamSettings->vtCategories);
  category.CategoryName = kLong;
  Grown(category.vtExtensions).ExtensionName = kLong;
  Grown(pAll->pFamSettings->vtExclusionPaths) = kLong;
  pAll->pDlpSettings = new DLP_SETTINGS();
  DLP_SETTINGS& dlp = *pAll->pDlpSettings;
  Grown(dlp.vtAppCategories);
  Grown(dlp.vtFileTypeCategories);
  Grown(dlp.vtCDataCategories);
  Grown(dlp.vtDictionaries).Keywords = kLong;
  Grown(Grown(dlp.vtAppWhiteList).vtApplicationId) = kLong;
  Grown(dlp.vtDomainWhiteList).domain_name = kLong;
  Grown(dlp.vtNetShareWhiteList).folder_path = kLong;
  pAll->pSchdClientScanSettings = new SCHD_CLIENTSCAN_SETTINGS();
  pAll->pSchdAppCtrlSettings = new SCHD_APPCTRL_SETTINGS();
  pAll->pSchdTuneupSettings = new SCHD_TUNEUP_SETTINGS();
  pAll->pSchdVulScanSettings = new SCHD_VULSCAN_SETTINGS();
  pAll->pSchdDlpScanSettings = new SCHD_DLP_SCAN_SETTINGS();
  SCHD_DLP_SCAN_SETTINGS& dlpScan = *pAll->pSchdDlpScanSettings;
  Grown(dlpScan.vtScanPaths);
  Grown(dlpScan.vtExclusions);
  Grown(dlpScan.vtFileTypes);
  Grown(dlpScan.vtCDataCategories);
  Grown(dlpScan.vtDictionaries).DictionaryName = kLong;
  pAll->pPatchManagementSettings = new PATCH_MANAGEMENT_SETTINGS();
  pAll->pPatchManagementSettings->pm_server = kLong;
  pAll->pSchdPatchManagementSettings = new SCHD_PATCH_MANAGEMENT_SETTINGS();
  return pAll;
}

class FreeTest : public polsett_test::PolsettTest {};

TEST_F(FreeTest, WholeRecordGoesWithEverySlot) {
  void* pvData = HandBuiltWholeRecord();
  // 77 is a marker: DBFreePolicySettings must not write the error code, so any other value fails
  // the check after the call.
  DWORD dwError = 77;
  EXPECT_TRUE(DBFreePolicySettings(SECTION_ALL_SETTINGS, &pvData, nullptr, &dwError));
  // The free also sets the caller's pointer to null.
  EXPECT_EQ(pvData, nullptr);
  EXPECT_EQ(dwError, 77u);
  // Slots that were never filled are passed over.
  pvData = new ALL_POLICY_SETTINGS();
  // Only the DLP slot is set, so the free still has one record to release among the null slots.
  static_cast<ALL_POLICY_SETTINGS*>(pvData)->pDlpSettings = new DLP_SETTINGS();
  EXPECT_TRUE(DBFreePolicySettings(SECTION_ALL_SETTINGS, &pvData, nullptr, &dwError));
}

// Each record a filtered read hands out, released with that filter.
TEST_F(FreeTest, FilteredResultsGoAsTheirReadsMadeThem) {
  // Each case pairs a section id and filter with a maker that builds the shape a read hands out
  // for that pair. The free has to choose the same shape from the same id and filter.
  struct Case {
    DWORD dwId;
    POLICY_SETTINGS_FILTER filter;
    std::function<void*()> make;
  };
  // The category id is 7 in every case, so for section 8 only byCustomApps decides the shape: 1
  // gives a list of CUSTOMIZED_APPLICATION, 0 gives one APPCTRL_CATEGORY_STATUS. For section 5,
  // byIdsIpsPart 1 gives the port-scan record and 2 gives the DDoS record.
  const auto filter = [](BYTE byIdsIps, BYTE byBrows, BYTE byWebCat, BYTE byCustom) {
    POLICY_SETTINGS_FILTER f;
    f.byIdsIpsPart = byIdsIps;
    f.byBrowsPhishExclusions = byBrows;
    f.byWebCatExclusions = byWebCat;
    f.byCustomApps = byCustom;
    f.dwAppCtrlCategoryId = 7;
    return f;
  };
  const Case cases[] = {
      {5, filter(1, 0, 0, 0),
       [] {
         auto* p = new IDSIPS_PORTSCAN_SETTINGS();
         Grown(p->vtExclusionIP);
         return static_cast<void*>(p);
       }},
      {5, filter(2, 0, 0, 0),
       [] {
         auto* p = new IDSIPS_DDOS_SETTINGS();
         Grown(p->vtExclusionPort);
         return static_cast<void*>(p);
       }},
      {7, filter(0, 1, 1, 0),
       [] {
         // Both web flags are 1 here, yet the shape is a text list: with the phishing-exclusion
         // flag set, that flag decides, and the web-category flag counts only when it is 0.
         return static_cast<void*>(new std::vector<std::string>{kLong, kLong});
       }},
      {7, filter(0, 0, 1, 0),
       [] {
         // Two sites, and only the second has addresses, so releasing only the first element would
         // leave a leak.
         auto* p = new std::vector<RESTRICTED_WEBSITES>(2);
         Grown((*p)[1].vtIPAddresses);
         return static_cast<void*>(p);
       }},
      {8, filter(0, 0, 0, 1),
       [] {
         auto* p = new std::vector<CUSTOMIZED_APPLICATION>(1);
         Grown((*p)[0].vtSignatures);
         return static_cast<void*>(p);
       }},
      {8, filter(0, 0, 0, 0),
       [] {
         auto* p = new APPCTRL_CATEGORY_STATUS();
         Grown(Grown(p->vtSubCategories).vtApplications);
         return static_cast<void*>(p);
       }},
      // Section 9 hands out nothing with a filter; a record given back
      // anyway is the section's own.
      {9, filter(1, 1, 1, 1),
       [] {
         auto* p = new DEVICE_CONTROL_SETTINGS();
         Grown(p->vtDevExceptions);
         return static_cast<void*>(p);
       }},
  };
  for (const Case& c : cases) {
    void* pvData = c.make();
    DWORD dwError = 77;
    // The section id labels the failing case.
    EXPECT_TRUE(DBFreePolicySettings(c.dwId, &pvData, &c.filter, &dwError)) << c.dwId;
    EXPECT_EQ(pvData, nullptr);
    EXPECT_EQ(dwError, 77u);
  }
  // At least one of these frees must log this line.
  EXPECT_NE(NewLog().find("pvData is not null."), std::string::npos);
}

TEST_F(FreeTest, EdgeCases) {
  DWORD dwError = 77;
  void* pvData = nullptr;
  // A null record is accepted: the call returns true and the pointer stays null.
  EXPECT_TRUE(DBFreePolicySettings(SECTION_SCAN_SETTINGS, &pvData, nullptr, &dwError));
  EXPECT_EQ(pvData, nullptr);
  // A null pointer to the pointer is refused.
  EXPECT_FALSE(DBFreePolicySettings(SECTION_SCAN_SETTINGS, nullptr, nullptr, &dwError));
  pvData = new SCAN_SETTINGS();
  // A null error slot is refused. The next call frees the same record, so this refused call must
  // leave it in place.
  EXPECT_FALSE(DBFreePolicySettings(SECTION_SCAN_SETTINGS, &pvData, nullptr, nullptr));
  EXPECT_TRUE(DBFreePolicySettings(SECTION_SCAN_SETTINGS, &pvData, nullptr, &dwError));
  // An id that is no section: the memory alone goes back.
  pvData = ::operator new(64);
  // 99 matches no section; the block from ::operator new is released as raw memory and "In Default
  // case." is logged.
  EXPECT_TRUE(DBFreePolicySettings(99, &pvData, nullptr, &dwError));
  EXPECT_EQ(pvData, nullptr);
  EXPECT_EQ(dwError, 77u);
  EXPECT_NE(NewLog().find("In Default case."), std::string::npos);
  // Logged by the two refused calls above.
  EXPECT_NE(NewLog().find("NULL parameter received."), std::string::npos);
}

}  // namespace
