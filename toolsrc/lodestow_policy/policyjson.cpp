/*
 * Builds the JSON document of one policy over three reads handed in as PolicyReads, and runs the
 * policy step over the server's policy list. BuildPolicyJson checks its pointers.
 * BuildWithSettings then reads the settings, holding them in HeldSettings so they are released on
 * every return, reads the policy record, and passes both to BuildPolicyDocument.
 * ExportServerPolicies reads the list with DBGetAllPolicies and copies it into a vector while a
 * unique_ptr frees the library's list, then hands the copies to ExportPolicyFiles. *pdwError is
 * set to 1 before each stage that can fail and to 0 only when the whole call has succeeded, so
 * every early false leaves a nonzero code.
 */
#include "lodestow_policy/policyjson.h"

#include <cstring>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "lodestow_policy/policydoc.h"
#include "lodestow_policy/toollog.h"

namespace {

// The settings of one document, released once whichever way the call ends.
class HeldSettings {
 public:
  explicit HeldSettings(const PolicyReads& reads) : m_reads(reads) {}
  HeldSettings(const HeldSettings&) = delete;
  HeldSettings& operator=(const HeldSettings&) = delete;
  ~HeldSettings() {
    // A read that failed before filling the slot leaves it null, and then nothing is released;
    // pfnFreeSettings nulls the pointer, so it is released at most once.
    if (m_pAll != nullptr) m_reads.pfnFreeSettings(&m_pAll);
  }
  // Hands the slot to pfnGetSettings; any pointer left there, even on a false return, is released
  // by the destructor.
  ALL_POLICY_SETTINGS** out() { return &m_pAll; }
  const ALL_POLICY_SETTINGS* get() const { return m_pAll; }

 private:
  // Held by reference, so the PolicyReads must outlive this object; in BuildWithSettings both live
  // for the whole call.
  const PolicyReads& m_reads;
  ALL_POLICY_SETTINGS* m_pAll = nullptr;
};

// The library's policy list, released when the copy is made (or fails).
struct PolicyListDeleter {
  void operator()(ACPOLICY_LIST* pList) const { DBFreePolicy(pList); }
};

// Copies each node's record in list order; a std::bad_alloc from push_back reaches the catch in
// ExportServerPolicies.
std::vector<ACPOLICY> CopyPolicies(const ACPOLICY_LIST* pList) {
  std::vector<ACPOLICY> vtPolicies;
  for (const ACPOLICY_LIST* pNode = pList; pNode != nullptr; pNode = pNode->pNext)
    vtPolicies.push_back(pNode->Policy);
  return vtPolicies;
}

bool BuildWithSettings(CToolLog& log, const PolicyReads& reads, WORD wPolicyId, DWORD* pdwError,
                       std::string* pstrJson) {
  HeldSettings settings(reads);
  if (!reads.pfnGetSettings(wPolicyId, settings.out(), pdwError)) {
    log.Write(TOOLLOG_ERROR, u"DBGetPolicySettings returned FALSE.");
    return false;
  }
  if (settings.get() == nullptr) {  // a success without a record is no success
    log.Write(TOOLLOG_ERROR, u"DBGetPolicySettings returned no settings.");
    *pdwError = 1;
    return false;
  }
  ACPOLICY policy;
  // Zeroed so that any field the details read does not fill is zero rather than indeterminate.
  std::memset(&policy, 0, sizeof(policy));
  if (!reads.pfnGetDetails(wPolicyId, &policy, pdwError)) {
    log.Write(TOOLLOG_ERROR, u"DBGetPolicyDetailsById returned FALSE.");
    return false;
  }
  // A document that cannot be built is a failure of its own (code 1), not
  // the success code the two reads left.
  *pdwError = 1;
  // Only std::exception is caught: a throw while writing the top-level keys becomes a logged false
  // with code 1.
  try {
    if (!BuildPolicyDocument(log, policy, *settings.get(), pstrJson)) return false;
  } catch (const std::exception&) {
    log.Write(TOOLLOG_ERROR, u"Exception generated.");
    return false;
  }
  return true;
}

}  // namespace

bool BuildPolicyJson(const PolicyReads& reads, const ACPOLICY* pPolicy, DWORD* pdwError,
                     std::string* pstrJson) {
  CToolLog log(u"GetPolicyJsonById");
  log.Write(TOOLLOG_PROGRESS, u"Start");
  // With no place for a code, nothing is set; otherwise code 1 is set before the other pointers
  // are checked, so every later false carries a code.
  if (pdwError == nullptr) {
    log.Write(TOOLLOG_ERROR, u"Invalid input.");
    return false;
  }
  *pdwError = 1;
  if (pPolicy == nullptr || pstrJson == nullptr) {
    log.Write(TOOLLOG_ERROR, u"Invalid input.");
    return false;
  }
  // Only PolicyId is read from *pPolicy; on false the code is the failing read's or 1.
  if (!BuildWithSettings(log, reads, pPolicy->PolicyId, pdwError, pstrJson)) return false;
  log.Write(TOOLLOG_PROGRESS, u"End.");
  *pdwError = 0;
  return true;
}

bool ExportServerPolicies(const char* pszPolicyFolder, DWORD* pdwError, PolicyJsonBuilder pfnBuild,
                          std::vector<std::u16string>* pvtWritten) {
  CToolLog log(u"GetPolicyJsonFromORVServer");
  log.Write(TOOLLOG_PROGRESS, u"Start");
  if (pszPolicyFolder == nullptr || pdwError == nullptr) {
    log.Write(TOOLLOG_ERROR, u"Invalid parameter.");
    return false;
  }
  *pdwError = 1;
  ACPOLICY_LIST* pList = nullptr;
  if (!DBGetAllPolicies(&pList, pdwError)) {
    log.Write(TOOLLOG_ERROR, u"DBGetAllPolicies failed Error(%d)", *pdwError);
    return false;
  }
  std::vector<ACPOLICY> vtPolicies;
  {
    // The library's list is freed when this block closes, whether the copy succeeds or throws, and
    // so before any file is written.
    std::unique_ptr<ACPOLICY_LIST, PolicyListDeleter> list(pList);
    *pdwError = 1;
    try {
      vtPolicies = CopyPolicies(list.get());
    } catch (const std::exception&) {
      log.Write(TOOLLOG_ERROR, u"Exception generated.");
      return false;
    }
  }
  // ExportPolicyFiles sets no code, so its failure leaves the 1 set above.
  if (!ExportPolicyFiles(log, pszPolicyFolder, vtPolicies, pfnBuild, pvtWritten)) return false;
  *pdwError = 0;
  log.Write(TOOLLOG_ERROR, u"End.");
  return true;
}
