// The patch stores: per-client patch times and daily patch summaries,
// written a record at a time, read back into new vectors, old days purged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "clientdb/patches/patchstore.h"
#include "clientdb_fixture.h"
#include "installation_env.h"
#include "msqlpool/pool_pointer.h"

namespace clientdb_test {
namespace {

// timegm reads the fields as UTC, so the result does not depend on the host's time zone. For
// example, Utc(1970, 1, 2) is 86400.
int64_t Utc(int nYear, int nMonth, int nDay, int nHour = 0, int nMinute = 0, int nSecond = 0) {
  std::tm tm = {};
  tm.tm_year = nYear - 1900;
  tm.tm_mon = nMonth - 1;
  tm.tm_mday = nDay;
  tm.tm_hour = nHour;
  tm.tm_min = nMinute;
  tm.tm_sec = nSecond;
  return static_cast<int64_t>(timegm(&tm));
}

// The zeroed record keeps a terminator, because at most one byte less than the guid field is
// copied.
PATCH_TIME_DATA Times(const std::string& guid, int64_t tScan, int64_t tInstall) {
  PATCH_TIME_DATA rec = {};
  std::memcpy(rec.szClientGuid, guid.data(), std::min(guid.size(), sizeof(rec.szClientGuid) - 1));
  rec.tPatchScanTime = tScan;
  rec.tPatchInstallTime = tInstall;
  return rec;
}

// Every count different, so a count in the wrong column shows.
CLIENT_PATCH_SUMMARY Summary(int64_t tDay, DWORD dwBase) {
  // Counts base+1 through base+4 in field order. With base 4294967290 the largest is 4294967294,
  // still below 2^32, so large unsigned counts round-trip without wrapping.
  return CLIENT_PATCH_SUMMARY{tDay, dwBase + 1, dwBase + 2, dwBase + 3, dwBase + 4};
}

// Byte-for-byte comparison, so the day and all four counts must match.
bool SameSummary(const CLIENT_PATCH_SUMMARY& a, const CLIENT_PATCH_SUMMARY& b) {
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

class PatchStore : public ClientDbTest {
 protected:
  // DBGetPatchMetadataTime hands back a vector it allocated. The helper copies it and releases it
  // through DBFreePatchMetadataTime, so no test holds the library's vector.
  std::vector<PATCH_TIME_DATA> ReadTimes() {
    std::vector<PATCH_TIME_DATA>* pvtTimes = nullptr;
    DWORD dwError = 77;
    EXPECT_TRUE(DBGetPatchMetadataTime(&pvtTimes, &dwError)) << dwError;
    EXPECT_EQ(dwError, 0u);
    if (pvtTimes == nullptr) return {};
    std::vector<PATCH_TIME_DATA> copy = *pvtTimes;
    EXPECT_TRUE(DBFreePatchMetadataTime(pvtTimes));
    return copy;
  }
  // The days between the two dates; the code of the read in *pdwError.
  std::vector<CLIENT_PATCH_SUMMARY> ReadDays(int64_t tStart, int64_t tEnd, DWORD* pdwError) {
    std::vector<CLIENT_PATCH_SUMMARY>* pvtDays = nullptr;
    // A successful read must give code 0 and a vector, and a failed read neither. Both pairs are
    // checked on every call.
    const bool bOk = DBGetClientsPatchSummary(tStart, tEnd, &pvtDays, pdwError);
    EXPECT_EQ(bOk, *pdwError == 0) << *pdwError;
    EXPECT_EQ(bOk, pvtDays != nullptr);
    if (pvtDays == nullptr) return {};
    std::vector<CLIENT_PATCH_SUMMARY> copy = *pvtDays;
    EXPECT_TRUE(DBFreeClientsPatchSummary(pvtDays));
    return copy;
  }
  // Taken by value so a braced list can be passed and its address handed to the insert.
  void WriteDays(std::vector<CLIENT_PATCH_SUMMARY> days) {
    DWORD dwError = 77;
    ASSERT_TRUE(DBInsertClientsPatchSummary(&days, &dwError)) << dwError;
    EXPECT_EQ(dwError, 0u);
  }
  // A trigger that refuses any insert of the given guid or day.
  void RefuseInsert(const std::string& table, const std::string& condition) {
    // The trigger raises SQLSTATE 45000 for matching rows, so only those inserts fail while the
    // others go through.
    db_.exec("DELIMITER //\nCREATE TRIGGER refuse BEFORE INSERT ON " + table +
             " FOR EACH ROW IF " + condition +
             " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF //\nDELIMITER ;");
  }
};

// --- Patch times ------------------------------------------------------------

TEST_F(PatchStore, OneGuidTwiceInsertsThenUpdatesItsRow) {
  // "a" appears twice. Its second record, with a scan time beyond 32 bits, replaces the first,
  // leaving two rows. "b" keeps an install time of -1.
  std::vector<PATCH_TIME_DATA> times = {Times("a", 100, 200), Times("b", 300, -1),
                                        Times("a", 5000000000LL, 0)};
  const int64_t tBefore = std::time(nullptr);
  DWORD dwError = 77;
  ASSERT_TRUE(DBInsertPatchMetadataTime(&times, &dwError)) << dwError;
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Number("select count(*) from pm_patch_time"), 2);
  EXPECT_EQ(Value("select concat(patch_scan_time, '/', patch_install_time) from pm_patch_time "
                  "where client_guid = 'a'"),
            "5000000000/0");
  // record_insert_time is set by the write itself and must lie within the window around the call.
  const long long llStamp =
      Number("select record_insert_time from pm_patch_time where client_guid = 'a'");
  EXPECT_GE(llStamp, tBefore);
  EXPECT_LE(llStamp, std::time(nullptr));

  const std::vector<PATCH_TIME_DATA> read = ReadTimes();
  ASSERT_EQ(read.size(), 2u);
  for (const PATCH_TIME_DATA& rec : read) {
    // Each read record must equal the last one written for its guid, the -1 and the 64-bit time
    // included.
    const PATCH_TIME_DATA& expected = std::string(rec.szClientGuid) == "a" ? times[2] : times[1];
    EXPECT_EQ(std::memcmp(&rec, &expected, sizeof(rec)), 0) << rec.szClientGuid;
  }
}

TEST_F(PatchStore, GuidIsCutTo39CharactersAndQuotedAsData) {
  // A pre-existing row with times 1/2/3 that no write below may change.
  db_.exec(std::string("insert into pm_patch_time values ('") + kVictimGuid + "', 1, 2, 3)");
  PATCH_TIME_DATA full = Times("", 7, 8);
  // All bytes of the guid field are 'g' with no terminator. The stored guid is the first 39 of
  // them.
  std::memset(full.szClientGuid, 'g', sizeof(full.szClientGuid));  // no terminator
  std::vector<PATCH_TIME_DATA> times = {full, Times(kQuoteGuid, 9, 10),
                                        Times(std::string(kVictimGuid) + "' or '1'='1", 11, 12)};
  DWORD dwError = 77;
  ASSERT_TRUE(DBInsertPatchMetadataTime(&times, &dwError)) << dwError;
  EXPECT_EQ(Number("select patch_scan_time from pm_patch_time where client_guid = '" +
                   std::string(39, 'g') + "'"),
            7);
  EXPECT_EQ(Number("select patch_scan_time from pm_patch_time where client_guid = 'o''brien-"
                   "0000-0000-0000-000000000000'"),
            9);
  EXPECT_EQ(Value(std::string("select concat(patch_scan_time, '/', patch_install_time, '/', "
                              "record_insert_time) from pm_patch_time where client_guid = '") +
                  kVictimGuid + "'"),
            "1/2/3");
  // Four rows: the existing one plus one for each of the three records.
  EXPECT_EQ(Number("select count(*) from pm_patch_time"), 4);
}

TEST_F(PatchStore, AFailingRecordKeepsTheOnesBeforeIt) {
  RefuseInsert("pm_patch_time", "NEW.client_guid = 'bad'");
  std::vector<PATCH_TIME_DATA> times = {Times("good", 1, 2), Times("bad", 3, 4),
                                        Times("after", 5, 6)};
  DWORD dwError = 77;
  // Records are written one at a time in order. "good" stays stored, "bad" fails with code 9, and
  // "after" is not written.
  EXPECT_FALSE(DBInsertPatchMetadataTime(&times, &dwError));
  EXPECT_EQ(dwError, 9u);
  EXPECT_EQ(Value("select group_concat(client_guid) from pm_patch_time"), "good");
}

TEST_F(PatchStore, ReadOfAnEmptyOrMissingTableLeavesNoVector) {
  struct Case {
    const char* name;
    const char* setup;
    DWORD dwError;
  };
  // An empty table gives code 11, and a dropped table gives code 9. Both return false.
  for (const Case& c : {Case{"empty", "", 11u}, Case{"dropped", "drop table pm_patch_time", 9u}}) {
    if (*c.setup != '\0') db_.exec(c.setup);
    // Preset to a non-null value that is never dereferenced, so the check below sees the function
    // reset it to nullptr.
    std::vector<PATCH_TIME_DATA>* pvtTimes = reinterpret_cast<std::vector<PATCH_TIME_DATA>*>(1);
    DWORD dwError = 77;
    EXPECT_FALSE(DBGetPatchMetadataTime(&pvtTimes, &dwError)) << c.name;
    EXPECT_EQ(dwError, c.dwError) << c.name;
    EXPECT_EQ(pvtTimes, nullptr) << c.name;
  }
}

// --- Daily summaries --------------------------------------------------------

TEST_F(PatchStore, SummariesGoByFieldNameAndADayIsRewritten) {
  const int64_t tDay = Utc(2026, 1, 30);
  // Two summaries share tDay. The later one, base 4294967290, replaces the first, so two rows
  // remain.
  WriteDays({Summary(tDay, 10), Summary(tDay + 86400, 20), Summary(tDay, 4294967290u)});
  EXPECT_EQ(Number("select count(*) from client_patch_summary"), 2);
  // Base 20 gives 21/22/23/24, one distinct count per named column. A count written to the wrong
  // column would show here.
  EXPECT_EQ(Value("select concat_ws('/', cast(total_client_count as unsigned), "
                  "cast(not_patch_scan_client_count as unsigned), "
                  "cast(missing_patches_client_count as unsigned), "
                  "cast(uptodate_client_count as unsigned)) from client_patch_summary "
                  "where summary_date = " +
                  std::to_string(tDay + 86400)),
            "21/22/23/24");
  DWORD dwError = 77;
  const std::vector<CLIENT_PATCH_SUMMARY> days = ReadDays(tDay, tDay + 86400, &dwError);
  ASSERT_EQ(days.size(), 2u);
  // Days come back in date order, and tDay holds the replacing summary.
  EXPECT_TRUE(SameSummary(days[0], Summary(tDay, 4294967290u)));
  EXPECT_TRUE(SameSummary(days[1], Summary(tDay + 86400, 20)));
}

TEST_F(PatchStore, DateRangesIncludeBothEnds) {
  const int64_t tDay = Utc(2026, 1, 10);
  WriteDays({Summary(tDay, 0), Summary(tDay + 86400, 10), Summary(tDay + 2 * 86400, 20)});
  struct Case {
    int64_t tStart, tEnd;
    size_t nDays;
  };
  // Both bounds are inclusive and compared with the stored second. tDay+1..tDay+1 finds nothing,
  // tDay+1..tDay+2*86400 finds the last two days, and a reversed range finds none.
  for (const Case& c : {Case{tDay, tDay, 1}, Case{tDay + 1, tDay + 1, 0},
                        Case{tDay, tDay + 86400, 2}, Case{tDay + 1, tDay + 2 * 86400, 2},
                        Case{tDay + 86400, tDay, 0}, Case{-1, tDay + 2 * 86400 + 1, 3}}) {
    DWORD dwError = 77;
    const std::vector<CLIENT_PATCH_SUMMARY> days = ReadDays(c.tStart, c.tEnd, &dwError);
    EXPECT_EQ(days.size(), c.nDays) << c.tStart << ".." << c.tEnd;
    // A read with no days fails with code 11, since ReadDays ties failure to a non-zero code.
    EXPECT_EQ(dwError, c.nDays == 0 ? 11u : 0u) << c.tStart << ".." << c.tEnd;
    if (c.tStart == c.tEnd && c.nDays == 1) {
      EXPECT_TRUE(SameSummary(days[0], Summary(tDay, 0)));
    }
  }
}

TEST_F(PatchStore, StoredCountsAreCutToWholeNumbers) {
  // 12.7 reads as 12, cut rather than rounded. 0.99 and NULL read as 0, and 99999999999 is held at
  // 0xFFFFFFFF.
  db_.exec("insert into client_patch_summary values (500, 12.7, 0.99, NULL, 99999999999)");
  DWORD dwError = 77;
  const std::vector<CLIENT_PATCH_SUMMARY> days = ReadDays(500, 500, &dwError);
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days[0].total_client_count, 12u);
  EXPECT_EQ(days[0].missing_patches_client_count, 0u);
  EXPECT_EQ(days[0].uptodate_client_count, 0u);
  EXPECT_EQ(days[0].not_patch_scan_client_count, 0xFFFFFFFFu);
}

TEST_F(PatchStore, PurgeKeepsTheNinetyDaysBeforeTheDayOfTheTime) {
  const int64_t tCutOff = Utc(2025, 11, 2);
  // One day before, one second before, exactly at the cut-off, and the day of the purge time.
  WriteDays({Summary(tCutOff - 86400, 0), Summary(tCutOff - 1, 1), Summary(tCutOff, 2),
             Summary(Utc(2026, 1, 31), 3)});
  DWORD dwError = 77;
  // The time is 15:00 on the last stored day. Floored to that day's midnight and moved back 90
  // days it gives tCutOff. The two earlier rows go, and tCutOff itself stays.
  ASSERT_TRUE(DBDeletePatchSummary(Utc(2026, 1, 31, 15), &dwError)) << dwError;
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Value("select group_concat(summary_date order by summary_date) from "
                  "client_patch_summary"),
            std::to_string(tCutOff) + "," + std::to_string(Utc(2026, 1, 31)));
}

