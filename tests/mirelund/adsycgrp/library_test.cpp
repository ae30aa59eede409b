// The synchronisation and migration exports of libmirelund.so as the server
// binds them: by ordinal, each ordinal naming its export.
#include <gtest/gtest.h>
#include <platform/win32.h>
#include <sandrel/sandrel.h>

#include "installation_env.h"

namespace adsync_test {
namespace {

::testing::Environment* const g_server =
    ::testing::AddGlobalTestEnvironment(new mirelund_test::ServerEnvironment());

// Pairs the ordinal the server binds with the name that must resolve to the same function.
struct ExportCase {
  WORD ordinal;
  const char* name;
};

// The ordinals have gaps, and only the ones listed here are checked.
const ExportCase kExports[] = {
    {41, "DBAddGroupSync"},
    {42, "DBGetSyncGroupsDetails"},
    {43, "DBFreeSyncGroupsArray"},
    {44, "DBGetGroupSync"},
    {45, "DBDeleteGroupSync"},
    {46, "DBGetSyncClientInfo"},
    {47, "DBSetSyncClientInfo"},
    {48, "DBRemoveSyncClientInfo"},
    {49, "DBRemoveSyncClientInfoByGroupId"},
    {57, "DBReadAdExclusionRecords"},
    {58, "DBWriteAdExclusionRecords"},
    {59, "DBFreeAdExclusionRecords"},
    {157, "DBSyncGroupWithADSyncObjectList"},
    {270, "DBAddSyncComputers"},
    {271, "DBIsApplicableToInstallClient"},
    {272, "DBDeleteExistingSyncClients"},
    {273, "DBGetSyncedGroupFlag"},
    {281, "DBGetParentSyncedGroupOfRmInstlClients"},
    {282, "DBFreeParentSyncedGroupOfRmInstlClients"},
    {283, "DBApplyMigrationForGroup"},
    {284, "DBGetMigrationFlagForGroup"},
    {285, "DBUpdateMigrationFlapForGroup"},
};

TEST(AdSyncLibraryTest, EveryOrdinalNamesItsExport) {
  ASSERT_NE(reinterpret_cast<void*>(&WriteToLogExA), nullptr);  // kept loaded throughout
  HMODULE module = LoadLibraryW(u"mirelund.dll");
  // Streaming GetLastError puts the load failure's code into the assertion message.
  ASSERT_NE(module, nullptr) << GetLastError();
  for (const ExportCase& c : kExports) {
    // MAKEINTRESOURCEA turns the ordinal into the pointer form that GetProcAddress treats as an
    // ordinal rather than a name.
    void* pByOrdinal = reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(c.ordinal)));
    EXPECT_NE(pByOrdinal, nullptr) << c.ordinal;
    // Comparing with the lookup by name proves that the ordinal reaches this export, and not
    // merely some export.
    EXPECT_EQ(pByOrdinal, reinterpret_cast<void*>(GetProcAddress(module, c.name))) << c.name;
  }
  // Balances the LoadLibraryW call above.
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
}  // namespace adsync_test
