// The level walk the two group imports share: the file's tree read level
// by level below the root group 0, each row handed to the import's own
// rule, every statement kept for the catch lines.
#ifndef MIRELUND_ACPOLSET_GROUP_WALK_H
#define MIRELUND_ACPOLSET_GROUP_WALK_H

#include <platform/win32.h>

#include <string>
#include <vector>

#include "acpolset/group_import.h"
#include "polsett/frame/frame.h"
#include "wrappers/CppSQLite3.h"

namespace acpolset {

// The code of every failure of a group import (the caller rolls back).
constexpr DWORD kGroupImportFailed = 1;

// One row of a groups table.
struct GroupRow {
  WORD wId = 0;                // SQL NULL gives 0
  WORD wParentId = 0;          // SQL NULL gives 0 (the root group has none)
  std::u16string wstrName;     // GroupName decoded
  std::string strStoredName;   // GroupName as stored
  bool bNameNull = false;      // GroupName is SQL NULL
  std::string strGuid;         // GroupGUID; empty for SQL NULL or a file without it

  // GroupName as stored, for a statement ("%Q" writes NULL as NULL).
  mirelund_sql::SqlValue StoredName() const {
    return bNameNull ? mirelund_sql::SqlValue(static_cast<const char*>(nullptr))
                     : mirelund_sql::SqlValue(strStoredName);
  }
};

// The state of one walk: both connections, the file's group-policy pairs,
// the ids written, and the log site and code of the import that runs it.
class GroupWalk {
 public:
  GroupWalk(const mirelund_log::Site& site, CppSQLite3DB* pFileDB,
            const GroupPolicyPairs& vtGroupPolicy, CppSQLite3DB* pDB,
            std::vector<WORD>* pvtGroupIds, DWORD* pdwError);
  GroupWalk(const GroupWalk&) = delete;
  GroupWalk& operator=(const GroupWalk&) = delete;

  // Logging under the import's name, and its error code.
  polsett::SectionCall& Call() { return m_call; }

  // Statements on the export file and on "rizuvu.db"; each becomes the
  // statement the catch lines name.
  CppSQLite3Table LoadFile(const char* pszTemplate, const mirelund_sql::SqlValues& values);
  CppSQLite3Table LoadDb(const char* pszTemplate, const mirelund_sql::SqlValues& values) {
    return m_call.Load(pszTemplate, values);
  }
  // Runs a write on "rizuvu.db" and records the group id it wrote.
  void Write(const char* pszTemplate, const mirelund_sql::SqlValues& values, WORD wWrittenId);

  // The group of that id, on the file or on "rizuvu.db"; a group that is
  // not there throws, as a row read past the end of a result does.
  GroupRow FileGroup(WORD wGroupId) { return OnlyGroup(LoadFile(kGroupById, {wGroupId})); }
  GroupRow DbGroup(WORD wGroupId) { return OnlyGroup(LoadDb(kGroupById, {wGroupId})); }

  // The policy a group of the file goes to: that of its first pair, else
  // the default policy 1.
  WORD PolicyFor(WORD wOldId) const;

  // Logs the line at level 1 and sets the code; always false.
  bool Fail(const char* pszLine, DWORD dwCode);

  static constexpr const char* kGroupById = "select * from groups where GroupId=%d ;";

 private:
  GroupRow OnlyGroup(CppSQLite3Table tbl);

  polsett::SectionCall m_call;
  CppSQLite3DB* m_pFileDB;
  const GroupPolicyPairs& m_vtGroupPolicy;
  std::vector<WORD>* m_pvtGroupIds;
};

// Row nRow of a groups table. The name is decoded as the server's group
// records hold it, 520 bytes with its terminator: a longer one throws
// CppSQLite3Exception, failing the import rather than cutting the name.
GroupRow ReadGroupRow(CppSQLite3Table& tbl, int nRow);

// Names compared as the server compares group names, without regard to case.
bool SameGroupName(const std::u16string& wstrA, const std::u16string& wstrB);

// What an import does with one row of a level: appends the row's id and ","
// to strNextLevel when its sub-groups are to be visited, writes it through
// GroupWalk::Write; false (code and log line set) ends the import.
using LevelRowRule = bool (*)(GroupWalk& walk, const GroupRow& row, std::string& strNextLevel);

// Runs the walk for the import at site (logging "Entry.", "Exit." and the
// catch lines under its name). bLogEmptyLevel: the import tells why the walk
// ended early (the GUID import does).
BOOL WalkGroupLevels(const mirelund_log::Site& site, CppSQLite3DB* pFileDB,
                     const GroupPolicyPairs& vtGroupPolicy, CppSQLite3DB* pDB,
                     std::vector<WORD>* pvtGroupIds, DWORD* pdwError, bool bLogEmptyLevel,
                     LevelRowRule pfnRule);

}  // namespace acpolset

#endif
