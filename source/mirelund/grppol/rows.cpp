/*
 * Fills ACPOLICY records from SQLite `policy` rows and group records from MySQL rows. One
 * template, FillPolicy, does the policy work for two readers. GetDataFromTable looks each column
 * up by name on a loaded table and parses its integers from text. CPolicyRowReader resolves the
 * column indexes once, when it is made, and then reads each row of a query by index. The group
 * SELECT templates are assembled from two macros, and FillGroupInfo reads the aliases those
 * SELECTs give.
 */
#include "grppol/rows.h"

#include "grppol/util.h"

namespace {

// The columns of a `policy` row that the record takes.
enum PolicyColumn {
  kPolicyId,
  kExFlags,
  kPolicyName,
  kOldPolicyName,
  kGuid,
  kRpPolicyInfo,
  kCpPolicyInfo,
  kPolicyDescription,
  kPolicyColumnCount
};
// Indexed by PolicyColumn, so these names must stay in the enum's order; CPolicyRowReader keeps
// its looked-up indexes in the same order.
const char* const kPolicyColumnNames[kPolicyColumnCount] = {
    "PolicyId", "ExFlags", "PolicyName", "OldPolicyName",
    "GUID", "RpPolicyInfo", "CpPolicyInfo", "PolicyDescription"};

// Fills the record from a row whose values valueOf(column) gives (null for
// SQL NULL) and whose integers integerOf(column) reads as their decimal
// text would read; a column left NULL leaves its field as it was, except
// the name.
template <class ValueOf, class IntegerOf>
void FillPolicy(const ValueOf& valueOf, const IntegerOf& integerOf, ACPOLICY* pPolicy) {
  using namespace grppol;
  // The cast keeps the low 16 bits, so a stored 65537 reads as 1.
  pPolicy->PolicyId = static_cast<WORD>(integerOf(kPolicyId));
  pPolicy->ExFlags = static_cast<DWORD>(integerOf(kExFlags));
  // The name is decoded even when the column is NULL, unlike the optional columns below, which
  // leave their fields untouched.
  DecodeToField(valueOf(kPolicyName), pPolicy->PolicyName, sizeof(pPolicy->PolicyName), true);
  if (const char* pszOldName = valueOf(kOldPolicyName)) {
    DecodeToField(pszOldName, pPolicy->OldPolicyName, sizeof(pPolicy->OldPolicyName), true);
  }
  SetCharField(pPolicy->GUID, sizeof(pPolicy->GUID), valueOf(kGuid));
  // The two settings blobs are decoded with the last argument false, the four text columns with
  // true.
  if (const char* pszRp = valueOf(kRpPolicyInfo)) {
    DecodeToField(pszRp, pPolicy->RpPolicyInfo, sizeof(pPolicy->RpPolicyInfo), false);
  }
  if (const char* pszCp = valueOf(kCpPolicyInfo)) {
    DecodeToField(pszCp, pPolicy->CpPolicyInfo, sizeof(pPolicy->CpPolicyInfo), false);
  }
  if (const char* pszDescription = valueOf(kPolicyDescription)) {
    DecodeToField(pszDescription, pPolicy->PolicyDescription,
                  sizeof(pPolicy->PolicyDescription), true);
  }
}

}  // namespace

bool GetDataFromTable(CppSQLite3Table& tbl, ACPOLICY* pPolicy) {
  // Each call looks the column up by name in the table's current row.
  auto valueOf = [&](int nColumn) { return tbl.fieldText(kPolicyColumnNames[nColumn]); };
  // With a loaded table every integer goes through its text form.
  FillPolicy(valueOf, [&](int nColumn) { return ParseInt64Text(valueOf(nColumn)); },
             pPolicy);
  return true;
}

CPolicyRowReader::CPolicyRowReader(CppSQLite3Query& query) : m_query(query) {
  static_assert(kColumnCount == kPolicyColumnCount, "one index a column");
  // Lookup happens once per reader; indexOfField throws for a missing column, so a bad query fails
  // here rather than on the first row.
  for (int i = 0; i < kPolicyColumnCount; ++i)
    m_anColumns[i] = query.indexOfField(kPolicyColumnNames[i]);
}

