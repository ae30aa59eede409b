/*
 * Walks an export file's group tree level by level from the root id 0 and hands each row to a rule
 * supplied by the caller, which writes into the destination database. GroupWalk pairs the file
 * handle with a SectionCall built on the destination. LoadFile queries the file, while Write runs
 * statements through that call and records each written id in the caller's vector. Each level is
 * an SQL IN list such as "(0)", and the rule appends the ids whose children form the next level.
 * SQLite exceptions, including those thrown here for missing rows and oversized names, end the
 * walk with kGroupImportFailed.
 */
#include "acpolset/group_walk.h"

#include <cstring>
#include <string>

#include "polsett/frame/frame.h"
#include "shared/exportentry.h"

namespace acpolset {

namespace {

// A group record's name field: 260 UTF-16 units, the terminator included.
constexpr size_t kGroupNameBytes = 520;
// 520 bytes are 260 WCHARs; less the terminator, a decoded name may hold at most 259 units.
constexpr size_t kGroupNameUnits = kGroupNameBytes / sizeof(WCHAR) - 1;

// Lets ReadGroupRow read a groups table with no GroupGUID column; such rows keep an empty strGuid.
bool HasColumn(const CppSQLite3Table& tbl, const char* pszColumn) {
  for (int nCol = 0; nCol < tbl.fieldCount(); ++nCol)
    if (std::strcmp(tbl.nameOfField(nCol), pszColumn) == 0) return true;
  return false;
}

WORD IdField(const CppSQLite3Table& tbl, const char* pszColumn) {
  // A NULL id reads as 0, which the walk treats as the root, and the cast keeps only the low 16
  // bits.
  return tbl.fieldIsNull(pszColumn) ? 0 : static_cast<WORD>(tbl.getIntField(pszColumn));
}

std::u16string DecodeGroupName(const char* pszStored) {
  if (pszStored == nullptr) return std::u16string();
  std::u16string wstrName = DecodeWideText(pszStored);
  // A name of 260 units or more throws, and WalkGroupLevels turns that throw into
  // kGroupImportFailed.
  if (wstrName.size() > kGroupNameUnits)
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Group name does not fit its 520-byte field");
  return wstrName;
}

// The next level list from what the rules appended: its trailing "," (or the
// "(" of a level without groups to visit) becomes ")".
void CloseLevelList(std::string& strNextLevel) { strNextLevel.back() = ')'; }

// A level list that names no group: "(" and ")" alone, or less.
bool NamesNoGroup(const std::string& strLevel) { return strLevel.size() < 3; }

}  // namespace

GroupRow ReadGroupRow(CppSQLite3Table& tbl, int nRow) {
  tbl.setRow(nRow);
  GroupRow row;
  row.wId = IdField(tbl, "GroupId");
  row.wParentId = IdField(tbl, "ParentGrpId");
  row.bNameNull = tbl.fieldIsNull("GroupName");
  // The raw stored text is kept beside the decoded name; a NULL name leaves both empty and sets
  // bNameNull.
  if (!row.bNameNull) row.strStoredName = tbl.fieldText("GroupName");
  row.wstrName = DecodeGroupName(row.bNameNull ? nullptr : row.strStoredName.c_str());
  if (HasColumn(tbl, "GroupGUID") && !tbl.fieldIsNull("GroupGUID"))
    row.strGuid = tbl.fieldText("GroupGUID");
  return row;
}

bool SameGroupName(const std::u16string& wstrA, const std::u16string& wstrB) {
  return plat::CompareNoCase(wstrA, wstrB) == 0;
}

GroupWalk::GroupWalk(const mirelund_log::Site& site, CppSQLite3DB* pFileDB,
                     const GroupPolicyPairs& vtGroupPolicy, CppSQLite3DB* pDB,
                     std::vector<WORD>* pvtGroupIds, DWORD* pdwError)
    : m_call(site, pDB, pdwError),
      m_pFileDB(pFileDB),
      m_vtGroupPolicy(vtGroupPolicy),
      m_pvtGroupIds(pvtGroupIds) {}

CppSQLite3Table GroupWalk::LoadFile(const char* pszTemplate,
                                    const mirelund_sql::SqlValues& values) {
  // Format leaves the statement in m_call, and that statement is what the Query line of the
  // failure log shows.
  return m_pFileDB->loadTable(m_call.Format(pszTemplate, values).c_str());
}

void GroupWalk::Write(const char* pszTemplate, const mirelund_sql::SqlValues& values,
                      WORD wWrittenId) {
  m_call.Run(pszTemplate, values);
  m_pvtGroupIds->push_back(wWrittenId);
}

// An empty result throws rather than yielding a blank row.
GroupRow GroupWalk::OnlyGroup(CppSQLite3Table tbl) {
  if (tbl.numRows() == 0)
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Group row not found");
  return ReadGroupRow(tbl, 0);
}

WORD GroupWalk::PolicyFor(WORD wOldId) const {
  for (const auto& pair : m_vtGroupPolicy)
    if (pair.first == wOldId) return pair.second;
  return 1;  // the default policy
}

bool GroupWalk::Fail(const char* pszLine, DWORD dwCode) {
  m_call.Log(DBLOG_ERROR, "%s", pszLine);
  m_call.SetError(dwCode);
  return false;
}

namespace {

// One level: every row handed to the rule; false when a rule failed.
bool WalkLevel(GroupWalk& walk, const std::string& strLevel, LevelRowRule pfnRule,
               int& nProcessed, std::string& strNextLevel) {
  // strLevel is pasted in with %s, unquoted, as an IN list such as "(0)" or "(3,7)".
  CppSQLite3Table tbl = walk.LoadFile("select * from groups where ParentGrpId IN %s;",
                                      {strLevel});
  strNextLevel = "(";
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    const GroupRow row = ReadGroupRow(tbl, nRow);
    walk.Call().LogWide(DBLOG_DEBUG, "Group Name: %S", row.wstrName);
    if (!pfnRule(walk, row, strNextLevel)) return false;
    ++nProcessed;
  }
  // Example: rules that append "3," and "7," give "(3,7,", which closes to "(3,7)". When nothing
  // is appended, "(" becomes ")", which ends the walk.
  CloseLevelList(strNextLevel);
  return true;
}

bool WalkLevels(GroupWalk& walk, bool bLogEmptyLevel, LevelRowRule pfnRule) {
  polsett::SectionCall& call = walk.Call();
  // Every file group counts toward nTotal, and nProcessed grows for each row a rule accepts,
  // default group 1 included. Groups that cannot be reached from 0 are never counted, so the loop
  // then ends on an empty level instead.
  const int nTotal = walk.LoadFile("select * from groups;", {}).numRows();
  std::string strLevel = "(0)";
  int nProcessed = 0;
  while (nProcessed < nTotal) {
    call.Log(DBLOG_DEBUG, "strGroupList: %s", strLevel.c_str());
    // bLogEmptyLevel only controls the two log lines; the walk stops either way.
    if (NamesNoGroup(strLevel)) {
      if (bLogEmptyLevel) {
        call.Log(DBLOG_DEBUG, "iTotalGroups=%d, iInsertGroups=%d", nTotal, nProcessed);
        call.Log(DBLOG_DEBUG, "strGroupList is empty, so breaking loop...");
      }
      break;
    }
    std::string strNextLevel;
    if (!WalkLevel(walk, strLevel, pfnRule, nProcessed, strNextLevel)) return false;
    strLevel = std::move(strNextLevel);
  }
  return true;
}

}  // namespace

