// The small exports around the catalogues: device search suggestions (93),
// the password-in-use check (104), the custom applications through 63 and
// 287, the update-URL stubs and the releases (70, 126).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "acadmnst/tables.h"
#include "catalogue_test_util.h"
#include "customapp_test_util.h"
#include "device_catalogue_data.h"
#include "grppol/schema.h"
#include "shared/dbcipher.h"
#include "internal/dbhandles.h"
#include "polsett/devices/device_records.h"
#include "polsett/firewall/firewall_records.h"
#include "polsett_fixture.h"
#include "polsett/polsett.h"

namespace {

using Names = std::vector<std::string>;

// --- Search suggestions.

class SearchTest : public polsett_test::PolsettTest {
 protected:
  // Only the three device types the rows use get fixed names; the else branch keeps every other
  // type's name. The expected lists can then name the types: 14 is 'Removable', 3 is 'CD' and 1 is
  // 'Media'.
  void SetUp() override {
    PolsettTest::SetUp();
    ASSERT_TRUE(control_test::RegisterDeviceCatalogue());
    Exec("update DcGlobalDevTypes set DevTypeName = case DevTypeId when 14 then 'Removable' when 3 "
         "then 'CD' when 1 then 'Media' else DevTypeName end;");
    // Devices 1 and 3 are authorised (AuthenticationStatus 1), device 2 not.
    Exec("insert into DcGlobalDevices (DeviceId,DeviceName,DevTypeId,VendorId,ProductId,SerialNo,"
         "ComputerName,ComputerGuid,AuthenticationStatus,ModelName,AddedAs) values "
         "(1,'Stick',14,1,2,'S1','PC-A','g',1,'M1',1), (2,'Disc',3,1,2,'S2','PC-B','g',2,'M2',1), "
         "(3,'Card',14,1,2,'S3','PC-A','g',1,'M3',1);");
    // The one enumerated device sits on its own computer, PC-C, with type 1. Mode 1's names
    // ("Media", "PC-C", "Phone") therefore share nothing with the global rows.
    Exec("insert into DcEnumDevices (EnumDevId,DeviceName,DevTypeId,VendorId,ProductId,SerialNo,"
         "ComputerName,ComputerGuid) values (1,'Phone',1,1,2,'S9','PC-C','g');");
  }

  // The output starts as {"stale"} and no expected list holds that name, so each case also proves
  // the call empties the vector before filling it. The "NoExceptions" case expects {}.
  Names Search(const std::string& strIds, DWORD dwMode, DWORD* pdwError) {
    Names vtNames = {"stale"};
    EXPECT_TRUE(DBGetDCSearchData(strIds, dwMode, &vtNames, pdwError)) << *pdwError;
    // Results are compared after sorting because the order they come back in is not checked. Byte
    // order puts "CD" before "Card", since 'D' (0x44) is below 'a' (0x61), and the expected lists
    // are written in that order.
    std::sort(vtNames.begin(), vtNames.end());
    return vtNames;
  }
};

struct SearchCase {
  const char* pszName;
  DWORD dwMode;
  const char* pszIds;
  Names vtExpected;
};

class SearchModeTest : public SearchTest, public ::testing::WithParamInterface<SearchCase> {};

// The error starts at 99, so reading 0 afterwards proves the call wrote it on success.
TEST_P(SearchModeTest, CollectsTheNames) {
  DWORD dwError = 99;
  EXPECT_EQ(Search(GetParam().pszIds, GetParam().dwMode, &dwError), GetParam().vtExpected);
  EXPECT_EQ(dwError, 0u);
}

// Mode 0 gives each distinct device, model, computer and type name of all global devices. PC-A and
// Removable appear once each, though two devices carry them. Mode 2 gives the device, type and
// computer names of the listed ids only, without models, and lists device 2 although it is not
// authorised. Mode 3 gives the authorised devices 1 and 3 less the listed ids, so "( 3 )" leaves
// Stick, Removable and PC-A. Spaces inside the list are accepted. An empty list in mode 2, or mode
// 7, yields nothing but still succeeds with 0.
INSTANTIATE_TEST_SUITE_P(
    Modes, SearchModeTest,
    ::testing::Values(
        SearchCase{"Global", 0, "", {"CD", "Card", "Disc", "M1", "M2", "M3", "PC-A", "PC-B", "Removable", "Stick"}},
        SearchCase{"Enumerated", 1, "", {"Media", "PC-C", "Phone"}},
        SearchCase{"Exceptions", 2, "(1, 2)", {"CD", "Disc", "PC-A", "PC-B", "Removable", "Stick"}},
        SearchCase{"NoExceptions", 2, "", {}},
        SearchCase{"EmptyParentheses", 2, " ( ) ", {}},
        SearchCase{"AllAuthorised", 3, "", {"Card", "PC-A", "Removable", "Stick"}},
        SearchCase{"AuthorisedBut", 3, "( 3 )", {"PC-A", "Removable", "Stick"}},
        SearchCase{"UnknownMode", 7, "", {}}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.pszName); });

