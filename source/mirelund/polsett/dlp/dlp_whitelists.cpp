/*
 * Reads and writes the three DLP white lists for one policy. Each list is described by a
 * FlatSelection built from the policy id and by a SelectionTable for its per-policy table. Reading
 * LEFT JOINs the administrator's list with the policy's rows, so every catalogue entry comes back
 * with status 1 when selected and 0 otherwise. Writing clears or creates the policy table and then
 * inserts only the status-1 ids. Both directions go domains, applications, network shares, and
 * both stop at the first failure, so any later tables keep their old rows.
 */
#include "polsett/dlp/dlp_whitelists.h"

#include <string>
#include <vector>

#include "grppol/grppol.h"
#include "polsett/frame/columns.h"
#include "polsett/frame/selection_steps.h"
#include "polsett/dlp/dlp_selection_lists.h"
#include "polsett/frame/section_rows.h"

namespace polsett {

namespace {

const FieldColumn kDomainColumns[] = {
    POLSETT_FIELD(DLP_DOMAIN_WHITELIST_STATUS, domain_id),
    POLSETT_FIELD(DLP_DOMAIN_WHITELIST_STATUS, domain_name),
    POLSETT_FIELD(DLP_DOMAIN_WHITELIST_STATUS, status),
};

const FieldColumn kAppColumns[] = {
    POLSETT_FIELD(DLP_APP_WHITELIST_STATUS, LocalAppId),
    POLSETT_FIELD(DLP_APP_WHITELIST_STATUS, Application),
    POLSETT_FIELD(DLP_APP_WHITELIST_STATUS, ApplicationName),
    POLSETT_FIELD(DLP_APP_WHITELIST_STATUS, status),
};

// A single-column reader kept apart from kAppColumns, because each entry holds a vector of
// identifiers rather than one value.
const FieldColumn kAppIdentifierColumns[] = {ElementColumn<std::string>("ApplicationId")};

const FieldColumn kNetShareColumns[] = {
    POLSETT_FIELD(DLP_NETSHARE_WHITELIST_STATUS, id),
    POLSETT_FIELD(DLP_NETSHARE_WHITELIST_STATUS, folder_path),
    POLSETT_FIELD(DLP_NETSHARE_WHITELIST_STATUS, subfolder_flag),
    POLSETT_FIELD(DLP_NETSHARE_WHITELIST_STATUS, status),
};

FlatSelection DomainSelection(WORD wPolicyId) {
  // Example: for policy 5 the read returns every DlpGlobalDomainWhiteList row, with status 1 for
  // the ids DlpDomainWhiteListSettings holds under PolicyId 5; the insert then takes (5,
  // domain_id).
  return {"DlpDomainWhiteListSettings", "TABLE_NAME_DLP_DOMAIN_WHITELIST_SETTINGS does not exist.",
          "select domain_id,domain_name, status from (select *, CASE WHEN SelectedDomains.domain_id "
          "IS NOT NULL THEN 1 ELSE 0 END AS status from DlpGlobalDomainWhiteList AS Domains LEFT "
          "JOIN (select * from DlpDomainWhiteListSettings where PolicyId=%d) AS SelectedDomains ON "
          "Domains.domain_id= SelectedDomains.domain_id);",
          "insert into DlpDomainWhiteListSettings (PolicyId,domain_id ) values (%d, %lu);",
          {wPolicyId}};
}

FlatSelection AppSelection(WORD wPolicyId) {
  // The group by ApplicationName, OsPlatformId folds the rows of one application on one platform
  // into a single entry. SQLite takes the ungrouped columns, ApplicationId among them, from one
  // row of that group.
  return {"DlpAppWhiteListSettings", "TABLE_NAME_DLP_APP_WHITELIST_SETTINGS does not exist.",
          "select LocalAppId,Application,ApplicationName,ApplicationId, status from (select *, CASE "
          "WHEN SelectedApps.LocalAppId IS NOT NULL THEN 1 ELSE 0 END AS status from "
          "DlpGlobalAppWhiteList AS Apps LEFT JOIN (select * from DlpAppWhiteListSettings where "
          "PolicyId=%d) AS SelectedApps ON Apps.LocalAppId= SelectedApps.LocalAppId) group by "
          "ApplicationName , OsPlatformId;",
          "insert into DlpAppWhiteListSettings (PolicyId,LocalAppId ) values (%d, %lu);",
          {wPolicyId}};
}

FlatSelection NetShareSelection(WORD wPolicyId) {
  // Same 0/1 status join as the domains, keyed on the share's id; folder_path and subfolder_flag
  // come from the catalogue row.
  return {"DlpNetShareWhiteListSettings",
          "TABLE_NAME_DLP_NETWORK_SHARE_WHITELIST_SETTINGS does not exist.",
          "select id,folder_path,subfolder_flag, status from (select *, CASE WHEN SelectedPaths.id "
          "IS NOT NULL THEN 1 ELSE 0 END AS status from DlpGlobalNetShareWhiteList AS Paths LEFT JOIN "
          "(select * from DlpNetShareWhiteListSettings where PolicyId=%d) AS SelectedPaths ON "
          "Paths.id= SelectedPaths.id);",
          "insert into DlpNetShareWhiteListSettings (PolicyId,id ) values (%d, %lu);",
          {wPolicyId}};
}

// Each entry gives the table, the id used to create it when missing, the delete that clears one
// policy's rows, and the log line used when the table already exists.
constexpr SelectionTable kDomainSettings = {
    "DlpDomainWhiteListSettings", POLSETT_TABLE_ID_DLP_DOMAIN_WHITELIST,
    "delete from DlpDomainWhiteListSettings where PolicyId =%d;",
    "TABLE_NAME_DLP_DOMAIN_WHITELIST_SETTINGS is already exists."};
constexpr SelectionTable kAppSettings = {
    "DlpAppWhiteListSettings", POLSETT_TABLE_ID_DLP_APP_WHITELIST,
    "delete from DlpAppWhiteListSettings where PolicyId =%d;",
    "TABLE_NAME_DLP_APP_WHITELIST_SETTINGS is already exists."};
constexpr SelectionTable kNetShareSettings = {
    "DlpNetShareWhiteListSettings", GLOBAL_TABLE_ID_DLP_NETWORK_SHARE_WHITELIST_SETTINGS,
    "delete from DlpNetShareWhiteListSettings where PolicyId =%d;",
    "TABLE_NAME_DLP_NETWORK_SHARE_WHITELIST_SETTINGS is already exists."};

// A white-list entry reads the identifier of the one row its group chose.
bool ReadAppWhiteList(SectionCall& call, WORD wPolicyId, std::vector<DLP_APP_WHITELIST_STATUS>& vtApps) {
  const FlatSelection selection = AppSelection(wPolicyId);
  if (!TablesPresent(call, {{selection.pszTestedTable, selection.pszMissing}})) return true;
  CppSQLite3Table tbl = call.Load(selection.pszRead, selection.key);
  // nFirst records where this call's entries begin, since vtApps may already hold elements and
  // ReadRows appends to it.
  const size_t nFirst = vtApps.size();
  if (!ReadRows(call, "DlpGlobalAppWhiteList", tbl, kAppColumns, vtApps)) return false;
  // An empty result needs no identifier pass, so the reader is never built for it.
  if (tbl.numRows() == 0) return true;
  const SQLiteFieldReader identifier(call, "DlpGlobalAppWhiteList", tbl, kAppIdentifierColumns);
  // Row nRow produced element nFirst + nRow, because ReadRows appends one element per row in
  // order.
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    std::vector<std::string>& vtIds = vtApps[nFirst + static_cast<size_t>(nRow)].vtApplicationId;
    // One identifier is appended after any the entry already held. A failed read leaves an empty
    // string at the back and fails the whole list.
    vtIds.emplace_back();
    if (!identifier.Read(&vtIds.back())) return false;
  }
  return true;
}

// Each insert is traced (level 8) before it runs.
template <typename E, typename Id>
bool StoreWhiteList(SectionCall& call, const SelectionTable& table, const FlatSelection& selection,
                    const std::vector<E>& vtEntries, Id&& id) {
  // Clearing runs first, so the policy's earlier selection is deleted even when no entry has
  // status 1.
  if (!ClearOrCreateSelection(call, table, selection.key.front())) return false;
  for (const E& entry : vtEntries) {
    // Only a status of exactly 1 is stored; any other value is dropped.
    if (entry.status != 1) continue;
    // The statement is formatted once, so the logged text is exactly the text that runs. KeyAnd
    // places the entry's id after the policy id.
    const std::string& strInsert = call.Format(selection.pszInsert, KeyAnd(selection.key, {id(entry)}));
    call.Log(DBLOG_DEBUG, "Executing Query: (%s).", strInsert.c_str());
    call.Db().runStatement(strInsert.c_str());
  }
  return true;
}

}  // namespace

