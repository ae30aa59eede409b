// The modules that hold lists: event notification rows and settings
// (module 0 and 1, whole or one row by event id) and the report settings
// with their recipients (module 16).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace admin_store_test {
namespace {

// Compares the raw bytes of both objects, padding included, so two records match only when their
// whole memory is equal.
template <typename T>
bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Lists match only with equal length and byte-equal elements at the same positions, so a read that
// returns the right rows in another order fails.
template <typename T>
bool SameList(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameBytes<T>);
}

// Rows from different seeds differ in almost every byte; the BYTE casts wrap, e.g. seed 0 and i 37
// give 259, stored as 3, and SmsSendDays[0] for seed 0 is 255.
EVTNOTIF_DB_INFO EventRow(WORD wEventId, DWORD dwCategory, BYTE bSeed) {
  EVTNOTIF_DB_INFO row{};
  row.EventID = wEventId;
  row.CategoryID = dwCategory;
  row.NotifyType = bSeed;
  for (int i = 0; i < 40; ++i) {
    row.EmailSendDays[i] = static_cast<BYTE>(bSeed + i * 7);  // zero bytes included
    row.SmsSendDays[i] = static_cast<BYTE>(255 - i - bSeed);
  }
  return row;
}

// NotifyType is fixed at 3, so config rows differ only in event id and the two 64-bit times.
EVTNOTIF_CFG_INFO CfgRow(WORD wEventId, int64_t llEmail, int64_t llSms) {
  EVTNOTIF_CFG_INFO row{};
  row.EventID = wEventId;
  row.NotifyType = 3;
  row.LastEmailTime = llEmail;
  row.LastSmsTime = llSms;
  return row;
}

// Takes the literal as an array reference so SET_NARROW receives the fixed-size source.
template <size_t N>
HESTORIL_MAIL_ID MailId(const char (&text)[N]) {
  HESTORIL_MAIL_ID entry{};
  SET_NARROW(entry.szMailId, text);
  return entry;
}

// PartsMask 7 sets the three part bits 1, 2 and 4 that the parts test reads one at a time, so
// every part is written.
EVTNOTIF_SETTINGS FullSettings() {
  EVTNOTIF_SETTINGS settings{};
  settings.PartsMask = 7;
  settings.EvtNotifEnabled = 1;
  // Times from 2038 on and before 1970 come back whole.
  settings.vtEvtNotifCfg = {CfgRow(1, (1LL << 31) + 5, -1), CfgRow(2, 1LL << 40, 0)};
  settings.vtEmailContacts = {MailId("first@example.com"), HESTORIL_MAIL_ID{}};
  // A 349-character address, probably near the field's limit, checks that long contacts are
  // neither cut nor padded.
  SET_NARROW(settings.vtEmailContacts[1].szMailId, std::string(349, 'm'));
  HESTORIL_SMS_CONTACT sms{};
  SET_NARROW(sms.szContact, "+491234567890123456");
  settings.vtSmsContacts = {sms};
  settings.InfectionCount = 10;
  // The largest unsigned 32-bit value, so the count must round-trip without a sign change.
  settings.ClientCount = 0xFFFFFFFFu;
  settings.TimeLimit = 60;
  return settings;
}

// The second write must drop both rows of the first, and the read orders rows by CategoryID: 10,
// 20, 30 gives event ids 1, 2, 3.
TEST_F(StoreTest, EventListIsReplacedWholeAndReadByCategory) {
  std::vector<EVTNOTIF_DB_INFO> first = {EventRow(9, 1, 0), EventRow(8, 2, 1)};
  ASSERT_EQ(Write(0, &first), 0u);
  std::vector<EVTNOTIF_DB_INFO> second = {EventRow(3, 30, 5), EventRow(1, 10, 9),
                                          EventRow(2, 20, 250)};
  ASSERT_EQ(Write(0, &second), 0u);
  Read read(0);
  ASSERT_TRUE(read.ok) << read.error;
  std::vector<EVTNOTIF_DB_INFO> expected = second;
  std::sort(expected.begin(), expected.end(),
            [](const auto& a, const auto& b) { return a.CategoryID < b.CategoryID; });
  EXPECT_TRUE(SameList(read.As<std::vector<EVTNOTIF_DB_INFO>>(), expected));
}

