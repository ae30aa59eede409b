// libmirelund.so as the server uses it: loaded at run time, its settings and
// handle exports called by ordinal, then unloaded.
#include <gtest/gtest.h>

#include <platform/win32.h>
#include <sandrel/sandrel.h>

#include <cstring>
#include <string>

#include "installation_env.h"
#include "mysql_test_db.h"

namespace mirelund_test {
namespace {

::testing::Environment* const g_server =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment());

#pragma pack(push, 1)
// The caller's view of the connection settings record.
struct SettingsRecord {
  DWORD port;
  char user[100];
  char password[100];
  char server[260];
  BYTE reserved[520];
  char database[100];
};
#pragma pack(pop)
static_assert(sizeof(SettingsRecord) == 1084, "settings record");

typedef bool (*SettingsFn)(SettingsRecord*, DWORD*);
typedef bool (*HandleFn)(void**);

template <typename Fn>
Fn ByOrdinal(HMODULE module, WORD ordinal) {
  return reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal))));
}

TEST(MirelundLibraryTest, SettingsAndHandlesByOrdinalThenUnload) {
  ASSERT_NE(reinterpret_cast<void*>(&WriteToLogExA), nullptr);  // loaded before, kept after
  ServerEnvironment::ClearConfig();
  orvtest::MySqlTestDatabase db;
  HMODULE module = LoadLibraryW(u"mirelund.dll");
  ASSERT_NE(module, nullptr) << GetLastError();

  auto setSettings = ByOrdinal<SettingsFn>(module, 159);
  auto getSettings = ByOrdinal<SettingsFn>(module, 158);
  auto openHandle = ByOrdinal<HandleFn>(module, 169);
  auto closeHandle = ByOrdinal<HandleFn>(module, 170);
  ASSERT_NE(setSettings, nullptr);
  ASSERT_NE(getSettings, nullptr);
  ASSERT_NE(openHandle, nullptr);
  ASSERT_NE(closeHandle, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(setSettings),
            reinterpret_cast<void*>(GetProcAddress(module, "DBSetMySqlSettings")));

  SettingsRecord settings = {};
  settings.port = db.port();
  std::strncpy(settings.user, db.user().c_str(), sizeof(settings.user) - 1);
  std::strncpy(settings.password, db.password().c_str(), sizeof(settings.password) - 1);
  std::strncpy(settings.server, db.host().c_str(), sizeof(settings.server) - 1);
  std::strncpy(settings.database, db.name().c_str(), sizeof(settings.database) - 1);
  DWORD dwError = 77;
  ASSERT_TRUE(setSettings(&settings, &dwError));
  EXPECT_EQ(dwError, 0u);
  SettingsRecord read = {};
  ASSERT_TRUE(getSettings(&read, &dwError));
  EXPECT_EQ(std::memcmp(&read, &settings, sizeof(read)), 0);

  // The pool failed to start at load (no settings then) and starts now.
  void* handle = nullptr;
  ASSERT_TRUE(openHandle(&handle));
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(db.queryValue("select count(*) from groups"), "2");  // refilled
  ASSERT_TRUE(closeHandle(&handle));
  EXPECT_EQ(handle, nullptr);

  // Unloading closes the pool and the SQLite files, and returns.
  EXPECT_TRUE(FreeLibrary(module));
  ServerEnvironment::ClearConfig();
}

}  // namespace
}  // namespace mirelund_test
