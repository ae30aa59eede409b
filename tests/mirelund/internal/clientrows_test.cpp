// The client-row readers against the fixture's MariaDB: one row in each of
// client_master, clientav, clientos and avthrottle read back into records
// that are compared whole with the record expected (so bytes the readers
// must not touch are checked too), over-long values cut to their fields,
// NULL columns, and the reduced readers of the console lists.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "wrappers/CppMySql.h"
#include "internal/clientrows.h"
#include "mysql_test_db.h"

namespace {

// Thirty-six characters, which fit the guid field whole; the overlong test shows that the field
// keeps at most 39 characters.
const char kGuid[] = "c0ffee00-1111-2222-3333-444455556666";
// Every record starts with each byte set to this value, so a byte a reader skips still reads 0xCD
// and can be told apart from one it wrote.
const unsigned char kFill = 0xCD;

// Byte i is (seed + 7*i) mod 256; for example, Bytes(3, 250) gives 250, 1, 8. Because 7 is odd,
// any 256 bytes in a row are all different, so a copy taken from the wrong offset fails the
// comparison.
std::vector<unsigned char> Bytes(size_t n, unsigned seed) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(seed + i * 7);
  return v;
}

// Builds a MySQL hex literal in upper-case digits, so that bytes including zeros reach a blob
// column without quoting. For example, {0x0A, 0xFF} gives X'0AFF'.
std::string Hex(const std::vector<unsigned char>& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out = "X'";
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out + "'";
}

// Fills the whole object, gaps included, with kFill. This is how each expected and actual record
// begins, so that fields nobody writes match byte for byte.
template <typename T>
T Filled() {
  T rec;
  std::memset(&rec, kFill, sizeof(rec));
  return rec;
}

