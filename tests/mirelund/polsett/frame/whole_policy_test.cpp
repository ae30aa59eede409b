// A whole policy end to end: every section written through
// DBSetPolicySettings, read back through section 1 with the IDS/IPS
// detectors and every application-control category's tree, compared slot by
// slot with the sections' own reads; a missing row of the last section; a
// table made during the read, and a read while a device report waits, while
// another connection holds the write lock; a client's every section through
// DBGetClientSettings. LeakSanitizer watches the frees.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "catalogue_section_eq.h"
#include "dlp_test_data.h"
#include "grppol/grppol.h"
#include "installation_env.h"
#include "outside_writer.h"
#include "sample_policy.h"
#include "polsett/exports/front_door.h"
#include "polsett/polsett.h"
#include "polsett_mysql_fixture.h"
#include "section_samples.h"
#include "whole_policy_data.h"

namespace {

using namespace polsett_test;

constexpr WORD kPolicy = 3;
constexpr int kSeed = 3;

// A record handed out by DBGetPolicySettings or DBGetClientSettings, of any
// section, freed with its section id.
struct Read {
  DWORD dwSectionId = 0;
  void* pvData = nullptr;
  ~Read() {
    DWORD dwError = 0;
    if (pvData != nullptr) DBFreePolicySettings(dwSectionId, &pvData, nullptr, &dwError);
  }
};

std::unique_ptr<Read> ReadOwn(WORD wPolicyId, DWORD dwSectionId) {
  auto pRead = std::make_unique<Read>();
  pRead->dwSectionId = dwSectionId;
  DWORD dwError = 77;
  EXPECT_TRUE(DBGetPolicySettings(wPolicyId, dwSectionId, &pRead->pvData, nullptr, &dwError))
      << dwSectionId << " error " << dwError;
  return pRead;
}

template <typename R>
bool Same(const void* pvA, const void* pvB) {
  return pvA != nullptr && pvB != nullptr &&
         *static_cast<const R*>(pvA) == *static_cast<const R*>(pvB);
}

// Whether two records of a section are equal; the IDS/IPS switches only,
// the detectors aside.
bool SameSection(DWORD dwSectionId, const void* pvA, const void* pvB) {
  using Compare = bool (*)(const void*, const void*);
  static const std::map<DWORD, Compare> kCompare = {
      {SECTION_SCAN_SETTINGS, &Same<SCAN_SETTINGS>},
      {SECTION_EMAIL_SETTINGS, &Same<EMAIL_SETTINGS>},
      {SECTION_EXTERNALDRIVESDEVICES_SETTINGS, &Same<EXTERNALDRIVESDEVICES_SETTINGS>},
      {SECTION_IDSIPS_SETTINGS, &Same<IDSIPS_SETTINGS>},
      {SECTION_FIREWALL_SETTINGS, &Same<FIREWALL_SETTINGS>},
      {SECTION_WEBSECURITY_SETTINGS, &Same<WEBSECURITY_SETTINGS>},
      {SECTION_APPLICATIONCONTROL_SETTINGS, &Same<APPLICATION_CONTROL_SETTINGS>},
      {SECTION_DEVICECONTROL_SETTINGS, &Same<DEVICE_CONTROL_SETTINGS>},
      {SECTION_UPDATE_SETTINGS, &Same<UPDATE_SETTINGS>},
      {SECTION_INTERNET_SETTINGS, &Same<INTERNET_SETTINGS>},
      {SECTION_GENERAL_SETTINGS, &Same<GENERAL_SETTINGS>},
      {SECTION_FAM_SETTINGS, &Same<FAM_SETTINGS>},
      {SECTION_DLP_SETTINGS, &Same<DLP_SETTINGS>},
      {SECTION_PATCH_MANAGEMENT_SETTINGS, &Same<PATCH_MANAGEMENT_SETTINGS>},
      {SECTION_SCHD_CLIENTSCAN_SETTINGS, &Same<SCHD_CLIENTSCAN_SETTINGS>},
      {SECTION_SCHD_APPCTRL_SETTINGS, &Same<SCHD_APPCTRL_SETTINGS>},
      {SECTION_SCHD_TUNEUP_SETTINGS, &Same<SCHD_TUNEUP_SETTINGS>},
      {SECTION_SCHD_VULSCAN_SETTINGS, &Same<SCHD_VULSCAN_SETTINGS>},
      {SECTION_SCHD_DLPSCAN_SETTINGS, &Same<SCHD_DLP_SCAN_SETTINGS>},
      {SECTION_SCHD_PATCH_MANAGEMENT_SETTINGS, &Same<SCHD_PATCH_MANAGEMENT_SETTINGS>},
  };
  return kCompare.at(dwSectionId)(pvA, pvB);
}

void* Slot(const ALL_POLICY_SETTINGS& all, DWORD dwSectionId) {
  return polsett::Sections().Find(dwSectionId)->pfnGetSlot(all);
}

// The sections (by id) and detectors in which two whole-policy records
// differ; empty when they are the same.
std::string Differences(const ALL_POLICY_SETTINGS& a, const ALL_POLICY_SETTINGS& b) {
  std::string strDiffering;
  for (DWORD dwId = SECTION_SCAN_SETTINGS; dwId <= SECTION_SCHD_PATCH_MANAGEMENT_SETTINGS; ++dwId)
    if (!SameSection(dwId, Slot(a, dwId), Slot(b, dwId))) strDiffering += std::to_string(dwId) + " ";
  const IDSIPS_PORTSCAN_SETTINGS* pPortScanA = a.pIdsIpsSettings->pPortScanSettings;
  const IDSIPS_PORTSCAN_SETTINGS* pPortScanB = b.pIdsIpsSettings->pPortScanSettings;
  const IDSIPS_DDOS_SETTINGS* pDDoSA = a.pIdsIpsSettings->pDDoSSettings;
  const IDSIPS_DDOS_SETTINGS* pDDoSB = b.pIdsIpsSettings->pDDoSSettings;
  if (!Same<IDSIPS_PORTSCAN_SETTINGS>(pPortScanA, pPortScanB)) strDiffering += "port-scan ";
  if (!Same<IDSIPS_DDOS_SETTINGS>(pDDoSA, pDDoSB)) strDiffering += "DDoS ";
  return strDiffering;
}

class WholePolicyTest : public PolsettMySqlTest {
 protected:
  void SetUp() override {
    PolsettMySqlTest::SetUp();
    ASSERT_TRUE(RegisterCatalogues(Db()));
    DWORD dwError = 77;
    ASSERT_TRUE(WriteWholePolicy(0, 1, &dwError)) << dwError << "\n" << NewLog();
    FillDictionaries(Db());
    ASSERT_TRUE(WriteWholePolicy(kPolicy, kSeed, &dwError)) << dwError << "\n" << NewLog();
    EXPECT_EQ(dwError, 0u);
  }

