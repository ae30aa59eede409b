// A client's patch installation states handed to the schema's procedure,
// and the selection of its missing patches for automatic installation.
#include "clientdb/patches/patchinstall.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clientdb_fixture.h"

namespace clientdb_test {
namespace {

// Builds the list in the given order, all under server id "pm-1". Each guid is copied with strncpy
// bounded to one byte less than the field, and the revision is kept as given.
PATCH_INFO_LIST Patches(const std::vector<std::pair<std::string, DWORD>>& patches) {
  PATCH_INFO_LIST list;
  list.pmserver_id = "pm-1";
  for (const auto& [guid, revision] : patches) {
    PATCH_INFO info;
    info.patch_revision = revision;
    std::strncpy(info.patch_guid, guid.c_str(), sizeof(info.patch_guid) - 1);
    list.vtPatchInfo.push_back(info);
  }
  return list;
}

// Writes rows straight into client_master, pm_patch_master and pm_patch_scan_fact, so each test
// sets up exactly the rows that DBSelectPatchForAutomaticInstall reads.
class PatchInstall : public ClientDbTest {
 protected:
  // A client with client_id nId and scan rows of the patch ids at the given
  // severities.
  void Client(const std::string& guid, long long nId) {
    // Status 0 and the given client_id. The selection looks the client up by guid, and its scan
    // rows are keyed by this id.
    db_.exec("insert into client_master (guid, client_status, client_id) values ('" + guid +
             "', 0, " + std::to_string(nId) + ")");
  }
  // A list entry counts as known only when guid and revision both match a row written here.
  void Patch(long long nPatchId, const std::string& guid, DWORD dwRevision) {
    db_.exec("insert into pm_patch_master (patch_id, patch_guid, patch_revision) values (" +
             std::to_string(nPatchId) + ", '" + guid + "', " + std::to_string(dwRevision) + ")");
  }
  // is_patch_selected4installation is left to the table's default. Selected() reads that default
  // back as "0" for rows the selection did not touch.
  void Scan(long long nClientId, long long nPatchId, int nSeverity) {
    db_.exec("insert into pm_patch_scan_fact (client_id, patch_id, severity_id) values (" +
             std::to_string(nClientId) + ", " + std::to_string(nPatchId) + ", " +
             std::to_string(nSeverity) + ")");
  }
  // One character per scan row of the client, in patch_id order, with "?" for NULL. "110" thus
  // reads: patch 1 selected, patch 2 selected, patch 3 not.
  std::string Selected(long long nClientId) {
    std::string flags;
    for (const auto& row : db_.query(
             "select is_patch_selected4installation from pm_patch_scan_fact where client_id = " +
             std::to_string(nClientId) + " order by patch_id"))
      flags += row[0].value_or("?");
    return flags;
  }
};

TEST_F(PatchInstall, StatusReachesTheProcedureInListOrder) {
  // Revision 4000000000 is above the signed 32-bit range, and the quotes in "o'p" and "c'1" must
  // reach the procedure as data.
  PATCH_INFO_LIST list = Patches({{"p-2", 7}, {"o'p", 4000000000u}, {"p-1", 1}});
  // Preset to 77, so reading 0 afterwards shows the call wrote the code.
  DWORD dwError = 77;
  ASSERT_TRUE(DBSetPatchInstallStatus("c'1", &list, 255, 0xFFFFFFFFu, &dwError)) << dwError;
  EXPECT_EQ(dwError, 0u);
  // Each call of the procedure leaves one row here. Ordering by id gives the call order, which
  // must match the list order p-2, o'p, p-1.
  const auto rows = db_.query(
      "select client_guid, patch_guid, patch_revision, install_status, value from "
      "pm_installation_status_calls order by id");
  // 255 and 0xFFFFFFFF come back as 255 and 4294967295, so neither argument was cut or read as
  // signed.
  const std::vector<std::string> expected = {
      "c'1|p-2|7|255|4294967295", "c'1|o'p|4000000000|255|4294967295", "c'1|p-1|1|255|4294967295"};
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(
        *rows[i][0] + "|" + *rows[i][1] + "|" + *rows[i][2] + "|" + *rows[i][3] + "|" + *rows[i][4],
        expected[i]);
}

TEST_F(PatchInstall, StatusWithAnEmptyListRunsNothingAndAFailureGives9) {
  PATCH_INFO_LIST empty = Patches({});
  DWORD dwError = 77;
  // An empty list succeeds with code 0 and never calls the procedure.
  EXPECT_TRUE(DBSetPatchInstallStatus("c-1", &empty, 1, 0, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Number("select count(*) from pm_installation_status_calls"), 0);
  // With the procedure gone, the first entry's call fails. The function then returns false with
  // code 9.
  db_.exec("drop procedure pm_update_installation_status_pr");
  PATCH_INFO_LIST list = Patches({{"p-1", 1}});
  EXPECT_FALSE(DBSetPatchInstallStatus("c-1", &list, 1, 0, &dwError));
  EXPECT_EQ(dwError, 9u);
}

TEST_F(PatchInstall, SelectionHonoursTheSeverityThresholdAndSkipsUnknownPatches) {
  struct Case {
    int nMinSeverity;
    const char* expected;  // flags of patch ids 1, 2, 3 (3 unknown to the master)
  };
  // Patch 1 has severity 0, patch 2 has 3, and patch 3 has 9 but is not in the master. Threshold 0
  // selects 1 and 2 ("110"), 2 selects only 2 ("010"), and 5 selects none ("000"). p-3 and the
  // entry p-1 at revision 11 match no master row.
  for (const Case& c : {Case{0, "110"}, Case{2, "010"}, Case{5, "000"}}) {
    SCOPED_TRACE(c.nMinSeverity);
    // Clears the tables each round, so every threshold starts from unselected rows.
    db_.exec(
        "delete from client_master; delete from pm_patch_master; "
        "delete from pm_patch_scan_fact");
    // An id past 2^32 shows that the id is never cut to 32 bits.
    const long long llClient = 4294967301LL;
    Client("c-1", llClient);
    Client("other", 5);
    Patch(1, "p-1", 10);
    Patch(2, "p-2", 20);
    Scan(llClient, 1, 0);
    Scan(llClient, 2, 3);
    Scan(llClient, 3, 9);
    Scan(5, 1, 9);  // another client keeps its selection
    PATCH_INFO_LIST list = Patches({{"p-1", 10}, {"p-2", 20}, {"p-3", 30}, {"p-1", 11}});
    DWORD dwError = 77;
    EXPECT_TRUE(DBSelectPatchForAutomaticInstall("c-1", &list, c.nMinSeverity, &dwError));
    EXPECT_EQ(dwError, 0u);
    EXPECT_EQ(Selected(llClient), c.expected);
    // Client 5's row has severity 9 and patch p-1, yet stays "0": only the named client's rows
    // change.
    EXPECT_EQ(Selected(5), "0");
  }
}

TEST_F(PatchInstall, SelectionForAnUnknownClientGives11BeforeAnyPatch) {
  // A failing look-up of a patch would give 9: 11 shows none was made.
  db_.exec("drop table pm_patch_master");
  // The client look-up fails first with 11, before any patch look-up against the dropped table.
  PATCH_INFO_LIST list = Patches({{"p-1", 1}});
  DWORD dwError = 77;
  EXPECT_FALSE(DBSelectPatchForAutomaticInstall("nobody", &list, 0, &dwError));
  EXPECT_EQ(dwError, 11u);
  Client("c-1", 1);
  // Now the client resolves, so the patch look-up runs against the missing table and fails with 9.
  EXPECT_FALSE(DBSelectPatchForAutomaticInstall("c-1", &list, 0, &dwError));
  EXPECT_EQ(dwError, 9u);
}

TEST_F(PatchInstall, NullArgumentsAreRefused) {
  PATCH_INFO_LIST list = Patches({{"p-1", 1}});
  DWORD dwError = 77;
  // A null guid or a null list gives false with code 1.
  EXPECT_FALSE(DBSetPatchInstallStatus(nullptr, &list, 1, 0, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBSetPatchInstallStatus("c-1", nullptr, 1, 0, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBSelectPatchForAutomaticInstall(nullptr, &list, 0, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBSelectPatchForAutomaticInstall("c-1", nullptr, 0, &dwError));
  EXPECT_EQ(dwError, 1u);
  // With no place for the code, the call just returns false.
  EXPECT_FALSE(DBSetPatchInstallStatus("c-1", &list, 1, 0, nullptr));
  EXPECT_FALSE(DBSelectPatchForAutomaticInstall("c-1", &list, 0, nullptr));
  // No refused call reached the procedure.
  EXPECT_EQ(Number("select count(*) from pm_installation_status_calls"), 0);
}

}  // namespace
}  // namespace clientdb_test
