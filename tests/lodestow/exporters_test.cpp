// The texts of "Group.dat", "Dlpdict.dat", "AdmNotifiSet.dat" and
// "User.csv" from hand-built records.
#include <gtest/gtest.h>

#include <cstring>

#include "lodestow_policy/adminjson.h"
#include "lodestow_policy/dictjson.h"
#include "lodestow_policy/groupjson.h"
#include "section_json.h"
#include "tool_log_fixture.h"

namespace {

using lodestow_test::Compact;
using lodestow_test::SetText;
using lodestow_test::SetWide;

// Zeroing the record first leaves every field the helper does not set at 0.
ACGROUP_INFO Group(WORD wId, WORD wParent, WORD wPolicy, const std::u16string& name) {
  ACGROUP_INFO group;
  std::memset(&group, 0, sizeof(group));
  group.GroupID = wId;
  group.ParentID = wParent;
  group.PolicyID = wPolicy;
  SetWide(group.GroupName, name);
  return group;
}

// Ids and the policy are written as strings, and expanded is always false. Only the first group,
// id 1 with parent 0, is marked as the default.
TEST(GroupFile, OneObjectAGroupOnlyTheDefaultGroupMarked) {
  const ACGROUP_INFO groups[] = {Group(1, 0, 1, u"Default"), Group(7, 1, 65535, u"B\u00fcro \"1\"")};
  EXPECT_EQ(Compact(GroupArrayJson(groups, 2)),
            R"([{"grpid":"1","expanded":false,"isDefaultGroup":true,"grpPolicies":"1","label":"Default","parentGroupUId":"0"},)"
            R"({"grpid":"7","expanded":false,"isDefaultGroup":false,"grpPolicies":"65535","label":"Büro \"1\"","parentGroupUId":"1"}])");
}

DLP_DICTIONARY_INFO Dictionary(const std::string& name, const std::string& keywords) {
  DLP_DICTIONARY_INFO dictionary;
  dictionary.DictionaryName = name;
  dictionary.Keywords = keywords;
  dictionary.Description = "about " + name;
  return dictionary;
}

// Empty lines and the trailing feed add no keywords, the empty text gives [], and the
// 300-character keyword is kept whole.
TEST(DictionaryFile, KeywordsOfTheWholeTextOneALine) {
  const std::string longKeywords = std::string(300, 'k') + "\ncredit card\n";
  const std::vector<DLP_DICTIONARY_INFO> dictionaries = {
      Dictionary("a", "one\n\ntwo\n"), Dictionary("empty", ""), Dictionary("long", longKeywords)};
  EXPECT_EQ(Compact(DictionaryArrayJson(dictionaries)),
            R"([{"dnm":"a","desc":"about a","cont":["one","two"]},)"
            R"({"dnm":"empty","desc":"about empty","cont":[]},)"
            R"({"dnm":"long","desc":"about long","cont":[")" + std::string(300, 'k') +
                R"(","credit card"]}])");
}

EVTNOTIF_DB_INFO Event(DWORD dwCategory, WORD wEvent) {
  EVTNOTIF_DB_INFO event{};
  event.CategoryID = dwCategory;
  event.EventID = wEvent;
  return event;
}

EVTNOTIF_CFG_INFO Cfg(WORD wEvent, BYTE byType) {
  EVTNOTIF_CFG_INFO cfg{};
  cfg.EventID = wEvent;
  cfg.NotifyType = byType;
  return cfg;
}

class NotificationFile : public ::testing::Test {
 protected:
  std::string Json(const EVTNOTIF_SETTINGS& settings, const std::vector<EVTNOTIF_DB_INFO>& events) {
    CToolLog log(u"GetAdminNotifiSettingInJson");
    return Compact(NotificationJson(log, settings, events));
  }
  lodestow_test::ToolLogFile log_;
};

// Traced: an event's type is its first config entry, so event 2 gets 3 and not 0. Bit 1 sets
// emlsts and bit 2 sets smsSts. Event (5,4) is left out, and (5,13) still gets evtid 1 because a
// skipped event takes no number. Category 9 is written as 7.
TEST_F(NotificationFile, RunsNumberedFromOneSkippedEventsTakeNoNumber) {
  EVTNOTIF_SETTINGS settings{};
  settings.EvtNotifEnabled = 1;
  settings.vtEvtNotifCfg = {Cfg(2, 3), Cfg(13, 2), Cfg(2, 0), Cfg(3, 1)};
  HESTORIL_MAIL_ID mail{};
  SetText(mail.szMailId, "ops@example.org");
  settings.vtEmailContacts = {mail};
  EXPECT_EQ(Json(settings, {Event(1, 1), Event(1, 2), Event(5, 4), Event(5, 13), Event(9, 3)}),
            R"({"emlst":["ops@example.org"],"ntf":1,"ntfevts":[)"
            R"({"catid":1,"evtid":1,"emlsts":0,"smsSts":0},)"
            R"({"catid":1,"evtid":2,"emlsts":1,"smsSts":1},)"
            R"({"catid":5,"evtid":1,"emlsts":0,"settings":{"endptvdb":15},"smsSts":1},)"
            R"({"catid":7,"evtid":1,"emlsts":1,"smsSts":0}]})");
  // The skipped event is the third one, and its log line carries index 2.
  EXPECT_EQ(log_.Messages(u"GetAdminNotifiSettingInJson")[2],
            u"Category ID: 5 Event ID: 4, NotifyTypeForEvent: 0 dwIndex 2");
}

