// The container tree of a bound directory container mirrored below the
// bound group: a group for every container, matched by name level by level
// (letter case ignored, and whatever else the database's comparison of
// names ignores; sibling containers whose names compare equal share one
// group), created in one MySQL transaction and then mirrored into
// "rizuvu.db". Nothing is renamed, moved or deleted.
//
// The tree comes from the caller and may be long in both directions, so it
// is walked with a stack of pending chains on the heap, never by recursion.
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "adsycgrp/adsycgrp.h"
#include "adsycgrp/tree.h"
#include "adsycgrp/util.h"
#include "grppol/grppol.h"
#include "shared/guidres.h"
#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "shared/textconv.h"
#include "shared/exportguard.h"
#include "shared/domain.h"
#include "shared/exportentry.h"
#include "shared/sqlformat.h"

using dbscope::CMySqlHandle;
using dbscope::CMySqlTransaction;

namespace {

const int kResourceNameChars = 256;
const size_t kGroupNameChars = sizeof(ACGROUP_INFO::GroupName) / sizeof(WCHAR);
const size_t kContainerNameChars = sizeof(AD_OBJECT_INFO::ContainerData) / sizeof(WCHAR);

std::u16string ContainerName(const AD_OBJECT_INFO* pNode) {
  return adsync::WideField(pNode->ContainerData, kContainerNameChars);
}

bool EqualNoCase(const std::u16string& a, const std::u16string& b) {
  return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

// An existing sub-group of a level's parent.
struct EXISTING_GROUP {
  bool bHasName;
  std::u16string wstrName;
  WORD wGroupId;
};
using ExistingGroups = std::vector<EXISTING_GROUP>;

// A chain still to be handled: its next node, the group it goes under, and
// whether it is matched against the existing sub-groups (read once for the
// whole level) or created outright.
struct PENDING_CHAIN {
  const AD_OBJECT_INFO* pNode;
  WORD wParentId;
  bool bMatch;
  std::shared_ptr<const ExistingGroups> existing;  // null: not read yet
};

std::shared_ptr<const ExistingGroups> ReadSubGroups(CppMySqlDB* pHandle, WORD wParentId) {
  mirelund_sql::SqlText bufSql;
  CppMySqlTable tbl = pHandle->runQuery(
      bufSql.Format("SELECT * FROM groups WHERE ParentGrpId=%d;", static_cast<int>(wParentId)));
  auto groups = std::make_shared<ExistingGroups>();
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    EXISTING_GROUP group;
    group.bHasName = adsync::ColumnWide(tbl, "GroupName", group.wstrName);
    group.wGroupId = adsync::ColumnWord(tbl, "GroupId");
    groups->push_back(group);
  }
  return groups;
}

const EXISTING_GROUP* FindGroup(const ExistingGroups& groups, const std::u16string& wstrName) {
  for (const EXISTING_GROUP& group : groups)
    if (group.bHasName && EqualNoCase(group.wstrName, wstrName)) return &group;
  return nullptr;
}

// The sub-groups of wParentId that the database itself takes for the same
// name, in id order. Its comparison may ignore more than letter case
// (accents, trailing blanks); a group it holds equal is one it would refuse
// to create beside the other. None for a name MySQL cannot hold.
std::vector<WORD> GroupsOfTheSameName(CppMySqlDB* pHandle, WORD wParentId,
                                                 const std::u16string& wstrName) {
  std::vector<WORD> vtIds;
  std::string strName;
  if (!FitsMySqlUtf8(wstrName) || !adsync::ToUtf8(wstrName, strName)) return vtIds;
  mirelund_sql::SqlText bufSql;
  CppMySqlTable tbl = pHandle->runQuery(bufSql.Format(
      "SELECT GroupId FROM groups WHERE ParentGrpId=%d AND GroupName=%Q ORDER BY GroupId;",
      static_cast<int>(wParentId), strName.c_str()));
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    vtIds.push_back(adsync::ColumnWord(tbl, "GroupId"));
  }
  return vtIds;
}

// The existing sub-group that the database takes for the container's name:
// that group is the container's. Only the sub-groups read for the level are
// candidates, as for the comparison above.
const EXISTING_GROUP* FindGroupAsTheDatabaseDoes(CppMySqlDB* pHandle, WORD wParentId,
                                                 const ExistingGroups& groups,
                                                 const std::u16string& wstrName) {
  for (WORD wGroupId : GroupsOfTheSameName(pHandle, wParentId, wstrName))
    for (const EXISTING_GROUP& group : groups)
      if (group.wGroupId == wGroupId) return &group;
  return nullptr;
}

