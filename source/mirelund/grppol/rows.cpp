#include "grppol/rows.h"

#include "grppol/util.h"

bool GetDataFromTable(CppSQLite3Table& tbl, ACPOLICY* pPolicy) {
  using namespace grppol;
  pPolicy->PolicyId = static_cast<WORD>(ParseDecimal(tbl.fieldText("PolicyId")));
  pPolicy->ExFlags = static_cast<DWORD>(ParseDecimal(tbl.fieldText("ExFlags")));
  DecodeToField(tbl.fieldText("PolicyName"), pPolicy->PolicyName, sizeof(pPolicy->PolicyName),
                true);
  if (!tbl.fieldIsNull("OldPolicyName")) {
    DecodeToField(tbl.fieldText("OldPolicyName"), pPolicy->OldPolicyName,
                  sizeof(pPolicy->OldPolicyName), true);
  }
  SetCharField(pPolicy->GUID, sizeof(pPolicy->GUID), tbl.fieldText("GUID"));
  if (!tbl.fieldIsNull("RpPolicyInfo")) {
    DecodeToField(tbl.fieldText("RpPolicyInfo"), pPolicy->RpPolicyInfo,
                  sizeof(pPolicy->RpPolicyInfo), false);
  }
  if (!tbl.fieldIsNull("CpPolicyInfo")) {
    DecodeToField(tbl.fieldText("CpPolicyInfo"), pPolicy->CpPolicyInfo,
                  sizeof(pPolicy->CpPolicyInfo), false);
  }
  if (!tbl.fieldIsNull("PolicyDescription")) {
    DecodeToField(tbl.fieldText("PolicyDescription"), pPolicy->PolicyDescription,
                  sizeof(pPolicy->PolicyDescription), true);
  }
  return true;
}

namespace grppol {

#define GROUP_COLUMNS_BEFORE_POLICY_NAME                                                     \
  "SELECT GroupId AS GroupID,GroupName AS GroupName,ParentGrpId AS ParentID,PolicyId AS "  \
  "PolicyID,GroupGUID"
#define GROUP_COLUMNS_FROM_POLICY_NAME                                                       \
  ",(SELECT PolicyName FROM policy WHERE PolicyId = gr1.PolicyId) AS PolicyName,(SELECT "  \
  "count(gr2.GroupId) FROM groups AS gr2 WHERE gr2.ParentGrpId = gr1.GroupId) AS "         \
  "SubGroups,(SELECT count(GroupId) FROM acsync WHERE GroupId = gr1.GroupId) AS "          \
  "SyncStatus FROM groups AS gr1 WHERE "

const char kSelectGroupsByPolicy[] = GROUP_COLUMNS_BEFORE_POLICY_NAME
    " " GROUP_COLUMNS_FROM_POLICY_NAME "PolicyId = %d and GroupId!=%d;";
const char kSelectGroupById[] =
    GROUP_COLUMNS_BEFORE_POLICY_NAME GROUP_COLUMNS_FROM_POLICY_NAME "GroupId=%d;";
const char kSelectGroupByGuid[] =
    GROUP_COLUMNS_BEFORE_POLICY_NAME GROUP_COLUMNS_FROM_POLICY_NAME "GroupGUID=%Q;";
const char kSelectGroupsByIdList[] = GROUP_COLUMNS_BEFORE_POLICY_NAME
    " " GROUP_COLUMNS_FROM_POLICY_NAME "GroupId IN %s;";

void FillGroupInfo(CppMySqlTable& tbl, ACGROUP_INFO* pGroup) {
  pGroup->GroupID = static_cast<WORD>(ParseDecimal(tbl.fieldText("GroupID")));
  pGroup->ParentID = static_cast<WORD>(ParseDecimal(tbl.fieldText("ParentID")));
  pGroup->PolicyID = static_cast<WORD>(ParseDecimal(tbl.fieldText("PolicyID")));
  if (!tbl.fieldIsNull("GroupName")) {
    Utf8ToWideField(tbl.fieldText("GroupName"), pGroup->GroupName, 256);
  }
  SetCharField(pGroup->GroupGUID, sizeof(pGroup->GroupGUID), tbl.fieldText("GroupGUID"));
  if (!tbl.fieldIsNull("PolicyName")) {
    Utf8ToWideField(tbl.fieldText("PolicyName"), pGroup->PolicyName, 256);
  }
  pGroup->SubGroups = static_cast<BYTE>(ParseDecimal(tbl.fieldText("SubGroups")));
  pGroup->SyncStatus = static_cast<BYTE>(ParseDecimal(tbl.fieldText("SyncStatus")));
}

void FillGroupBasicInfo(CppMySqlTable& tbl, ACGROUP_BASIC_INFO* pGroup) {
  pGroup->GroupID = static_cast<WORD>(ParseDecimal(tbl.fieldText("GroupId")));
  pGroup->ParentID = static_cast<WORD>(ParseDecimal(tbl.fieldText("ParentGrpId")));
  pGroup->PolicyID = static_cast<WORD>(ParseDecimal(tbl.fieldText("PolicyId")));
  if (!tbl.fieldIsNull("GroupName")) {
    Utf8ToWideField(tbl.fieldText("GroupName"), pGroup->GroupName, 256);
  }
  SetCharField(pGroup->GroupGUID, sizeof(pGroup->GroupGUID), tbl.fieldText("GroupGUID"));
}

}  // namespace grppol
