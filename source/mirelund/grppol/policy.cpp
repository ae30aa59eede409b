// Reading policies: one by name or id, all of them or a chosen set as a
// linked list, and the release of such a list.
#include "grppol/policy.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "grppol/grppol.h"
#include "grppol/rows.h"
#include "grppol/util.h"
#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "shared/sqlformat.h"
#include "grppol/id_lists.h"

using namespace grppol;

// calloc zero-fills the node, so its pNext is null and it becomes the new tail; when *ppHead is
// null the node becomes the head.
ACPOLICY_LIST* AddNewNode(ACPOLICY_LIST** ppHead) {
  if (ppHead == nullptr) return nullptr;
  ACPOLICY_LIST* pNode = static_cast<ACPOLICY_LIST*>(std::calloc(1, sizeof(ACPOLICY_LIST)));
  if (pNode == nullptr) return nullptr;
  // The loop follows the links until it reaches the null one, which is then pointed at the new
  // node. The cost grows with the list's length unless the caller hands in the last link.
  ACPOLICY_LIST** ppLink = ppHead;
  while (*ppLink != nullptr) ppLink = &(*ppLink)->pNext;
  *ppLink = pNode;
  return pNode;
}

// A null ppHead is ignored. A null *ppHead frees nothing but still leaves the head null.
void FreePolicyList(ACPOLICY_LIST** ppHead) {
  if (ppHead == nullptr) return;
  ACPOLICY_LIST* pNode = *ppHead;
  while (pNode != nullptr) {
    // The next link is read before the node is freed, because the node's memory cannot be read
    // after free.
    ACPOLICY_LIST* pNext = pNode->pNext;
    std::free(pNode);
    pNode = pNext;
  }
  *ppHead = nullptr;
}

namespace {

// The stored name (text form) equals wstrName ignoring letter case.
bool IsPolicyName(const char* pszStored, const std::u16string& wstrName) {
  // sizeof passes the buffer size in bytes, not in WCHARs.
  WCHAR wszStored[256];
  DecodeToField(pszStored, wszStored, sizeof(wszStored), true);
  return _wcsicmp(wszStored, wstrName.c_str()) == 0;
}

}  // namespace

// Each row is made current in turn. On a match that row stays current, so the caller can read it
// right away. With no match the last row checked stays current, so callers only go on when the
// result is non-negative.
int FindPolicyRowByName(CppSQLite3Table& tbl, const std::u16string& wstrName) {
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    if (IsPolicyName(tbl.fieldText("PolicyName"), wstrName)) return nRow;
  }
  return -1;
}

// No exception is caught here; a CppSQLite3Exception from the query reaches the caller.
bool PolicyNameExists(CppSQLite3DB* pDB, const std::u16string& wstrName) {
  for (CppSQLite3Query query = pDB->runQuery("select PolicyName from policy;"); !query.atEnd();
       query.nextRow()) {
    if (IsPolicyName(query.fieldText(0), wstrName)) return true;
  }
  return false;
}

// Zero-fills every field at once. This stays correct only while the struct holds plain data with
// no virtual members and no members that own memory.
DELETED_POLICY_INFO::DELETED_POLICY_INFO() { std::memset(this, 0, sizeof(*this)); }

namespace {

// Appends one node a row of the query, from its current row to its end.
// The next node goes into the link of the last one, so a list of n rows
// costs n steps. False (and the list freed) when memory runs out.
bool BuildPolicyList(CppSQLite3Query& query, ACPOLICY_LIST** ppList) {
  // One reader is built for the query and reused for every row the loop visits.
  CPolicyRowReader reader(query);
  // ppTail always points at the null link where the next node goes. The first node therefore
  // becomes the head.
  ACPOLICY_LIST** ppTail = ppList;
  for (; !query.atEnd(); query.nextRow()) {
    // Because ppTail already points at a null link, AddNewNode walks zero steps.
    ACPOLICY_LIST* pNode = AddNewNode(ppTail);
    if (pNode == nullptr) {
      DBLOG(DBLOG_ERROR, "AddNewNode failed.");
      // FreePolicyList also resets *ppList to null, so the caller never sees a partial list.
      FreePolicyList(ppList);
      return false;
    }
    reader.Read(&pNode->Policy);
    // The next node will go into this node's pNext.
    ppTail = &pNode->pNext;
  }
  return true;
}

// Runs the statement on the shared connection and hands out its rows as a
// list: 11 without a row, 9 on a query failure.
bool LoadPolicyList(const char* pszSql, ACPOLICY_LIST** ppList, DWORD* pdwError) {
  // This returns without setting *pdwError itself.
  if (!OpenDatabase(pdwError)) {
    DBLOG(DBLOG_ERROR, "OpenDatabase failed.");
    return false;
  }
  try {
    CppSQLite3Query query = g_RizUvuDB.runQuery(pszSql);
    // An empty result counts as an error (no-record code), and the list is left as the caller set
    // it.
    if (query.atEnd()) {
      DBLOG(DBLOG_ERROR, "No record found.");
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return false;
    }
    // BuildPolicyList has already freed what it built; only the code is set here.
    if (!BuildPolicyList(query, ppList)) {
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "GetAllPolicy query failed (Error -> %s)", e.message());
    // An exception can come while the list is half built, so the nodes made so far are freed and
    // *ppList ends up null.
    FreePolicyList(ppList);
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  } catch (...) {
    // A row that could not be read (memory ran out): the export's frame
    // reports it; the nodes made so far must not stay behind.
    FreePolicyList(ppList);
    // Any other exception is passed on unchanged to RunExport after the cleanup.
    throw;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  return true;
}

}  // namespace

bool WINAPI DBGetPolicyDetailsByName(const WCHAR* pcwszName, ACPOLICY* pPolicy, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pcwszName, pPolicy}, kPolicyOpening) ||
        !OpenSharedDatabase(site, pdwError)) {
      return false;
    }
    try {
      // Names are stored in an encoded text form and compared only after decoding, ignoring letter
      // case. For that reason the whole table is loaded and the match is made in C++, not in a
      // WHERE clause.
      CppSQLite3Table tbl = g_RizUvuDB.loadTable("select * from policy;");
      if (FindPolicyRowByName(tbl, pcwszName) < 0) {
        DBLOG_AS(site, DBLOG_ERROR, "No record found.");
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return false;
      }
      // FindPolicyRowByName left the matching row current, and GetDataFromTable reads from the
      // current row.
      GetDataFromTable(tbl, pPolicy);
    } catch (CppSQLite3Exception& e) {
      // A read failure here reports the insert error code.
      DBLOG_AS(site, DBLOG_ERROR, "Insert failed (Error -> %s)", e.message());
      *pdwError = ERR_MIRELUND_INSERT;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}