// Copies the text and its terminating zero unit, so u"corp.example" writes 13 units (26 bytes);
// the rest of the field keeps its bytes. Nothing checks the size, so the text must fit the field.
void SetWide(void* field, const std::u16string& text) {
  std::memcpy(field, text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

// Copies the terminating NUL as well, so an empty string still writes one zero byte. The text must
// fit the field.
void SetText(char* field, const std::string& text) {
  std::memcpy(field, text.c_str(), text.size() + 1);
}

// Writes exactly bytes.size() bytes with no terminator; the remainder of the field is left as it
// was.
void SetBytes(void* field, const std::vector<unsigned char>& bytes) {
  std::memcpy(field, bytes.data(), bytes.size());
}

// Members a reader writes; the milliseconds and the two bytes after the
// time keep the caller's fill.
void SetDate(RECORD_DATE& d, WORD y, WORD mo, WORD dow, WORD day, WORD h, WORD mi, WORD s) {
  d.time.wYear = y;
  d.time.wMonth = mo;
  d.time.wDayOfWeek = dow;
  d.time.wDay = day;
  d.time.wHour = h;
  d.time.wMinute = mi;
  d.time.wSecond = s;
}

template <typename T>
void ExpectSameBytes(const T& actual, const T& expected) {
  // Walks the objects as raw bytes, so the comparison covers fields a reader must leave alone and
  // not only the ones it sets.
  const auto* a = reinterpret_cast<const unsigned char*>(&actual);
  const auto* e = reinterpret_cast<const unsigned char*>(&expected);
  for (size_t i = 0; i < sizeof(T); ++i) {
    if (a[i] != e[i]) {
      ADD_FAILURE() << "first difference at byte " << i << " of " << sizeof(T) << ": got "
                    << int(a[i]) << ", expected " << int(e[i]);
      // Only the first difference is reported, so each comparison adds at most one failure.
      return;
    }
  }
}

class ClientRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT in SetUp ends the test at once if the connection to the fixture's database cannot
    // be made.
    ASSERT_TRUE(handle_.connect(db_.name().c_str(), db_.host().c_str(), db_.user().c_str(),
                                db_.password().c_str(), db_.port()));
  }

  // The one row of a query, made current.
  CppMySqlTable Row(const std::string& sql) {
    CppMySqlTable tbl = handle_.runQuery(sql.c_str());
    // EXPECT rather than ASSERT: a wrong row count is reported, and the test goes on with whatever
    // the table holds.
    EXPECT_EQ(tbl.numRows(), 1) << sql;
    // setRow is called only when a row exists, so an empty result is passed on without a current
    // row.
    if (tbl.numRows() > 0) tbl.setRow(0);
    return tbl;
  }

  // The values probe the fields' widths. client_status 2147483681 is above the signed 32-bit
  // maximum, offline_task 4294967297 is 2^32+1, and GroupId 70000 does not fit 16 bits.
  // computer_name holds the UTF-8 bytes of ö, and the blobs are hex literals from the fixture's
  // byte vectors.
  void InsertClient() {
    db_.exec(std::string("insert into client_master set guid='") + kGuid +
             "', client_inst_netwk=3, computer_name='W\xC3\xB6rkstation-7',"
             " domain_name='corp.example', username=" + Hex(username_) +
             ", ip_address=3232235777, ip_v6_address='2001:0db8:0000:0000:0000:ff00:0042:8329',"
             " client_type=20, client_port=4321, client_status=2147483681,"
             " connection_time=1582979696, info_time=1582979696, exclusion=7,"
             " offline_task=4294967297, GroupId=70000, version=" + Hex(version_) +
             ", ip_address_from_client=167772161, macid1='00-11-22-33-44-55',"
             " macid2='AA-BB-CC-DD-EE-FF', macid3='', boot_scan_mode=2, roaming_client=1,"
             " rp_state_id=" + Hex(rpState_) +
             ", is_roaming_state=1, rp_connection_time=1700000000,"
             " ip_add_from_rp_client=3232235778, policy_status=1,"
             " clnt_special_sp_version=" + Hex(spVersion_) + ", clnt_disconnected_on=1");
  }

  void InsertAV() {
    // LastTuneUpDate is 0 so that the test can show a zero time leaves its field untouched.
    // ProductName is stored as narrow text here but expected as UTF-16.
    db_.exec(std::string("insert into clientav set guid='") + kGuid +
             "', InstallationStatus=1, InstallerLog='inst0001.log',"
             " ProductName='Orv Endpoint Security', ProductVersion=" + Hex(productVersion_) +
             ", InstallationDate=951782459, VdbDate=4107542400, LastScanDate=946684799,"
             " LastTuneUpDate=0, LastVulnerabilityScanDate=2147483648, ModuleStatus=1089,"
             " SettingFilename='settings.dat', LogFilename='scan.log', PrevVirusCount=3,"
             " NewVirusCount=5, PostInstallAction=2, AV_Reserved=" + Hex(avReserved_));
  }

  void InsertOS() {
    // OsPlatform 65538 is 0x10002, and OsID 74565 is 0x12345. Both exceed 16 bits, so the expected
    // record shows which bits the reader keeps.
    db_.exec(std::string("insert into clientos set guid='") + kGuid +
             "', OsPlatform=65538, OsVersion='Windows 10 Pro', VersionStruct=" +
             Hex(versionStruct_) + ", SystemDate=1582979696, Locale=1033, Language=9,"
             " MailClient='Mailer', MailClientVersion=" + Hex(mailVersion_) +
             ", Browser='Browser X', BrowserVersion=" + Hex(browserVersion_) +
             ", OsID=74565, OS_Reserved=" + Hex(osReserved_));
  }

  CLIENTAGENTINFO ExpectedAgent() {
    // Starts from the fill, so fields the reader never writes (Agent_Reserved, for one) are
    // expected to still hold 0xCD.
    CLIENTAGENTINFO e = Filled<CLIENTAGENTINFO>();
    SetText(e.guid, kGuid);
    SetWide(e.computer_name, u"W\u00F6rkstation-7");
    SetWide(e.domain_name, u"corp.example");
    // The whole username field is zeroed before the ten bytes go in, which shows that the reader
    // clears the field first.
    std::memset(e.username, 0, sizeof(e.username));
    SetBytes(e.username, username_);
    e.ip_address = 3232235777u;
    // The eight 16-bit groups of the address text, in the order they are written.
    const WORD v6[8] = {0x2001, 0x0DB8, 0, 0, 0, 0xFF00, 0x0042, 0x8329};
    std::memcpy(e.ip_v6_address, v6, sizeof(v6));
    e.client_type = 20;
    e.client_port = 4321;
    e.client_status = 2147483681u;
    // 1582979696 is 2020-02-29 12:34:56 read as UTC, a Saturday (day of week 6). info_time holds
    // the same seconds but is expected with its seconds at 0.
    SetDate(e.connection_time, 2020, 2, 6, 29, 12, 34, 56);
    SetDate(e.info_time, 2020, 2, 6, 29, 12, 34, 0);
    e.exclusion = 7;
    e.offline_task = 4294967297LL;
    // Only the low 16 bits survive: 70000 - 65536 = 4464.
    e.GroupId = static_cast<WORD>(70000);
    SetBytes(e.version, version_);
    e.ip_address_from_client = 167772161u;
    SetText(e.macid1, "00-11-22-33-44-55");
    SetText(e.macid2, "AA-BB-CC-DD-EE-FF");
    // The empty macid3 column still writes its terminator, one zero byte.
    SetText(e.macid3, "");
    e.boot_scan_mode = 2;
    e.roaming_client = 1;
    SetBytes(e.rp_state_id, rpState_);
    e.is_roaming_state = 1;
    e.rp_connection_time = 1700000000;
    e.ip_add_from_rp_client = 3232235778u;
    e.policy_status = 1;
    SetBytes(e.clnt_special_sp_version, spVersion_);
    e.clnt_disconnected_on = 1;
    e.client_inst_netwk = 3;
    return e;
  }

  CLIENTAVINFO ExpectedAV() {
    CLIENTAVINFO e = Filled<CLIENTAVINFO>();
    e.InstallationStatus = 1;
    SetText(e.InstallerLog, "inst0001.log");
    SetWide(e.ProductName, u"Orv Endpoint Security");
    SetBytes(e.ProductVersion, productVersion_);
    SetDate(e.InstallationDate, 2000, 2, 2, 29, 0, 0, 0);  // seconds dropped
    // 4107542400 is 2100-03-01 00:00:00 UTC, a Monday. 946684799 on the next line is 1999-12-31
    // 23:59:59, a Friday.
    SetDate(e.VdbDate, 2100, 3, 1, 1, 0, 0, 0);
    SetDate(e.LastScanDate, 1999, 12, 5, 31, 23, 59, 59);
    // LastTuneUpDate holds 0: the field keeps the caller's bytes.
    SetDate(e.LastVulnerabilityScanDate, 2038, 1, 2, 19, 3, 14, 8);
    e.ModuleStatus = 1089;
    SetText(e.SettingFilename, "settings.dat");
    SetText(e.LogFilename, "scan.log");
    e.PrevVirusCount = 3;
    e.NewVirusCount = 5;
    e.PostInstallAction = 2;
    SetBytes(e.AV_Reserved, avReserved_);
    return e;
  }

  CLIENTOSINFO ExpectedOS() {
    CLIENTOSINFO e = Filled<CLIENTOSINFO>();
    e.OsPlatform = 2;  // 65538 cut to 16 bits
    SetWide(e.OsVersion, u"Windows 10 Pro");
    SetBytes(e.VersionStruct, versionStruct_);
    // Same seconds as connection_time, but the seconds come out as 0 for this field.
    SetDate(e.SystemDate, 2020, 2, 6, 29, 12, 34, 0);
    e.Locale = 1033;
    e.Language = 9;
    SetWide(e.MailClient, u"Mailer");
    SetBytes(e.MailClientVersion, mailVersion_);
    SetWide(e.Browser, u"Browser X");
    SetBytes(e.BrowserVersion, browserVersion_);
    e.OsID = 0x2345;  // 74565 = 0x12345
    // The expected high part is 0, not the 0x1 that lies above the low 16 bits of 74565.
    e.OsIDHigh = 0;
    SetBytes(e.OS_Reserved, osReserved_);
    return e;
  }

  // Declared before handle_, so by C++ member order it is destroyed after the connection.
  orvtest::MySqlTestDatabase db_;
  CppMySqlDB handle_;
  // "alice" as UTF-16LE bytes; ten bytes go into a binary username column.
  const std::vector<unsigned char> username_ = {'a', 0, 'l', 0, 'i', 0, 'c', 0, 'e', 0};
  const std::vector<unsigned char> version_ = Bytes(10, 1);
  // 1761 bytes are copied whole into rp_state_id by ExpectedAgent, so the field holds at least
  // that many.
  const std::vector<unsigned char> rpState_ = Bytes(1761, 3);
  const std::vector<unsigned char> spVersion_ = Bytes(10, 200);
  const std::vector<unsigned char> productVersion_ = Bytes(10, 50);
  const std::vector<unsigned char> avReserved_ = Bytes(40, 90);
  const std::vector<unsigned char> versionStruct_ = Bytes(280, 11);
  const std::vector<unsigned char> mailVersion_ = Bytes(10, 120);
  const std::vector<unsigned char> browserVersion_ = Bytes(10, 140);
  const std::vector<unsigned char> osReserved_ = Bytes(36, 160);
};