TEST_F(StoreTest, OneEventRowIsUpdatedAndReadByItsId) {
  std::vector<EVTNOTIF_DB_INFO> rows = {EventRow(1, 10, 0), EventRow(2, 20, 1)};
  ASSERT_EQ(Write(0, &rows), 0u);
  // With the filter the write replaces only the row whose event id is 2, and the read returns that
  // row alone.
  const HESTORIL_FILTER filter = EventFilter(HESTORIL_FILTER_EVT_NOTIF_DB, 2);
  const EVTNOTIF_DB_INFO changed = EventRow(2, 21, 77);
  ASSERT_EQ(Write(0, &changed, &filter), 0u);
  Read one(0, &filter);
  ASSERT_TRUE(one.ok) << one.error;
  EXPECT_TRUE(SameBytes(one.As<EVTNOTIF_DB_INFO>(), changed));

  // An event id without a row changes nothing and succeeds.
  const HESTORIL_FILTER missing = EventFilter(HESTORIL_FILTER_EVT_NOTIF_DB, 99);
  ASSERT_EQ(Write(0, &changed, &missing), 0u);
  Read all(0);
  ASSERT_TRUE(all.ok);
  // The missing id left the list as it was: row 1 (category 10), then the changed row 2 (category
  // 21).
  EXPECT_TRUE(SameList(all.As<std::vector<EVTNOTIF_DB_INFO>>(), {rows[0], changed}));
  Read none(0, &missing);
  // Reading one row by an event id that has no row fails with error 1.
  EXPECT_EQ(none.error, 1u);
}

TEST_F(StoreTest, NotificationSettingsRoundTripWithEveryPart) {
  const EVTNOTIF_SETTINGS written = FullSettings();
  ASSERT_EQ(Write(1, &written), 0u);
  // The third argument is the parts mask; 7 asks for every part.
  Read read(1, nullptr, 7);
  ASSERT_TRUE(read.ok) << read.error;
  const EVTNOTIF_SETTINGS& got = read.As<EVTNOTIF_SETTINGS>();
  EXPECT_EQ(got.PartsMask, 7);
  EXPECT_EQ(got.EvtNotifEnabled, 1);
  EXPECT_TRUE(SameList(got.vtEvtNotifCfg, written.vtEvtNotifCfg));
  EXPECT_TRUE(SameList(got.vtEmailContacts, written.vtEmailContacts));
  EXPECT_TRUE(SameList(got.vtSmsContacts, written.vtSmsContacts));
  EXPECT_EQ(got.InfectionCount, 10u);
  EXPECT_EQ(got.ClientCount, 0xFFFFFFFFu);
  EXPECT_EQ(got.TimeLimit, 60u);
}

TEST_F(StoreTest, PartsMaskChoosesWhatIsReadAndWritten) {
  const EVTNOTIF_SETTINGS written = FullSettings();
  ASSERT_EQ(Write(1, &written), 0u);
  // Mask 0 still reads the enabled flag; bit 1 brings the config rows, bit 2 both contact lists,
  // bit 4 the limits such as TimeLimit.
  for (BYTE bParts : {0, 1, 2, 4}) {
    SCOPED_TRACE(static_cast<int>(bParts));
    Read read(1, nullptr, bParts);
    ASSERT_TRUE(read.ok) << read.error;
    const EVTNOTIF_SETTINGS& got = read.As<EVTNOTIF_SETTINGS>();
    EXPECT_EQ(got.EvtNotifEnabled, 1);
    EXPECT_EQ(got.vtEvtNotifCfg.size(), bParts == 1 ? 2u : 0u);
    EXPECT_EQ(got.vtEmailContacts.size(), bParts == 2 ? 2u : 0u);
    EXPECT_EQ(got.vtSmsContacts.size(), bParts == 2 ? 1u : 0u);
    EXPECT_EQ(got.TimeLimit, bParts == 4 ? 60u : 0u);
  }
  // A write of the contacts alone leaves the other parts as they were.
  EVTNOTIF_SETTINGS contacts{};
  contacts.PartsMask = HESTORIL_EVT_PART_CONTACTS;
  contacts.EvtNotifEnabled = 0;
  contacts.vtEmailContacts = {MailId("only@example.com")};
  ASSERT_EQ(Write(1, &contacts), 0u);
  Read after(1, nullptr, 7);
  ASSERT_TRUE(after.ok);
  const EVTNOTIF_SETTINGS& got = after.As<EVTNOTIF_SETTINGS>();
  EXPECT_EQ(got.EvtNotifEnabled, 0);
  EXPECT_TRUE(SameList(got.vtEvtNotifCfg, written.vtEvtNotifCfg));
  EXPECT_TRUE(SameList(got.vtEmailContacts, contacts.vtEmailContacts));
  // The contacts part is replaced whole: the empty SMS list overwrote the one stored SMS contact.
  EXPECT_TRUE(got.vtSmsContacts.empty());
  EXPECT_EQ(got.InfectionCount, 10u);
}

