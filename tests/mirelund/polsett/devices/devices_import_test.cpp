// The import merge of a policy export file's device catalogue, run as the
// policy import runs it: the file attached to a connection of its own on
// "rizuvu.db" as "ImportedDB", opened once more as the source, inside one
// "BEGIN IMMEDIATE TRANSACTION;".
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "devices_fixture.h"
#include "import_session.h"
#include "grppol/schema.h"
#include "installation_env.h"
#include "internal/internal.h"
#include "polsett/devices/devices.h"
#include "polsett/polsett.h"

namespace polsett_test {
namespace {

namespace fs = std::filesystem;
using DeviceVector = std::vector<DC_GLOBAL_DEVICE_INFO>;

// The file's device table as releases before AddedAs, and before
// EncryptionType, wrote it.
constexpr char kTableWithoutEncryption[] =
    "create table DcGlobalDevices (DeviceId integer PRIMARY KEY NOT NULL,DeviceName varchar,"
    "DevTypeId integer NOT NULL,DevGuid varchar,Description varchar,VendorId integer NOT NULL,"
    "VendorName varchar,ProductId integer NOT NULL,ProductName varchar,SerialNo varchar NOT NULL,"
    "Size integer,ComputerName varchar NOT NULL,ComputerGuid varchar NOT NULL,DetectTime bigint,"
    "AuthenticationStatus integer NOT NULL,ModelName varchar,AddedAs integer NOT NULL);";

// Turns UTF-16 text into CppSQLite3's encoded blob text so it can be quoted into an insert into
// the older file's blob columns. The byte count is the character count times two.
std::string EncodedWide(const std::u16string& text) {
  CppSQLite3BlobBuffer blob;
  blob.setBinary(reinterpret_cast<const unsigned char*>(text.data()),
                 static_cast<int>(text.size() * sizeof(char16_t)));
  return blob.getEncoded();
}

// Selects the device table MakeFile creates: the current schema, the one without EncryptionType,
// or the older DevCtrlDevInfo table.
enum class FileKind { Current, WithoutEncryption, Older };

class DeviceImportTest : public DevicesTest {
 protected:
  void SetUp() override {
    DevicesTest::SetUp();
    if (HasFatalFailure()) return;
    path_ = mirelund_test::ServerEnvironment::Base() / "export.db";
    // Each test starts with export.db removed, so a file left behind by an earlier run cannot be
    // merged.
    fs::remove(path_);
  }
  void TearDown() override {
    // The test's own connection is closed before the file is removed.
    file_.close();
    fs::remove(path_);
    DevicesTest::TearDown();
  }