// An id list that is not a plain list of numbers never reaches the
// statement.
class SearchRefusalTest : public SearchTest, public ::testing::WithParamInterface<const char*> {};

// Each malformed list is refused in both modes that take a list, with code 1. The vector keeps
// "kept", unlike the success path that empties it, and the global table still holds its three
// rows.
TEST_P(SearchRefusalTest, IsRefusedWithNothingRun) {
  Names vtNames = {"kept"};
  DWORD dwError = 99;
  EXPECT_FALSE(DBGetDCSearchData(GetParam(), 2, &vtNames, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBGetDCSearchData(GetParam(), 3, &vtNames, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(vtNames, Names{"kept"});
  EXPECT_EQ(Count("select count(*) from DcGlobalDevices;"), 3);
}

// The lists cover text after the list, a second statement, a large number, a trailing comma,
// missing parentheses, ids without a comma, a negative id and an extra closing parenthesis.
INSTANTIATE_TEST_SUITE_P(Lists, SearchRefusalTest,
                         ::testing::Values("(1) union select name from sqlite_master",
                                           "(1);drop table DcGlobalDevices", "(70000)", "(1,)",
                                           "1,2", "(1 2)", "(-1)", "(1))"));

// With no error pointer the call only returns FALSE. A null output vector gives code 1.
TEST_F(SearchTest, NullArgumentsAreRefused) {
  Names vtNames;
  EXPECT_FALSE(DBGetDCSearchData("", 0, &vtNames, nullptr));
  DWORD dwError = 99;
  EXPECT_FALSE(DBGetDCSearchData("", 0, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
}

// Dropping the enumerated table makes mode 1's query fail. The log line names DBGetSearchData, not
// the export's own name, so log searches must use that name.
TEST_F(SearchTest, DatabaseErrorGives1) {
  Exec("drop table DcEnumDevices;");
  Names vtNames;
  DWORD dwError = 99;
  EXPECT_FALSE(DBGetDCSearchData("", 1, &vtNames, &dwError));
  EXPECT_EQ(dwError, 1u);
  const std::string strLog = NewLog();
  EXPECT_NE(strLog.find("Query failed (Error -> "), std::string::npos);
  EXPECT_NE(strLog.find("DBGetSearchData"), std::string::npos);
}

// --- Passwords in use.

std::string Stored(const std::u16string& wstrPlain) {
  // Encrypts the text and encodes the cipher text with the catalogue helper. Both password tables
  // are filled with values in this form.
  std::u16string wstrCipher;
  EXPECT_TRUE(EncryptDataW(wstrPlain.c_str(), wstrCipher));
  return catalogue_test::Encoded(wstrCipher);
}

class PasswordTest : public polsett_test::PolsettTest {
 protected:
  void SetUp() override {
    PolsettTest::SetUp();
    DWORD dwError = 0;
    ASSERT_TRUE(CreatePolicySettingTable(&Db(), POLSETT_TABLE_ID_GENERAL_SETTINGS, &dwError));
  }

  // Values are given by position: policy id, 1, the stored password, then seven zeros. The
  // statement therefore depends on the table's column order.
  void AddPolicyPassword(int nPolicy, const std::string& strStored) {
    Exec("insert into GeneralSettings values (" + std::to_string(nPolicy) + ", 1, '" + strStored +
         "', 0, 0, 0, 0, 0, 0, 0);");
  }

  // The web console users live in the admin settings database, opened here on its own handle. The
  // table is created if needed and emptied first, so each call replaces the whole user list. An
  // empty list leaves an empty table, not a missing one. Users are named u1, u2 and so on.
  void SetWebConsolePasswords(const std::vector<std::u16string>& vtPlain) {
    dbscope::CSqliteFile admin;
    DWORD dwError = 0;
    ASSERT_TRUE(admin.Open(DB_TYPE_ADMIN_SETTINGS, &dwError)) << dwError;
    ASSERT_TRUE(CreateAdminSettTable(admin.get(), TABLE_ID_WEBCON_USERS, &dwError)) << dwError;
    admin.get()->runStatement("delete from WebConUsers;");
    int nUser = 0;
    for (const std::u16string& wstrPlain : vtPlain) {
      admin.get()->runStatement(("insert into WebConUsers values ('u" + std::to_string(++nUser) +
                                 "', 'g', '" + Stored(wstrPlain) +
                                 "', 0, 0, 0, 'e', 't', 0, 0, 0, 0);")
                                    .c_str());
    }
  }
};

struct PasswordCase {
  const char* pszName;
  DWORD dwMode;
  const char16_t* pwszPassword;
  bool bResult;
  DWORD dwError;
  BYTE byExists;
};

class PasswordCaseTest : public PasswordTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordCaseTest, Answers) {
  AddPolicyPassword(0, Stored(u"template"));
  AddPolicyPassword(2, Stored(u"alpha"));
  AddPolicyPassword(3, Stored(u"Beta\u00e9"));
  SetWebConsolePasswords({u"console"});
  const PasswordCase& c = GetParam();
  BYTE byExists = 7;
  DWORD dwError = 99;
  EXPECT_EQ(DBValidatePassword(c.dwMode, c.pwszPassword, &byExists, &dwError), c.bResult);
  EXPECT_EQ(dwError, c.dwError);
  EXPECT_EQ(byExists, c.byExists);
  EXPECT_EQ(NewLog().find("Beta"), std::string::npos);  // never logged
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordCaseTest,
    ::testing::Values(PasswordCase{"PolicyFound", 1, u"Beta\u00e9", true, 0, 1},
                      PasswordCase{"CaseMatters", 1, u"beta\u00e9", true, 0, 0},
                      PasswordCase{"PolicyZeroNeverCompared", 1, u"template", true, 0, 0},
                      PasswordCase{"ConsoleFound", 2, u"console", true, 0, 1},
                      PasswordCase{"ConsoleNotFound", 2, u"alpha", true, 0, 0},
                      PasswordCase{"OtherModeRefused", 3, u"alpha", false, 1, 0}),
    [](const ::testing::TestParamInfo<PasswordCase>& info) { return std::string(info.param.pszName); });

// When policy 0 is the only row, or the console user table is empty, the call returns FALSE with
// code 11. A search that has rows but no match returns TRUE with 0 instead.
TEST_F(PasswordTest, OnlyPolicyZeroGives11) {
  AddPolicyPassword(0, Stored(u"template"));
  BYTE byExists = 7;
  DWORD dwError = 99;
  EXPECT_FALSE(DBValidatePassword(1, u"template", &byExists, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(byExists, 0);
  SetWebConsolePasswords({});
  EXPECT_FALSE(DBValidatePassword(2, u"template", &byExists, &dwError));
  EXPECT_EQ(dwError, 11u);
}

// A row that cannot be decrypted fails the whole call with code 1, even though a later row holds
// the matching "alpha".
TEST_F(PasswordTest, UndecipherableRowGives1) {
  AddPolicyPassword(2, catalogue_test::Encoded(u"not a cipher text!"));
  AddPolicyPassword(3, Stored(u"alpha"));
  BYTE byExists = 7;
  DWORD dwError = 99;
  EXPECT_FALSE(DBValidatePassword(1, u"alpha", &byExists, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_NE(NewLog().find("DecryptDataW() failed..."), std::string::npos);
}

// Without an error pointer, byExists stays 7. A null password or a null byExists pointer gives
// code 1, and byExists stays untouched.
TEST_F(PasswordTest, NullArgumentsAreRefused) {
  BYTE byExists = 7;
  EXPECT_FALSE(DBValidatePassword(1, u"x", &byExists, nullptr));
  EXPECT_EQ(byExists, 7);
  DWORD dwError = 99;
  EXPECT_FALSE(DBValidatePassword(1, nullptr, &byExists, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 99;
  EXPECT_FALSE(DBValidatePassword(1, u"x", nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(byExists, 7);
}

// --- Custom applications through the exports.

using UtilityTest = customapp_test::CustomAppTest;

TEST_F(UtilityTest, AddedApplicationComesBackWithItsSignatures) {
  CUSTOMIZED_APPLICATION app = customapp_test::App(u"Editor", 2, u"editor.exe");
  app.vtSignatures = {customapp_test::Sig(4)};
  DWORD dwError = 99;
  ASSERT_TRUE(DBAddCustomApplication(&app, &dwError)) << dwError;
  EXPECT_EQ(dwError, 0u);
  std::vector<CUSTOMIZED_APPLICATION> vtApps;
  ASSERT_TRUE(DBGetGlobalCustomAppCtrlData(&vtApps, &dwError)) << dwError;
  ASSERT_EQ(vtApps.size(), 1u);
  EXPECT_EQ(catalogue_test::Wide(vtApps[0].ApplicationName), u"Editor");
  ASSERT_EQ(vtApps[0].vtSignatures.size(), 1u);
  // The whole signature record is compared byte for byte, so every byte of it must survive the
  // store-and-read round trip.
  EXPECT_EQ(std::memcmp(&vtApps[0].vtSignatures[0], &app.vtSignatures[0], sizeof(CUSTOM_APP_SIGNATURE)), 0);
}

// With no error pointer the call only returns FALSE. A null application or a null output vector
// gives code 1. No refused call creates the AppCtrlCustomApps table.
TEST_F(UtilityTest, CustomApplicationExportsRefuseNulls) {
  CUSTOMIZED_APPLICATION app = customapp_test::App(u"Editor", 1);
  std::vector<CUSTOMIZED_APPLICATION> vtApps;
  EXPECT_FALSE(DBAddCustomApplication(&app, nullptr));
  EXPECT_FALSE(DBGetGlobalCustomAppCtrlData(&vtApps, nullptr));
  DWORD dwError = 99;
  EXPECT_FALSE(DBAddCustomApplication(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 99;
  EXPECT_FALSE(DBGetGlobalCustomAppCtrlData(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(Db().hasTable("AppCtrlCustomApps"));
}

// With an error pointer, Add, Edit and Delete accept null data and report TRUE with 0, as does Get
// with a data pointer. Get refuses a null data pointer without writing the error, which stays 99.
// Every call without an error pointer returns FALSE.
TEST(UpdateUrlStubs, SucceedWithoutData) {
  int nData = 0;
  DWORD dwError = 99;
  EXPECT_TRUE(GetUpdateURL(&nData, &dwError));
  EXPECT_EQ(dwError, 0u);
  dwError = 99;
  EXPECT_TRUE(AddUpdateURL(nullptr, &dwError));
  EXPECT_EQ(dwError, 0u);
  dwError = 99;
  EXPECT_TRUE(EditUpdateURL(nullptr, nullptr, &dwError));
  EXPECT_EQ(dwError, 0u);
  dwError = 99;
  EXPECT_TRUE(DeleteUpdateURL(nullptr, &dwError));
  EXPECT_EQ(dwError, 0u);
  dwError = 99;
  EXPECT_FALSE(GetUpdateURL(nullptr, &dwError));
  EXPECT_EQ(dwError, 99u);
  EXPECT_FALSE(GetUpdateURL(&nData, nullptr));
  EXPECT_FALSE(AddUpdateURL(&nData, nullptr));
  EXPECT_FALSE(EditUpdateURL(&nData, &nData, nullptr));
  EXPECT_FALSE(DeleteUpdateURL(&nData, nullptr));
}

// --- Releases: AddressSanitizer reports a wrong or missing release.

TEST(Releases, FreePointerExReleasesEveryKind) {
  // The second argument selects the type released: 0 is a vector of CUSTOM_APP_ENTRY, 1 a global
  // device list, 2 a device-type list, 3 a computer list, 4 a vector of firewall exceptions and 5
  // a vector of strings. Nested vectors are filled so their inner heap blocks must be released
  // along with the outer object.
  auto* pApps = new std::vector<CUSTOM_APP_ENTRY>(3);
  FreePointerEx(pApps, 0);

  auto* pByName = new DC_GLOBAL_DEVICE_LIST;
  pByName->vtDevices.resize(4);
  FreePointerEx(pByName, 1);

  auto* pByType = new DC_DEVTYPE_DEVICE_LIST;
  pByType->vtDevices.resize(2);
  pByType->vtDevices[1].vtDevices.resize(3);
  FreePointerEx(pByType, 2);

  auto* pByComputer = new DC_COMPUTER_DEVICE_LIST;
  pByComputer->vtDevices.resize(2);
  pByComputer->vtDevices[0].vtDevices.resize(5);
  FreePointerEx(pByComputer, 3);

  auto* pExceptions = new std::vector<FIREWALL_EXCEPTION>(2);
  (*pExceptions)[0].vtICMPSettings.resize(4);
  (*pExceptions)[1].vtICMPSettings.resize(1);
  FreePointerEx(pExceptions, 4);

  // Only the long first string owns a heap block; "b" fits in the string's own storage.
  auto* pTexts = new std::vector<std::string>{"a text long enough to live on the heap", "b"};
  FreePointerEx(pTexts, 5);

  // Kind 99 must still release the DWORD without a report. A null pointer is accepted with a known
  // kind.
  FreePointerEx(new DWORD(5), 99);
  FreePointerEx(nullptr, 1);
}

// FreePointer takes the pointer's address, releases the memory and sets the pointer to null. A
// second call on the same variable then finds null, and a null address is also accepted.
TEST(Releases, FreePointerClearsThePointer) {
  void* pMemory = new DWORD(5);
  FreePointer(&pMemory);
  EXPECT_EQ(pMemory, nullptr);
  FreePointer(&pMemory);
  FreePointer(nullptr);
}

}  // namespace