TEST_F(ClientRowsTest, AgentRowReadsEveryField) {
  InsertClient();
  CppMySqlTable tbl = Row("select * from client_master;");
  // The record starts filled, so the byte comparison also proves that no field outside the
  // reader's set was written.
  auto rec = std::make_unique<CLIENTAGENTINFO>(Filled<CLIENTAGENTINFO>());
  ASSERT_TRUE(GetDataFromTable(tbl, TABLE_ID_CLIENTS, rec.get()));
  ExpectSameBytes(*rec, ExpectedAgent());
}

TEST_F(ClientRowsTest, AVRowReadsEveryField) {
  InsertAV();
  CppMySqlTable tbl = Row("select * from clientav;");
  auto rec = std::make_unique<CLIENTAVINFO>(Filled<CLIENTAVINFO>());
  ASSERT_TRUE(GetDataFromTable(tbl, TABLE_ID_CLIENTAV, rec.get()));
  ExpectSameBytes(*rec, ExpectedAV());
}

TEST_F(ClientRowsTest, OSRowReadsEveryField) {
  InsertOS();
  CppMySqlTable tbl = Row("select * from clientos;");
  auto rec = std::make_unique<CLIENTOSINFO>(Filled<CLIENTOSINFO>());
  ASSERT_TRUE(GetDataFromTable(tbl, TABLE_ID_CLIENTOS, rec.get()));
  ExpectSameBytes(*rec, ExpectedOS());
}

