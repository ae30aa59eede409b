// The MySQL core exports against the fixture's MariaDB: the AV-update
// failure written through its procedure, the clients to update with their
// AV data, and a caller's SQL text run as given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "alloc_failure.h"
#include "internal/internal.h"
#include "pooled_fixture.h"
#include "msqlpool/pool_pointer.h"

namespace mirelund_test {
namespace {

AV_UPDATE_ERROR_INFO ErrorInfo(DWORD avupderror, DWORD winerror, const std::u16string& file) {
  AV_UPDATE_ERROR_INFO info;
  std::memset(&info, 0, sizeof(info));
  info.avupderror = avupderror;
  info.winerror = winerror;
  std::memcpy(info.fileinfo, file.data(), std::min<size_t>(file.size(), 260) * sizeof(char16_t));
  return info;
}

std::u16string FileInfoOf(const AV_UPDATE_ERROR_INFO& info) {
  std::u16string text(260, u'\0');
  std::memcpy(&text[0], info.fileinfo, sizeof(info.fileinfo));
  return text.substr(0, text.find(u'\0'));
}

// A copy of a packed member, so that no reference binds to it.
template <typename T>
T Value(T value) {
  return value;
}

using AVUpdateErrorTest = PooledMySqlTest;

TEST_F(AVUpdateErrorTest, WritesAndReplacesTheRowThroughTheProcedure) {
  AV_UPDATE_ERROR_INFO info = ErrorInfo(12, 0x80070005u, u"vdb\\p\u00E4ck.bin");
  DWORD dwError = 77;
  ASSERT_TRUE(DBSetAVUpdateErrorInfo("c-1", &info, &dwError));
  EXPECT_EQ(dwError, 0u);
  auto rows = db_.query("select guid, avupderror, winerror, fileinfo from clientav_upderrinfo");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "c-1");
  EXPECT_EQ(rows[0][1], "12");
  EXPECT_EQ(static_cast<DWORD>(std::stoll(*rows[0][2])), 0x80070005u);
  EXPECT_EQ(rows[0][3], "vdb\\p\xC3\xA4" "ck.bin");

  info = ErrorInfo(13, 2, u"o'clock");
  ASSERT_TRUE(DBSetAVUpdateErrorInfo("c-1", &info, &dwError));
  EXPECT_EQ(db_.queryValue("select count(*) from clientav_upderrinfo"), "1");
  EXPECT_EQ(db_.queryValue("select fileinfo from clientav_upderrinfo"), "o'clock");

