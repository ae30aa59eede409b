// Failures in the middle of a write leave the module as it was; failed
// allocations anywhere in a call are reported, never thrown or leaked;
// no password reaches the log.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "alloc_failure.h"
#include "shared/dbcipher.h"
#include "log_env.h"
#include "store_fixture.h"

namespace admin_store_test {
namespace {

// The GUID is derived from the name's length, so "a" gives "guid-1" and "bb" gives "guid-2",
// keeping users of different name lengths apart. The fixed temporary password is one of the texts
// the log test looks for.
WEBCON_USER_INFO User(const std::u16string& name, const std::u16string& password) {
  WEBCON_USER_INFO user{};
  SET_WIDE(user.Username, name);
  SET_NARROW(user.UserGUID, "guid-" + std::to_string(name.size()));
  SET_WIDE(user.Password, password);
  SET_NARROW(user.EmailId, "user@example.com");
  SET_WIDE(user.TempPassword, u"TmpSecret9");
  user.LockTime = 77;
  return user;
}

// EventID and CategoryID both take the id, so the rows differ in both columns.
EVTNOTIF_DB_INFO Event(WORD wId) {
  EVTNOTIF_DB_INFO row{};
  row.EventID = wId;
  row.CategoryID = wId;
  return row;
}

HESTORIL_MAIL_ID Mail(const std::string& text) {
  HESTORIL_MAIL_ID entry{};
  SET_NARROW(entry.szMailId, text);
  return entry;
}

// A module write, the tables it touches, and the code it must return when an insert into
// failingTable aborts.
struct AtomicCase {
  const char* name;
  const char* failingTable;  // its third insert fails
  std::vector<const char*> tables;
  std::function<DWORD(int)> write;  // round 0 seeds, round 1 meets the failure
  DWORD error;
};

// In each case, round 1 writes at least three rows to the failing table, so an insert meets the
// trigger. Round 1 also changes other values, like DeleteAfterDays 11 or EvtNotifEnabled 1, so an
// unchanged snapshot shows those writes were undone too.
std::vector<AtomicCase> AtomicCases() {
  return {
      {"EventList", "EvtNotifDb", {"EvtNotifDb"},
       [](int n) {
         std::vector<EVTNOTIF_DB_INFO> rows = {Event(1), Event(2)};
         if (n == 1) rows = {Event(5), Event(6), Event(7), Event(8)};
         return Write(0, &rows);
       },
       2},
      {"UserList", "WebConUsers", {"WebConUsers"},
       [](int n) {
         std::vector<WEBCON_USER_INFO> users = {User(u"a", u"1"), User(u"bb", u"2")};
         if (n == 1) users = {User(u"c", u"3"), User(u"dd", u"4"), User(u"eee", u"5")};
         return Write(6, &users);
       },
       10},
      {"ReportContacts", "ReportContact", {"ReportSett", "ReportContact"},
       [](int n) {
         REPORT_SETTINGS_INFO report{};
         report.DeleteAfterDays = static_cast<WORD>(10 + n);
         report.vtRptMailIds = {Mail("a@x"), Mail("b@x")};
         if (n == 1) report.vtRptMailIds.push_back(Mail("c@x"));
         return Write(16, &report);
       },
       2},
      {"NotificationParts", "EvtNotifContact",
       {"EvtNotifCfg", "EvtNotifContact", "EvtNotifMisc"},
       [](int n) {
         EVTNOTIF_SETTINGS settings{};
         settings.PartsMask = 7;
         settings.EvtNotifEnabled = static_cast<BYTE>(n);
         settings.vtEvtNotifCfg.resize(static_cast<size_t>(1 + n));
         settings.vtEvtNotifCfg.back().EventID = 9;
         settings.vtEmailContacts = {Mail("a@x"), Mail("b@x")};
         if (n == 1) settings.vtEmailContacts.push_back(Mail("c@x"));
         return Write(1, &settings);
       },
       2},
  };
}

class AtomicWrite : public StoreTest, public ::testing::WithParamInterface<AtomicCase> {
 protected:
  // Each table's rows follow a row holding just its name, in rowid order, so rows moved between
  // tables or reordered change the snapshot.
  static Rows Snapshot(const std::vector<const char*>& tables) {
    Rows all;
    for (const char* table : tables) {
      Rows rows = Select(std::string("select * from ") + table + " order by rowid;");
      all.push_back({table});
      all.insert(all.end(), rows.begin(), rows.end());
    }
    return all;
  }
};

TEST_P(AtomicWrite, FailingThirdInsertLeavesTheModuleAsItWas) {
  const AtomicCase& c = GetParam();
  ASSERT_EQ(c.write(0), 0u);
  const Rows before = Snapshot(c.tables);
  // The trigger aborts any insert made while the table already holds two rows, so round 1 fails at
  // its third insert at the latest.
  Exec(std::string("create trigger fail_third before insert on ") + c.failingTable +
       " when (select count(*) from " + c.failingTable +
       ") >= 2 begin select raise(abort, 'injected failure'); end;");
  EXPECT_EQ(c.write(1), c.error);
  // An equal snapshot shows nothing of round 1 remains in any of the case's tables.
  EXPECT_EQ(Snapshot(c.tables), before);
}

// Clearing the module's rows fails inside SQLite: the export reports the
// SQLite failure (10), not the preset that also stands for a failed step or
// allocation, and the rows stay.
TEST_P(AtomicWrite, FailingClearGivesTheSQLiteCode) {
  const AtomicCase& c = GetParam();
  ASSERT_EQ(c.write(0), 0u);
  const Rows before = Snapshot(c.tables);
  // This trigger aborts every delete on the failing table, so the write's clearing of that table
  // fails.
  Exec(std::string("create trigger fail_clear before delete on ") + c.failingTable +
       " begin select raise(abort, 'injected failure'); end;");
  EXPECT_EQ(c.write(1), HESTORIL_ERR_SQLITE_MISUSE);
  EXPECT_EQ(Snapshot(c.tables), before);
}

// The case name becomes the parameter part of each test's name.
INSTANTIATE_TEST_SUITE_P(Modules, AtomicWrite, ::testing::ValuesIn(AtomicCases()),
                         [](const ::testing::TestParamInfo<AtomicCase>& info) {
                           return info.param.name;
                         });

TEST_F(StoreTest, FailedAllocationsAreReportedAndLeaveNothingBehind) {
  std::vector<WEBCON_USER_INFO> users = {User(u"Admin", u"Pw-1"), User(u"Bob", u"Pw-2")};
  mirelund_test::ExpectEveryAllocationFailureHandled([&](DWORD* pdwError) {
    return DBSetACAdminSetting(6, nullptr, &users, 0, pdwError);
  });
  // After all the failure runs the table holds exactly the two users, so no run left a partial or
  // doubled list.
  EXPECT_EQ(Select("select count(*) from WebConUsers;")[0][0], "2");

  HESTORIL_FILTER one = UserFilter(u"BOB");
  mirelund_test::ExpectEveryAllocationFailureHandled([&](DWORD* pdwError) {
    void* pRecord = nullptr;
    const bool bRead = DBGetACAdminSetting(6, &one, 0, &pRecord, pdwError);
    // The record is freed only when the read succeeded, since only then was it handed out.
    if (bRead) DBFreeACAdminSetting(6, &one, pRecord, pdwError);
    return bRead;
  });

  EVTNOTIF_SETTINGS settings{};
  settings.PartsMask = 7;
  settings.vtEvtNotifCfg.resize(3);
  for (WORD i = 0; i < 3; ++i) settings.vtEvtNotifCfg[i].EventID = i;
  settings.vtEmailContacts = {Mail("a@x")};
  // Three configuration rows and a contact are stored first, so the read with parts mask 7 has
  // rows to allocate in its parts.
  ASSERT_EQ(Write(1, &settings), 0u);
  mirelund_test::ExpectEveryAllocationFailureHandled([&](DWORD* pdwError) {
    void* pRecord = nullptr;
    const bool bRead = DBGetACAdminSetting(1, nullptr, 7, &pRecord, pdwError);
    if (bRead) DBFreeACAdminSetting(1, nullptr, pRecord, pdwError);
    return bRead;
  });
}

// The log, every level on, after every user operation, holds no password
// in clear, enciphered, or in the stored text form.
TEST_F(StoreTest, LogHoldsNoPasswordText) {
  const std::u16string password = u"Log-Secret-Pw";
  std::vector<WEBCON_USER_INFO> users = {User(u"Admin", password)};
  ASSERT_EQ(Write(6, &users), 0u);
  const HESTORIL_FILTER filter = UserFilter(u"admin");
  const WEBCON_USER_INFO bob = User(u"Bob", password);
  // Insert and update go through the user filter, so every kind of user operation reaches the log
  // before it is searched.
  ASSERT_EQ(Write(6, &bob, &filter, HESTORIL_USER_INSERT), 0u);
  const WEBCON_USER_INFO admin = User(u"Admin", password);
  ASSERT_EQ(Write(6, &admin, &filter, HESTORIL_USER_UPDATE), 0u);
  { Read one(6, &filter); ASSERT_TRUE(one.ok); }
  { Read all(6); ASSERT_TRUE(all.ok); }
  SMTP_SETTINGS_INFO smtp{};
  SET_WIDE(smtp.wszPassword, password);
  ASSERT_EQ(Write(2, &smtp), 0u);
  { Read read(2); ASSERT_TRUE(read.ok); }

  const std::string log = log_test::LogEnvironment::Text();
  // This guards against an empty or unrelated log passing the search below.
  ASSERT_NE(log.find("WebconUsers query"), std::string::npos);
  std::vector<std::string> secrets = {"Log-Secret-Pw", "TmpSecret9"};
  // Both stored password columns are read back, so the search also covers each password in the
  // text form kept in the file and as the cipher text decoded from it.
  for (const char* sql : {"select Password from WebConUsers;", "select Password from SmtpSett;"}) {
    for (const Row& row : Select(sql)) {
      secrets.push_back(row[0]);                          // the stored text form
      secrets.push_back(plat::ToUtf8(StoredWide(row[0])));  // the cipher text
    }
  }
  for (const std::string& secret : secrets)
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace admin_store_test
