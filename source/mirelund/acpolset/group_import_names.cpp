// The group import of older files, whose groups have no GUID: a group is
// the server's when its name and the names of its parents up to the root
// match, without regard to case; any other group is inserted, under the
// server group its parent matches or else under the root.
#include <string>
#include <utility>

#include "acpolset/group_import.h"
#include "acpolset/group_walk.h"
#include "shared/guidres.h"
#include "internal/internal.h"

namespace acpolset {

namespace {

// No chain of distinct 16-bit ids is longer; a longer one loops.
constexpr int kLongestChain = 65536;

// Whether the parents above a server group (from wDbParent) and above a
// file group (from wFileParent) carry the same names up to the root.
bool ParentChainsMatch(GroupWalk& walk, WORD wDbParent, WORD wFileParent) {
  for (int nStep = 0; wDbParent != 0 && wFileParent != 0; ++nStep) {
    if (nStep == kLongestChain)
      throw CppSQLite3Exception(CPPSQLITE_ERROR, "Group parent chain loops");
    const GroupRow dbParent = walk.DbGroup(wDbParent);
    const GroupRow fileParent = walk.FileGroup(wFileParent);
    if (!SameGroupName(dbParent.wstrName, fileParent.wstrName)) return false;
    wDbParent = dbParent.wParentId;
    wFileParent = fileParent.wParentId;
  }
  return wDbParent == wFileParent;
}

// The first server group named wstrName whose parent chain matches the one
// above wFileParent in the file. The root group itself is never a match: it
// has no parent to keep, and a group of the file always lies below it.
bool FindByNameChain(GroupWalk& walk, const std::u16string& wstrName, WORD wFileParent,
                     GroupRow& found) {
  CppSQLite3Table tbl = walk.LoadDb("select * from groups;", {});
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    GroupRow row = ReadGroupRow(tbl, nRow);
    if (row.wId == 0 || !SameGroupName(row.wstrName, wstrName)) continue;
    if (ParentChainsMatch(walk, row.wParentId, wFileParent)) {
      found = std::move(row);
      return true;
    }
  }
  return false;
}

// The server group a new group goes under: the one its file parent
// matches by name chain, else the root.
WORD NewGroupParent(GroupWalk& walk, const GroupRow& row) {
  polsett::SectionCall& call = walk.Call();
  if (row.wParentId == 0) {
    call.Log(DBLOG_DEBUG, "Group Parent ID is ORV Console.");
    return 0;
  }
  call.Log(DBLOG_DEBUG, "check for parent exist or not.");
  const GroupRow fileParent = walk.FileGroup(row.wParentId);
  GroupRow parent;
  if (FindByNameChain(walk, fileParent.wstrName, fileParent.wParentId, parent)) {
    call.Log(DBLOG_DEBUG, "Parent Group exists in base db.");
    return parent.wId;
  }
  call.Log(DBLOG_DEBUG, "Parent Group is not present. than insert into root hierarchy.");
  return 0;
}

bool InsertNewGroup(GroupWalk& walk, const GroupRow& row, WORD wPolicy) {
  polsett::SectionCall& call = walk.Call();
  call.Log(DBLOG_DEBUG, "Group name does not exist in base database. So doing insert.");
  char szGuid[40] = {};
  if (!GenerateGUID(szGuid)) return walk.Fail("GenarateGUID failed.", kGroupImportFailed);
  DWORD dwNewId = 0;
  if (!GetNextValueForColumn(&call.Db(), &dwNewId, "groups", "GroupId", call.ErrorCode())) {
    call.Log(DBLOG_ERROR, "GetNextValueForColumn failed, Error: %lu.",
             static_cast<unsigned long>(*call.ErrorCode()));
    return false;
  }
  const WORD wParent = NewGroupParent(walk, row);
  walk.Write(
      "insert into groups (GroupId,ParentGrpId,PolicyId,GroupName,GroupGUID ) values (%d, %d, "
      "%d, %Q, %Q);",
      {dwNewId, wParent, wPolicy, row.StoredName(), szGuid}, static_cast<WORD>(dwNewId));
  return true;
}

bool ImportRowByName(GroupWalk& walk, const GroupRow& row, std::string& strNextLevel) {
  strNextLevel += std::to_string(row.wId) + ",";
  const WORD wPolicy = walk.PolicyFor(row.wId);
  GroupRow existing;
  if (!FindByNameChain(walk, row.wstrName, row.wParentId, existing))
    return InsertNewGroup(walk, row, wPolicy);
  walk.Call().Log(DBLOG_DEBUG, "Group exists in base database. So doing update.");
  walk.Write("update groups set ParentGrpId=%d, PolicyId=%d where GroupId=%d ;",
             {existing.wParentId, wPolicy, existing.wId}, existing.wId);
  return true;
}

}  // namespace

}  // namespace acpolset

BOOL ImportGroups(CppSQLite3DB* pFileDB, const GroupPolicyPairs& vtGroupPolicy, CppSQLite3DB* pDB,
                  std::vector<WORD>* pvtGroupIds, DWORD* pdwError) {
  return acpolset::WalkGroupLevels(DBLOG_HERE, pFileDB, vtGroupPolicy, pDB, pvtGroupIds, pdwError,
                                   false, acpolset::ImportRowByName);
}
