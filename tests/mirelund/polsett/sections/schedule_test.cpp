// The five schedule sections and the patch-management section: start
// times to the minute, the fields without a column, the patch schedule's
// switch from pm_settings, and values cut to their fields.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "grppol/schema.h"
#include "polsett/sections/patch_section.h"
#include "polsett/sections/schedule_sections.h"
#include "polsett_fixture.h"
#include "section_samples.h"

namespace {

using namespace polsett_test;

// The helpers take section functions of the form (database, record, policy, error) for writing and
// (record, policy, error) for reading. Each helper checks that the error, preset to 77, ends at 0.
class PolsettScheduleSectionsTest : public PolsettTest {
 protected:
  // The ASSERT here returns only from this helper, not from the calling test.
  template <typename R>
  void Write(DWORD dwTableId, BOOL (*pfnWrite)(CppSQLite3DB*, const R*, WORD, DWORD*),
             const R& record, WORD wPolicyId) {
    DWORD dwError = 77;
    ASSERT_TRUE(WriteSection(PolicyTable(dwTableId), pfnWrite, record, wPolicyId, &dwError))
        << NewLog();
    EXPECT_EQ(dwError, 0u);
  }
  // The record is taken by value so that a caller can seed fields the reader leaves alone. It is
  // returned even when the read fails, because the check is an EXPECT and not an ASSERT.
  template <typename R>
  R Read(BOOL (*pfnRead)(R*, WORD, DWORD*), WORD wPolicyId, R record = R()) {
    DWORD dwError = 77;
    EXPECT_TRUE(ReadSection(pfnRead, &record, wPolicyId, &dwError)) << NewLog();
    EXPECT_EQ(dwError, 0u);
    return record;
  }
  // Writes the start time through the section and reads it back into a
  // record whose milliseconds are 77.
  template <typename R>
  SYSTEMTIME StartTimeThrough(DWORD dwTableId,
                              BOOL (*pfnWrite)(CppSQLite3DB*, const R*, WORD, DWORD*),
                              BOOL (*pfnRead)(R*, WORD, DWORD*), const SYSTEMTIME& stWritten) {
    // Only the start time is set, on a default record for policy 2.
    R record;
    record.SchdCommon.SystemTime = stWritten;
    Write(dwTableId, pfnWrite, record, 2);
    R into;
    into.SchdCommon.SystemTime.wMilliseconds = 77;
    return Read(pfnRead, 2, into).SchdCommon.SystemTime;
  }
};

using orvtest::SameTime;

// These are the same four start-time cases as in the common schedule test, here passed through all
// five schedule sections.
TEST_F(PolsettScheduleSectionsTest, StartTimesKeepTheMinute) {
  SYSTEMTIME stFriday = Time(2024, 5, 17, 10, 15, 0, 77);
  stFriday.wDayOfWeek = 5;
  SYSTEMTIME st2040 = Time(2040, 3, 1, 12, 30, 0, 77);
  st2040.wDayOfWeek = 4;
  const struct {
    SYSTEMTIME stWritten;
    SYSTEMTIME stRead;
  } cases[] = {
      {Time(2024, 5, 17, 10, 15, 42, 123), stFriday},
      {Time(2040, 3, 1, 12, 30, 59), st2040},
      {Time(1970, 1, 1, 0, 0), Time(0, 0, 0, 0, 0, 0, 77)},  // stored as 0
      {SYSTEMTIME{}, Time(0, 0, 0, 0, 0, 0, 77)},            // does not convert: 0
  };
  // The patch schedule cannot be read without a pm_settings row for its policy (see the test
  // below), so policy 2 gets one first.
  Write(POLSETT_TABLE_ID_PM_SETTINGS, &SetPatchManagementSetting, PatchSample(1), 2);
  for (const auto& c : cases) {
    const SYSTEMTIME stRead[] = {
        StartTimeThrough(POLSETT_TABLE_ID_SCHEDULE_SCAN_SETTINGS, &SetScheduleClientScanSetting,
                         &GetScheduleClientScanSetting, c.stWritten),
        StartTimeThrough(POLSETT_TABLE_ID_SCHEDULE_APP_SCAN_SETTINGS, &SetScheduleAppScanSetting,
                         &GetScheduleAppScanSetting, c.stWritten),
        StartTimeThrough(POLSETT_TABLE_ID_SCHEDULE_TUNEUP_SETTINGS, &SetScheduleTuneupSetting,
                         &GetScheduleTuneupSetting, c.stWritten),
        StartTimeThrough(POLSETT_TABLE_ID_SCHEDULE_VULSCAN_SETTINGS, &SetScheduleVulScanSetting,
                         &GetScheduleVulScanSetting, c.stWritten),
        StartTimeThrough(POLSETT_TABLE_ID_SCHEDULE_PM_SETTINGS, &SetSchedulePatchManagementSetting,
                         &GetSchedulePatchManagementSetting, c.stWritten),
    };
    for (size_t i = 0; i < std::size(stRead); ++i)
      EXPECT_TRUE(SameTime(stRead[i], c.stRead))
          << "section " << i << " year " << c.stWritten.wYear;
  }
  // The last case, an all-zero time, leaves 0 in the tune-up table.
  EXPECT_EQ(Text("select SystemTime from ScheduleTuneupSettings;"), "0");
}

// Tune-up and vulnerability scan have no SchdFrequency column and keep
// SchdRepeatDays in SchdRepeatWeeks.
TEST_F(PolsettScheduleSectionsTest, WeeklySchedulesKeepTheirOwnColumns) {
  // SchdFrequency 3 has no column to go to and reads back as 0. SchdRepeatDays 2 is stored in
  // SchdRepeatWeeks.
  SCHD_TUNEUP_SETTINGS tuneup;
  tuneup.SchdCommon.SchdFrequency = 3;
  tuneup.SchdCommon.SchdRepeatDays = 2;
  Write(POLSETT_TABLE_ID_SCHEDULE_TUNEUP_SETTINGS, &SetScheduleTuneupSetting, tuneup, 3);
  SCHD_VULSCAN_SETTINGS vulscan;
  vulscan.SchdCommon.SchdFrequency = 3;
  vulscan.SchdCommon.SchdRepeatDays = 2;
  Write(POLSETT_TABLE_ID_SCHEDULE_VULSCAN_SETTINGS, &SetScheduleVulScanSetting, vulscan, 3);
  for (const char* pszTable : {"ScheduleTuneupSettings", "ScheduleVulScanSettings"})
    EXPECT_EQ(Text(std::string("select SchdRepeatWeeks from ") + pszTable), "2") << pszTable;
  const SCHD_TUNEUP_SETTINGS tuneupRead = Read(&GetScheduleTuneupSetting, 3);
  EXPECT_EQ(+tuneupRead.SchdCommon.SchdFrequency, 0);
  EXPECT_EQ(+tuneupRead.SchdCommon.SchdRepeatDays, 2);
  const SCHD_VULSCAN_SETTINGS vulscanRead = Read(&GetScheduleVulScanSetting, 3);
  EXPECT_EQ(+vulscanRead.SchdCommon.SchdFrequency, 0);
  EXPECT_EQ(+vulscanRead.SchdCommon.SchdRepeatDays, 2);
  EXPECT_EQ(+vulscanRead.ScanPriority, 1);  // the constructor's, as written
}

// The patch schedule's switch is the patch-management section's: without
// that row the schedule cannot be read, and the writer never stores it.
TEST_F(PolsettScheduleSectionsTest, PatchScheduleTakesItsSwitchFromPatchManagement) {
  // The schedule record is written with enable_pms set to 1. Later reads show that this value is
  // not what comes back.
  SCHD_PATCH_MANAGEMENT_SETTINGS schedule = PatchScheduleSample(1);
  schedule.enable_pms = 1;
  Write(POLSETT_TABLE_ID_SCHEDULE_PM_SETTINGS, &SetSchedulePatchManagementSetting, schedule, 4);
  // Neither a missing table nor a missing row gives the switch.
  SCHD_PATCH_MANAGEMENT_SETTINGS read;
  // The first pass runs with no pm_settings table. The second pass writes a pm_settings row for
  // policy 5 only, so the scalar query for policy 4 finds no row. Both passes fail with error 9
  // and log the exception and the query.
  for (const char* pszWhy : {"no such table: pm_settings", "Invalid scalar query"}) {
    if (std::string(pszWhy) == "Invalid scalar query")
      Write(POLSETT_TABLE_ID_PM_SETTINGS, &SetPatchManagementSetting, PatchSample(1), 5);
    // The log offset is taken so that only the lines of this pass are searched.
    const size_t nLogStart = NewLog().size();
    DWORD dwError = 77;
    EXPECT_FALSE(ReadSection(&GetSchedulePatchManagementSetting, &read, 4, &dwError));
    EXPECT_EQ(dwError, 9u);
    const std::string strLog = NewLog().substr(nLogStart);
    EXPECT_NE(strLog.find("[ERROR] CppSQLite3Exception: "), std::string::npos) << strLog;
    EXPECT_NE(strLog.find(pszWhy), std::string::npos) << strLog;
    EXPECT_NE(strLog.find("[ERROR] Query: select enable_pms from pm_settings where PolicyId=4;"),
              std::string::npos);
  }

  // Policy 4's switch is written as 0 and then set directly to 257. 257 is 0x101, whose low byte
  // is 1, so the schedule reads back with enable_pms 1 and equals the record.
  PATCH_MANAGEMENT_SETTINGS patch = PatchSample(1);
  patch.enable_pms = 0;
  Write(POLSETT_TABLE_ID_PM_SETTINGS, &SetPatchManagementSetting, patch, 4);
  Exec("update pm_settings set enable_pms=257;");  // the low 8 bits count
  schedule.enable_pms = 1;
  EXPECT_EQ(Read(&GetSchedulePatchManagementSetting, 4), schedule);
  // On a connection of its own, as the patch-download list reads it.
  read = SCHD_PATCH_MANAGEMENT_SETTINGS();
  DWORD dwError = 77;
  ASSERT_TRUE(GetSchedulePatchManagementSetting(&read, &Db(), 4, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(read, schedule);
}

// A port of 70000 in a 16-bit field becomes 70000 - 65536 = 4464. An ssl_enable of 258 in 8 bits
// becomes 258 - 256 = 2. pm_server is left untouched.
TEST_F(PolsettScheduleSectionsTest, StoredNumbersAreCutToTheirFields) {
  Write(POLSETT_TABLE_ID_PM_SETTINGS, &SetPatchManagementSetting, PatchSample(2), 5);
  Exec("update pm_settings set port=70000, ssl_enable=258;");
  const PATCH_MANAGEMENT_SETTINGS read = Read(&GetPatchManagementSetting, 5);
  EXPECT_EQ(read.port, 4464);
  EXPECT_EQ(read.ssl_enable, 2);
  EXPECT_EQ(read.pm_server, PatchSample(2).pm_server);
  // A 32-bit severity past 2^31 goes through "%d" and back.
  Write(POLSETT_TABLE_ID_SCHEDULE_PM_SETTINGS, &SetSchedulePatchManagementSetting,
        PatchScheduleSample(2), 5);
  // Printed with %d, 0xFFFFFFF2 is stored as -14. Reading it back into the 32-bit field gives
  // 0xFFFFFFF2 again.
  EXPECT_EQ(+Read(&GetSchedulePatchManagementSetting, 5).severity, 0xFFFFFFF2u);
}

}  // namespace
