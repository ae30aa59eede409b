// The custom-application exports on CUSTOM_APP_ENTRY: list, edit, delete.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue_test_util.h"
#include "customapp_test_util.h"
#include "polsett/catalogues/customapp.h"
#include "polsett/polsett.h"

namespace {

using catalogue_test::Encoded;
using catalogue_test::SetWide;
using catalogue_test::Wide;
using customapp_test::App;
using customapp_test::Sig;

// Adds custom applications and reads back the list as CUSTOM_APP_ENTRY values for the list, edit
// and delete tests.
class CustomAppEntriesTest : public customapp_test::CustomAppTest {
 protected:
  // Adds the application and gives its entry as the catalogue hands it out.
  CUSTOM_APP_ENTRY Added(CUSTOMIZED_APPLICATION app) {
    DWORD dwError = 0;
    EXPECT_TRUE(AddCustomApplication(&app, &dwError)) << dwError;
    // The match is by name only and the first match wins, so the names within one test must be
    // distinct.
    for (const CUSTOM_APP_ENTRY& entry : Entries())
      if (Wide(entry.ApplicationName) == Wide(app.ApplicationName)) return entry;
    // If the name is not listed, the test is marked failed and a default entry is returned so the
    // test can go on.
    ADD_FAILURE() << "application not listed";
    return CUSTOM_APP_ENTRY();
  }

  std::vector<CUSTOM_APP_ENTRY> Entries() {
    // GetCustomApplication hands out a vector that the caller owns.
    std::vector<CUSTOM_APP_ENTRY>* pvtEntries = nullptr;
    DWORD dwError = 0;
    EXPECT_TRUE(GetCustomApplication(&pvtEntries, &dwError)) << dwError;
    // The unique_ptr frees the vector. A null result turns into an empty list.
    std::unique_ptr<std::vector<CUSTOM_APP_ENTRY>> owned(pvtEntries);
    return owned ? *owned : std::vector<CUSTOM_APP_ENTRY>();
  }

