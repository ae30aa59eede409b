// The custom-application catalogue: adding, reading and writing it back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue_test_util.h"
#include "customapp_test_util.h"
#include "grppol/schema.h"
#include "polsett/catalogues/customapp.h"
#include "polsett/polsett.h"

namespace {

using catalogue_test::Encoded;
using catalogue_test::Wide;
using customapp_test::App;
using customapp_test::CustomAppTest;
using customapp_test::Sig;

// AddCustomApplication stores the whole record but only the first of its two signatures. The
// read-back then hands back the name, process name and type given, with category 5 and subcategory
// 1.
TEST_F(CustomAppTest, NewApplicationIsStoredWholeWithItsFirstSignature) {
  CUSTOMIZED_APPLICATION app = App(u"Editor", 2, u"editor.exe");
  catalogue_test::SetWide(app.ApplicationPath, u"C:\\Tools\\Editor");
  catalogue_test::SetWide(app.Description, u"Edits text");
  app.Submit = 1;
  app.vtSignatures = {Sig(1), Sig(2)};
  // Seeding 99 lets the check below show that success writes 0 into the error, not just leaves it
  // alone.
  DWORD dwError = 99;
  ASSERT_TRUE(AddCustomApplication(&app, &dwError));
  EXPECT_EQ(dwError, 0u);

  EXPECT_EQ(Count("select count(*) from AppCtrlCustomApps;"), 1);
  // Two signatures were passed, yet one row is expected: the add keeps only the first one.
  EXPECT_EQ(Count("select count(*) from AppCtrlCustomAppsSignature;"), 1);
  EXPECT_EQ(Text("select ApplicationPath from AppCtrlCustomApps;"), Encoded(u"C:\\Tools\\Editor"));
  EXPECT_EQ(Text("select Description from AppCtrlCustomApps;"), Encoded(u"Edits text"));
  // Count reads the one row's Submit value as a number, so 1 means the flag set above reached the
  // table.
  EXPECT_EQ(Count("select Submit from AppCtrlCustomApps;"), 1);

  const std::vector<CUSTOMIZED_APPLICATION> apps = Catalogue();
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(Wide(apps[0].ApplicationName), u"Editor");
  EXPECT_EQ(Wide(apps[0].wszProcessName), u"editor.exe");
  EXPECT_EQ(apps[0].dwAppType, 2u);
  EXPECT_EQ(apps[0].CategoryId, 5u);
  EXPECT_EQ(apps[0].SubCategoryId, 1u);
  ASSERT_EQ(apps[0].vtSignatures.size(), 1u);
  // memcmp compares the whole structure, so the first signature must come back exactly as it was
  // passed.
  EXPECT_EQ(std::memcmp(&apps[0].vtSignatures[0], &app.vtSignatures[0], sizeof(CUSTOM_APP_SIGNATURE)), 0);
}

// Two applications with different names carry the same signature. The second add is refused with
// code 10 and logged, and only the first row stays.
TEST_F(CustomAppTest, SignatureStoredUnderAnyApplicationIsRefused) {
  CUSTOMIZED_APPLICATION first = App(u"First", 2);
  first.vtSignatures = {Sig(7)};
  CUSTOMIZED_APPLICATION second = App(u"Second", 2);
  second.vtSignatures = {Sig(7)};
  DWORD dwError = 0;
  ASSERT_TRUE(AddCustomApplication(&first, &dwError));
  EXPECT_FALSE(AddCustomApplication(&second, &dwError));
  EXPECT_EQ(dwError, 10u);
  EXPECT_EQ(Count("select count(*) from AppCtrlCustomApps;"), 1);
  EXPECT_NE(NewLog().find("Application already added"), std::string::npos);
}

// Adding an unsigned application whose name is already stored succeeds with code 0 and adds no
// row.
TEST_F(CustomAppTest, KnownNameAddsNoApplication) {
  CUSTOMIZED_APPLICATION plain = App(u"Tool", 1);
  DWORD dwError = 0;
  ASSERT_TRUE(AddCustomApplication(&plain, &dwError));
  // The second add of the same record returns TRUE, so a known name is not an error.
  ASSERT_TRUE(AddCustomApplication(&plain, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Count("select count(*) from AppCtrlCustomApps;"), 1);
  EXPECT_EQ(Count("select count(*) from AppCtrlCustomAppsSignature;"), 0);

  // Known by signature now: the application gains one, but no second row.
  CUSTOMIZED_APPLICATION signed_ = App(u"Tool", 2);
  // The same name with type 2 and two signatures still adds no second row.
  signed_.vtSignatures = {Sig(3), Sig(4)};
  ASSERT_TRUE(AddCustomApplication(&signed_, &dwError));
  EXPECT_EQ(Count("select count(*) from AppCtrlCustomApps;"), 1);
  // The known row gains a single signature row under its own id, not two.
  EXPECT_EQ(Count("select count(*) from AppCtrlCustomAppsSignature where ApplicationId = "
                  "(select ApplicationId from AppCtrlCustomApps);"),
            1);
}

// Name matching is case-sensitive, so "Notepad" and "notepad" make two rows.
TEST_F(CustomAppTest, NamesDifferingInCaseAreDifferentApplications) {
  DWORD dwError = 0;
  CUSTOMIZED_APPLICATION upper = App(u"Notepad", 1);
  CUSTOMIZED_APPLICATION lower = App(u"notepad", 1);
  ASSERT_TRUE(AddCustomApplication(&upper, &dwError));
  ASSERT_TRUE(AddCustomApplication(&lower, &dwError));
  EXPECT_EQ(Count("select count(*) from AppCtrlCustomApps;"), 2);
}

// Type 2 with no signature is refused with code 1.
TEST_F(CustomAppTest, SignatureApplicationWithoutSignatureIsRefused) {
  CUSTOMIZED_APPLICATION app = App(u"Unsigned", 2);
  DWORD dwError = 0;
  EXPECT_FALSE(AddCustomApplication(&app, &dwError));
  EXPECT_EQ(dwError, 1u);
  // The refusal comes before anything is written, since not even the catalogue table exists
  // afterwards.
  EXPECT_FALSE(Db().hasTable("AppCtrlCustomApps"));
}

TEST_F(CustomAppTest, OlderCatalogueWithoutProcessNamesReadsAsSignatureApplications) {
  // This older layout lacks the ProcessName and AppType columns; the reader must still work on it.
  Exec("create table AppCtrlCustomApps (ApplicationId integer PRIMARY KEY NOT NULL,"
       "SubCategoryId integer NOT NULL,CategoryId integer NOT NULL,ApplicationName blob NOT NULL,"
       "ApplicationPath blob NOT NULL,Description blob ,Submit integer NOT NULL );");
  MakeSignatureTable();
  Exec("insert into AppCtrlCustomApps values (3, 1, 5, '" + Encoded(u"Old") + "', '', NULL, 0);");
  InsertSignatureRow(3, Sig(9));
  const std::vector<CUSTOMIZED_APPLICATION> apps = Catalogue();
  ASSERT_EQ(apps.size(), 1u);
  // With no AppType column the application reads as type 2, with an empty process name.
  EXPECT_EQ(apps[0].dwAppType, 2u);
  EXPECT_EQ(Wide(apps[0].wszProcessName), u"");
  EXPECT_EQ(Wide(apps[0].ApplicationName), u"Old");
  EXPECT_EQ(apps[0].vtSignatures.size(), 1u);
}

TEST_F(CustomAppTest, NullTextsStayEmptyInTheirOwnRecord) {
  // Every column but the id can be NULL here, so an all-NULL row can be stored.
  Exec("create table AppCtrlCustomApps (ApplicationId integer PRIMARY KEY NOT NULL,"
       "SubCategoryId integer,CategoryId integer,ApplicationName blob,ApplicationPath blob,"
       "Description blob,Submit integer,ProcessName blob,AppType integer);");
  MakeSignatureTable();
  Exec("insert into AppCtrlCustomApps values (1, 1, 5, '" + Encoded(u"First") + "', '', NULL, 0, '" +
       Encoded(u"first.exe") + "', 1);");
  // Row 2 is NULL apart from its id. The checks below show it reads as empty texts and zeros
  // rather than keeping row 1's values.
  Exec("insert into AppCtrlCustomApps values (2, NULL, NULL, NULL, '', NULL, 0, NULL, NULL);");
  const std::vector<CUSTOMIZED_APPLICATION> apps = Catalogue();
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(Wide(apps[1].ApplicationName), u"");
  EXPECT_EQ(Wide(apps[1].wszProcessName), u"");
  EXPECT_EQ(apps[1].dwAppType, 0u);
  EXPECT_EQ(apps[1].CategoryId, 0u);
  const std::string log = NewLog();
  // Each NULL text is logged with its table and column.
  EXPECT_NE(log.find("(AppCtrlCustomApps.ApplicationName) is NULL."), std::string::npos);
  EXPECT_NE(log.find("(AppCtrlCustomApps.ProcessName) is NULL."), std::string::npos);
}

// A stored value longer than its field: a text is cut on a character
// boundary (and logged); an opaque signature or version is refused.
struct LongValueCase {
  // Label shown by SCOPED_TRACE when a case fails.
  const char* pszName;
  // Length in UTF-16 units of the stored name, made only of u'n'.
  size_t nNameUnits;
  // Stored signature length in bytes, each byte 0xA1.
  size_t cbSignature;
  // Stored version length in bytes, each byte 0xB2.
  size_t cbVersion;
  // Whether GetGlobalCustomAppCtrlData is expected to return TRUE.
  bool bRead;
  // Error code expected after the read.
  DWORD dwError;
};

TEST_F(CustomAppTest, StoredValuesLongerThanTheirFields) {
  // The cases read a 49-byte signature and a 260-byte version, but refuse 50 and 300 bytes with
  // code 9.
  const LongValueCase cases[] = {
      {"name of 60 characters", 60, 49, 260, true, 0},
      {"signature of 50 bytes", 10, 50, 260, false, 9},
      {"version of 300 bytes", 10, 49, 300, false, 9},
      {"shorter signature and version", 10, 20, 30, true, 0},
  };
  for (const LongValueCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    // Dropping both tables makes every case start from an empty catalogue.
    Exec("drop table if exists AppCtrlCustomAppsSignature; drop table if exists AppCtrlCustomApps;");
    MakeTables();
    Exec("insert into AppCtrlCustomApps values (1, 1, 5, '" +
         Encoded(std::u16string(c.nNameUnits, u'n')) + "', '', NULL, 0, '', 2);");
    const std::vector<unsigned char> signature(c.cbSignature, 0xA1);
    const std::vector<unsigned char> version(c.cbVersion, 0xB2);
    Exec("insert into AppCtrlCustomAppsSignature values (1, '" +
         EncodeBlobText(signature.data(), signature.size()) + "', '" +
         EncodeBlobText(version.data(), version.size()) + "');");
    std::vector<CUSTOMIZED_APPLICATION> apps;
    // The seed 77 shows that both 0 on success and 9 on refusal are written by the read.
    DWORD dwError = 77;
    EXPECT_EQ(GetGlobalCustomAppCtrlData(&Db(), &apps, &dwError), c.bRead);
    EXPECT_EQ(dwError, c.dwError);
    // On refusal the contents of apps are not checked.
    if (!c.bRead) continue;
    ASSERT_EQ(apps.size(), 1u);
    // A long name is cut, not refused: 60 units read back as 49, while 10 units come back whole.
    EXPECT_EQ(Wide(apps[0].ApplicationName), std::u16string(std::min<size_t>(c.nNameUnits, 49), u'n'));
    ASSERT_EQ(apps[0].vtSignatures.size(), 1u);
    const CUSTOM_APP_SIGNATURE& read = apps[0].vtSignatures[0];
    // The last stored byte lands at its own index; for 20 bytes that is Signature[19].
    EXPECT_EQ(read.Signature[c.cbSignature - 1], 0xA1);
    EXPECT_EQ(read.Version[c.cbVersion - 1], 0xB2);
    // When the version is shorter than the field, the byte right after it must be 0, so nothing
    // from earlier data follows it.
    if (c.cbVersion < sizeof(read.Version)) {
      EXPECT_EQ(read.Version[c.cbVersion], 0);
    }
  }
}

// The read appends to the vector instead of replacing it, and fails with code 9 while the table is
// missing.
TEST_F(CustomAppTest, ReadAppendsAndNeedsTheTable) {
  // One default element is already in the vector; it must still be there after the read.
  std::vector<CUSTOMIZED_APPLICATION> apps(1);
  DWORD dwError = 0;
  EXPECT_FALSE(GetGlobalCustomAppCtrlData(&Db(), &apps, &dwError));
  EXPECT_EQ(dwError, 9u);

  CUSTOMIZED_APPLICATION app = App(u"Later", 1);
  ASSERT_TRUE(AddCustomApplication(&app, &dwError));
  ASSERT_TRUE(GetGlobalCustomAppCtrlData(&Db(), &apps, &dwError));
  ASSERT_EQ(apps.size(), 2u);
  // The stored application lands at index 1, after the element that was already there.
  EXPECT_EQ(Wide(apps[1].ApplicationName), u"Later");
}

// WriteCatalogue updates an application whose id is stored and inserts one whose id is not.
TEST_F(CustomAppTest, WriterUpdatesKnownApplicationsAndInsertsNewOnesWhole) {
  CUSTOMIZED_APPLICATION known = App(u"Known", 2, u"known.exe");
  catalogue_test::SetWide(known.ApplicationPath, u"C:\\Known");
  known.vtSignatures = {Sig(1)};
  DWORD dwError = 0;
  ASSERT_TRUE(AddCustomApplication(&known, &dwError));
  std::vector<CUSTOMIZED_APPLICATION> apps = Catalogue();
  ASSERT_EQ(apps.size(), 1u);
  // Only the name, process name and both categories change; the path is left as stored.
  apps[0].SubCategoryId = 2;
  apps[0].CategoryId = 6;
  catalogue_test::SetWide(apps[0].ApplicationName, u"Renamed");
  catalogue_test::SetWide(apps[0].wszProcessName, u"renamed.exe");
  CUSTOMIZED_APPLICATION fresh = App(u"Fresh", 2, u"fresh.exe");
  // The catalogue does not hold id 40, so this record goes in as new under that id.
  fresh.ApplicationId = 40;
  fresh.vtSignatures = {Sig(2), Sig(3)};
  apps.push_back(fresh);

  ASSERT_TRUE(WriteCatalogue(apps, &dwError)) << dwError;
  const std::vector<CUSTOMIZED_APPLICATION> stored = Catalogue();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(Wide(stored[0].ApplicationName), u"Renamed");
  EXPECT_EQ(Wide(stored[0].wszProcessName), u"renamed.exe");
  EXPECT_EQ(stored[0].CategoryId, 6u);
  EXPECT_EQ(stored[0].SubCategoryId, 2u);
  // The updated application keeps its single stored signature.
  EXPECT_EQ(stored[0].vtSignatures.size(), 1u);
  // The path is not returned by Catalogue, so it is checked in the table itself.
  EXPECT_EQ(Text("select ApplicationPath from AppCtrlCustomApps where ApplicationId = " +
                 std::to_string(stored[0].ApplicationId) + ";"),
            Encoded(u"C:\\Known"));
  EXPECT_EQ(stored[1].ApplicationId, 40u);
  EXPECT_EQ(Wide(stored[1].ApplicationName), u"Fresh");
  EXPECT_EQ(stored[1].dwAppType, 2u);
  // Unlike AddCustomApplication, which kept only the first signature, the writer stores both
  // signatures of a new application.
  EXPECT_EQ(stored[1].vtSignatures.size(), 2u);
}

// A new id under a name that is already stored is refused with code 10, and nothing is added.
TEST_F(CustomAppTest, WriterRefusesANewApplicationUnderATakenName) {
  CUSTOMIZED_APPLICATION known = App(u"Known", 1);
  DWORD dwError = 0;
  ASSERT_TRUE(AddCustomApplication(&known, &dwError));
  CUSTOMIZED_APPLICATION twin = App(u"Known", 1);
  twin.ApplicationId = 40;
  EXPECT_FALSE(WriteCatalogue({twin}, &dwError));
  EXPECT_EQ(dwError, 10u);
  EXPECT_EQ(Count("select count(*) from AppCtrlCustomApps;"), 1);
}

}  // namespace