TEST_F(ClientRowsTest, ThrottleRowReadsEveryField) {
  // The row is given by position. The fifth value, 9, is in no field of the expected record, so
  // the reader leaves that part filled.
  db_.exec(std::string("insert into avthrottle values ('") + kGuid + "', 1, 0, 1700000000, 9)");
  CppMySqlTable tbl = Row("select * from avthrottle;");
  AVTHROTTLE_INFO rec = Filled<AVTHROTTLE_INFO>();
  ASSERT_TRUE(GetDataFromTable(tbl, TABLE_ID_AVTHROTTLE, &rec));
  AVTHROTTLE_INFO e = Filled<AVTHROTTLE_INFO>();
  SetText(e.guid, kGuid);
  e.is_avinstalled = 1;
  e.is_visited = 0;
  e.av_download_req_time = 1700000000;
  ExpectSameBytes(rec, e);

  AVTHROTTLE_INFO ui = Filled<AVTHROTTLE_INFO>();
  // For this table, the UI reader fills the same fields as the full reader.
  ASSERT_TRUE(GetDataFromTableForUI(tbl, TABLE_ID_AVTHROTTLE, &ui));
  ExpectSameBytes(ui, e);
  AVTHROTTLE_INFO action = Filled<AVTHROTTLE_INFO>();
  // The action reader returns true but writes nothing for avthrottle; the record stays all fill.
  ASSERT_TRUE(GetDataFromTableForActionUI(tbl, TABLE_ID_AVTHROTTLE, &action));
  ExpectSameBytes(action, Filled<AVTHROTTLE_INFO>());
}