// A contact row with no settings row to go with it makes the read fail with error 1.
TEST_F(StoreTest, NotificationSettingsNeedTheirMiscRow) {
  CreateAllTables();
  Exec("insert into EvtNotifContact values (0, 'a@example.com');");
  Read read(1, nullptr, 2);
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.error, 1u);
}

TEST_F(StoreTest, OneNotificationConfigRowByEventId) {
  const EVTNOTIF_SETTINGS written = FullSettings();
  ASSERT_EQ(Write(1, &written), 0u);
  // Bit 1 decides, with or without bit 0.
  const HESTORIL_FILTER filter = EventFilter(3, 2);
  const EVTNOTIF_CFG_INFO changed = CfgRow(2, (1LL << 33) + 1, 1234);
  ASSERT_EQ(Write(1, &changed, &filter), 0u);
  Read one(1, &filter);
  ASSERT_TRUE(one.ok) << one.error;
  EXPECT_TRUE(SameBytes(one.As<EVTNOTIF_CFG_INFO>(), changed));
  // Flags of exactly 2 read the row with sub-type 1.
  const HESTORIL_FILTER flagsTwo = EventFilter(2, 1);
  // The read returns the first config row, event id 1, unchanged by the write above.
  Read first(1, &flagsTwo, 1);
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_TRUE(SameBytes(first.As<EVTNOTIF_CFG_INFO>(), written.vtEvtNotifCfg[0]));
}

TEST_F(StoreTest, ReportSettingsRoundTrip) {
  REPORT_SETTINGS_INFO written{};
  written.AutoDeleteOldRpt = 1;
  written.DeleteAfterDays = 65535;
  written.AutoMailRpt = 1;
  written.MailPastDays = 300;  // past 8 bits
  written.MailFrequency = 2;
  written.MailOnDay = 6;
  written.MailAtTime = 23;
  // Two recipients are written first, then one is removed and the record written again.
  written.vtRptMailIds = {MailId("boss@example.com"), MailId("ops@example.com")};
  written.ReportModules = (1LL << 40) + 3;
  written.CheckValues = -7;
  // SYSTEMTIME fields in order: year, month, day of week, day, hour, minute, second, milliseconds.
  written.LastSentTime = SYSTEMTIME{2024, 2, 4, 29, 13, 45, 30, 0};  // a Thursday
  ASSERT_EQ(Write(16, &written), 0u);
  written.vtRptMailIds.pop_back();
  ASSERT_EQ(Write(16, &written), 0u);
  Read read(16);
  ASSERT_TRUE(read.ok) << read.error;
  const REPORT_SETTINGS_INFO& got = read.As<REPORT_SETTINGS_INFO>();
  EXPECT_EQ(got.AutoDeleteOldRpt, 1);
  EXPECT_EQ(got.DeleteAfterDays, 65535);
  EXPECT_EQ(got.AutoMailRpt, 1);
  EXPECT_EQ(got.MailPastDays, 300);
  EXPECT_EQ(got.MailFrequency, 2);
  EXPECT_EQ(got.MailOnDay, 6);
  EXPECT_EQ(got.MailAtTime, 23);
  EXPECT_TRUE(SameList(got.vtRptMailIds, written.vtRptMailIds));
  // ReportModules has a bit above 32, so it must be stored as 64 bits.
  EXPECT_EQ(got.ReportModules, written.ReportModules);
  EXPECT_EQ(got.CheckValues, -7);
  EXPECT_TRUE(SameBytes(got.LastSentTime, written.LastSentTime));
  // Both writes leave one settings row, so the second one updated rather than inserted.
  EXPECT_EQ(Select("select count(*) from ReportSett;")[0][0], "1");
}

}  // namespace
}  // namespace admin_store_test