// Each list appends to its vector in settings, so the caller's vectors should start empty to avoid
// duplicate entries.
bool ReadWhiteLists(SectionCall& call, WORD wPolicyId, DLP_SETTINGS& settings) {
  call.Log(DBLOG_INFO, "Getting DLP Domains list.");
  // A missing settings table is not an error; only a failing read stops the lists after it.
  if (!ReadFlatSelection(call, DomainSelection(wPolicyId), kDomainColumns, settings.vtDomainWhiteList))
    return false;
  call.Log(DBLOG_INFO, "Getting DLP White listed app list.");
  if (!ReadAppWhiteList(call, wPolicyId, settings.vtAppWhiteList)) return false;
  call.Log(DBLOG_INFO, "Getting Network Share White list.");
  return ReadFlatSelection(call, NetShareSelection(wPolicyId), kNetShareColumns,
                           settings.vtNetShareWhiteList);
}

bool StoreWhiteLists(SectionCall& call, WORD wPolicyId, const DLP_SETTINGS& settings) {
  // The && chain means a failure on the domains leaves the application and network-share tables
  // untouched. Each lambda picks the id its insert takes.
  return StoreWhiteList(call, kDomainSettings, DomainSelection(wPolicyId), settings.vtDomainWhiteList,
                        [](const DLP_DOMAIN_WHITELIST_STATUS& e) { return e.domain_id; }) &&
         StoreWhiteList(call, kAppSettings, AppSelection(wPolicyId), settings.vtAppWhiteList,
                        [](const DLP_APP_WHITELIST_STATUS& e) { return e.LocalAppId; }) &&
         StoreWhiteList(call, kNetShareSettings, NetShareSelection(wPolicyId),
                        settings.vtNetShareWhiteList,
                        [](const DLP_NETSHARE_WHITELIST_STATUS& e) { return e.id; });
}

}  // namespace polsett