  int Signatures(DWORD dwApplicationId) {
    // Counts the signature rows kept for one application id.
    return Count("select count(*) from AppCtrlCustomAppsSignature where ApplicationId = " +
                 std::to_string(dwApplicationId) + ";");
  }
};

TEST_F(CustomAppEntriesTest, ListWithoutTheTableIsEmpty) {
  std::vector<CUSTOM_APP_ENTRY>* pvtEntries = nullptr;
  DWORD dwError = 99;
  // A missing table is not an error: the call returns true with an empty, non-null vector and
  // dwError 0, and the log records it.
  ASSERT_TRUE(GetCustomApplication(&pvtEntries, &dwError));
  std::unique_ptr<std::vector<CUSTOM_APP_ENTRY>> owned(pvtEntries);
  ASSERT_NE(pvtEntries, nullptr);
  EXPECT_TRUE(pvtEntries->empty());
  EXPECT_EQ(dwError, 0u);
  EXPECT_NE(NewLog().find("CustomApps table does not exists."), std::string::npos);
}

TEST_F(CustomAppEntriesTest, ListHandsOutEveryApplication) {
  Added(App(u"Alpha", 1, u"alpha.exe", 5));
  // The columns are positional: 9, 3 and 7 come back as ApplicationId, SubCategoryId and
  // CategoryId, the empty text as the process name, and the last value 2 as dwAppType.
  Exec("insert into AppCtrlCustomApps values (9, 3, 7, '" + Encoded(u"Beta") +
       "', '', NULL, 0, NULL, 2);");
  const std::vector<CUSTOM_APP_ENTRY> entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(Wide(entries[0].ApplicationName), u"Alpha");
  EXPECT_EQ(Wide(entries[0].wszProcessName), u"alpha.exe");
  EXPECT_EQ(entries[0].dwAppType, 1u);
  EXPECT_EQ(entries[1].ApplicationId, 9u);
  EXPECT_EQ(entries[1].SubCategoryId, 3u);
  EXPECT_EQ(entries[1].CategoryId, 7u);
  EXPECT_EQ(entries[1].dwAppType, 2u);
  EXPECT_EQ(Wide(entries[1].wszProcessName), u"");
  EXPECT_NE(NewLog().find("Process Name : alpha.exe"), std::string::npos);
}

TEST_F(CustomAppEntriesTest, ListRefusesNullArguments) {
  std::vector<CUSTOM_APP_ENTRY>* pvtEntries = nullptr;
  DWORD dwError = 0;
  // Each null argument makes the call fail, and no vector is handed out.
  EXPECT_FALSE(GetCustomApplication(nullptr, &dwError));
  EXPECT_FALSE(GetCustomApplication(&pvtEntries, nullptr));
  EXPECT_EQ(pvtEntries, nullptr);
}

// An edit applies only while the old entry still describes the stored row.
struct EditCase {
  const char* pszName;
  void (*stale)(CUSTOM_APP_ENTRY& entry);
  bool bChanged;
};

// Each stale case changes one field of the old entry. The edit still returns true with dwError 0
// but leaves the row as it was, so a mismatch is not reported as an error.
TEST_F(CustomAppEntriesTest, EditChangesOnlyAnApplicationItsOldEntryMatches) {
  const EditCase cases[] = {
      {"current entry", [](CUSTOM_APP_ENTRY&) {}, true},
      {"renamed meanwhile", [](CUSTOM_APP_ENTRY& e) { SetWide(e.ApplicationName, u"Other"); }, false},
      {"process changed meanwhile",
       [](CUSTOM_APP_ENTRY& e) { SetWide(e.wszProcessName, u"other.exe"); }, false},
      {"moved meanwhile", [](CUSTOM_APP_ENTRY& e) { e.CategoryId = 8; }, false},
      {"type differs", [](CUSTOM_APP_ENTRY& e) { e.dwAppType = 2; }, false},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    // Dropping both tables in each round makes every case start from one fresh application.
    Exec("drop table if exists AppCtrlCustomAppsSignature; drop table if exists AppCtrlCustomApps;");
    CUSTOM_APP_ENTRY old = Added(App(u"Viewer", 1, u"viewer.exe", 5));
    c.stale(old);
    // The new entry copies the possibly stale one and then changes its name, process and category,
    // so only the match against the old entry decides the outcome.
    CUSTOM_APP_ENTRY updated = old;
    SetWide(updated.ApplicationName, u"Viewer 2");
    SetWide(updated.wszProcessName, u"viewer2.exe");
    updated.CategoryId = 6;
    DWORD dwError = 99;
    EXPECT_TRUE(EditCustomApplication(old, updated, &dwError));
    EXPECT_EQ(dwError, 0u);
    const std::vector<CUSTOM_APP_ENTRY> entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(Wide(entries[0].ApplicationName), c.bChanged ? u"Viewer 2" : u"Viewer");
    EXPECT_EQ(Wide(entries[0].wszProcessName), c.bChanged ? u"viewer2.exe" : u"viewer.exe");
    EXPECT_EQ(entries[0].CategoryId, c.bChanged ? 6u : 5u);
  }
}

TEST_F(CustomAppEntriesTest, DeleteRemovesMatchingEntriesWithTheirSignatures) {
  CUSTOMIZED_APPLICATION signedApp = App(u"Signed", 2, u"signed.exe");
  signedApp.vtSignatures = {Sig(1)};
  // "Signed" is the entry that will be deleted together with its one signature.
  const CUSTOM_APP_ENTRY gone = Added(signedApp);
  CUSTOMIZED_APPLICATION keptApp = App(u"Kept", 2, u"kept.exe");
  keptApp.vtSignatures = {Sig(2)};
  CUSTOM_APP_ENTRY stale = Added(keptApp);
  // Changing the process name makes this entry no longer match the stored row, so "Kept" and its
  // signature stay.
  SetWide(stale.wszProcessName, u"older.exe");
  // A plain application can carry signatures too (the import stores them
  // whatever the type); they must not hold its row in place.
  const CUSTOM_APP_ENTRY plain = Added(App(u"Plain", 1, u"plain.exe"));
  // The signature row is inserted directly for an application of type 1. Deleting "Plain" must
  // still succeed and remove the signature.
  InsertSignatureRow(plain.ApplicationId, Sig(3));

  // Afterwards only "Kept" remains, with 1 signature, while "Signed" and "Plain" have none.
  const std::vector<CUSTOM_APP_ENTRY> request = {gone, stale, plain};
  DWORD dwError = 99;
  ASSERT_TRUE(DeleteCustomApplication(&request, &dwError));
  EXPECT_EQ(dwError, 0u);
  const std::vector<CUSTOM_APP_ENTRY> left = Entries();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(Wide(left[0].ApplicationName), u"Kept");
  EXPECT_EQ(Signatures(gone.ApplicationId), 0);
  EXPECT_EQ(Signatures(stale.ApplicationId), 1);
  EXPECT_EQ(Signatures(plain.ApplicationId), 0);
}

TEST_F(CustomAppEntriesTest, DeleteIsAllOrNothing) {
  const CUSTOM_APP_ENTRY first = Added(App(u"First", 1, u"first.exe"));
  const CUSTOM_APP_ENTRY second = Added(App(u"Second", 1, u"second.exe"));
  // The trigger aborts only the deletion of the second application. The call fails with dwError 1
  // and both entries remain, so the first deletion is undone too.
  Exec("create trigger keep_second before delete on AppCtrlCustomApps when old.ApplicationId = " +
       std::to_string(second.ApplicationId) + " begin select raise(abort, 'kept'); end;");
  const std::vector<CUSTOM_APP_ENTRY> request = {first, second};
  DWORD dwError = 0;
  EXPECT_FALSE(DeleteCustomApplication(&request, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(Entries().size(), 2u);
}

}  // namespace