// A value stored as an integer is taken as it is, which spares SQLite
// writing it as text for it to be parsed back.
void CPolicyRowReader::Read(ACPOLICY* pPolicy) {
  auto valueOf = [&](int nColumn) { return m_query.fieldText(m_anColumns[nColumn]); };
  auto integerOf = [&](int nColumn) -> long long {
    const int nIndex = m_anColumns[nColumn];
    // The storage type is checked per value, because a SQLite column can hold an integer in one
    // row and text in another.
    if (m_query.typeOfField(nIndex) == SQLITE_INTEGER) return m_query.getInt64Field(nIndex);
    return ParseInt64Text(valueOf(nColumn));
  };
  FillPolicy(valueOf, integerOf, pPolicy);
}

namespace grppol {

// The correlated subqueries below need the alias gr1, and the text ends at WHERE so that each
// template appends its own condition.
#define GROUP_COLUMNS_BEFORE_POLICY_NAME                                                     \
  "SELECT GroupId AS GroupID,GroupName AS GroupName,ParentGrpId AS ParentID,PolicyId AS "  \
  "PolicyID,GroupGUID"
#define GROUP_COLUMNS_FROM_POLICY_NAME                                                       \
  ",(SELECT PolicyName FROM policy WHERE PolicyId = gr1.PolicyId) AS PolicyName,(SELECT "  \
  "count(gr2.GroupId) FROM groups AS gr2 WHERE gr2.ParentGrpId = gr1.GroupId) AS "         \
  "SubGroups,(SELECT count(GroupId) FROM acsync WHERE GroupId = gr1.GroupId) AS "          \
  "SyncStatus FROM groups AS gr1 WHERE "

// The first %d is the policy, the second a group left out of the result.
const char kSelectGroupsByPolicy[] = GROUP_COLUMNS_BEFORE_POLICY_NAME
    " " GROUP_COLUMNS_FROM_POLICY_NAME "PolicyId = %d and GroupId!=%d;";
const char kSelectGroupById[] =
    GROUP_COLUMNS_BEFORE_POLICY_NAME GROUP_COLUMNS_FROM_POLICY_NAME "GroupId=%d;";
const char kSelectGroupByGuid[] =
    GROUP_COLUMNS_BEFORE_POLICY_NAME GROUP_COLUMNS_FROM_POLICY_NAME "GroupGUID=%Q;";
// %s inserts the list text unquoted, unlike the %Q of the GUID template.
const char kSelectGroupsByIdList[] = GROUP_COLUMNS_BEFORE_POLICY_NAME
    " " GROUP_COLUMNS_FROM_POLICY_NAME "GroupId IN %s;";

void FillGroupInfo(CppMySqlTable& tbl, ACGROUP_INFO* pGroup) {
  // These names are the aliases of the group SELECTs, not the raw column names.
  pGroup->GroupID = static_cast<WORD>(ParseInt64Text(tbl.fieldText("GroupID")));
  pGroup->ParentID = static_cast<WORD>(ParseInt64Text(tbl.fieldText("ParentID")));
  pGroup->PolicyID = static_cast<WORD>(ParseInt64Text(tbl.fieldText("PolicyID")));
  // A NULL name leaves the field as it was, which is why the record must arrive zero-filled.
  if (!tbl.fieldIsNull("GroupName")) {
    Utf8ToWideField(tbl.fieldText("GroupName"), pGroup->GroupName, 256);
  }
  SetCharField(pGroup->GroupGUID, sizeof(pGroup->GroupGUID), tbl.fieldText("GroupGUID"));
  if (!tbl.fieldIsNull("PolicyName")) {
    Utf8ToWideField(tbl.fieldText("PolicyName"), pGroup->PolicyName, 256);
  }
  // Counts are cut to 8 bits: 300 child groups read as 44.
  pGroup->SubGroups = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("SubGroups")));
  pGroup->SyncStatus = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("SyncStatus")));
}

void FillGroupBasicInfo(CppMySqlTable& tbl, ACGROUP_BASIC_INFO* pGroup) {
  // Unlike FillGroupInfo, this reads MySQL `groups` under its own column names.
  pGroup->GroupID = static_cast<WORD>(ParseInt64Text(tbl.fieldText("GroupId")));
  pGroup->ParentID = static_cast<WORD>(ParseInt64Text(tbl.fieldText("ParentGrpId")));
  pGroup->PolicyID = static_cast<WORD>(ParseInt64Text(tbl.fieldText("PolicyId")));
  if (!tbl.fieldIsNull("GroupName")) {
    Utf8ToWideField(tbl.fieldText("GroupName"), pGroup->GroupName, 256);
  }
  SetCharField(pGroup->GroupGUID, sizeof(pGroup->GroupGUID), tbl.fieldText("GroupGUID"));
}

}  // namespace grppol