  // The export file, made with the schema creators, with policies 1 to 9.
  void MakeFile(FileKind eKind) {
    file_.open(path_.c_str());
    file_.enableForeignKeys();
    DWORD dwError = 0;
    ASSERT_TRUE(CreateTableIfNotExists(&file_, &dwError, TABLE_ID_POLICY));
    for (DWORD dwId : {GLOBAL_TABLE_ID_DC_GLOBAL_DEV_CAT, GLOBAL_TABLE_ID_DC_GLOBAL_DEV_TYPES})
      ASSERT_TRUE(CreateGlobalTable(&file_, dwId, &dwError));
    ASSERT_TRUE(CreatePolicySettingTable(&file_, POLSETT_TABLE_ID_DC_DEV_EXCEPTIONS, &dwError));
    // Only the device table differs by kind. Categories, types, the exception table and policies
    // are the same for all three kinds.
    if (eKind == FileKind::Current)
      ASSERT_TRUE(CreateGlobalTable(&file_, GLOBAL_TABLE_ID_DC_GLOBAL_DEVICES, &dwError));
    else if (eKind == FileKind::WithoutEncryption)
      file_.runStatement(kTableWithoutEncryption);
    else
      file_.runStatement(
          "create table DevCtrlDevInfo (GUID varchar, DeviceSerialNo blob, "
          "DeviceName blob, Manufacturer blob, DeviceSize integer, "
          "DeviceStatus integer);");
    file_.runStatement("insert into DcGlobalDevCat values (1, 'Storage');");
    // The file's type table names types 1 and 14, and a read device takes its DevTypeName from
    // here.
    file_.runStatement(
        "insert into DcGlobalDevTypes values (1, 'USB Storage', 7, 1), "
        "(14, 'Mobile phone', 7, 1);");
    // Foreign keys are on for this connection, so the policies must exist before the tests insert
    // exceptions that refer to them.
    for (int nId = 1; nId <= 9; ++nId)
      FileExec("insert into policy values (" + std::to_string(nId) + ", 0, 'name-" +
               std::to_string(nId) + "', NULL, 'file-guid', 'x', 'x', NULL);");
  }
  void FileExec(const std::string& strSql) { file_.runStatement(strSql.c_str()); }
  std::string FileText(const std::string& strSql) {
    CppSQLite3Table t = file_.loadTable(strSql.c_str());
    if (t.numRows() == 0) return "<none>";
    return t.fieldText(0) != nullptr ? t.fieldText(0) : "<null>";
  }
  // A device row of the file (the columns every release has).
  void AddFileDevice(int nId, const std::string& strName, int nType, const std::string& strSerial,
                     int nStatus = 1) {
    // Vendor and product ids 4660 and 22136, computer PC-F/guid-f, and DevGuid "g-" plus the
    // serial are fixed. AddedAs is given only when the table has that column.
    FileExec(
        "insert into DcGlobalDevices (DeviceId,DeviceName,DevTypeId,DevGuid,VendorId,"
        "ProductId,SerialNo,ComputerName,ComputerGuid,AuthenticationStatus" +
        std::string(HasAddedAs() ? ",AddedAs" : "") + ") values (" + std::to_string(nId) + ", '" +
        strName + "', " + std::to_string(nType) + ", 'g-" + strSerial + "', 4660, 22136, '" +
        strSerial + "', 'PC-F', 'guid-f', " + std::to_string(nStatus) +
        (HasAddedAs() ? ", 1" : "") + ");");
  }
  bool HasAddedAs() {
    return file_
               .loadTable(
                   "select * from pragma_table_info('DcGlobalDevices') where "
                   "name='AddedAs';")
               .numRows() > 0;
  }
  // A catalogue device of "rizuvu.db" with the keys AddFileDevice gives.
  void AddKnown(int nId, const std::string& strName, int nType, const std::string& strSerial,
                int nStatus = 1) {
    // Gives the catalogue device the same serial, DevGuid, vendor and product as the file row with
    // that serial, so the merge matches the two. The vendor and product ids are set by a separate
    // update.
    AddDevice(StoredDevice(nId, strName, nType, "PC-A", "guid-a", nStatus)
                  .Serial(strSerial)
                  .Guid("g-" + strSerial));
    Exec("update DcGlobalDevices set VendorId=4660, ProductId=22136 where DeviceId=" +
         std::to_string(nId) + ";");
  }

  // The import's part: connection, attachment, transaction, the calls.
  struct Merge : ImportSession {
    // Holds the devices read from the file. The Add and Change steps then work on this same
    // vector.
    DeviceVector vtDevices;
  };
  void Begin(Merge& m) {
    // The test's connection to the file is closed before the session opens it and reopened in End,
    // so only the session touches the file during the merge.
    file_.close();
    m.Begin(path_);
  }
  // Reads the file's devices, adds the new ones to the catalogue, then rewrites ids in the
  // attached file. Change depends on the ids that Add settled, so the order matters. Each step
  // keeps its own result and error value.
  void RunCurrent(Merge& m) {
    m.bRead = GetGlobalDeviceInfoEx(m.source, m.vtDevices, &m.dwRead);
    m.bAdd = AddDeviceInfoEx(m.rizuvu, m.vtDevices, &m.dwAdd);
    m.bChange = ChangeDeviceInfoEx(&m.dwChange, m.rizuvu, "ImportedDB", m.vtDevices);
  }
  void End(Merge& m, bool bCommit) {
    m.End(bCommit);
    file_.open(path_.c_str());
  }
  // The whole merge of a current file, committed.
  void MergeCurrent(Merge& m) {
    Begin(m);
    RunCurrent(m);
    End(m, true);
    // A committed merge has to pass all three steps with every error value zero.
    EXPECT_TRUE(m.bRead && m.bAdd && m.bChange);
    EXPECT_EQ(m.dwRead + m.dwAdd + m.dwChange, 0u);
  }