TEST_F(PatchStore, PurgeAtZeroUsesNowAndANegativeTimeTouchesNothing) {
  // Midnight UTC of the current day, the day a purge at time 0 counts from.
  const int64_t tToday = std::time(nullptr) / 86400 * 86400;
  WriteDays({Summary(tToday - 91 * 86400, 0), Summary(tToday - 90 * 86400, 1)});
  DWORD dwError = 77;
  // A negative time fails without writing the code, which stays 77, and deletes nothing.
  EXPECT_FALSE(DBDeletePatchSummary(-5, &dwError));
  EXPECT_EQ(dwError, 77u);
  EXPECT_EQ(Number("select count(*) from client_patch_summary"), 2);

  // Time 0 stands for now. The row 91 days back goes and the row 90 days back stays, matching the
  // cut-off of the previous test.
  ASSERT_TRUE(DBDeletePatchSummary(0, &dwError)) << dwError;
  EXPECT_EQ(Value("select summary_date from client_patch_summary"),
            std::to_string(tToday - 90 * 86400));
}

TEST_F(PatchStore, PurgeOfAMissingTableFailsWith9) {
  db_.exec("drop table client_patch_summary");
  DWORD dwError = 77;
  EXPECT_FALSE(DBDeletePatchSummary(Utc(2026, 1, 31), &dwError));
  // A failing delete gives code 9.
  EXPECT_EQ(dwError, 9u);
}

