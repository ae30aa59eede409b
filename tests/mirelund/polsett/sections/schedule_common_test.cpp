// The common part of the schedule sections, on three schedule tables that
// exist only here, one for each naming of the common columns.
#include <gtest/gtest.h>

#include <platform/win32.h>

#include <cstring>
#include <string>

#include "polsett/sections/schedule_common.h"
#include "polsett/frame/section_call.h"
#include "polsett_fixture.h"
#include "section_samples.h"

namespace {

using polsett::SchdNaming;
using polsett_test::Time;

#pragma pack(push, 1)
// The test record puts the common schedule block first, then TaskType, which every demo table has
// a column for, then Boot, which only DemoDaily stores after SystemTime. Packing at 1 keeps the
// member offsets free of padding, and the FieldColumn entries below are built from these offsets.
struct DEMO_SCHEDULE {
  SCHD_COMMON_SETTINGS SchdCommon;
  BYTE TaskType = 0;
  BYTE Boot = 0;
};
#pragma pack(pop)

// kOwn lists the record's own field placed after OfflineNotification. kAfterTail lists the field
// placed after SystemTime. Only the Daily layout is given kAfterTail, which matches Boot being a
// column of DemoDaily alone.
const FieldColumn kOwn[] = {POLSETT_FIELD(DEMO_SCHEDULE, TaskType)};
const FieldColumn kAfterTail[] = {POLSETT_FIELD(DEMO_SCHEDULE, Boot)};

// Each entry holds a naming of the common columns, the statement that creates its table, the
// MainTable statements and the layout passed to WriteSchedule and ReadSchedule. The MainTable
// statements are the table name, the row select, the id select, and update and insert as printf
// formats.
struct DemoTable {
  SchdNaming eNaming;
  const char* pszCreate;
  polsett::MainTable main;
  polsett::ScheduleLayout layout;
};

// Daily has every common column. Weekly has no SchdFrequency, SchdDate or SchdRepeatHrs, and keeps
// SchdRepeatDays in SchdRepeatWeeks. Patch uses lower-case names and has no repeat columns. In
// every format SystemTime is %lld and the other values are %d. PolicyId comes last in the update
// and first in the insert.
const DemoTable kTables[] = {
    {SchdNaming::Daily,
     "create table IF NOT EXISTS DemoDaily (PolicyId integer PRIMARY KEY NOT NULL, ScheduleScan "
     "integer, SchdFrequency integer, SchdWeekday integer, SchdDate integer, SchdStartHrs integer, "
     "SchdStartMin integer, SchdRepeatScan integer, SchdRepeatHrs integer, SchdRepeatDays integer, "
     "OfflineNotification integer, TaskType integer, SkipOption integer, ValidityMins integer, "
     "SystemTime integer, Boot integer );",
     {"DemoDaily", "select * from DemoDaily where PolicyId=%d;",
      "select PolicyId from DemoDaily where PolicyId=%d;",
      "update DemoDaily set ScheduleScan=%d,SchdFrequency=%d,SchdWeekday=%d,SchdDate=%d,"
      "SchdStartHrs=%d,SchdStartMin=%d,SchdRepeatScan=%d,SchdRepeatHrs=%d,SchdRepeatDays=%d,"
      "OfflineNotification=%d,TaskType=%d,SkipOption=%d,ValidityMins=%d,SystemTime=%lld,Boot=%d "
      "where PolicyId=%d;",
      "insert into DemoDaily (PolicyId,ScheduleScan,SchdFrequency,SchdWeekday,SchdDate,"
      "SchdStartHrs,SchdStartMin,SchdRepeatScan,SchdRepeatHrs,SchdRepeatDays,OfflineNotification,"
      "TaskType,SkipOption,ValidityMins,SystemTime,Boot ) values (%d, %d, %d, %d, %d, %d, %d, %d, "
      "%d, %d, %d, %d, %d, %d, %lld, %d);"},
     {SchdNaming::Daily, kOwn, kAfterTail}},
    {SchdNaming::Weekly,
     "create table IF NOT EXISTS DemoWeekly (PolicyId integer PRIMARY KEY NOT NULL, ScheduleScan "
     "integer, SchdWeekday integer, SchdStartHrs integer, SchdStartMin integer, SchdRepeatScan "
     "integer, SchdRepeatWeeks integer, OfflineNotification integer, TaskType integer, SkipOption "
     "integer, ValidityMins integer, SystemTime integer );",
     {"DemoWeekly", "select * from DemoWeekly where PolicyId=%d;",
      "select PolicyId from DemoWeekly where PolicyId=%d;",
      "update DemoWeekly set ScheduleScan=%d,SchdWeekday=%d,SchdStartHrs=%d,SchdStartMin=%d,"
      "SchdRepeatScan=%d,SchdRepeatWeeks=%d,OfflineNotification=%d,TaskType=%d,SkipOption=%d,"
      "ValidityMins=%d,SystemTime=%lld where PolicyId=%d;",
      "insert into DemoWeekly (PolicyId,ScheduleScan,SchdWeekday,SchdStartHrs,SchdStartMin,"
      "SchdRepeatScan,SchdRepeatWeeks,OfflineNotification,TaskType,SkipOption,ValidityMins,"
      "SystemTime ) values (%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %lld);"},
     {SchdNaming::Weekly, kOwn}},
    {SchdNaming::Patch,
     "create table IF NOT EXISTS DemoPatch (PolicyId integer PRIMARY KEY NOT NULL, scan integer, "
     "frequency integer, weekday integer, date integer, start_hrs integer, start_min integer, "
     "offline_notification integer, TaskType integer, SkipOption integer, ValidityMins integer, "
     "SystemTime integer );",
     {"DemoPatch", "select * from DemoPatch where PolicyId=%d;",
      "select * from DemoPatch where PolicyId=%d;",
      "update DemoPatch set scan=%d,frequency=%d,weekday=%d,date=%d,start_hrs=%d,start_min=%d,"
      "offline_notification=%d,TaskType=%d,SkipOption=%d,ValidityMins=%d,SystemTime=%lld where "
      "PolicyId=%d;",
      "insert into DemoPatch (PolicyId,scan,frequency,weekday,date,start_hrs,start_min,"
      "offline_notification,TaskType,SkipOption,ValidityMins,SystemTime ) values (%d, %d, %d, %d, "
      "%d, %d, %d, %d, %d, %d, %d, %lld);"},
     {SchdNaming::Patch, kOwn}},
};

class PolsettScheduleTest : public polsett_test::PolsettTest {
 protected:
  // The create statement uses IF NOT EXISTS, so writing twice to one table is allowed. dwError
  // starts at 77, so the check shows that the writer sets it to 0 on success and 1 on failure.
  BOOL Write(const DemoTable& t, const DEMO_SCHEDULE& s, WORD wPolicyId) {
    Exec(t.pszCreate);
    DWORD dwError = 77;
    const BOOL bOk = polsett::RunWriter(DBLOG_HERE, polsett::kOneLine, &Db(), &dwError,
                                        [&](polsett::SectionCall& call) {
                                          return polsett::WriteSchedule(call, t.main, wPolicyId,
                                                                        t.layout, &s);
                                        });
    EXPECT_EQ(dwError, bOk ? 0u : 1u);
    return bOk;
  }
  // RunReader is given no database here, unlike RunWriter, and the error value it sets is not
  // checked.
  BOOL Read(const DemoTable& t, DEMO_SCHEDULE* p, WORD wPolicyId) {
    DWORD dwError = 77;
    return polsett::RunReader(DBLOG_HERE, polsett::kOneLine, &dwError,
                              [&](polsett::SectionCall& call) {
                                return polsett::ReadSchedule(call, t.main, wPolicyId, t.layout, p);
                              });
  }
};

// Every field gets a different value (1 to 14, with ValidityMins 1200). A field read from the
// wrong column or dropped therefore shows up as a wrong number instead of passing by chance.
DEMO_SCHEDULE Filled() {
  DEMO_SCHEDULE s;
  SCHD_COMMON_SETTINGS& c = s.SchdCommon;
  c.ScheduleScan = 1;
  c.SchdFrequency = 2;
  c.SchdWeekday = 3;
  c.SchdDate = 4;
  c.SchdStartHrs = 5;
  c.SchdStartMin = 6;
  c.SchdRepeatScan = 7;
  c.SchdRepeatHrs = 8;
  c.SchdRepeatDays = 9;
  c.OfflineNotification = 10;
  c.SkipOption = 11;
  c.ValidityMins = 1200;
  c.SystemTime = Time(2024, 5, 17, 10, 15, 42, 123);
  s.TaskType = 13;
  s.Boot = 14;
  return s;
}

// Every naming keeps the fields it has columns for; the others read as the
// constructor left them, whatever the record held when it was written.
TEST_F(PolsettScheduleTest, EachNamingKeepsItsOwnColumns) {
  const DEMO_SCHEDULE written = Filled();
  for (const DemoTable& t : kTables) {
    ASSERT_TRUE(Write(t, written, 2)) << t.main.pszName;
    ASSERT_TRUE(Write(t, written, 2)) << t.main.pszName;  // the update, over one row
    EXPECT_EQ(Count(std::string("select count(*) from ") + t.main.pszName), 1);
    DEMO_SCHEDULE read;
    ASSERT_TRUE(Read(t, &read, 2)) << t.main.pszName << "\n" << NewLog();
    const SCHD_COMMON_SETTINGS& c = read.SchdCommon;
    // Weekly reads 0 for SchdFrequency and SchdDate, and Patch reads 0 for the three repeat
    // fields. Only Daily keeps SchdRepeatHrs and Boot. The zeros are the values the constructor of
    // the fresh read record left.
    const bool bDaily = t.eNaming == SchdNaming::Daily;
    const bool bWeekly = t.eNaming == SchdNaming::Weekly;
    const bool bPatch = t.eNaming == SchdNaming::Patch;
    // The unary plus turns the BYTE fields into int, so gtest prints numbers and not characters.
    EXPECT_EQ(+c.ScheduleScan, 1) << t.main.pszName;
    EXPECT_EQ(+c.SchdFrequency, bWeekly ? 0 : 2) << t.main.pszName;
    EXPECT_EQ(+c.SchdWeekday, 3) << t.main.pszName;
    EXPECT_EQ(+c.SchdDate, bWeekly ? 0 : 4) << t.main.pszName;
    EXPECT_EQ(+c.SchdStartHrs, 5) << t.main.pszName;
    EXPECT_EQ(+c.SchdStartMin, 6) << t.main.pszName;
    EXPECT_EQ(+c.SchdRepeatScan, bPatch ? 0 : 7) << t.main.pszName;
    EXPECT_EQ(+c.SchdRepeatHrs, bDaily ? 8 : 0) << t.main.pszName;
    EXPECT_EQ(+c.SchdRepeatDays, bPatch ? 0 : 9) << t.main.pszName;
    EXPECT_EQ(+c.OfflineNotification, 10) << t.main.pszName;
    EXPECT_EQ(+c.SkipOption, 11) << t.main.pszName;
    EXPECT_EQ(+c.ValidityMins, 1200) << t.main.pszName;
    EXPECT_EQ(+read.TaskType, 13) << t.main.pszName;
    EXPECT_EQ(+read.Boot, bDaily ? 14 : 0) << t.main.pszName;
  }
  // The Weekly table keeps the SchdRepeatDays value, 9, in its SchdRepeatWeeks column.
  EXPECT_EQ(Text("select SchdRepeatWeeks from DemoWeekly;"), "9");
}

// Start times keep the minute: the seconds go, the day of the week is
// worked out, the milliseconds the record held stay.
TEST_F(PolsettScheduleTest, StartTimesKeepTheMinute) {
  // Each case gives the written time, the SystemTime column text expected after the write, and the
  // time expected back.
  struct Case {
    SYSTEMTIME stWritten;
    const char* pszStored;
    SYSTEMTIME stRead;  // read into a record whose milliseconds are 77
  };
  // The stored value 1715940900 is 19860 days times 86400, plus 10 h 15 min (36900 s), counted
  // from 1970 with the time taken as UTC. The 42 s and 123 ms are dropped. Day of week 5 is
  // Friday, counting Sunday as 0.
  const SYSTEMTIME stFriday = [] {
    SYSTEMTIME st = Time(2024, 5, 17, 10, 15, 0, 77);
    st.wDayOfWeek = 5;
    return st;
  }();
  // 2214217800 is past 2^31 - 1 (2147483647), so the value only fits because the formats print
  // SystemTime with %lld. Day of week 4 is Thursday.
  const SYSTEMTIME stAfter2038 = [] {
    SYSTEMTIME st = Time(2040, 3, 1, 12, 30, 0, 77);
    st.wDayOfWeek = 4;
    return st;
  }();
  // Both the epoch and an all-zero SYSTEMTIME store 0. A stored 0 reads back as an all-zero time
  // that keeps only the record's 77 milliseconds.
  const Case cases[] = {
      {Time(2024, 5, 17, 10, 15, 42, 123), "1715940900", stFriday},
      {Time(2040, 3, 1, 12, 30, 59), "2214217800", stAfter2038},
      {Time(1970, 1, 1, 0, 0, 0), "0", Time(0, 0, 0, 0, 0, 0, 77)},
      {SYSTEMTIME{}, "0", Time(0, 0, 0, 0, 0, 0, 77)},
  };
  // Only the Daily table and policy 3 are used, so every case after the first updates the same
  // row.
  const DemoTable& t = kTables[0];
  for (const Case& c : cases) {
    DEMO_SCHEDULE written;
    written.SchdCommon.SystemTime = c.stWritten;
    ASSERT_TRUE(Write(t, written, 3));
    EXPECT_EQ(Text("select SystemTime from DemoDaily where PolicyId=3;"), c.pszStored);
    DEMO_SCHEDULE read;
    // The milliseconds are preset to 77 to show that the reader leaves them as they were instead
    // of zeroing them.
    read.SchdCommon.SystemTime.wMilliseconds = 77;
    ASSERT_TRUE(Read(t, &read, 3));
    EXPECT_TRUE(orvtest::SameTime(read.SchdCommon.SystemTime, c.stRead))
        << c.pszStored << ": " << +read.SchdCommon.SystemTime.wYear << "-"
        << +read.SchdCommon.SystemTime.wHour << ":" << +read.SchdCommon.SystemTime.wMinute << ":"
        << +read.SchdCommon.SystemTime.wSecond << " dow " << +read.SchdCommon.SystemTime.wDayOfWeek;
  }
  // A negative stored time leaves the field as it was.
  Exec("update DemoDaily set SystemTime=-60 where PolicyId=3;");
  // The read record starts as stFriday, so a time left unchanged is seen as stFriday coming back
  // whole.
  DEMO_SCHEDULE read;
  read.SchdCommon.SystemTime = stFriday;
  ASSERT_TRUE(Read(t, &read, 3));
  EXPECT_TRUE(orvtest::SameTime(read.SchdCommon.SystemTime, stFriday));
}

}  // namespace
