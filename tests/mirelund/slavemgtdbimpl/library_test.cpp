// The consolidation exports of libmirelund.so as the server binds them: by
// ordinal, each ordinal naming its export.
#include <gtest/gtest.h>
#include <platform/win32.h>
#include <sandrel/sandrel.h>

#include "installation_env.h"

namespace slavemgt_test {
namespace {

::testing::Environment* const g_server =
    ::testing::AddGlobalTestEnvironment(new mirelund_test::ServerEnvironment());

// One export: the ordinal the server binds, and the name that must resolve to the same address.
struct ExportCase {
  WORD ordinal;
  const char* name;
};

// The ordinals have gaps between 226 and 231 and after 238; each listed pair is checked on its
// own.
const ExportCase kExports[] = {
    {224, "DBGetSlaveServerList"},   {225, "DBFreeSlaveServerList"},
    {226, "DBGetSlaveServerInfo"},   {231, "DBEditSlaveServer"},
    {232, "DBDeleteSlaveServer"},    {233, "DBGetSlaveChangedData"},
    {234, "DBFreeSlaveChangedData"}, {235, "DBGetMastSlaveTabInfo"},
    {236, "DBWriteSlaveMd5Info"},    {237, "DBCreateMasterEntryForSlaveTables"},
    {238, "DBUpdateMasterStatusToSlaveTable"},
    {247, "DBSetSlaveDataHash"},     {248, "DBGetSlaveDataHash"},
    {249, "DBGetDashboardDetails"},  {250, "DBFreeDashboardDetails"},
    {269, "DBGetMasterGUID"},
};

TEST(SlaveMgtLibraryTest, EveryOrdinalNamesItsExport) {
  ASSERT_NE(reinterpret_cast<void*>(&WriteToLogExA), nullptr);  // kept loaded throughout
  // A null module fails the test and reports GetLastError.
  HMODULE module = LoadLibraryW(u"mirelund.dll");
  ASSERT_NE(module, nullptr) << GetLastError();
  for (const ExportCase& c : kExports) {
    // MAKEINTRESOURCEA turns the ordinal into the value GetProcAddress takes for a lookup by
    // ordinal.
    void* pByOrdinal = reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(c.ordinal)));
    EXPECT_NE(pByOrdinal, nullptr) << c.ordinal;
    // An ordinal bound to some other export gives a different address than the name and fails
    // here.
    EXPECT_EQ(pByOrdinal, reinterpret_cast<void*>(GetProcAddress(module, c.name))) << c.name;
  }
  // Pairs with the LoadLibraryW above.
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
}  // namespace slavemgt_test