// The parts of one client come from one joined row, as the callers read them.
TEST_F(ClientRowsTest, JoinedRowFillsTheWholeRecord) {
  InsertClient();
  InsertAV();
  InsertOS();
  CppMySqlTable tbl = Row(
      "select * from client_master, clientav, clientos where client_master.guid = clientav.guid"
      " and client_master.guid = clientos.guid;");
  // All three parts come from one current row of the join, in which guid appears three times. Each
  // reader takes its columns by name.
  auto rec = std::make_unique<CLIENTTABLEREC>();
  std::memset(rec.get(), kFill, sizeof(*rec));
  // The parts are read in an order different from the join's column order, and each still matches
  // its single-table result.
  ASSERT_TRUE(GetDataFromTable(tbl, TABLE_ID_CLIENTS, &rec->AgentInfo));
  ASSERT_TRUE(GetDataFromTable(tbl, TABLE_ID_CLIENTOS, &rec->OSInfo));
  ASSERT_TRUE(GetDataFromTable(tbl, TABLE_ID_CLIENTAV, &rec->AVInfo));
  ExpectSameBytes(rec->AgentInfo, ExpectedAgent());
  ExpectSameBytes(rec->OSInfo, ExpectedOS());
  ExpectSameBytes(rec->AVInfo, ExpectedAV());
}

// A reader finds its columns in each result anew: the same part read from
// results whose columns stand in other places, rows of one result read one
// after the other, and a result without one of the part's columns, which
// throws as a read by name does.
TEST_F(ClientRowsTest, EveryResultFindsItsOwnColumns) {
  InsertClient();
  InsertAV();
  // In the second query the clientav columns come first, so client_master's columns sit at other
  // positions. Getting the same record back shows that the lookup is made again for each result.
  for (const char* pszSql :
       {"select * from client_master;",
        "select * from clientav, client_master where client_master.guid = clientav.guid;"}) {
    CppMySqlTable tbl = Row(pszSql);
    auto rec = std::make_unique<CLIENTAGENTINFO>(Filled<CLIENTAGENTINFO>());
    ASSERT_TRUE(GetDataFromTable(tbl, TABLE_ID_CLIENTS, rec.get()));
    ExpectSameBytes(*rec, ExpectedAgent());
  }

  // Two rows ordered by guid, read one after the other from one result after setRow moves the
  // current row.
  db_.exec("insert into avthrottle values ('a-1', 1, 0, 100, 0), ('a-2', 0, 1, 200, 0)");
  CppMySqlTable tbl = handle_.runQuery("select * from avthrottle order by guid;");
  ASSERT_EQ(tbl.numRows(), 2);
  for (int nRow = 0; nRow < 2; ++nRow) {
    tbl.setRow(nRow);
    AVTHROTTLE_INFO rec = Filled<AVTHROTTLE_INFO>();
    ASSERT_TRUE(GetDataFromTable(tbl, TABLE_ID_AVTHROTTLE, &rec));
    // Packed fields are copied out before they are compared.
    const WORD wInstalled = rec.is_avinstalled;
    const int64_t llRequested = rec.av_download_req_time;
    EXPECT_STREQ(rec.guid, nRow == 0 ? "a-1" : "a-2");
    EXPECT_EQ(wInstalled, nRow == 0 ? 1 : 0);
    // With nRow 0 and 1, the expected times are 100 and 200, matching the insert.
    EXPECT_EQ(llRequested, (nRow + 1) * 100);
  }

  // A result without is_visited. The reader throws mysqlpp::Exception, as a read by name does,
  // instead of returning false.
  CppMySqlTable partial = handle_.runQuery("select guid, is_avinstalled from avthrottle;");
  partial.setRow(0);
  AVTHROTTLE_INFO rec = Filled<AVTHROTTLE_INFO>();
  try {
    GetDataFromTable(partial, TABLE_ID_AVTHROTTLE, &rec);
    ADD_FAILURE() << "a missing column was not reported";
  } catch (const mysqlpp::Exception& e) {
    EXPECT_STREQ(e.what(), "Unknown field name: is_visited");
  }
}

