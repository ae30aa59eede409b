// Update-manager schedules and update history.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "orvaltum/orvaltum.h"
#include "orvaltum_env.h"

namespace orvaltum_test {
namespace {

// Checks the schedule and update-history calls for one update-manager GUID in MySQL. Each Read
// helper calls the getter, copies the heap record or vector it returns, and passes it back to the
// matching free call, so the tests work on plain values. A schedule set inserts or updates the
// GUID's one um_scheduler row, and a get reads it back cut to the member widths. A history set
// replaces the GUID's whole list in um_updt_details.
class UmScheduleTest : public MySqlTest {
 protected:
  UM_SCHEDULER_INFO Read(const char* guid) {
    UM_SCHEDULER_INFO* p = nullptr;
    DWORD dwError = 77;
    EXPECT_TRUE(DBGetUpdateManagerSchedulerSett(guid, &p, &dwError)) << dwError;
    EXPECT_EQ(dwError, 0u);
    // Value-initialised, so a failed read yields an all-zero record for the assertions to catch.
    UM_SCHEDULER_INFO copy{};
    if (p != nullptr) {
      copy = *p;
      EXPECT_TRUE(DBFreeUpdateManagerSchedulerSett(p));
    }
    return copy;
  }
};

TEST_F(UmScheduleTest, ScheduleIsInsertedThenUpdatedAndOnlyNamedMembersTravel) {
  UM_SCHEDULER_INFO s;
  std::memset(&s, 0xA5, sizeof(s));  // the unnamed members must not be stored
  s.byIsDefault = 1;
  s.byFrequency = 2;
  s.byIsRepeateUpdate = 1;
  s.byRepeateDayHr = 6;
  s.wWeekDay = 5;
  s.wStartHr = 23;
  s.wStartMin = 59;
  DWORD dwError = 77;
  // A GUID with no um_master row is still accepted and its schedule stored.
  ASSERT_TRUE(DBSetUpdateManagerSchedulerSett("no-master-row", &s, &dwError));
  EXPECT_EQ(dwError, 0u);
  UM_SCHEDULER_INFO out = Read("no-master-row");
  EXPECT_EQ(out.byIsDefault, 1);
  EXPECT_EQ(out.byFrequency, 2);
  EXPECT_EQ(out.byIsRepeateUpdate, 1);
  EXPECT_EQ(out.byRepeateDayHr, 6);
  EXPECT_EQ(out.wWeekDay, 5);
  EXPECT_EQ(out.wStartHr, 23);
  EXPECT_EQ(out.wStartMin, 59);
  // The reserved members read back 0, not the 0xA5 fill the input carried.
  EXPECT_EQ(out.dwReserved1, 0u);
  EXPECT_EQ(out.wReserved2, 0u);
  EXPECT_EQ(out.byReserved3[0], 0);

  s.byFrequency = 3;
  s.wStartMin = 65535;
  // The second set updates the existing row, leaving one row, and 65535, the top of a WORD, comes
  // back whole.
  ASSERT_TRUE(DBSetUpdateManagerSchedulerSett("no-master-row", &s, &dwError));
  EXPECT_EQ(Count("select count(*) from um_scheduler"), 1);
  out = Read("no-master-row");
  EXPECT_EQ(out.byFrequency, 3);
  EXPECT_EQ(out.wStartMin, 65535);
}

// Each value keeps its low bits: 258 - 256 = 2 for the byte, 65537 - 65536 = 1, 65538 - 65536 = 2
// and 70000 - 65536 = 4464 for the words.
TEST_F(UmScheduleTest, StoredValuesAreCutToTheMembersWidth) {
  db_.exec(
      "insert into um_scheduler (guid, frequency, weekDay, start_hr, start_min) values "
      "('g', 258, 65537, 65538, 70000)");
  const UM_SCHEDULER_INFO out = Read("g");
  EXPECT_EQ(out.byFrequency, 2);
  EXPECT_EQ(out.wWeekDay, 1);
  EXPECT_EQ(out.wStartHr, 2);
  EXPECT_EQ(out.wStartMin, 4464);
}

TEST_F(UmScheduleTest, MissingScheduleGives11AndNoRecord) {
  // A non-null marker shows the call resets the pointer to nullptr when no row exists.
  UM_SCHEDULER_INFO* p = reinterpret_cast<UM_SCHEDULER_INFO*>(1);
  DWORD dwError = 77;
  EXPECT_FALSE(DBGetUpdateManagerSchedulerSett("none", &p, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(p, nullptr);
}

TEST_F(UmScheduleTest, NullArgumentsAreRefusedWithCode1) {
  DWORD dwError = 77;
  EXPECT_FALSE(DBSetUpdateManagerSchedulerSett("g", nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  UM_SCHEDULER_INFO s{};
  dwError = 77;
  EXPECT_FALSE(DBSetUpdateManagerSchedulerSett(nullptr, &s, &dwError));
  EXPECT_EQ(dwError, 1u);
  UM_SCHEDULER_INFO* p = nullptr;
  dwError = 77;
  EXPECT_FALSE(DBGetUpdateManagerSchedulerSett(nullptr, &p, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBFreeUpdateManagerSchedulerSett(nullptr));
  // None of the refused calls left a row behind.
  EXPECT_EQ(Count("select count(*) from um_scheduler"), 0);
}

// --- Update history -----------------------------------------------------

UM_UPDATE_DETAILS Entry(DWORD platform, const char* from, const SYSTEMTIME& fromTime,
                        const char* to, const SYSTEMTIME& toTime) {
  // byUmType 3 and byPlatformDownload 1 are the same in every entry so the round trip can check
  // them with constants.
  UM_UPDATE_DETAILS d;
  d.dwPlatformID = platform;
  d.strPlatformDesc = "Platform " + std::to_string(platform);
  d.byUmType = 3;
  d.strFromVersion = from;
  d.stFromSysTime = fromTime;
  d.strToVersion = to;
  d.stToSysTime = toTime;
  d.byPlatformDownload = 1;
  return d;
}

class UmHistoryTest : public MySqlTest {
 protected:
  std::vector<UM_UPDATE_DETAILS> Read(const char* guid) {
    std::vector<UM_UPDATE_DETAILS>* p = nullptr;
    DWORD dwError = 77;
    EXPECT_TRUE(DBGetUpdtInfoList(guid, &p, &dwError)) << dwError;
    std::vector<UM_UPDATE_DETAILS> copy;
    if (p != nullptr) {
      copy = *p;
      EXPECT_TRUE(DBFreeUMupdtInfoList(p));
    }
    // Row order is not relied on; sorting by platform puts 1 before 4000000000, matching the order
    // of the input list.
    std::sort(copy.begin(), copy.end(), [](const UM_UPDATE_DETAILS& a, const UM_UPDATE_DETAILS& b) {
      return a.dwPlatformID < b.dwPlatformID;
    });
    return copy;
  }
};

TEST_F(UmHistoryTest, HistoryRoundTripsWithItsTimesAndIsReplacedWhole) {
  const SYSTEMTIME t1 = Time(2001, 2, 28, 23, 59, 58);
  const SYSTEMTIME t2 = Time(2038, 1, 19, 3, 14, 8);  // past 32-bit seconds
  const SYSTEMTIME zero{};
  // Platform 4000000000 is above the signed 32-bit range, and the second entry's zero from-time
  // checks the no-time case.
  const std::vector<UM_UPDATE_DETAILS> in = {Entry(1, "1.0", t1, "2.0", t2),
                                             Entry(4000000000u, "", zero, "3.1", t1)};
  DWORD dwError = 77;
  ASSERT_TRUE(DBSetUMupdtDetails("um", &in, &dwError));
  EXPECT_EQ(dwError, 0u);
  const auto out = Read("um");
  ASSERT_EQ(out.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(out[i].dwPlatformID, in[i].dwPlatformID);
    EXPECT_EQ(out[i].strPlatformDesc, in[i].strPlatformDesc);
    EXPECT_EQ(out[i].byUmType, 3);
    EXPECT_EQ(out[i].strFromVersion, in[i].strFromVersion);
    EXPECT_EQ(out[i].strToVersion, in[i].strToVersion);
    EXPECT_EQ(out[i].byPlatformDownload, 1);
    EXPECT_EQ(out[i].stFromSysTime.wYear, in[i].stFromSysTime.wYear);
    EXPECT_EQ(out[i].stFromSysTime.wSecond, in[i].stFromSysTime.wSecond);
    EXPECT_EQ(out[i].stToSysTime.wYear, in[i].stToSysTime.wYear);
    EXPECT_EQ(out[i].stToSysTime.wMonth, in[i].stToSysTime.wMonth);
    EXPECT_EQ(out[i].stToSysTime.wDay, in[i].stToSysTime.wDay);
    EXPECT_EQ(out[i].stToSysTime.wHour, in[i].stToSysTime.wHour);
    EXPECT_EQ(out[i].stToSysTime.wMinute, in[i].stToSysTime.wMinute);
    EXPECT_EQ(out[i].stToSysTime.wSecond, in[i].stToSysTime.wSecond);
  }
  // 2147483648 is 2^31, one past the signed 32-bit top: the seconds from 1970-01-01 00:00:00 to
  // t2.
  EXPECT_EQ(Value("select to_systime from um_updt_details where platform_id=1"), "2147483648");
  EXPECT_EQ(out[1].stFromSysTime.wYear, 0);  // stored 0 reads as no time

  const std::vector<UM_UPDATE_DETAILS> replacement = {Entry(9, "a", t1, "b", t2)};
  // The two-entry history is replaced whole by the single new entry.
  ASSERT_TRUE(DBSetUMupdtDetails("um", &replacement, &dwError));
  ASSERT_EQ(Read("um").size(), 1u);
}

TEST_F(UmHistoryTest, FailedInsertKeepsTheOldHistory) {
  const SYSTEMTIME t = Time(2020, 5, 6, 7, 8, 9);
  const std::vector<UM_UPDATE_DETAILS> old = {Entry(1, "1", t, "2", t), Entry(2, "1", t, "2", t)};
  DWORD dwError = 77;
  ASSERT_TRUE(DBSetUMupdtDetails("um", &old, &dwError));
  UM_UPDATE_DETAILS tooLong = Entry(3, "1", t, "2", t);
  tooLong.strToVersion = std::string(300, '9');
  const std::vector<UM_UPDATE_DETAILS> bad = {Entry(5, "1", t, "2", t), tooLong};
  // The 300-character version makes the second insert fail with code 7. The old two rows survive
  // and entry 5 is not kept, so the delete and inserts stand or fall together.
  EXPECT_FALSE(DBSetUMupdtDetails("um", &bad, &dwError));
  EXPECT_EQ(dwError, 7u);
  const auto out = Read("um");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].dwPlatformID, 1u);
  EXPECT_EQ(out[1].dwPlatformID, 2u);
}

TEST_F(UmHistoryTest, EmptyListDeletesTheHistoryAndReadingItGives11) {
  const SYSTEMTIME t = Time(2020, 5, 6, 7, 8, 9);
  const std::vector<UM_UPDATE_DETAILS> old = {Entry(1, "1", t, "2", t)};
  const std::vector<UM_UPDATE_DETAILS> none;
  DWORD dwError = 77;
  ASSERT_TRUE(DBSetUMupdtDetails("um", &old, &dwError));
  ASSERT_TRUE(DBSetUMupdtDetails("um", &none, &dwError));
  std::vector<UM_UPDATE_DETAILS>* p = reinterpret_cast<std::vector<UM_UPDATE_DETAILS>*>(1);
  // Once the empty list has deleted the history, the read fails with code 11 and resets the
  // pointer.
  EXPECT_FALSE(DBGetUpdtInfoList("um", &p, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(p, nullptr);
}

TEST_F(UmHistoryTest, NullArguments) {
  DWORD dwError = 77;
  std::vector<UM_UPDATE_DETAILS>* p = nullptr;
  EXPECT_FALSE(DBGetUpdtInfoList(nullptr, &p, &dwError));
  EXPECT_EQ(dwError, 77u);  // a null GUID leaves the code alone
  EXPECT_FALSE(DBGetUpdtInfoList("um", nullptr, &dwError));
  // A null list pointer, unlike a null GUID, does set code 1.
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBSetUMupdtDetails("um", nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBFreeUMupdtInfoList(nullptr));
}

}  // namespace
}  // namespace orvaltum_test