// A group this run created under wParentId that the database takes for the
// same name: sibling containers whose names it holds equal share that one
// group, since it would refuse to create the second beside the first.
bool FindCreatedSibling(CppMySqlDB* pHandle, WORD wParentId, const std::u16string& wstrName,
                        const std::set<WORD>& created, WORD* pwGroupId) {
  for (WORD wGroupId : GroupsOfTheSameName(pHandle, wParentId, wstrName)) {
    if (created.count(wGroupId) == 0) continue;
    *pwGroupId = wGroupId;
    return true;
  }
  return false;
}

class CTreeWalk {
 public:
  CTreeWalk(CppMySqlDB* pHandle, AD_SYNC_CONTEXT& ctx, DWORD* pdwError)
      : m_pHandle(pHandle), m_ctx(ctx), m_pdwError(pdwError) {}

  bool Run(const AD_OBJECT_INFO* pFirst, WORD wParentId, bool bMatch) {
    m_stack.push_back({pFirst, wParentId, bMatch, nullptr});
    while (!m_stack.empty()) {
      PENDING_CHAIN chain = std::move(m_stack.back());
      m_stack.pop_back();
      if (chain.bMatch && !chain.existing) {
        chain.existing = ReadSubGroups(m_pHandle, chain.wParentId);
        // A parent without sub-groups has nothing to match against.
        if (chain.existing->empty()) chain.bMatch = false;
      }
      if (!(chain.bMatch ? MatchChain(chain) : CreateChain(chain))) return false;
    }
    return true;
  }

 private:
  // Each node is handled once; a node met again means the caller's lists
  // loop, and the walk would never end.
  bool Visit(const AD_OBJECT_INFO* pNode) {
    if (m_visited.insert(pNode).second) return true;
    DBLOG(DBLOG_ERROR, "Container list loops back to a container already handled.");
    *m_pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }

  // The group of a container no existing group matched: one this run
  // created for a sibling of the same name, else a new one. Only a parent
  // that got groups in this run is asked about them.
  bool Create(const AD_OBJECT_INFO* pNode, WORD wParentId, WORD* pwNewId) {
    const std::u16string wstrName = ContainerName(pNode);
    if (m_parentsWithNew.count(wParentId) != 0 &&
        FindCreatedSibling(m_pHandle, wParentId, wstrName, m_createdIds, pwNewId)) {
      DBLOG(DBLOG_DEBUG, "Container shares group %d with a sibling of the same name.",
            static_cast<int>(*pwNewId));
      return true;
    }
    if (!ADSyncCreateGroup(m_pHandle, wstrName, wParentId, pwNewId, m_ctx, m_pdwError)) {
      DBLOG(DBLOG_ERROR, "ADSyncCreateGroup failed.");
      return false;
    }
    m_parentsWithNew.insert(wParentId);
    m_createdIds.insert(*pwNewId);
    return true;
  }

  // Creates every node of the chain, then the chains below them: the
  // subtree of the last node first, so that groups get their ids in the
  // order a depth-first creation gives them.
  bool CreateChain(const PENDING_CHAIN& chain) {
    std::vector<PENDING_CHAIN> below;
    for (const AD_OBJECT_INFO* pNode = chain.pNode; pNode != nullptr; pNode = pNode->pSibling) {
      WORD wNewId = 0;
      if (!Visit(pNode) || !Create(pNode, chain.wParentId, &wNewId)) return false;
      if (pNode->pChild != nullptr) below.push_back({pNode->pChild, wNewId, false, nullptr});
    }
    m_stack.insert(m_stack.end(), below.begin(), below.end());
    return true;
  }

  // Walks the chain until a node has sub-containers; then the rest of the
  // chain waits on the stack below that node's sub-containers.
  bool MatchChain(const PENDING_CHAIN& chain) {
    for (const AD_OBJECT_INFO* pNode = chain.pNode; pNode != nullptr; pNode = pNode->pSibling) {
      if (!Visit(pNode)) return false;
      const std::u16string wstrName = ContainerName(pNode);
      const EXISTING_GROUP* pMatch = FindGroup(*chain.existing, wstrName);
      if (pMatch == nullptr)
        pMatch = FindGroupAsTheDatabaseDoes(m_pHandle, chain.wParentId, *chain.existing, wstrName);
      WORD wGroupId = 0;
      if (pMatch != nullptr)
        wGroupId = pMatch->wGroupId;
      else if (!Create(pNode, chain.wParentId, &wGroupId))
        return false;
      if (pNode->pChild == nullptr) continue;
      if (pNode->pSibling != nullptr)
        m_stack.push_back({pNode->pSibling, chain.wParentId, true, chain.existing});
      m_stack.push_back({pNode->pChild, wGroupId, pMatch != nullptr, nullptr});
      return true;
    }
    return true;
  }