TEST_F(ClientRowsTest, UnknownTableIdReadsNothing) {
  InsertClient();
  CppMySqlTable tbl = Row("select * from client_master;");
  CLIENTAVINFO rec = Filled<CLIENTAVINFO>();
  // Ids with no reader behind them: every reader returns true and writes nothing. The check after
  // the loop covers all twelve calls.
  for (DWORD id : {3u, 41u, 43u, 0xFFFFFFFFu}) {
    EXPECT_TRUE(GetDataFromTable(tbl, id, &rec));
    EXPECT_TRUE(GetDataFromTableForUI(tbl, id, &rec));
    EXPECT_TRUE(GetDataFromTableForActionUI(tbl, id, &rec));
  }
  ExpectSameBytes(rec, Filled<CLIENTAVINFO>());
  // A null record is the one case shown in which GetDataFromTable returns false.
  EXPECT_FALSE(GetDataFromTable(tbl, TABLE_ID_CLIENTS, nullptr));
}

// NULL columns leave their fields as they were; username is cleared.
TEST_F(ClientRowsTest, NullColumnsLeaveTheirFields) {
  // Only guid is given, so every other column takes what the table holds when only guid is
  // inserted.
  db_.exec(std::string("insert into client_master set guid='") + kGuid + "'");
  CppMySqlTable tbl = Row("select * from client_master;");
  auto rec = std::make_unique<CLIENTAGENTINFO>(Filled<CLIENTAGENTINFO>());
  ASSERT_TRUE(GetDataFromTable(tbl, TABLE_ID_CLIENTS, rec.get()));

  // Text, time and blob fields stay as fill. The numeric fields listed come back as 0 and GroupId
  // as 1, and username is cleared.
  CLIENTAGENTINFO e = Filled<CLIENTAGENTINFO>();
  SetText(e.guid, kGuid);
  std::memset(e.username, 0, sizeof(e.username));
  e.ip_address = 0;
  e.client_type = e.client_port = e.client_status = 0;
  e.exclusion = 0;
  e.offline_task = 0;
  e.GroupId = 1;
  e.ip_address_from_client = 0;
  e.boot_scan_mode = e.roaming_client = e.is_roaming_state = 0;
  e.rp_connection_time = 0;
  e.ip_add_from_rp_client = 0;
  e.policy_status = e.clnt_disconnected_on = e.client_inst_netwk = 0;
  ExpectSameBytes(*rec, e);
}

