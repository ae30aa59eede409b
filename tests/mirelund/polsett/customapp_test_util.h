// The fixture of the custom-application tests: records made in one line,
// the catalogue read back, and the catalogue tables made by hand.
#ifndef MIRELUND_POLSETT_TEST_CUSTOMAPP_UTIL_H
#define MIRELUND_POLSETT_TEST_CUSTOMAPP_UTIL_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_test_util.h"
#include "grppol/schema.h"
#include "internal/dbhandles.h"
#include "internal/internal.h"
#include "polsett/catalogues/customapp.h"
#include "polsett_fixture.h"
#include "shared/dbscope.h"
#include "polsett/polsett.h"

namespace customapp_test {

inline CUSTOMIZED_APPLICATION App(const std::u16string& name, DWORD dwType,
                                  const std::u16string& process = u"", DWORD dwCategory = 5) {
  CUSTOMIZED_APPLICATION app;
  app.SubCategoryId = 1;
  app.CategoryId = dwCategory;
  app.dwAppType = dwType;
  catalogue_test::SetWide(app.ApplicationName, name);
  catalogue_test::SetWide(app.wszProcessName, process);
  return app;
}

// A signature whose every byte, the last of each field included, carries
// the seed: a field stored or read short shows.
inline CUSTOM_APP_SIGNATURE Sig(BYTE bySeed) {
  CUSTOM_APP_SIGNATURE sig;
  for (BYTE& b : sig.Signature) b = bySeed;
  for (size_t i = 0; i < sizeof(sig.Version); ++i) sig.Version[i] = static_cast<BYTE>(bySeed + i);
  sig.Version[sizeof(sig.Version) - 1] = 0x7F;
  return sig;
}

class CustomAppTest : public polsett_test::PolsettTest {
 protected:
  std::vector<CUSTOMIZED_APPLICATION> Catalogue() {
    std::vector<CUSTOMIZED_APPLICATION> apps;
    DWORD dwError = 0;
    EXPECT_TRUE(GetGlobalCustomAppCtrlData(&Db(), &apps, &dwError)) << dwError;
    return apps;
  }

  void MakeTables() {
    DWORD dwError = 0;
    ASSERT_TRUE(CreatePolicySettingTable(&Db(), POLSETT_TABLE_ID_APPCTRL_CUSTOM_APPS, &dwError));
    MakeSignatureTable();
  }

  void MakeSignatureTable() {
    DWORD dwError = 0;
    ASSERT_TRUE(CreatePolicySettingTable(&Db(), POLSETT_TABLE_ID_APPCTRL_CUSTOM_APPS_SIGNATURE,
                                         &dwError));
  }

  void InsertSignatureRow(DWORD dwApplicationId, const CUSTOM_APP_SIGNATURE& sig) {
    Exec("insert into AppCtrlCustomAppsSignature values (" + std::to_string(dwApplicationId) +
         ", '" + polsett::EncodeByteField(sig.Signature) + "', '" +
         polsett::EncodeByteField(sig.Version) + "');");
  }

  // The writer as the settings front door runs it: a connection of its
  // own, one transaction, committed on success.
  BOOL WriteCatalogue(const std::vector<CUSTOMIZED_APPLICATION>& apps, DWORD* pdwError) {
    dbscope::CSqliteFile file;
    if (!file.Open(DB_TYPE_RIZUVU, pdwError)) return FALSE;
    dbscope::CSqliteTransaction transaction(file.get());
    if (!SetGlobalCustomAppCtrlData(file.get(), &apps, pdwError)) return FALSE;
    transaction.Commit();
    return TRUE;
  }
};

}  // namespace customapp_test

#endif
