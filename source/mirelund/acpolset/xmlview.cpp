// The exports of the policy settings XML view.
#include "acpolset/xmlview.h"

#include <new>
#include <string>
#include <utility>

#include "internal/internal.h"
#include "polsett/polsett.h"
#include "shared/exportguard.h"
#include "shared/exportentry.h"

namespace {

// The whole-policy record of DBGetPolicySettings, released on every path.
class AllSettings {
 public:
  AllSettings() = default;
  AllSettings(const AllSettings&) = delete;
  AllSettings& operator=(const AllSettings&) = delete;
  ~AllSettings() { Free(); }

  // DBGetPolicySettings writes the new record through this slot. get() is valid only after that
  // call succeeds.
  void** Out() { return &m_pvAll; }
  const ALL_POLICY_SETTINGS& get() const { return *static_cast<ALL_POLICY_SETTINGS*>(m_pvAll); }
  // Releases through DBFreePolicySettings, then nulls the pointer. The destructor then frees
  // nothing a second time.
  void Free() {
    if (m_pvAll == nullptr) return;
    DWORD dwIgnored = 0;  // the caller's code stays what the view set
    DBFreePolicySettings(SECTION_ALL_SETTINGS, &m_pvAll, nullptr, &dwIgnored);
    m_pvAll = nullptr;
  }

 private:
  void* m_pvAll = nullptr;
};

}  // namespace

// Reads the policy's whole settings and its details, then renders them with RenderPolicyXml. The
// caller gets a new string, which is released with DBFreePolicySettingsInXML. On failure *ppstrXml
// is left unset.
bool WINAPI DBGetPolicySettingsInXML(WORD wPolicyId, std::string** ppstrXml,
                                     DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&]() -> bool {
    if (!exportentry::Open(
            site, pdwError, {ppstrXml},
            exportentry::kOpening.Entry(DBLOG_INFO, "Start...").Joint().Missing("Invalid input.")))
      return false;
    AllSettings all;
    // On failure the error code is whatever DBGetPolicySettings set.
    if (!DBGetPolicySettings(wPolicyId, SECTION_ALL_SETTINGS, all.Out(), nullptr, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "DBGetPolicySettings returned FALSE.");
      return false;
    }
    ACPOLICY policy{};
    if (!DBGetPolicyDetailsById(wPolicyId, &policy, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "DBGetPolicyDetailsById returned FALSE.");
      return false;
    }
    std::string strDoc;
    try {
      // A false result and any exception both end with ERR_MIRELUND_INVALID_PARAM. The partly
      // built strDoc is then dropped with the lambda.
      if (!acpolset::RenderPolicyXml(site, all.get(), policy, &strDoc)) {
        *pdwError = ERR_MIRELUND_INVALID_PARAM;
        return false;
      }
    } catch (...) {
      DBLOG_AS(site, DBLOG_ERROR, "Exception generated during creating policy XML.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    // The nothrow form turns an allocation failure into an error code instead of an exception out
    // of the export.
    std::string* pstrXml = new (std::nothrow) std::string(std::move(strDoc));
    if (pstrXml == nullptr) {
      DBLOG_AS(site, DBLOG_ERROR, "Exception generated (for new).");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    *ppstrXml = pstrXml;
    // Freed before success is reported. On the failure paths the destructor frees it instead.
    all.Free();
    *pdwError = ERR_MIRELUND_SUCCESS;
    DBLOG_AS(site, DBLOG_INFO, "End.");
    return true;
  });
}

// Passes the string from DBGetPolicySettingsInXML to exportlist::FreeResult, along with the
// message it logs for a null pointer. No error code is given to RunExport.
bool WINAPI DBFreePolicySettingsInXML(std::string* pstrXml) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] {
    DBLOG_AS(site, DBLOG_INFO, "Entry.");
    return exportlist::FreeResult(site, pstrXml, "NULL parameter received.");
  });
}