// Values longer than their fields are cut to the field; the bytes after
// the record stay untouched.
TEST_F(ClientRowsTest, OverlongValuesAreCutToTheirFields) {
  // A 64-character guid is cut to 39 characters, a 300-character name to 259 UTF-16 units plus a
  // zero, and a 64-character MAC to 17; the 2000-byte blob is longer than any blob field.
  const std::string longGuid(64, 'g');
  const std::string longName(300, 'n');
  const std::string longMac(64, 'm');
  const std::vector<unsigned char> bigBlob = Bytes(2000, 7);
  db_.exec("insert into client_master set guid='" + longGuid + "', computer_name='" + longName +
           "', domain_name='" + longName + "', username=" + Hex(bigBlob) +
           ", ip_v6_address='2001:0db8:0000:0000:0000:ff00:0042:8329" + std::string(400, ':') +
           "', version=" + Hex(bigBlob) + ", macid1='" + longMac + "', macid2='" + longMac +
           "', macid3='" + longMac + "', rp_state_id=" + Hex(bigBlob) +
           ", clnt_special_sp_version=" + Hex(bigBlob));
  db_.exec("insert into clientav set guid='" + longGuid + "', InstallerLog='" + longMac +
           "', ProductName='" + std::string(260, 'p') + "', SettingFilename='" + longMac +
           "', LogFilename='" + longMac + "', ProductVersion=" + Hex(bigBlob) +
           ", AV_Reserved=" + Hex(bigBlob));
  db_.exec("insert into clientos set guid='" + longGuid + "', VersionStruct=" + Hex(bigBlob) +
           ", MailClientVersion=" + Hex(bigBlob) + ", BrowserVersion=" + Hex(bigBlob) +
           ", OS_Reserved=" + Hex(bigBlob));
  db_.exec("insert into avthrottle set guid='" + longGuid + "'");

  // The 64 guard bytes directly after the record catch any write past its end. The memset fills
  // both.
  struct Tail {
    CLIENTTABLEREC rec;
    unsigned char guard[64];
  };
  auto block = std::make_unique<Tail>();
  std::memset(block.get(), kFill, sizeof(Tail));
  CppMySqlTable tbl = Row(
      "select * from client_master, clientav, clientos where client_master.guid = clientav.guid"
      " and client_master.guid = clientos.guid;");
  ASSERT_TRUE(GetDataFromTable(tbl, TABLE_ID_CLIENTS, &block->rec.AgentInfo));
  ASSERT_TRUE(GetDataFromTable(tbl, TABLE_ID_CLIENTOS, &block->rec.OSInfo));
  ASSERT_TRUE(GetDataFromTable(tbl, TABLE_ID_CLIENTAV, &block->rec.AVInfo));
  for (unsigned char b : block->guard) ASSERT_EQ(b, kFill);

  const CLIENTAGENTINFO& a = block->rec.AgentInfo;
  EXPECT_EQ(std::string(a.guid), std::string(39, 'g'));
  std::u16string name(259, u'n');
  name.push_back(u'\0');
  EXPECT_EQ(std::memcmp(a.computer_name, name.data(), sizeof(a.computer_name)), 0);
  EXPECT_EQ(std::memcmp(a.domain_name, name.data(), sizeof(a.domain_name)), 0);
  EXPECT_EQ(std::memcmp(a.username, bigBlob.data(), sizeof(a.username)), 0);
  EXPECT_EQ(std::memcmp(a.version, bigBlob.data(), sizeof(a.version)), 0);
  EXPECT_EQ(std::memcmp(a.rp_state_id, bigBlob.data(), sizeof(a.rp_state_id)), 0);
  // Only 10 bytes are compared, the length used for this field in ExpectedAgent.
  EXPECT_EQ(std::memcmp(a.clnt_special_sp_version, bigBlob.data(), 10), 0);
  EXPECT_EQ(std::string(a.macid1), std::string(17, 'm'));
  EXPECT_EQ(std::string(a.macid3), std::string(17, 'm'));
  WORD v6[8];
  std::memcpy(v6, a.ip_v6_address, sizeof(v6));
  EXPECT_EQ(v6[0], 0x2001);
  EXPECT_EQ(v6[7], 0x8329);
  // The reserved bytes are never written, even when every column is too long.
  for (unsigned char b : a.Agent_Reserved) EXPECT_EQ(b, kFill);

  const CLIENTAVINFO& av = block->rec.AVInfo;
  // InstallerLog and the two file names keep 13 of the 64 characters.
  EXPECT_EQ(std::string(av.InstallerLog), std::string(13, 'm'));
  EXPECT_EQ(std::string(av.SettingFilename), std::string(13, 'm'));
  EXPECT_EQ(std::string(av.LogFilename), std::string(13, 'm'));
  // 260 characters do not fit 260 with a terminator: the field is not read.
  for (size_t i = 0; i < sizeof(av.ProductName); ++i)
    ASSERT_EQ(reinterpret_cast<const unsigned char*>(av.ProductName)[i], kFill);
  EXPECT_EQ(std::memcmp(av.AV_Reserved, bigBlob.data(), sizeof(av.AV_Reserved)), 0);

  const CLIENTOSINFO& os = block->rec.OSInfo;
  EXPECT_EQ(std::memcmp(os.VersionStruct, bigBlob.data(), sizeof(os.VersionStruct)), 0);
  EXPECT_EQ(std::memcmp(os.OS_Reserved, bigBlob.data(), sizeof(os.OS_Reserved)), 0);

  // avthrottle's guid is cut to 39 characters as well.
  CppMySqlTable throttle = Row("select * from avthrottle;");
  AVTHROTTLE_INFO t = Filled<AVTHROTTLE_INFO>();
  ASSERT_TRUE(GetDataFromTable(throttle, TABLE_ID_AVTHROTTLE, &t));
  EXPECT_EQ(std::string(t.guid), std::string(39, 'g'));
}