// --- Arguments --------------------------------------------------------------

TEST_F(PatchStore, NullArgumentsAreRefusedAndEmptyInputOpensNoConnection) {
  std::vector<PATCH_TIME_DATA> noTimes;
  std::vector<CLIENT_PATCH_SUMMARY> noDays;
  std::vector<PATCH_TIME_DATA>* pvtTimes = nullptr;
  std::vector<CLIENT_PATCH_SUMMARY>* pvtDays = nullptr;
  DWORD dwError = 77;
  // Every null argument gives false without writing the code, as the final check of 77 shows.
  EXPECT_FALSE(DBInsertPatchMetadataTime(nullptr, &dwError));
  EXPECT_FALSE(DBInsertPatchMetadataTime(&noTimes, nullptr));
  EXPECT_FALSE(DBInsertClientsPatchSummary(nullptr, &dwError));
  EXPECT_FALSE(DBInsertClientsPatchSummary(&noDays, nullptr));
  EXPECT_FALSE(DBGetPatchMetadataTime(nullptr, &dwError));
  EXPECT_FALSE(DBGetPatchMetadataTime(&pvtTimes, nullptr));
  EXPECT_FALSE(DBGetClientsPatchSummary(0, 0, nullptr, &dwError));
  EXPECT_FALSE(DBGetClientsPatchSummary(0, 0, &pvtDays, nullptr));
  EXPECT_FALSE(DBDeletePatchSummary(0, nullptr));
  EXPECT_FALSE(DBFreePatchMetadataTime(nullptr));
  EXPECT_FALSE(DBFreeClientsPatchSummary(nullptr));
  EXPECT_EQ(dwError, 77u);

  // Without settings every open fails: an empty list never gets that far.
  DestroyMySQLConnectionPool();
  mirelund_test::ServerEnvironment::ClearConfig();
  // An empty list fails with code 11 before opening anything.
  EXPECT_FALSE(DBInsertPatchMetadataTime(&noTimes, &dwError));
  EXPECT_EQ(dwError, 11u);
  dwError = 77;
  EXPECT_FALSE(DBInsertClientsPatchSummary(&noDays, &dwError));
  EXPECT_EQ(dwError, 11u);
  std::vector<PATCH_TIME_DATA> oneTime = {Times("a", 1, 2)};
  // One record forces an open. The open fails with a code other than 11 or 0.
  EXPECT_FALSE(DBInsertPatchMetadataTime(&oneTime, &dwError));
  EXPECT_NE(dwError, 11u);
  EXPECT_NE(dwError, 0u);
}

}  // namespace
}  // namespace clientdb_test