  CppMySqlDB* m_pHandle;
  AD_SYNC_CONTEXT& m_ctx;
  DWORD* m_pdwError;
  std::vector<PENDING_CHAIN> m_stack;
  std::set<const AD_OBJECT_INFO*> m_visited;
  std::set<WORD> m_parentsWithNew;  // groups this run created sub-groups under
  std::set<WORD> m_createdIds;      // the groups this run created
};

bool LoadResourceName(HMODULE hModule, UINT uId, const char* pszFailure, std::u16string& wstrOut) {
  WCHAR wszName[kResourceNameChars] = {0};
  if (LoadStringW(hModule, uId, wszName, kResourceNameChars) == 0) {
    DBLOG(DBLOG_ERROR, pszFailure, static_cast<unsigned long>(GetLastError()));
    return false;
  }
  wszName[kResourceNameChars - 1] = 0;
  wstrOut = wszName;
  return true;
}

// The localised names of the root and the default group, which no
// synchronised group may take.
bool LoadReservedNames(AD_SYNC_CONTEXT& ctx) {
  plat::UniqueModule module(LoadLibraryFile(u"dorwin.dll"));
  if (!module) {
    DBLOG(DBLOG_ERROR, "Load Library Fail... with error (%lu)",
          static_cast<unsigned long>(GetLastError()));
    return false;
  }
  return LoadResourceName(module.get(), kIdsRootGroupName,
                          "LoadString failed for IDS_ROOT_GROUP... with error (%lu)",
                          ctx.wstrRootName) &&
         LoadResourceName(module.get(), kIdsDefaultGroupName,
                          "LoadString failed for IDS_DEFAULT_GROUP... with error (%lu)",
                          ctx.wstrDefaultName);
}

// The bound group's policy; the default policy when the group has no row.
WORD PolicyOfGroup(CppMySqlDB* pHandle, WORD wGroupId) {
  mirelund_sql::SqlText bufSql;
  CppMySqlTable tbl = pHandle->runQuery(
      bufSql.Format("SELECT * FROM groups WHERE GroupId=%d;", static_cast<int>(wGroupId)));
  if (tbl.numRows() == 0) return 1;
  tbl.setRow(0);
  return adsync::ColumnWord(tbl, "PolicyId");
}

}  // namespace

bool ADSyncCreateGroup(CppMySqlDB* pHandle, const std::u16string& wstrName, WORD wParentId,
                       WORD* pwNewGroupId, AD_SYNC_CONTEXT& ctx, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pHandle, pwNewGroupId},
                         exportentry::kOpening.Entry(DBLOG_DEBUG)
                             .NullError("NULL parameter found.")
                             .Preset()
                             .Missing("NULL parameter found.")))
    return false;
  // A name the group name field can't hold would be cut, and the cut name
  // would never match its container again; one with characters outside
  // the Basic Multilingual Plane MySQL can't store at all.
  std::string strName;
  if (wstrName.empty() || wstrName.size() >= kGroupNameChars || !FitsMySqlUtf8(wstrName) ||
      EqualNoCase(wstrName, ctx.wstrRootName) || EqualNoCase(wstrName, ctx.wstrDefaultName) ||
      !adsync::ToUtf8(wstrName, strName)) {
    DBLOG(DBLOG_ERROR, "Invalid group name.");
    return false;
  }
  if (wParentId == kDefaultGroupId) {
    DBLOG(DBLOG_ERROR, "Invalid parent group id.");
    return false;
  }
  mirelund_sql::SqlText bufSql;
  CppMySqlTable tbl =
      pHandle->runQuery(bufSql.Format("SELECT * FROM groups WHERE ParentGrpId=%d AND GroupName=%Q;",
                                      static_cast<int>(wParentId), strName.c_str()));
  if (tbl.numRows() > 0) {
    DBLOG(DBLOG_ERROR, "Group already exists.");
    return false;
  }
  WORD wNewId = 0;
  if (!GetNextValueForColumn(pHandle, &wNewId, "groups", "GroupId", pdwError)) {
    DBLOG(DBLOG_ERROR, "GetNextValueForColumn failed.");
    return false;
  }
  std::unique_ptr<ACGROUP_INFO> group(new ACGROUP_INFO());
  group->GroupID = wNewId;
  group->ParentID = wParentId;
  group->PolicyID = ctx.wPolicyId;
  adsync::SetWideField(group->GroupName, kGroupNameChars, wstrName);
  if (!InsertGroupToMySql(pHandle, group.get(), pdwError)) {
    DBLOG(DBLOG_ERROR, "InsertGroupToMySql failed.");
    return false;
  }
  ctx.vtCreatedIds.push_back(wNewId);
  *pwNewGroupId = wNewId;
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_DEBUG, "Exit.");
  return true;
}