// The console readers: names stay UTF-8 (cut to 259 bytes), only the
// reduced field set is written, ip_v6_address only for the action lists.
TEST_F(ClientRowsTest, ConsoleReadersFillTheReducedSet) {
  InsertClient();
  InsertAV();
  InsertOS();
  // A 300-byte domain name, which the console readers cut to 259 bytes of UTF-8.
  db_.exec(std::string("update client_master set domain_name='") + std::string(300, 'd') +
           "' where guid='" + kGuid + "'");
  CppMySqlTable tbl = Row(
      "select * from client_master, clientav, clientos where client_master.guid = clientav.guid"
      " and client_master.guid = clientos.guid;");

  for (bool action : {false, true}) {
    auto rec = std::make_unique<CLIENTTABLEREC_UTF>();
    std::memset(rec.get(), kFill, sizeof(*rec));
    // The two readers share one signature, so a single pointer runs the same checks for each.
    auto read = action ? GetDataFromTableForActionUI : GetDataFromTableForUI;
    ASSERT_TRUE(read(tbl, TABLE_ID_CLIENTS, &rec->AgentInfo));
    ASSERT_TRUE(read(tbl, TABLE_ID_CLIENTAV, &rec->AVInfo));
    ASSERT_TRUE(read(tbl, TABLE_ID_CLIENTOS, &rec->OSInfo));

    // Only the reduced set is expected. client_port, exclusion, GroupId, the times and the blobs
    // stay as fill.
    CLIENTAGENTINFO_UTF e = Filled<CLIENTAGENTINFO_UTF>();
    SetText(e.guid, kGuid);
    e.client_inst_netwk = 3;
    SetText(e.computer_name, "W\xC3\xB6rkstation-7");
    SetText(e.domain_name, std::string(259, 'd'));
    e.ip_address = 3232235777u;
    // ip_v6_address is written only by the action reader; the UI reader leaves it filled.
    if (action) {
      const WORD v6[8] = {0x2001, 0x0DB8, 0, 0, 0, 0xFF00, 0x0042, 0x8329};
      std::memcpy(e.ip_v6_address, v6, sizeof(v6));
    }
    e.client_type = 20;
    e.client_status = 2147483681u;
    e.ip_address_from_client = 167772161u;
    SetText(e.macid1, "00-11-22-33-44-55");
    SetText(e.macid2, "AA-BB-CC-DD-EE-FF");
    SetText(e.macid3, "");
    e.roaming_client = 1;
    e.ip_add_from_rp_client = 3232235778u;
    ExpectSameBytes(rec->AgentInfo, e);

    // The AV part keeps only InstallationStatus, ProductVersion, VdbDate and LastScanDate;
    // ProductName and the file names are not read.
    CLIENTAVINFO av = Filled<CLIENTAVINFO>();
    av.InstallationStatus = 1;
    SetBytes(av.ProductVersion, productVersion_);
    SetDate(av.VdbDate, 2100, 3, 1, 1, 0, 0, 0);
    SetDate(av.LastScanDate, 1999, 12, 5, 31, 23, 59, 59);
    ExpectSameBytes(rec->AVInfo, av);

    CLIENTOSINFO os = Filled<CLIENTOSINFO>();
    // Of the OS part, only OsPlatform is written, again cut to 2.
    os.OsPlatform = 2;
    ExpectSameBytes(rec->OSInfo, os);
  }
}

}  // namespace