// With notifications off, ntf is 0 and the mail list is empty. ClientCount 0x80000000 comes out as
// -2147483648. The final category-1 event follows other categories, so its numbering restarts at
// 1.
TEST_F(NotificationFile, SettingsObjectsCategoryRenumberingAndRestartedRuns) {
  EVTNOTIF_SETTINGS settings{};
  settings.InfectionCount = 5;
  settings.ClientCount = 0x80000000u;
  settings.TimeLimit = 30;
  EXPECT_EQ(Json(settings, {Event(1, 7), Event(7, 1), Event(8, 2), Event(5, 14), Event(5, 26),
                            Event(10, 1), Event(11, 1), Event(1, 8)}),
            R"({"emlst":[],"ntf":0,"ntfevts":[)"
            R"({"catid":1,"evtid":1,"emlsts":0,"settings":{"vrsidnt":5,"afctdclt":-2147483648,"tmsp":30},"smsSts":0},)"
            R"({"catid":5,"evtid":1,"emlsts":0,"settings":{"updagt":15},"smsSts":0},)"
            R"({"catid":8,"evtid":1,"emlsts":0,"smsSts":0},)"
            R"({"catid":9,"evtid":1,"emlsts":0,"smsSts":0},)"
            R"({"catid":1,"evtid":1,"emlsts":0,"smsSts":0}]})");
}

// Event 4 gets 2, the first of its two entries. An event with no entry, or an empty list, gives 0.
TEST(NotifyType, FirstEntryOfTheEventElseZero) {
  const std::vector<EVTNOTIF_CFG_INFO> cfg = {Cfg(4, 2), Cfg(4, 1), Cfg(9, 3)};
  EXPECT_EQ(GetNotifyTypeForEvent(4, cfg), 2);
  EXPECT_EQ(GetNotifyTypeForEvent(9, cfg), 3);
  EXPECT_EQ(GetNotifyTypeForEvent(5, cfg), 0);
  EXPECT_EQ(GetNotifyTypeForEvent(4, {}), 0);
}

WEBCON_USER_INFO User(const std::u16string& name, BYTE byType, BYTE byStatus,
                      const std::string& email = "u@example.org") {
  WEBCON_USER_INFO user;
  std::memset(&user, 0, sizeof(user));
  SetWide(user.Username, name);
  user.UserType = byType;
  user.UserStatus = byStatus;
  SetText(user.EmailId, email.c_str());
  return user;
}

// Eleven columns, with the row ending in CR LF like every data row.
const char kHeader[] =
    "First Name,Last Name,Email,Country Code,Mobile Number,Dunmere Role,Wardline (ORV) Role,"
    "Teskal Role,Brisel Role,Corvane Role,2FA(enable/disable)\r\n";

class UserFile : public ::testing::Test {
 protected:
  std::string Csv(const std::vector<WEBCON_USER_INFO>& users) {
    CToolLog log(u"GetUserDataFromORVServer");
    return UserCsv(ExportedUsers(log, users));
  }
  lodestow_test::ToolLogFile log_;
};

// Traced: type 0 and status 0 are skipped, each with its log line. Types 1 and 4 become Admin and
// type 3 becomes Read Only in all five role columns, while type 2 leaves them blank. 2FA reads
// Enable for status 1 and stays empty for status 2. Last name, country code and mobile are always
// blank.
TEST_F(UserFile, RoleTableAndTheUsersLeftOut) {
  EXPECT_EQ(Csv({User(u"root", 0, 1), User(u"off", 1, 0), User(u"admin", 1, 1),
                 User(u"viewer", 3, 2), User(u"other", 2, 1), User(u"chief", 4, 1)}),
            std::string(kHeader) +
                "admin,,u@example.org,,,Admin,Admin,Admin,Admin,Admin,Enable\r\n"
                "viewer,,u@example.org,,,Read Only,Read Only,Read Only,Read Only,Read Only,\r\n"
                "other,,u@example.org,,,,,,,,Enable\r\n"
                "chief,,u@example.org,,,Admin,Admin,Admin,Admin,Admin,Enable\r\n");
  EXPECT_EQ(log_.Messages(u"GetUserDataFromORVServer"),
            (std::vector<std::u16string>{u"Skipping super admin", u"Skipping disable user"}));
}

// When no user is left to export, there is no header either: the result is "".
TEST_F(UserFile, SuperAdministratorAloneGivesNoFile) {
  EXPECT_EQ(Csv({User(u"root", 0, 1)}), "");
  EXPECT_EQ(Csv({}), "");
}

// Cells holding a comma, a quote or a line feed are quoted, with quotes doubled. The 342-character
// address is written whole and unquoted.
TEST_F(UserFile, CellsWithSeparatorsQuotesOrLineBreaksAreQuotedNoneIsCut) {
  const std::string longMail = std::string(330, 'e') + "@example.org";
  EXPECT_EQ(Csv({User(u"Doe, Jane", 3, 1, "a\"b@example.org"), User(u"two\nlines", 1, 1, longMail)}),
            std::string(kHeader) +
                "\"Doe, Jane\",,\"a\"\"b@example.org\",,,Read Only,Read Only,Read Only,Read Only,"
                "Read Only,Enable\r\n"
                "\"two\nlines\",," + longMail + ",,,Admin,Admin,Admin,Admin,Admin,Enable\r\n");
}

}  // namespace