BOOL WalkGroupLevels(const mirelund_log::Site& site, CppSQLite3DB* pFileDB,
                     const GroupPolicyPairs& vtGroupPolicy, CppSQLite3DB* pDB,
                     std::vector<WORD>* pvtGroupIds, DWORD* pdwError, bool bLogEmptyLevel,
                     LevelRowRule pfnRule) {
  if (!exportentry::Open(site, pdwError, {pFileDB, pDB, pvtGroupIds},
                         exportentry::kOpening.Missing("NULL parameters received.")))
    return FALSE;
  // Cleared before any write, so the vector lists only this walk's ids, even when the walk fails
  // part-way.
  pvtGroupIds->clear();
  GroupWalk walk(site, pFileDB, vtGroupPolicy, pDB, pvtGroupIds, pdwError);
  try {
    if (!WalkLevels(walk, bLogEmptyLevel, pfnRule)) return FALSE;
  } catch (const CppSQLite3Exception& e) {
    polsett::SectionCall& call = walk.Call();
    call.Log(DBLOG_ERROR, "CppSQLite3Exception: %s", e.message() != nullptr ? e.message() : "");
    call.Log(DBLOG_ERROR, "Query : %s", call.Statement().c_str());
    call.SetError(kGroupImportFailed);
    return FALSE;
  }
  return walk.Call().Succeed();
}

}  // namespace acpolset
