// Section 2 through the front door: exclusion paths of every length the
// field holds, the exclusion table missing, empty or holding other
// policies' rows, and stored texts longer than their fields.
#include <gtest/gtest.h>

#include <string>

#include "polsett/polsett.h"
#include "polsett_fixture.h"
#include "section_samples.h"

namespace {

using namespace polsett_test;

// Every test here goes through the public DBSetPolicySettings call for SECTION_SCAN_SETTINGS and
// reads back through GetSection for the same section. Tests compare the read result with nullptr,
// so a failed read hands back null and leaves its code in *pdwError.
class ScanSectionTest : public polsett_test::PolsettTest {
 protected:
  // The call's result is turned into TRUE or FALSE so that ASSERT_TRUE can take it. The fourth
  // argument is always nullptr here.
  BOOL Set(WORD wPolicyId, const SCAN_SETTINGS& record, DWORD* pdwError) {
    return DBSetPolicySettings(wPolicyId, SECTION_SCAN_SETTINGS, &record, nullptr, pdwError)
               ? TRUE
               : FALSE;
  }
  polsett_test::Handed<SCAN_SETTINGS> Get(WORD wPolicyId, DWORD* pdwError) {
    return GetSection<SCAN_SETTINGS>(wPolicyId, SECTION_SCAN_SETTINGS, pdwError);
  }
};

// The three paths cover 259 two-byte characters (the most the Path field keeps, as the cut test
// below shows), an empty path, and one with a quote and a character that takes a UTF-16 surrogate
// pair. Writing an empty list afterwards must then delete the rows.
TEST_F(ScanSectionTest, PathsOfEveryLengthRoundTripAndAnEmptyListDeletesTheRows) {
  SCAN_SETTINGS record = ScanSample(1);
  record.vtExclusions.resize(3);
  SetWide(record.vtExclusions[0].Path, std::u16string(259, u'\u00e9'));
  SetWide(record.vtExclusions[1].Path, u"");
  SetWide(record.vtExclusions[2].Path, u"D:\\it's\\\U0001F600");
  DWORD dwError = 77;
  ASSERT_TRUE(Set(3, record, &dwError)) << NewLog();
  // The missing exclusion table was made, not cleared.
  EXPECT_NE(NewLog().find("ScanExclusion table does not exist. So creating it."),
            std::string::npos);
  // The empty path is stored as its encoded text, and it is compared with what EncodedText gives
  // for the same string.
  EXPECT_EQ(Text("select Path from ScanExclusion where rowid=2;"), EncodedText(u""));
  auto pRead = Get(3, &dwError);
  ASSERT_NE(pRead, nullptr);
  // The whole record must compare equal, so the quote and the surrogate pair come back unchanged.
  EXPECT_TRUE(*pRead == record);
  // With the list cleared, a second write leaves no ScanExclusion rows at all, and the reader
  // takes its "No exclusion" exit.
  record.vtExclusions.clear();
  ASSERT_TRUE(Set(3, record, &dwError));
  EXPECT_EQ(Count("select count(*) from ScanExclusion;"), 0);
  pRead = Get(3, &dwError);
  ASSERT_NE(pRead, nullptr);
  EXPECT_TRUE(pRead->vtExclusions.empty());
  EXPECT_NE(NewLog().find("No exclusion. Exit."), std::string::npos);
}

// ScanExclusion holds rows of policy 4 only, yet policy 3 must still read as having no exclusions.
// Once the table is dropped, policy 4's read still succeeds with error 0, an empty list and a
// logged count of -1.
TEST_F(ScanSectionTest, ExclusionsOfOtherPoliciesOrNoTableReadAsNone) {
  DWORD dwError = 0;
  ASSERT_TRUE(Set(4, ScanSample(2), &dwError));
  ASSERT_TRUE(Set(3, ScanSample(0), &dwError));
  auto pRead = Get(3, &dwError);
  ASSERT_NE(pRead, nullptr);
  EXPECT_TRUE(pRead->vtExclusions.empty());
  EXPECT_NE(NewLog().find("Exclusion row count (2)."), std::string::npos);
  Exec("drop table ScanExclusion;");
  pRead = Get(4, &dwError);
  ASSERT_NE(pRead, nullptr);
  EXPECT_EQ(dwError, 0u);
  EXPECT_TRUE(pRead->vtExclusions.empty());
  EXPECT_NE(NewLog().find("Exclusion row count (-1)."), std::string::npos);
}

// The stored texts are made too long by writing the database directly, past the writer.
TEST_F(ScanSectionTest, StoredTextsLongerThanTheirFieldsAreCut) {
  DWORD dwError = 0;
  ASSERT_TRUE(Set(3, ScanSample(1), &dwError));
  // 2100 characters go into ExtensionsToBeExcluded, and the read keeps 1999 of them.
  Exec("update ScanSettings set ExtensionsToBeExcluded='" + std::string(2100, 'x') + "';");
  // A second exclusion row for policy 3 is inserted directly with a 300-character path. The read
  // therefore finds two exclusions, the sample's one and this one.
  Exec("insert into ScanExclusion values (3, '" + EncodedText(std::u16string(300, u'p')) +
       "', 1, 2);");
  const auto pRead = Get(3, &dwError);
  ASSERT_NE(pRead, nullptr) << NewLog();
  EXPECT_EQ(std::string(pRead->ExtensionsToBeExcluded), std::string(1999, 'x'));
  ASSERT_EQ(pRead->vtExclusions.size(), 2u);
  // The inserted path comes back cut from 300 to 259 characters, matching the logged line.
  EXPECT_EQ(std::u16string(pRead->vtExclusions[1].Path), std::u16string(259, u'p'));
  const std::string strLog = NewLog();
  EXPECT_NE(strLog.find("Value of column ExtensionsToBeExcluded cut to fit its field"),
            std::string::npos);
  EXPECT_NE(strLog.find("Value of column Path cut to fit its field (300 to 259 characters)."),
            std::string::npos);
}

// The stored path is replaced by a blob the reader cannot decode. The whole read then fails with
// error 9 rather than skipping the row.
TEST_F(ScanSectionTest, UndecodablePathFailsTheReadWithNine) {
  DWORD dwError = 0;
  ASSERT_TRUE(Set(3, ScanSample(1), &dwError));
  Exec("update ScanExclusion set Path=X'780105';");
  EXPECT_EQ(Get(3, &dwError), nullptr);
  EXPECT_EQ(dwError, 9u);
  EXPECT_NE(NewLog().find("Cannot decode binary"), std::string::npos);
}

}  // namespace
