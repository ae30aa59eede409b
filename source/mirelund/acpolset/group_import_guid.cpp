// The group import of files that name their groups by GUID: a group the
// server has (same GUID, any case) only moves to its imported policy; a new
// one goes under its parent's server group with a name unique on its level.
#include <platform/strsafe.h>

#include <string>
#include <vector>

#include "acpolset/group_import.h"
#include "acpolset/group_walk.h"
#include "internal/internal.h"
#include "polsett/frame/frame.h"

namespace acpolset {

namespace {

constexpr const char* kGroupByGuid = "select * from groups where GroupGUID=%Q COLLATE NOCASE;";
constexpr size_t kCandidateChars = 260;

WORD FirstGroupId(CppSQLite3Table& tbl) {
  tbl.setRow(0);
  return static_cast<WORD>(tbl.getIntField("GroupId"));
}

// The server group a new group goes under: the one with its file parent's
// GUID. A parent the server lacks puts it under the root, since the file's
// parent id would name an unrelated server group.
bool NewGroupParent(GroupWalk& walk, const GroupRow& row, WORD& wParent) {
  wParent = 0;
  if (row.wParentId == 0) return true;
  CppSQLite3Table parent =
      walk.LoadFile("select * from groups where GroupId=%d;", {row.wParentId});
  if (parent.numRows() == 0)
    return walk.Fail("parent group not found in imported db.", kGroupImportFailed);
  const GroupRow fileParent = ReadGroupRow(parent, 0);
  CppSQLite3Table local = walk.LoadDb(kGroupByGuid, {fileParent.strGuid});
  if (local.numRows() > 0) {
    wParent = FirstGroupId(local);
    return true;
  }
  walk.Call().Log(DBLOG_WARN,
                  "Parent group (GUID %s) not present in base db, so inserting under root.",
                  fileParent.strGuid.c_str());
  return true;
}

bool NameTaken(const std::vector<std::u16string>& vtNames, const std::u16string& wstrName) {
  for (const std::u16string& wstrSibling : vtNames)
    if (SameGroupName(wstrSibling, wstrName)) return true;
  return false;
}

// The decoded names of the groups under wParent in "rizuvu.db".
std::vector<std::u16string> SiblingNames(GroupWalk& walk, WORD wParent) {
  CppSQLite3Table siblings = walk.LoadDb("select * from groups where ParentGrpId=%d;", {wParent});
  std::vector<std::u16string> vtNames;
  for (int nRow = 0; nRow < siblings.numRows(); ++nRow)
    vtNames.push_back(ReadGroupRow(siblings, nRow).wstrName);
  return vtNames;
}

// The first of name, name_1, name_2, ... that no group under wParent has.
bool UniqueNameOnLevel(GroupWalk& walk, WORD wParent, const std::u16string& wstrName,
                       std::u16string& wstrCandidate) {
  polsett::SectionCall& call = walk.Call();
  const std::vector<std::u16string> vtNames = SiblingNames(walk, wParent);
  wstrCandidate = wstrName;
  if (vtNames.empty()) {
    call.Log(DBLOG_DEBUG, "No group found on that level.");
    return true;
  }
  call.Log(DBLOG_DEBUG, "Group found on that level, Group count: %d.",
           static_cast<int>(vtNames.size()));
  for (int nCounter = 1; NameTaken(vtNames, wstrCandidate); ++nCounter) {
    call.LogWide(DBLOG_DEBUG, "Group: %S found on that level so appending number.", wstrCandidate);
    WCHAR wszGroup[kCandidateChars] = {};
    if (FAILED(StringCchPrintfW(wszGroup, kCandidateChars, u"%s_%d", wstrName.c_str(), nCounter)))
      return walk.Fail("StringCchPrintfW failed for wszGroup.", kGroupImportFailed);
    wstrCandidate = wszGroup;
  }
  call.LogWide(DBLOG_DEBUG, "Group: %S not found on that level so going to insert.", wstrCandidate);
  return true;
}

bool InsertNewGroup(GroupWalk& walk, const GroupRow& row, WORD wPolicy) {
  polsett::SectionCall& call = walk.Call();
  DWORD dwNewId = 0;
  if (!GetNextValueForColumn(&call.Db(), &dwNewId, "groups", "GroupId", call.ErrorCode())) {
    call.Log(DBLOG_ERROR, "GetNextValueForColumn failed, Error: %lu",
             static_cast<unsigned long>(*call.ErrorCode()));
    return false;
  }
  WORD wParent = 0;
  std::u16string wstrName;
  if (!NewGroupParent(walk, row, wParent)) return false;
  if (!UniqueNameOnLevel(walk, wParent, row.wstrName, wstrName)) return false;
  walk.Write(
      "insert into groups (GroupId,ParentGrpId,PolicyId,GroupName,GroupGUID ) values (%d, %d, "
      "%d, %Q, %Q);",
      {dwNewId, wParent, wPolicy, EncodeWideText(wstrName), row.strGuid},
      static_cast<WORD>(dwNewId));
  return true;
}

bool ImportRowByGuid(GroupWalk& walk, const GroupRow& row, std::string& strNextLevel) {
  polsett::SectionCall& call = walk.Call();
  call.Log(DBLOG_DEBUG, "Group GUID : %s", row.strGuid.c_str());
  // The default group stays the server's own, and so do its sub-groups:
  // it is left out of the next level.
  if (row.wId == 1) {
    call.Log(DBLOG_DEBUG, "We will not import default group so continue..");
    return true;
  }
  strNextLevel += std::to_string(row.wId) + ",";
  const WORD wPolicy = walk.PolicyFor(row.wId);
  CppSQLite3Table found = walk.LoadDb(kGroupByGuid, {row.strGuid});
  if (found.numRows() == 0) return InsertNewGroup(walk, row, wPolicy);
  call.Log(DBLOG_DEBUG, "Group GUID already present, so only updating policy id.");
  walk.Write("update groups set PolicyId=%d where GroupGUID=%Q COLLATE NOCASE;",
             {wPolicy, row.strGuid}, FirstGroupId(found));
  return true;
}

}  // namespace

}  // namespace acpolset

BOOL ImportGroupsWithGUID(CppSQLite3DB* pFileDB, const GroupPolicyPairs& vtGroupPolicy,
                          CppSQLite3DB* pDB, std::vector<WORD>* pvtGroupIds, DWORD* pdwError) {
  return acpolset::WalkGroupLevels(DBLOG_HERE, pFileDB, vtGroupPolicy, pDB, pvtGroupIds, pdwError,
                                   true, acpolset::ImportRowByGuid);
}
