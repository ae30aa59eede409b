// DBInsertPolicy in a process killed at random points: every policy that a
// later reader sees has the whole of its settings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <platform/win32.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "grppol_fixture.h"
#include "grppol/schema.h"

extern char** environ;

namespace grppol_test {
namespace {

const char kFirstIdVariable[] = "ORV_GRPPOL_KILL_FIRST_ID";

// Child half: inserts policies from the id its parent names until it is
// killed (or 200 are in).
TEST(PolicyInsertKillChild, InsertsUntilKilled) {
  const char* pszFirst = std::getenv(kFirstIdVariable);
  if (pszFirst == nullptr) GTEST_SKIP() << "started by the parent only";
  const int nFirst = std::atoi(pszFirst);
  for (int nId = nFirst; nId < nFirst + 200; ++nId) {
    ACPOLICY policy = SamplePolicy(static_cast<WORD>(nId), u"Killed " + std::u16string(
        plat::ToU16(std::to_string(nId))));
    DWORD dwError = 0;
    ASSERT_TRUE(DBInsertPolicy(&policy, 1, &dwError)) << dwError;
  }
}

// Starts this program as the child that inserts from nFirstId.
pid_t StartInserter(int nFirstId) {
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string filter = "--gtest_filter=PolicyInsertKillChild.*";
  std::vector<std::string> env = {"ORV_TEST_CHILD_PROCESS=1",
                                  std::string(kFirstIdVariable) + "=" + std::to_string(nFirstId)};
  // The child runs its one case whichever shard of the program's cases the
  // parent runs.
  for (char** p = environ; *p != nullptr; ++p) {
    const std::string entry = *p;
    if (entry.rfind("GTEST_TOTAL_SHARDS=", 0) != 0 && entry.rfind("GTEST_SHARD_INDEX=", 0) != 0)
      env.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(filter.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The default policy has a main row and list rows in a few tables, so that
// a copy takes a while and commits only at its end.
class PolicyKillTest : public GrpPolTest {
 protected:
  void SetUp() override {
    GrpPolTest::SetUp();
    DWORD dwError = 0;
    for (DWORD id : {POLSETT_TABLE_ID_SCAN_SETTINGS, POLSETT_TABLE_ID_SCAN_EXCLUSION,
                     POLSETT_TABLE_ID_FIREWALL_SETTINGS}) {
      ASSERT_TRUE(CreatePolicySettingTable(&Sqlite(), id, &dwError)) << id;
    }
    Sqlite().runStatement(
        "insert into ScanSettings values (1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,'exe',"
        "20,21);"
        "insert into ScanExclusion values (1,'c:\\a',1,2);"
        "insert into ScanExclusion values (1,'d:\\b',0,3);"
        "insert into FirewallSettings values (1, 1, 2, 1, 0, 1);");
  }
};

// Each child is killed at a random point of its inserts: after its first
// policy is in (so the kill lands among the writes however slowly the
// machine starts a process), a random while later.
TEST_F(PolicyKillTest, KilledInsertsLeaveEveryVisiblePolicyWithItsSettings) {
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delayMs(0, 150);
  const int kKills = 30;
  for (int nKill = 0; nKill < kKills; ++nKill) {
    const int nFirstId = 100 + nKill * 200;
    const pid_t pid = StartInserter(nFirstId);
    ASSERT_GT(pid, 0);
    const std::string first =
        "select count(*) from policy where PolicyId >= " + std::to_string(nFirstId) + ";";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (SqliteCount(first) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the inserter ended before its kill";
  }
  const int nPolicies = SqliteCount("select count(*) from policy where PolicyId >= 100;");
  EXPECT_GE(nPolicies, kKills);
  EXPECT_EQ(SqliteCount("select count(*) from policy p where PolicyId >= 100 and ("
                        "(select count(*) from ScanSettings s where s.PolicyId = p.PolicyId) != 1 "
                        "or (select count(*) from ScanExclusion e where e.PolicyId = p.PolicyId) "
                        "!= 2 or (select count(*) from FirewallSettings f where f.PolicyId = "
                        "p.PolicyId) != 1);"),
            0)
      << "of " << nPolicies << " policies";
  // Nor are there settings of policies that never were.
  EXPECT_EQ(SqliteCount("select count(*) from ScanExclusion where PolicyId not in (select "
                        "PolicyId from policy);"),
            0);
}

}  // namespace
}  // namespace grppol_test