bool WINAPI DBGetPolicyDetailsById(WORD wPolicyId, ACPOLICY* pPolicy, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pPolicy}, kPolicyOpening) ||
        !OpenSharedDatabase(site, pdwError)) {
      return false;
    }
    try {
      mirelund_sql::SqlText bufSql;
      CppSQLite3Table tbl = g_RizUvuDB.loadTable(
          bufSql.Format("select * from policy where PolicyId=%d;", static_cast<int>(wPolicyId)));
      if (tbl.numRows() == 0) {
        DBLOG_AS(site, DBLOG_ERROR, "No record found.");
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return false;
      }
      // Only the first row of the result is copied.
      tbl.setRow(0);
      GetDataFromTable(tbl, pPolicy);
    } catch (CppSQLite3Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Exception (Error -> %s)", e.message());
      *pdwError = ERR_MIRELUND_INSERT;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}

// The caller's pointer is set to null before the query runs. It therefore stays null on every
// failure after the argument checks.
bool WINAPI DBGetAllPolicies(ACPOLICY_LIST** ppAcpolicyList, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {ppAcpolicyList},
                           exportentry::kOpening.NullError("pdwError == NULL.")
                               .Missing("ppAcpolicyList == NULL.")))
      return false;
    *ppAcpolicyList = nullptr;
    mirelund_sql::SqlText bufSql;
    // The constant 0 yields "PolicyId!=0", so policy 0 is never listed. Rows come in ascending id
    // order.
    const bool bResult = LoadPolicyList(
        bufSql.Format("select * from policy where PolicyId!=%d order by PolicyId;", 0),
        ppAcpolicyList, pdwError);
    // Exit is logged on success and on failure alike. The result and *pdwError come from
    // LoadPolicyList.
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return bResult;
  });
}

bool WINAPI DBGetPoliciesByIDs(std::vector<WORD>* pvtPolicyIDs, ACPOLICY_LIST** ppAcpolicyList,
                               DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {ppAcpolicyList, pvtPolicyIDs},
                           exportentry::kOpening.NullError("pdwError == NULL.")
                               .Missing("ppAcpolicyList == NULL.")))
      return false;
    *ppAcpolicyList = nullptr;
    // An empty vector is refused before any filtering, with the invalid-parameter code.
    if (pvtPolicyIDs->empty()) {
      DBLOG_AS(site, DBLOG_ERROR, "vtPolicyIDs is empty.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    std::vector<WORD> vtIds;
    for (WORD wId : *pvtPolicyIDs) {
      // Id 0 is skipped, not refused. For example {0, 5, 7} selects policies 5 and 7, while {0}
      // leaves vtIds empty.
      if (wId == 0) {
        DBLOG_AS(site, DBLOG_ERROR, "Policy Preconfig, so continue...");
        continue;
      }
      vtIds.push_back(wId);
    }
    const std::string strPolicyList = BuildIdListText(vtIds);
    // The text goes straight after IN, so it must bring its own brackets. A text shorter than
    // three characters is refused without querying.
    if (strPolicyList.length() < 3) {
      DBLOG_AS(site, DBLOG_ERROR, "3 > strPolicyList.length(), so returning FALSE.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    mirelund_sql::SqlText bufSql;
    const bool bResult =
        LoadPolicyList(bufSql.Format("select * from policy where PolicyId IN %s order by PolicyId;",
                                     strPolicyList.c_str()),
                       ppAcpolicyList, pdwError);
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return bResult;
  });
}

// The list pointer is taken by value, so FreePolicyList nulls only this copy. The caller's pointer
// then points at freed memory and must not be used again. RunExport gets no error pointer, so only
// the boolean tells of failure.
bool WINAPI DBFreePolicy(ACPOLICY_LIST* pAcpolicyList) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] {
    if (pAcpolicyList == nullptr) {
      DBLOG_AS(site, DBLOG_ERROR, "NULL parameter found.");
      return false;
    }
    FreePolicyList(&pAcpolicyList);
    return true;
  });
}