  fs::path path_;
  CppSQLite3DB file_;
};

TEST_F(DeviceImportTest, AKnownDeviceTakesTheCataloguesIdInTheFileAndItsExceptions) {
  AddKnown(12, "phone", 14, "s-1");
  MakeFile(FileKind::Current);
  AddFileDevice(3, "phone", 14, "s-1");
  FileExec("insert into DcDevExceptions values (4, 3, 2);");
  Merge m;
  MergeCurrent(m);
  // File device 3 matched catalogue device 12 on its keys. The file's device and its exception are
  // renumbered to 12, and the catalogue gains no row.
  EXPECT_EQ(FileText("select group_concat(DeviceId) from DcGlobalDevices;"), "12");
  EXPECT_EQ(FileText("select PolicyId||','||DeviceId||','||Permissions from DcDevExceptions;"),
            "4,12,2");
  EXPECT_EQ(Count("select count(*) from DcGlobalDevices;"), 1);
  EXPECT_NE(NewLog().find("Device Id (old::3), (new::12)."), std::string::npos);
}

TEST_F(DeviceImportTest, NewDevicesGetFreeIdsAndKnownOnesTheCataloguesStatus) {
  AddKnown(1, "refused here", 14, "s-refused", 2);
  AddEnumerated(StoredDevice(5, "reported", 14, "PC", "g").Serial("s-new").Guid("g-s-new"));
  Exec("update DcEnumDevices set VendorId=4660, ProductId=22136;");
  Exec("insert into DcGlobalMisc values (1, 1);");
  MakeFile(FileKind::Current);
  AddFileDevice(7, "refused here", 14, "s-refused", 1);
  AddFileDevice(8, "new", 14, "s-new", 1);
  FileExec("insert into DcDevExceptions values (2, 7, 1), (2, 8, 1), (3, 8, 4);");
  Merge m;
  MergeCurrent(m);
  // Id 1 is taken, so the new device gets 2.
  EXPECT_EQ(Text("select SerialNo from DcGlobalDevices where DeviceId=2;"), "s-new")
      << "the new device takes the next free id";
  EXPECT_EQ(FileText("select group_concat(DeviceId||':'||AuthenticationStatus) from (select * "
                     "from DcGlobalDevices order by DeviceId);"),
            "1:2,2:1")
      << "the known device takes the catalogue's status, the new one keeps the file's";
  EXPECT_EQ(FileText("select group_concat(PolicyId||':'||DeviceId) from DcDevExceptions;"),
            "2:2,3:2")
      << "the known device is refused here, so its exception goes";
  // The catalogued device with serial s-new loses its enumerated row, and the summary count drops
  // to 0.
  EXPECT_EQ(Count("select count(*) from DcEnumDevices;"), 0);
  EXPECT_EQ(Count("select EnumDevCount from DcGlobalMisc;"), 0);
  EXPECT_NE(NewLog().find("Device (7) is unauthorized, so removed from exception list."),
            std::string::npos);
}

TEST_F(DeviceImportTest, ATakenUsbNameIsNumberedAndAnUnfitOneIsSkippedWithItsExceptions) {
  // This 199-character name is already taken in the catalogue, and its numbered form does not fit.
  // Device 6 is therefore skipped and its exception dropped.
  const std::string strLong(199, 'L');
  AddKnown(1, "Stick", 1, "s-a");
  AddKnown(2, "Stick_1", 1, "s-b");
  AddKnown(3, strLong, 1, "s-c");
  MakeFile(FileKind::Current);
  AddFileDevice(5, "Stick", 1, "s-new");
  AddFileDevice(6, strLong, 1, "s-long");
  FileExec("insert into DcDevExceptions values (2, 5, 1), (2, 6, 1);");
  Merge m;
  MergeCurrent(m);
  // "Stick" and "Stick_1" are both taken, so the new device becomes "Stick_2". It gets id 4, after
  // the three known devices.
  EXPECT_EQ(Text("select DeviceName from DcGlobalDevices where SerialNo='s-new';"), "Stick_2");
  EXPECT_EQ(Count("select count(*) from DcGlobalDevices where SerialNo='s-long';"), 0);
  EXPECT_EQ(FileText("select group_concat(DeviceId||':'||DeviceName) from DcGlobalDevices;"),
            "4:Stick_2");
  EXPECT_EQ(FileText("select group_concat(PolicyId||':'||DeviceId) from DcDevExceptions;"), "2:4");
  const std::string log = NewLog();
  EXPECT_NE(log.find("Name problem"), std::string::npos);
  EXPECT_NE(log.find("Device Id (old::6) not matcehed in new id vector."), std::string::npos);
}

TEST_F(DeviceImportTest, AFileWithoutEncryptionTypeGivesHundredAndKeepsItsColumns) {
  MakeFile(FileKind::WithoutEncryption);
  AddFileDevice(3, "phone", 14, "s-1");
  Merge m;
  MergeCurrent(m);
  ASSERT_EQ(m.vtDevices.size(), 1u);
  // Without an EncryptionType column the read device carries 100. The catalogue stores 100 with
  // AddedAs 1.
  EXPECT_EQ(+m.vtDevices[0].EncryptionType, 100);
  EXPECT_EQ(Text("select EncryptionType||'/'||AddedAs from DcGlobalDevices;"), "100/1");
  // The file device's id 3 becomes 1, the first free catalogue id.
  EXPECT_EQ(FileText("select DeviceId||'/'||AddedAs from DcGlobalDevices;"), "1/1");
  const std::string log = NewLog();
  EXPECT_NE(log.find("No device added in exception."), std::string::npos);
  EXPECT_NE(log.find("Column not exist (ImportedDB.DcGlobalDevices: EncryptionType)."),
            std::string::npos);
}

TEST_F(DeviceImportTest, TextsLongerThanTheirFieldsAreCutAndReported) {
  MakeFile(FileKind::Current);
  AddFileDevice(3, "phone", 14, "s-1");
  FileExec("update DcGlobalDevices set ComputerName='" + std::string(300, 'c') + "';");
  CppSQLite3DB source;
  source.open(path_.c_str());
  DeviceVector vtDevices(1);  // emptied first
  DWORD dwError = 99;
  ASSERT_TRUE(GetGlobalDeviceInfoEx(source, vtDevices, &dwError));
  EXPECT_EQ(dwError, 0u);
  ASSERT_EQ(vtDevices.size(), 1u);
  // The 300-character computer name is cut to 259 characters and the cut is logged, while the read
  // still succeeds.
  EXPECT_EQ(std::string(vtDevices[0].ComputerName), std::string(259, 'c'));
  EXPECT_STREQ(vtDevices[0].DevTypeName, "Mobile phone");
  // A null EncryptionType in the current schema reads as 0, unlike the 100 given when the column
  // is missing.
  EXPECT_EQ(+vtDevices[0].EncryptionType, 0);
  const std::string log = NewLog();
  EXPECT_NE(log.find("StringCchCopy failed for DeviceInfo.szCompName."), std::string::npos);
  EXPECT_NE(log.find("(DcGlobalDevices.Description) is NULL."), std::string::npos);
}

TEST_F(DeviceImportTest, OlderFilesAddTheFirstOfTwoDevicesWithTheSameGuid) {
  MakeFile(FileKind::Older);
  // The non-ASCII character checks that the wide blob text comes out of the catalogue as UTF-8.
  const std::u16string name = u"Stick \u00fc";
  for (const char* pszSerial : {"s-1", "s-2"})
    FileExec("insert into DevCtrlDevInfo values ('old-guid', '" + EncodedWide(u"serial") + "', '" +
             EncodedWide(name + std::u16string(pszSerial, pszSerial + 3)) + "', '" +
             EncodedWide(u"vendor") + "', 64, 2);");
  // A row of nothing but nulls is read as a device with empty texts and zero size and status, and
  // each null is logged.
  FileExec("insert into DevCtrlDevInfo values ('null-texts', NULL, NULL, NULL, NULL, NULL);");
  Merge m;
  Begin(m);
  // Older files go through their own read and add pair, with no id rewrite step.
  m.bRead = GetGlobalDevInfoFrmLwrVersionOfORV(m.vtDevices, &m.dwRead, m.source);
  m.bAdd = AddDevInfoFrmLwrVersionOfORV(m.rizuvu, m.vtDevices, &m.dwAdd);
  End(m, true);
  ASSERT_TRUE(m.bRead && m.bAdd);
  // All three rows are read, but the second row with GUID old-guid is not added, so the catalogue
  // holds two devices.
  ASSERT_EQ(m.vtDevices.size(), 3u);
  EXPECT_EQ(+m.vtDevices[0].EncryptionType, 100);
  // Older rows are read as type 1 with EncryptionType 100.
  EXPECT_EQ(+m.vtDevices[0].DevTypeId, 1);
  EXPECT_EQ(Text("select group_concat(DeviceName||'/'||SerialNo||'/'||VendorName||'/'||Size||'/'||"
                 "AuthenticationStatus, '|') from DcGlobalDevices;"),
            "Stick \xc3\xbcs-1/serial/vendor/64/2|///0/0");
  const std::string log = NewLog();
  EXPECT_NE(log.find("Device (Dev GUID:: old-guid) already exist"), std::string::npos);
  EXPECT_NE(log.find("(DevCtrlDevInfo.DeviceName) is NULL."), std::string::npos);
}

TEST_F(DeviceImportTest, ARollbackLeavesBothFilesAsTheyWere) {
  AddKnown(12, "phone", 14, "s-1");
  MakeFile(FileKind::Current);
  AddFileDevice(3, "phone", 14, "s-1");
  AddFileDevice(4, "new", 14, "s-2");
  FileExec("insert into DcDevExceptions values (4, 3, 2);");
  Merge m;
  Begin(m);
  RunCurrent(m);
  ASSERT_TRUE(m.bRead && m.bAdd && m.bChange);
  // Without a commit, both the catalogue and the attached file keep their rows and ids.
  End(m, false);
  EXPECT_EQ(Text("select group_concat(DeviceId) from DcGlobalDevices;"), "12");
  EXPECT_EQ(FileText("select group_concat(DeviceId) from DcGlobalDevices;"), "3,4");
  EXPECT_EQ(FileText("select PolicyId||','||DeviceId from DcDevExceptions;"), "4,3");
}

TEST_F(DeviceImportTest, RewritingWithoutDevicesGivesElevenAndAMissingDeviceOne) {
  MakeFile(FileKind::Current);
  AddFileDevice(3, "phone", 14, "s-1");
  FileExec("insert into DcDevExceptions values (4, 3, 2);");
  Merge m;
  Begin(m);
  DWORD dwError = 0;
  // With no devices the rewrite still succeeds and leaves 11 in the error.
  EXPECT_TRUE(ChangeDeviceInfoEx(&dwError, m.rizuvu, "ImportedDB", m.vtDevices));
  EXPECT_EQ(dwError, 11u);
  DeviceVector vtUnknown = {NewDevice("absent", 14, "s-absent")};
  // A device with no catalogue match fails the rewrite with 1, which is logged as an invalid
  // scalar query.
  EXPECT_FALSE(ChangeDeviceInfoEx(&dwError, m.rizuvu, "ImportedDB", vtUnknown));
  EXPECT_EQ(dwError, 1u);
  End(m, false);
  EXPECT_NE(NewLog().find("Invalid scalar query"), std::string::npos);
}

}  // namespace
}  // namespace polsett_test