  // Without the procedure the call fails instead of writing the table itself.
  db_.exec("drop procedure pr_insert_clntav_upderrinfo");
  EXPECT_FALSE(DBSetAVUpdateErrorInfo("c-2", &info, &dwError));
  EXPECT_EQ(dwError, 9u);
  EXPECT_EQ(db_.queryValue("select count(*) from clientav_upderrinfo"), "1");
}

// A fileinfo that fills its field without a terminator is read to the
// field's end and no further.
TEST_F(AVUpdateErrorTest, UnterminatedFileInfoIsBoundedByItsField) {
  AV_UPDATE_ERROR_INFO info = ErrorInfo(1, 2, std::u16string(260, u'f'));
  DWORD dwError = 77;
  ASSERT_TRUE(DBSetAVUpdateErrorInfo("c-1", &info, &dwError));
  EXPECT_EQ(db_.queryValue("select fileinfo from clientav_upderrinfo"), std::string(260, 'f'));
}

TEST_F(AVUpdateErrorTest, RefusesNullArguments) {
  AV_UPDATE_ERROR_INFO info = ErrorInfo(1, 2, u"x");
  DWORD dwError = 77;
  EXPECT_FALSE(DBSetAVUpdateErrorInfo(nullptr, &info, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBSetAVUpdateErrorInfo("c-1", nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBSetAVUpdateErrorInfo("c-1", &info, nullptr));
  EXPECT_EQ(db_.queryValue("select count(*) from clientav_upderrinfo"), "0");
}

class UpdateClientInfoTest : public PooledMySqlTest {
 protected:
  void SetUp() override {
    PooledMySqlTest::SetUp();
    // type 16: an update manager; status 9: online and marked deleted.
    AddClient("c-um", 16, 1, true, true);
    AddClient("c-deleted", 16, 9, true, true);
    AddClient("c-plain", 1, 1, true, true);
    AddClient("c-no-error-row", 16, 1, true, false);
    AddClient("c-no-av-row", 16, 1, false, true);
  }

  void AddClient(const std::string& guid, int type, int status, bool av, bool err) {
    db_.exec("insert into client_master (guid, computer_name, client_type, client_status)"
             " values ('" + guid + "', 'pc-" + guid + "', " + std::to_string(type) + ", " +
             std::to_string(status) + ")");
    if (av)
      db_.exec("insert into clientav (guid, InstallationStatus, ProductName, VdbDate) values ('" +
               guid + "', 1, 'Orv', 86400)");
    if (err)
      db_.exec("insert into clientav_upderrinfo values ('" + guid + "', 4294967295, 5, '" +
               std::string(300, 'i') + "')");
  }

  // The GUIDs of the clients a mask returns, in row order.
  std::vector<std::string> GuidsFor(DWORD dwMask, DWORD* pdwError) {
    UPDATE_CLIENT_INFO* pInfo = reinterpret_cast<UPDATE_CLIENT_INFO*>(1);
    DWORD dwCount = 77;
    EXPECT_TRUE(DBGetUpdateClientInfo(&dwMask, &pInfo, &dwCount, pdwError)) << dwMask;
    std::vector<std::string> guids;
    for (DWORD i = 0; i < dwCount; ++i) guids.push_back(pInfo[i].AgentInfo.guid);
    if (dwCount == 0) {
      EXPECT_EQ(pInfo, nullptr);
    }
    if (pInfo != nullptr) {
      EXPECT_TRUE(DBFreeUpdateClientInfo(pInfo));
    }
    return guids;
  }
};

TEST_F(UpdateClientInfoTest, ClientsOfTheMaskWithAVAndErrorRows) {
  const struct {
    DWORD mask;
    DWORD error;
    std::vector<std::string> guids;
  } cases[] = {
      {16, 0, {"c-um"}},
      {17, 0, {"c-plain", "c-um"}},
      {1, 0, {"c-plain"}},
      {0, 11, {}},     // no bit, no client
      {256, 11, {}},   // a bit nobody has
  };
  for (const auto& c : cases) {
    DWORD dwError = 77;
    std::vector<std::string> guids = GuidsFor(c.mask, &dwError);
    std::sort(guids.begin(), guids.end());
    EXPECT_EQ(guids, c.guids) << c.mask;
    EXPECT_EQ(dwError, c.error) << c.mask;
  }
}

TEST_F(UpdateClientInfoTest, RecordsCarryAgentAVAndErrorParts) {
  const DWORD dwMask = 16;
  UPDATE_CLIENT_INFO* pInfo = nullptr;
  DWORD dwCount = 0;
  DWORD dwError = 77;
  ASSERT_TRUE(DBGetUpdateClientInfo(&dwMask, &pInfo, &dwCount, &dwError));
  ASSERT_EQ(dwCount, 1u);
  const UPDATE_CLIENT_INFO& rec = pInfo[0];
  EXPECT_STREQ(rec.AgentInfo.guid, "c-um");
  std::u16string name(8, u'\0');
  std::memcpy(&name[0], rec.AgentInfo.computer_name, 8 * sizeof(char16_t));
  EXPECT_EQ(name, std::u16string(u"pc-c-um\0", 8));
  EXPECT_EQ(Value(rec.AgentInfo.client_type), 16u);
  EXPECT_EQ(Value(rec.AVInfo.InstallationStatus), 1);
  EXPECT_EQ(Value(rec.AVInfo.VdbDate.time.wDay), 2);
  EXPECT_EQ(Value(rec.AVInfo.VdbDate.time.wDayOfWeek), 5);
  EXPECT_EQ(Value(rec.UpdErrInfo.avupderror), 0xFFFFFFFFu);
  EXPECT_EQ(Value(rec.UpdErrInfo.winerror), 5u);
  EXPECT_EQ(FileInfoOf(rec.UpdErrInfo), std::u16string(259, u'i'));
  // Fields nothing reads stay as the zero-filled array had them.
  for (BYTE b : rec.AgentInfo.Agent_Reserved) ASSERT_EQ(b, 0);
  EXPECT_TRUE(DBFreeUpdateClientInfo(pInfo));
}

TEST_F(UpdateClientInfoTest, RefusesNullArgumentsAndFailedQueries) {
  const DWORD dwMask = 16;
  UPDATE_CLIENT_INFO* pInfo = nullptr;
  DWORD dwCount = 0;
  DWORD dwError = 77;
  EXPECT_FALSE(DBGetUpdateClientInfo(nullptr, &pInfo, &dwCount, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBGetUpdateClientInfo(&dwMask, nullptr, &dwCount, &dwError));
  EXPECT_FALSE(DBGetUpdateClientInfo(&dwMask, &pInfo, nullptr, &dwError));
  EXPECT_FALSE(DBGetUpdateClientInfo(&dwMask, &pInfo, &dwCount, nullptr));
  EXPECT_FALSE(DBFreeUpdateClientInfo(nullptr));

  db_.exec("drop table clientav_upderrinfo");
  EXPECT_FALSE(DBGetUpdateClientInfo(&dwMask, &pInfo, &dwCount, &dwError));
  EXPECT_EQ(dwError, 9u);
  EXPECT_EQ(pInfo, nullptr);
  EXPECT_EQ(dwCount, 0u);
}

using GivenCommandTest = PooledMySqlTest;

TEST_F(GivenCommandTest, RunsTheTextWithItsBackslashesAsPlainCharacters) {
  DWORD dwError = 77;
  // A backslash in the caller's literal is stored as it is, whether or not
  // the server's SQL mode reads backslashes as escapes.
  ASSERT_TRUE(MysqlExecuteGivenCommand(
      "insert into pm_server_info (pm_server) values ('C:\\temp'), ('100%')", &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(db_.queryValue("select pm_server from pm_server_info where pm_server like 'C%'"),
            "C:\\temp");
  EXPECT_EQ(db_.queryValue("select count(*) from pm_server_info where pm_server = '100%'"), "1");
}

TEST_F(GivenCommandTest, Failures) {
  const struct {
    const char* command;
    DWORD error;
  } cases[] = {
      {nullptr, 1},
      {"", 9},  // run like any other text: the server refuses it
      {"insert into no_such_table values (1)", 9},
  };
  for (const auto& c : cases) {
    DWORD dwError = 77;
    EXPECT_FALSE(MysqlExecuteGivenCommand(c.command, &dwError)) << (c.command ? c.command : "NULL");
    EXPECT_EQ(dwError, c.error) << (c.command ? c.command : "NULL");
  }
  EXPECT_FALSE(MysqlExecuteGivenCommand("select 1", nullptr));
}

// Without connection settings no pool can be made, so the MySQL exports
// fail at the open; a failed allocation before or during it must end the
// same way, as a code and not as an exception that leaves the export.
class NoMySqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DestroyMySQLConnectionPool();
    ServerEnvironment::ClearConfig();
  }
  void TearDown() override {
    DestroyMySQLConnectionPool();
    ServerEnvironment::ClearConfig();
  }
};

TEST_F(NoMySqlTest, FailedAllocationsEndInAnErrorCode) {
  const AV_UPDATE_ERROR_INFO info = ErrorInfo(1, 2, u"vdb\\file.bin");
  const DWORD dwMask = 16;
  UPDATE_CLIENT_INFO* pInfo = nullptr;
  DWORD dwCount = 0;
  const struct {
    const char* name;
    std::function<bool(DWORD*)> call;
  } cases[] = {
      {"DBSetAVUpdateErrorInfo",
       [&](DWORD* pdwError) { return DBSetAVUpdateErrorInfo("c-1", &info, pdwError); }},
      {"DBGetUpdateClientInfo",
       [&](DWORD* pdwError) { return DBGetUpdateClientInfo(&dwMask, &pInfo, &dwCount, pdwError); }},
      {"MysqlExecuteGivenCommand",
       [&](DWORD* pdwError) { return MysqlExecuteGivenCommand("select 1", pdwError); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectEveryAllocationFailureHandled(c.call);
  }
  EXPECT_EQ(pInfo, nullptr);
}

}  // namespace
}  // namespace mirelund_test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new mirelund_test::ServerEnvironment());
  return RUN_ALL_TESTS();
}