  std::unique_ptr<Read> ReadWhole(const POLICY_SETTINGS_FILTER* pFilter = nullptr,
                                  WORD wPolicyId = kPolicy) {
    auto pRead = std::make_unique<Read>();
    pRead->dwSectionId = SECTION_ALL_SETTINGS;
    DWORD dwError = 77;
    EXPECT_TRUE(DBGetPolicySettings(wPolicyId, SECTION_ALL_SETTINGS, &pRead->pvData, pFilter,
                                    &dwError))
        << dwError << "\n" << NewLog();
    EXPECT_EQ(dwError, 0u);
    return pRead;
  }

  static const ALL_POLICY_SETTINGS& All(const Read& read) {
    return *static_cast<const ALL_POLICY_SETTINGS*>(read.pvData);
  }
};

TEST_F(WholePolicyTest, EverySectionReadsBackThroughSectionOne) {
  const auto pWhole = ReadWhole();
  ASSERT_NE(pWhole->pvData, nullptr);
  const ALL_POLICY_SETTINGS& all = All(*pWhole);
  // The sections with samples of their own read back as written.
  for (const SectionSample& section : ConnectedSections())
    EXPECT_TRUE(section.equals(Slot(all, section.dwId), kSeed)) << section.dwId;
  const IDSIPS_PORTSCAN_SETTINGS* pPortScan = all.pIdsIpsSettings->pPortScanSettings;
  const IDSIPS_DDOS_SETTINGS* pDDoS = all.pIdsIpsSettings->pDDoSSettings;
  ASSERT_NE(pPortScan, nullptr);
  ASSERT_NE(pDDoS, nullptr);
  EXPECT_TRUE(*pPortScan == PortScanSample(kSeed));
  EXPECT_TRUE(*pDDoS == DDoSSample(kSeed));
  // Application control carries every category's whole tree.
  EXPECT_TRUE(*all.pAppCtrlSettings == AppCtrlSample(kSeed));
  EXPECT_EQ(all.pAppCtrlSettings->vtCategories.size(), 3u);
  // Every slot is what the section's own read gives.
  for (DWORD dwId = SECTION_SCAN_SETTINGS; dwId <= SECTION_SCHD_PATCH_MANAGEMENT_SETTINGS; ++dwId) {
    if (dwId == SECTION_APPLICATIONCONTROL_SETTINGS) continue;
    const auto pOwn = ReadOwn(kPolicy, dwId);
    EXPECT_TRUE(SameSection(dwId, Slot(all, dwId), pOwn->pvData)) << dwId;
  }
  // The catalogue sections hold what was selected.
  EXPECT_EQ(all.pDevCtrlSettings->vtCategories.size(), 3u);
  ASSERT_EQ(all.pDevCtrlSettings->vtDevExceptions.size(), 1u);
  EXPECT_STREQ(all.pDevCtrlSettings->vtDevExceptions[0].DeviceName, "Stick");
  EXPECT_EQ(all.pFamSettings->SelectedDrives, kSeed);
  EXPECT_EQ(all.pFamSettings->vtCategories.size(), 3u);
  EXPECT_EQ(all.pFamSettings->vtExclusionPaths, FamSample(kSeed).vtExclusionPaths);
  EXPECT_EQ(Describe(all.pDlpSettings->vtCDataCategories), Describe(CDataTree()));
  EXPECT_EQ(all.pDlpSettings->Action, static_cast<DWORD>(kSeed));
  EXPECT_EQ(Describe(all.pSchdDlpScanSettings->vtScanPaths),
            Describe(DlpScanSample(kSeed).vtScanPaths));
  EXPECT_TRUE(SameBytes(all.pSchdDlpScanSettings->SchdCommon, CommonSample(kSeed)));
}

// The plain section-8 read has the category level; the section-1 read the
// same categories, each with the tree its filtered read gives.
TEST_F(WholePolicyTest, CategoryTreesAreThoseOfTheFilteredReads) {
  const auto pWhole = ReadWhole();
  ASSERT_NE(pWhole->pvData, nullptr);
  const std::vector<APPCTRL_CATEGORY_STATUS>& vtTrees = All(*pWhole).pAppCtrlSettings->vtCategories;
  const auto pPlain = ReadOwn(kPolicy, SECTION_APPLICATIONCONTROL_SETTINGS);
  ASSERT_NE(pPlain->pvData, nullptr);
  const auto& plain = *static_cast<const APPLICATION_CONTROL_SETTINGS*>(pPlain->pvData);
  ASSERT_EQ(plain.vtCategories.size(), vtTrees.size());
  for (size_t i = 0; i < vtTrees.size(); ++i) {
    APPCTRL_CATEGORY_STATUS level = vtTrees[i];
    level.vtSubCategories.clear();
    EXPECT_TRUE(level == plain.vtCategories[i]) << i;
    POLICY_SETTINGS_FILTER filter;
    filter.dwAppCtrlCategoryId = vtTrees[i].dwId;
    DWORD dwError = 77;
    const auto pTree = GetSection<APPCTRL_CATEGORY_STATUS>(
        kPolicy, SECTION_APPLICATIONCONTROL_SETTINGS, &dwError, &filter);
    ASSERT_NE(pTree, nullptr) << dwError;
    EXPECT_TRUE(pTree->vtSubCategories == vtTrees[i].vtSubCategories) << i;
    EXPECT_FALSE(vtTrees[i].vtSubCategories.empty()) << i;
  }
}

TEST_F(WholePolicyTest, SectionOneWithAFilterReadsAsWithout) {
  POLICY_SETTINGS_FILTER filter;
  filter.byIdsIpsPart = 1;
  filter.byBrowsPhishExclusions = 1;
  filter.byWebCatExclusions = 1;
  filter.byCustomApps = 1;
  filter.dwAppCtrlCategoryId = 2;
  const auto pFiltered = ReadWhole(&filter);
  const auto pPlain = ReadWhole();
  ASSERT_NE(pFiltered->pvData, nullptr);
  ASSERT_NE(pPlain->pvData, nullptr);
  EXPECT_EQ(Differences(All(*pFiltered), All(*pPlain)), "");
  // The record's free does not look at a filter either.
  DWORD dwError = 0;
  EXPECT_TRUE(DBFreePolicySettings(SECTION_ALL_SETTINGS, &pFiltered->pvData, &filter, &dwError));
  EXPECT_EQ(pFiltered->pvData, nullptr);
}

// A policy made by DBInsertPolicy from a reference policy, as the console
// makes every policy, reads whole as its reference, less what the copy
// leaves out: the restricted sites' resolved addresses and the Wi-Fi access
// points.
TEST_F(WholePolicyTest, PolicyCopiedFromAReferenceReadsWholeAsIt) {
  ACPOLICY policy = mirelund_test::SamplePolicy(12, u"Copy of three");
  DWORD dwError = 77;
  ASSERT_TRUE(DBInsertPolicy(&policy, kPolicy, &dwError)) << dwError << "\n" << NewLog();
  const auto pCopy = ReadWhole(nullptr, 12);
  const auto pReference = ReadWhole();
  ASSERT_NE(pCopy->pvData, nullptr);
  ASSERT_NE(pReference->pvData, nullptr);
  ALL_POLICY_SETTINGS& reference = *static_cast<ALL_POLICY_SETTINGS*>(pReference->pvData);
  size_t nLeftOut = 0;
  for (RESTRICTED_WEBSITES& site : reference.pWebSecuritySettings->vtRestrictedSites) {
    nLeftOut += site.vtIPAddresses.size();
    site.vtIPAddresses.clear();
  }
  for (DC_DEVICE_CATEGORY& category : reference.pDevCtrlSettings->vtCategories) {
    for (DC_DEVICE_TYPE& type : category.vtDevTypes) {
      nLeftOut += type.vtAuthWiFi.size();
      type.vtAuthWiFi.clear();
    }
  }
  EXPECT_GT(nLeftOut, 0u);
  EXPECT_EQ(Differences(All(*pCopy), reference), "");
}

// Another policy's row keeps the last section's main-table test passing;
// this policy's missing row fails its reader, and with it the whole read,
// after nineteen sections and the additions were read.
TEST_F(WholePolicyTest, MissingRowOfTheLastSectionFailsTheWholeRead) {
  Exec("delete from schedule_pm_Settings where PolicyId=" + std::to_string(kPolicy) + ";");
  void* pvData = &pvData;
  DWORD dwError = 77;
  EXPECT_FALSE(DBGetPolicySettings(kPolicy, SECTION_ALL_SETTINGS, &pvData, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(pvData, &pvData);
  const std::string strLog = NewLog();
  EXPECT_NE(strLog.find("Invalid row count (0)."), std::string::npos);
  EXPECT_NE(strLog.find("GetPolicySettingsFromDB for SECTION_SCHD_PATCH_MANAGEMENT_SETTINGS failed."),
            std::string::npos);
  EXPECT_NE(strLog.find("SECTION_SCHD_DLPSCAN_SETTINGS."), std::string::npos);
}

// While another connection holds the write lock of "rizuvu.db" (another
// process writing), a device report opens a connection of its own and
// waits for the lock. The process's reads go on meanwhile: a whole policy
// is read well under a second, and the report stores its device once the
// lock is free.
TEST_F(WholePolicyTest, AnOpenWaitingForTheWriteLockHoldsUpNoRead) {
  using namespace std::chrono_literals;
  mirelund_test::OutsideWriteLock other(
      (mirelund_test::ServerEnvironment::Config() / "rizuvu.db").string());
  ASSERT_TRUE(other.Held());
  std::thread release = other.ReleaseAfter(3s);
  auto report = std::async(std::launch::async, [] {
    std::vector<DC_DEVTYPE_DEVICE_INFO> vtDevices(1);
    std::strcpy(vtDevices[0].ProductName, "stick");
    std::strcpy(vtDevices[0].SerialNo, "sn-waiting");
    vtDevices[0].DevTypeId = 14;
    DWORD dwError = 99;
    return DBWriteEnumeratedDevicesByComputer(&vtDevices, &dwError) && dwError == 0;
  });
  std::this_thread::sleep_for(300ms);  // the report waits for the lock by now
  const auto pWhole = ReadWhole();
  const auto read = std::chrono::steady_clock::now();
  release.join();
  EXPECT_NE(pWhole->pvData, nullptr);
  EXPECT_LT(read, other.ReleasedAt()) << "the read waited for the write lock";
  EXPECT_TRUE(report.get()) << NewLog();
  EXPECT_EQ(Count("select count(*) from DcEnumDevices where SerialNo='sn-waiting';"), 1);
}

// A reader that makes a missing table (the application-control tree's
// applications of a policy) does so while another connection holds the
// write lock: the whole read waits for the lock, as the creation on its own
// would, instead of failing at once.
TEST_F(WholePolicyTest, ATableMadeDuringTheWholeReadWaitsForTheWriteLock) {
  using namespace std::chrono_literals;
  Exec("drop table AppCtrlApps;");
  mirelund_test::OutsideWriteLock other(
      (mirelund_test::ServerEnvironment::Config() / "rizuvu.db").string());
  ASSERT_TRUE(other.Held());
  std::thread release = other.ReleaseAfter(1500ms);
  const auto pWhole = ReadWhole();
  release.join();
  EXPECT_NE(pWhole->pvData, nullptr);
  EXPECT_EQ(Count("select count(*) from sqlite_master where name='AppCtrlApps';"), 1);
  EXPECT_EQ(NewLog().find("CreatePolicySettingTable(Applications) failed."), std::string::npos);
}

// A client's sections 2 to 21, found through its group's policy in MariaDB,
// are the policy's own.
TEST_F(WholePolicyTest, ClientSettingsOfEverySection) {
  mysql_.exec("insert into groups values (0, NULL, 1, 'Root', 'g0'), (1, 0, 1, 'Default', 'g1'),"
              " (2, 1, 3, 'Sales', 'g2')");
  mysql_.exec("insert into client_master (guid, GroupId, client_type) values ('c-sales', 2, 1)");
  for (DWORD dwId = SECTION_SCAN_SETTINGS; dwId <= SECTION_SCHD_PATCH_MANAGEMENT_SETTINGS; ++dwId) {
    Read client;
    client.dwSectionId = dwId;
    DWORD dwError = 77;
    ASSERT_TRUE(DBGetClientSettings("c-sales", dwId, &client.pvData, &dwError))
        << dwId << " error " << dwError;
    EXPECT_EQ(dwError, 0u);
    const auto pOwn = ReadOwn(kPolicy, dwId);
    EXPECT_TRUE(SameSection(dwId, client.pvData, pOwn->pvData)) << dwId;
  }
}

}  // namespace
