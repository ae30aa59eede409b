/*
 * Builds "Group.dat" by binding two functions of the root folder's database library, reading every
 * group below group 0 into the library's own array, and turning it into a JSON array. GroupArray
 * holds that array and hands it back to the library's free function on every return path. A
 * terminal progress line counts the groups as they are written.
 */
#include "lodestow_policy/groupjson.h"

#include "lodestow_policy/console.h"
#include "lodestow_policy/jsonfields.h"
#include "lodestow_policy/listtext.h"
#include "lodestow_policy/rootlib.h"

namespace {

// Signatures of the two library functions resolved through CRootLibrary.
typedef bool(WINAPI* PfnGetSubGroups)(WORD, BYTE, ACGROUP_INFO**, DWORD*, DWORD*);
typedef bool(WINAPI* PfnFreeGroups)(ACGROUP_INFO**);

// The group, its policy and its parent are written as id text; group 1 is marked as the default
// group, and the name is read as at most 256 wide characters.
void WriteGroup(CJsonOut& out, const ACGROUP_INFO& group) {
  out.BeginObject();
  out.IdText("grpid", group.GroupID);
  out.Bool("expanded", false);
  out.Bool("isDefaultGroup", group.GroupID == 1);
  out.IdText("grpPolicies", group.PolicyID);
  out.Wide("label", group.GroupName, 256);
  out.IdText("parentGroupUId", group.ParentID);
  out.EndObject();
}

// The library's array, released when the text is made (or fails).
class GroupArray {
 public:
  explicit GroupArray(PfnFreeGroups pfnFree) : m_pfnFree(pfnFree) {}
  GroupArray(const GroupArray&) = delete;
  GroupArray& operator=(const GroupArray&) = delete;
  ~GroupArray() {
    // Frees only when the library actually filled the pointer.
    if (m_pGroups != nullptr) m_pfnFree(&m_pGroups);
  }
  ACGROUP_INFO** out() { return &m_pGroups; }
  const ACGROUP_INFO* get() const { return m_pGroups; }

 private:
  PfnFreeGroups m_pfnFree;
  ACGROUP_INFO* m_pGroups = nullptr;
};

std::string GroupLine(size_t nDone, size_t nTotal) { return "Groups: " + CountText(nDone, nTotal); }

}  // namespace

// pGroups must hold dwCount entries; progress shows the count done, so the third group shows 3.
std::string GroupArrayJson(const ACGROUP_INFO* pGroups, DWORD dwCount, CStepProgress* pProgress) {
  JsonText text;
  JsonWriter writer(text);
  CJsonOut out(writer);
  writer.StartArray();
  for (DWORD i = 0; i < dwCount; ++i) {
    WriteGroup(out, pGroups[i]);
    if (pProgress != nullptr) pProgress->Show(i + 1);
  }
  out.EndArray();
  return std::string(text.GetString(), text.GetSize());
}

bool GetGroupJsonFromORVServer(DWORD* pdwGrpCount, std::string* pstrJson, DWORD* pdwError) {
  CToolLog log(u"GetGroupJsonFromORVServer");
  log.Write(TOOLLOG_PROGRESS, u"Start");
  if (pdwGrpCount == nullptr || pstrJson == nullptr || pdwError == nullptr) {
    log.Write(TOOLLOG_ERROR, u"Invalid parameter.");
    return false;
  }
  *pdwError = 1;
  *pdwGrpCount = 0;
  CRootLibrary library(log, TOOLLOG_ERROR, u"mirelund.dll");
  PfnGetSubGroups pfnGet =
      library.FindLinked<PfnGetSubGroups>("DBGetSubGroupsForGroup", &DBGetSubGroupsForGroup);
  if (pfnGet == nullptr) return false;
  PfnFreeGroups pfnFree = library.FindLinked<PfnFreeGroups>("DBFreeGroupArray", &DBFreeGroupArray);
  if (pfnFree == nullptr) return false;

  pstrJson->clear();
  GroupArray groups(pfnFree);
  DWORD dwCount = 0;
  if (!pfnGet(0, 1, groups.out(), &dwCount, pdwError)) {
    log.Write(TOOLLOG_ERROR, u"Unable to get subgroups.Error(%d)", *pdwError);
    return false;
  }
  *pdwError = 1;
  CStepProgress progress(&GroupLine, dwCount, OutputIsTerminal());
  const bool bMade = MakeListText(log, dwCount, pstrJson, [&](std::string* pstrText) {
    *pstrText = GroupArrayJson(groups.get(), dwCount, &progress);
    return true;
  });
  // Ended before bMade is checked, so the progress line is closed on both paths.
  progress.End();
  if (!bMade) return false;
  *pdwGrpCount = dwCount;
  *pdwError = 0;
  log.Write(TOOLLOG_ERROR, u"End");
  return true;
}