bool CreateChildForADSyncContainerList(CppMySqlDB* pHandle, const AD_OBJECT_INFO* pObjInfoList,
                                       WORD wParentId, AD_SYNC_CONTEXT& ctx, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pObjInfoList},
                         exportentry::kOpening.Entry(DBLOG_DEBUG).Joint().Missing(
                             "Invalid parameter.", exportentry::kKeepError)))
    return false;
  if (!CTreeWalk(pHandle, ctx, pdwError).Run(pObjInfoList, wParentId, false)) {
    DBLOG(DBLOG_ERROR, "CreateChildForADSyncContainerList failed.");
    return false;
  }
  DBLOG(DBLOG_DEBUG, "Exit");
  return true;
}

bool SyncGroupWithADSyncObjectList(CppMySqlDB* pHandle, const AD_OBJECT_INFO* pObjInfoList,
                                   WORD wParentId, AD_SYNC_CONTEXT& ctx, DWORD* pdwError) {
  DBLOG(DBLOG_DEBUG, "Entry.");
  if (pdwError == nullptr) return false;
  *pdwError = ERR_MIRELUND_INVALID_PARAM;
  if (pObjInfoList == nullptr) {
    DBLOG(DBLOG_ERROR, "NULL Parameter received.");
    return false;
  }
  if (!CTreeWalk(pHandle, ctx, pdwError).Run(pObjInfoList, wParentId, true)) return false;
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_DEBUG, "Exit.");
  return true;
}

namespace {

// The tree synchronised under the bound group in one transaction, in the
// group's policy; the groups it creates are listed in ctx.
bool SyncTreeUnderGroup(const mirelund_log::Site& site, CppMySqlDB* pHandle,
                        const AD_OBJECT_INFO* pObjInfoList, WORD wGroupId, AD_SYNC_CONTEXT& ctx,
                        DWORD* pdwError) {
  try {
    ctx.wPolicyId = PolicyOfGroup(pHandle, wGroupId);
  } catch (mysqlpp::Exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, "(Error => %s).", e.what());
    *pdwError = ERR_MIRELUND_INSERT;
    return false;
  }
  try {
    CMySqlTransaction txn(pHandle);
    if (!SyncGroupWithADSyncObjectList(pHandle, pObjInfoList, wGroupId, ctx, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "SyncGroupWithADSyncObjectList failed, Error(%lu).",
               static_cast<unsigned long>(*pdwError));
      return false;
    }
    txn.Commit();
  } catch (std::exception& e) {  // MySQL's, and a tree too large for memory
    DBLOG_AS(site, DBLOG_ERROR, "(Error => %s).", e.what());
    *pdwError = ERR_MIRELUND_INSERT;
    return false;
  }
  return true;
}

}  // namespace

bool WINAPI DBSyncGroupWithADSyncObjectList(AD_OBJECT_INFO* pObjInfoList, WORD wGroupId,
                                            DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pObjInfoList},
                           exportentry::kOpening.NullError("(NULL == pdwError.")
                               .Preset()
                               .Missing("NULL Parameter received.")))
      return false;
    if (wGroupId == kRootGroupId || wGroupId == kDefaultGroupId) {
      DBLOG_AS(site, DBLOG_ERROR, "Can't sync with Default or ORV Console groups, Group ID(%d).",
               static_cast<int>(wGroupId));
      return false;
    }
    AD_SYNC_CONTEXT ctx;
    if (!LoadReservedNames(ctx)) return false;

    CMySqlHandle handle;
    if (!handle.Open(pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenMySQLDatabase failed, Error(%lu).",
               static_cast<unsigned long>(*pdwError));
      return false;
    }
    if (!SyncTreeUnderGroup(site, handle.get(), pObjInfoList, wGroupId, ctx, pdwError))
      return false;
    // The mirror takes connections of its own.
    handle.Release();
    if (!UpdateGroupsInfoToSqliteDB(ctx.vtCreatedIds, DB_ACTION_UPDATE, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "UpdateGroupsInfoToSqliteDB failed, Error(%lu).",
               static_cast<unsigned long>(*pdwError));
      return false;
    }
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}
