// Update-manager details: every section bit written and read back, the
// default client when no GUID is given, the duplicate-name check, and lists
// that are replaced whole or not at all.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "orvaltum/orvaltum.h"
#include "orvaltum_env.h"

namespace orvaltum_test {
namespace {

// A record with every member of every section set.
ALT_UM_DETAILS FullDetails() {
  // 4000000000 and 3000000000 are above the largest signed 32-bit value, so reading them back
  // checks that the DWORD members survive unsigned. The second status entry sets only its platform
  // ID and description and leaves the rest at their defaults.
  ALT_UM_DETAILS d;
  d.strUmName = "Main office";
  d.strUrl = "http://main/updates\\path";
  d.byIsAddedToOrv = 1;
  d.byIsDefaultUm = 1;
  d.byIsAssocClient = 1;
  UM_STATUS_INFO s1;
  s1.dwPlatformID = 4000000000u;
  s1.strPlatformDesc = "Windows x64";
  s1.strUmType = "full";
  s1.strVersion = "7.4.1";
  s1.byServicePack = 2;
  s1.byObDownload = 1;
  // The read-back compares this time only to the second.
  s1.stSysTime = Time(2023, 11, 14, 22, 13, 20);
  s1.byPlatformDownload = 1;
  UM_STATUS_INFO s2;
  s2.dwPlatformID = 2;
  s2.strPlatformDesc = "Linux";
  d.vtUmStatus = {s1, s2};
  d.byAutoUpdate = 1;
  d.byBackup = 1;
  d.byDelReports = 1;
  d.bySpDownload = 1;
  d.byDelRptsAfterDays = 30;
  d.byIsLimitedDownloadSpeed = 1;
  d.dwDownloadSpeedInKB = 3000000000u;
  UM_ROLLBACK_INFO r1;
  r1.dwPlatformID = 7;
  r1.strPlatformDesc = "Mac";
  d.vtUmRollback = {r1};
  return d;
}

// Each test starts with two um_master rows. 'um' is the row that gets written, and 'other' holds
// the name 'Taken' for the duplicate-name checks.
class UmDetailsTest : public MySqlTest {
 protected:
  void SetUp() override {
    MySqlTest::SetUp();
    db_.exec(
        "insert into um_master (guid, um_name, url) values ('um', 'Old', 'http://old/'),"
        "('other', 'Taken', 'http://taken/')");
  }
  // The flags pick which sections of the record are written; the rest of the record is ignored.
  bool Set(const char* guid, DWORD flags, const ALT_UM_DETAILS& d, DWORD* pdwError) {
    return DBSetUpdateManagerDetails(guid, flags, &d, pdwError);
  }
  // Reads back; an empty record when the read fails (the test fails then).
  ALT_UM_DETAILS Get(const char* guid, DWORD flags) {
    // The record belongs to the library until DBFreeUpdateManagerDetails, so it is copied first. A
    // failed read records the failure without stopping the test and leaves the default record.
    ALT_UM_DETAILS* p = nullptr;
    DWORD dwError = 77;
    EXPECT_TRUE(DBGetUpdateManagerDetails(guid, flags, &p, &dwError)) << dwError;
    EXPECT_EQ(dwError, 0u);
    ALT_UM_DETAILS copy;
    if (p != nullptr) {
      copy = *p;
      EXPECT_TRUE(DBFreeUpdateManagerDetails(p));
    }
    return copy;
  }
};

// One section written alone, then read back alone.
struct SectionCase {
  const char* name;
  DWORD bit;
};

// Runs the same test once for each section bit listed in the instantiation below.
class UmSectionTest : public UmDetailsTest, public ::testing::WithParamInterface<SectionCase> {};

// The full record is written with only one bit set, so each case also shows that the other
// sections are neither written nor read back.
TEST_P(UmSectionTest, SectionIsWrittenAndReadBack) {
  const DWORD bit = GetParam().bit;
  const ALT_UM_DETAILS in = FullDetails();
  DWORD dwError = 77;
  ASSERT_TRUE(Set("um", bit, in, &dwError));
  EXPECT_EQ(dwError, 0u);
  const ALT_UM_DETAILS out = Get("um", bit);
  switch (bit) {
    case UM_DETAILS_MASTER:
      EXPECT_STREQ(out.szGuid, "um");
      EXPECT_EQ(out.strUmName, in.strUmName);
      EXPECT_EQ(out.strUrl, in.strUrl);
      EXPECT_EQ(out.byIsAddedToOrv, 1);
      EXPECT_EQ(out.byIsDefaultUm, 1);
      EXPECT_EQ(out.byIsAssocClient, 1);
      break;
    case UM_DETAILS_STATUS:
      ASSERT_EQ(out.vtUmStatus.size(), 2u);
      for (size_t i = 0; i < 2; ++i) {
        const UM_STATUS_INFO& a = in.vtUmStatus[i];
        const UM_STATUS_INFO* b = nullptr;
        // Entries are matched by platform ID, since the order of the returned list is not assumed.
        for (const UM_STATUS_INFO& s : out.vtUmStatus)
          if (s.dwPlatformID == a.dwPlatformID) b = &s;
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->strPlatformDesc, a.strPlatformDesc);
        EXPECT_EQ(b->strUmType, a.strUmType);
        EXPECT_EQ(b->strVersion, a.strVersion);
        EXPECT_EQ(b->byServicePack, a.byServicePack);
        EXPECT_EQ(b->byObDownload, a.byObDownload);
        EXPECT_TRUE(orvtest::SameSecond(b->stSysTime, a.stSysTime));
        EXPECT_EQ(b->byPlatformDownload, a.byPlatformDownload);
      }
      // bySettingsRead stays 0 when the settings section was not asked for, and is 1 when it was
      // read.
      EXPECT_EQ(out.bySettingsRead, 0);
      break;
    case UM_DETAILS_SETTINGS:
      EXPECT_EQ(out.bySettingsRead, 1);
      EXPECT_EQ(out.byAutoUpdate, 1);
      EXPECT_EQ(out.byBackup, 1);
      EXPECT_EQ(out.byDelReports, 1);
      EXPECT_EQ(out.bySpDownload, 1);
      EXPECT_EQ(out.byDelRptsAfterDays, 30);
      EXPECT_EQ(out.byIsLimitedDownloadSpeed, 1);
      EXPECT_EQ(out.dwDownloadSpeedInKB, 3000000000u);
      // Status was not requested, so its list comes back empty although the record held two
      // entries.
      EXPECT_TRUE(out.vtUmStatus.empty());
      break;
    case UM_DETAILS_ROLLBACK:
      ASSERT_EQ(out.vtUmRollback.size(), 1u);
      EXPECT_EQ(out.vtUmRollback[0].dwPlatformID, 7u);
      EXPECT_EQ(out.vtUmRollback[0].strPlatformDesc, "Mac");
      EXPECT_EQ(out.strUmName, "");  // the master section was not asked for
      break;
  }
}

// The lambda names each instance after its case, so the test names end in /Master, /Status,
// /Settings and /Rollback.
INSTANTIATE_TEST_SUITE_P(Sections, UmSectionTest,
                         ::testing::Values(SectionCase{"Master", UM_DETAILS_MASTER},
                                           SectionCase{"Status", UM_DETAILS_STATUS},
                                           SectionCase{"Settings", UM_DETAILS_SETTINGS},
                                           SectionCase{"Rollback", UM_DETAILS_ROLLBACK}),
                         [](const ::testing::TestParamInfo<SectionCase>& info) {
                           return info.param.name;
                         });

TEST_F(UmDetailsTest, NameAndUrlBitChecksOtherUpdateManagersOnly) {
  ALT_UM_DETAILS d;
  d.strUmName = "Taken";
  d.strUrl = "http://new/";
  DWORD dwError = 77;
  // 'Taken' belongs to 'other', so the write fails with 10 and the stored name stays Old.
  EXPECT_FALSE(Set("um", UM_DETAILS_NAME_URL, d, &dwError));
  EXPECT_EQ(dwError, 10u);
  EXPECT_EQ(Value("select um_name from um_master where guid='um'"), "Old");

  d.strUmName = "Old";  // its own name is no duplicate
  ASSERT_TRUE(Set("um", UM_DETAILS_NAME_URL, d, &dwError));
  EXPECT_EQ(Value("select url from um_master where guid='um'"), "http://new/");

  d.strUmName = "";  // an empty name skips the check and is written
  ASSERT_TRUE(Set("um", UM_DETAILS_NAME_URL, d, &dwError));
  EXPECT_EQ(Value("select um_name from um_master where guid='um'"), "");
}

TEST_F(UmDetailsTest, DuplicateNameLeavesEveryOtherSectionUnwritten) {
  ALT_UM_DETAILS d = FullDetails();
  d.strUmName = "Taken";
  DWORD dwError = 77;
  // The name check comes before any section is written: with the duplicate, neither the master row
  // nor the status list changes.
  EXPECT_FALSE(Set("um", UM_DETAILS_MASTER | UM_DETAILS_NAME_URL | UM_DETAILS_STATUS, d, &dwError));
  EXPECT_EQ(dwError, 10u);
  EXPECT_EQ(Value("select um_name from um_master where guid='um'"), "Old");
  EXPECT_EQ(Count("select count(*) from um_status"), 0);
}

TEST_F(UmDetailsTest, ListsAreReplacedWholeOrNotAtAll) {
  DWORD dwError = 77;
  ALT_UM_DETAILS d = FullDetails();
  // Stores two status entries and one rollback entry, the state that the failed writes below must
  // leave intact.
  ASSERT_TRUE(Set("um", UM_DETAILS_STATUS | UM_DETAILS_ROLLBACK, d, &dwError));

  // A second entry the column cannot hold fails the write after the delete
  // and the first insert: the stored lists stay as they were.
  ALT_UM_DETAILS bad;
  UM_STATUS_INFO ok;
  ok.dwPlatformID = 9;
  // Keeps the default platform ID and gets a 300-character description.
  UM_STATUS_INFO tooLong;
  tooLong.strPlatformDesc = std::string(300, 'x');
  bad.vtUmStatus = {ok, tooLong};
  // The write fails with code 7 and the two earlier rows survive, so the delete and the first
  // insert were undone together.
  EXPECT_FALSE(Set("um", UM_DETAILS_STATUS, bad, &dwError));
  EXPECT_EQ(dwError, 7u);
  EXPECT_EQ(Count("select count(*) from um_status where guid='um'"), 2);
  EXPECT_EQ(Count("select count(*) from um_status where platform_id=9"), 0);

  UM_ROLLBACK_INFO r;
  r.strPlatformDesc = std::string(300, 'y');
  bad.vtUmRollback = {r};
  // The same holds for rollback: the stored Mac entry remains.
  EXPECT_FALSE(Set("um", UM_DETAILS_ROLLBACK, bad, &dwError));
  EXPECT_EQ(Value("select platform_desc from um_rollback where guid='um'"), "Mac");

  // An empty list deletes every row.
  ALT_UM_DETAILS empty;
  // A record with empty lists, written with both bits, removes every status and rollback row.
  ASSERT_TRUE(Set("um", UM_DETAILS_STATUS | UM_DETAILS_ROLLBACK, empty, &dwError));
  EXPECT_EQ(Count("select count(*) from um_status"), 0);
  EXPECT_EQ(Count("select count(*) from um_rollback"), 0);
}

TEST_F(UmDetailsTest, SettingsAreInsertedThenUpdated) {
  DWORD dwError = 77;
  ALT_UM_DETAILS d = FullDetails();
  ASSERT_TRUE(Set("um", UM_DETAILS_SETTINGS, d, &dwError));
  d.byDelRptsAfterDays = 5;
  d.dwDownloadSpeedInKB = 64;
  ASSERT_TRUE(Set("um", UM_DETAILS_SETTINGS, d, &dwError));
  // The second write updated the one row instead of adding another.
  EXPECT_EQ(Count("select count(*) from um_settings"), 1);
  const ALT_UM_DETAILS out = Get("um", UM_DETAILS_SETTINGS);
  EXPECT_EQ(out.byDelRptsAfterDays, 5);
  EXPECT_EQ(out.dwDownloadSpeedInKB, 64u);
}

TEST_F(UmDetailsTest, NullGuidDescribesTheDefaultClientsUpdateManager) {
  // Both clients have the 16 bit and only 'dc' also has the 4 bit. With a null guid the call
  // resolves to 'dc' and reads its um_master row.
  db_.exec("insert into client_master (guid, client_type) values ('plain', 16), ('dc', 4 | 16)");
  db_.exec("insert into um_master (guid, um_name, url) values ('dc', 'Console', 'http://dc/')");
  const ALT_UM_DETAILS out = Get(nullptr, UM_DETAILS_MASTER);
  EXPECT_STREQ(out.szGuid, "dc");
  EXPECT_EQ(out.strUmName, "Console");
}

TEST_F(UmDetailsTest, MissingRowsGive11AndNoRecord) {
  ALT_UM_DETAILS* p = reinterpret_cast<ALT_UM_DETAILS*>(1);
  DWORD dwError = 77;
  // The master row exists, the rollback list does not.
  EXPECT_FALSE(
      DBGetUpdateManagerDetails("um", UM_DETAILS_MASTER | UM_DETAILS_ROLLBACK, &p, &dwError));
  EXPECT_EQ(dwError, 11u);
  // One missing section fails the whole read, and the output pointer, preset to a non-null value,
  // is cleared.
  EXPECT_EQ(p, nullptr);
  // No default client.
  EXPECT_FALSE(DBGetUpdateManagerDetails(nullptr, UM_DETAILS_MASTER, &p, &dwError));
  EXPECT_EQ(dwError, 11u);
  // No reading bit: an empty record.
  ASSERT_TRUE(DBGetUpdateManagerDetails("nothing", UM_DETAILS_NAME_URL, &p, &dwError));
  // 'nothing' has no row at all, yet the call still succeeds and hands out a record that must be
  // freed.
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->szGuid, "");
  EXPECT_TRUE(DBFreeUpdateManagerDetails(p));
}

TEST_F(UmDetailsTest, NullArgumentsAreRefusedWithCode1) {
  DWORD dwError = 77;
  // Each null pointer is refused with code 1, whether it is the record, the guid or the output.
  EXPECT_FALSE(DBSetUpdateManagerDetails("um", UM_DETAILS_MASTER, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  const ALT_UM_DETAILS d;
  EXPECT_FALSE(DBSetUpdateManagerDetails(nullptr, UM_DETAILS_MASTER, &d, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBGetUpdateManagerDetails("um", UM_DETAILS_MASTER, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBFreeUpdateManagerDetails(nullptr));
  // None of the refused writes touched the stored row.
  EXPECT_EQ(Value("select um_name from um_master where guid='um'"), "Old");
}

}  // namespace
}  // namespace orvaltum_test
