/*
 * Builds a whole-policy record by reading every section id from SECTION_SCAN_SETTINGS to
 * SECTION_SCHD_PATCH_MANAGEMENT_SETTINGS in turn. Each section's record is put into its slot
 * through pfnSetSlot, and an optional pfnCompleteInWhole hook may then read more for it.
 * WholeRecord owns the partly filled record, so any early return releases it with the slots set so
 * far, and only success hands it to the caller. ReadTransactions keeps one SQLite read scope with
 * its ReadShare open across consecutive sections, closing it before a section flagged
 * bLeavesSqlite. AddIdsIpsParts and ExpandAppCtrlCategories have the shape of such a hook, and
 * DeleteIdsIpsWithParts frees what AddIdsIpsParts attaches.
 */
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "internal/internal.h"
#include "polsett/exports/front_door.h"
#include "polsett/frame/read_share.h"
#include "polsett/records.h"
#include "shared/dbscope.h"

namespace polsett {

namespace {

// An ALL_POLICY_SETTINGS being filled: released with every slot it holds
// unless handed out.
class WholeRecord {
 public:
  // The nothrow new gives null when allocation fails, so get() must be checked before use.
  explicit WholeRecord(const SectionTable& table)
      : m_table(table), m_pAll(new (std::nothrow) ALL_POLICY_SETTINGS()) {}
  WholeRecord(const WholeRecord&) = delete;
  WholeRecord& operator=(const WholeRecord&) = delete;
  // FreeWholePolicy is given the table so each filled slot is released by its section; after
  // release() the pointer is null and nothing is freed.
  ~WholeRecord() {
    if (m_pAll != nullptr) FreeWholePolicy(m_table, m_pAll);
  }

  ALL_POLICY_SETTINGS* get() { return m_pAll; }
  ALL_POLICY_SETTINGS* release() { return std::exchange(m_pAll, nullptr); }

 private:
  // Held by reference, so the table must outlive this object.
  const SectionTable& m_table;
  ALL_POLICY_SETTINGS* m_pAll;
};

// One read transaction over each run of sections that stay in SQLite, with
// the share of the lists its sections read alike: open from the first of a
// run, ended before a section that leaves SQLite (and with the read).
class ReadTransactions {
 public:
  // Called before each section's read. With sections A and B in SQLite, C leaving it and D in
  // SQLite, A opens a run, B reuses it, C ends it and D opens a new one. A null pFacts keeps the
  // current run or opens one.
  void Before(const SectionFacts* pFacts) {
    if (pFacts != nullptr && pFacts->bLeavesSqlite) {
      m_pRun.reset();
    } else if (m_pRun == nullptr) {
      m_pRun = std::make_unique<Run>(&g_RizUvuDB);
    }
  }

 private:
  // share is declared after scope, so it is destroyed first, and the share ends before the
  // transaction does.
  struct Run {
    explicit Run(CppSQLite3DB* pDB) : scope(pDB) {}
    dbscope::CSqliteReadScope scope;
    ReadShare share;  // ends before the transaction
  };
  // Whatever run is still open ends when ReadTransactions is destroyed.
  std::unique_ptr<Run> m_pRun;
};

// One section read with a filter, for the additions of a whole read.
bool ReadFilteredPart(const WholeRead& read, DWORD dwSectionId,
                      const POLICY_SETTINGS_FILTER& filter, void** ppvRecord) {
  return GetPolicySettingsFromDB(read.table, read.wPolicyId, dwSectionId, ppvRecord, &filter,
                                 read.pdwError) != FALSE;
}

// One IDS/IPS detector (byIdsIpsPart 1 or 2); a failure names it.
bool ReadDetector(const WholeRead& read, BYTE byPart, const char* pszDetector, void** ppvDetector) {
  POLICY_SETTINGS_FILTER filter;
  filter.byIdsIpsPart = byPart;
  if (ReadFilteredPart(read, SECTION_IDSIPS_SETTINGS, filter, ppvDetector)) return true;
  DBLOG_AS(read.site, DBLOG_ERROR, "GetPolicySettingsFromDB for SECTION_IDSIPS_SETTINGS %s failed.",
           pszDetector);
  return false;
}

}  // namespace

bool ReadWholePolicy(const WholeRead& read, ALL_POLICY_SETTINGS** ppAll) {
  WholeRecord all(read.table);
  if (all.get() == nullptr) {
    DBLOG_AS(read.site, DBLOG_ERROR, "new ALL_POLICY_SETTINGS failed.");
    *read.pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  // Declared after all, so the last read run ends before a failed record is freed.
  ReadTransactions transactions;
  for (DWORD dwId = SECTION_SCAN_SETTINGS; dwId <= SECTION_SCHD_PATCH_MANAGEMENT_SETTINGS; ++dwId) {
    // Runs before the read so that the section is read inside, or outside, the shared transaction.
    transactions.Before(read.table.Find(dwId));
    void* pvRecord = nullptr;
    if (!GetPolicySettingsFromDB(read.table, read.wPolicyId, dwId, &pvRecord, nullptr,
                                 read.pdwError)) {
      const SectionFacts* pFacts = read.table.Find(dwId);
      DBLOG_AS(read.site, DBLOG_ERROR, "GetPolicySettingsFromDB for %s failed.",
               pFacts != nullptr ? pFacts->pszName : "an unknown section");
      return false;
    }
    const SectionFacts& facts = *read.table.Find(dwId);  // the read found it
    // From here the slot belongs to all, so a later failure releases it with the rest of the
    // record.
    facts.pfnSetSlot(*all.get(), pvRecord);
    // A failed hook returns false, and the destructor of all frees the record with this slot
    // included.
    if (facts.pfnCompleteInWhole != nullptr && !facts.pfnCompleteInWhole(read, pvRecord))
      return false;
  }
  *ppAll = all.release();
  return true;
}

bool AddIdsIpsParts(const WholeRead& read, void* pvIdsIps) {
  IDSIPS_SETTINGS* pIdsIps = static_cast<IDSIPS_SETTINGS*>(pvIdsIps);
  void* pvPortScan = nullptr;
  // The port-scan part is attached before the DDoS read, so a DDoS failure leaves
  // pPortScanSettings set and pDDoSSettings as it was.
  if (!ReadDetector(read, 1, "Portscan", &pvPortScan)) return false;
  pIdsIps->pPortScanSettings = static_cast<IDSIPS_PORTSCAN_SETTINGS*>(pvPortScan);
  void* pvDDoS = nullptr;
  if (!ReadDetector(read, 2, "DDoS", &pvDDoS)) return false;
  pIdsIps->pDDoSSettings = static_cast<IDSIPS_DDOS_SETTINGS*>(pvDDoS);
  return true;
}

// delete of a null part pointer does nothing.
void DeleteIdsIpsWithParts(void* pvIdsIps) {
  IDSIPS_SETTINGS* pIdsIps = static_cast<IDSIPS_SETTINGS*>(pvIdsIps);
  delete pIdsIps->pPortScanSettings;
  delete pIdsIps->pDDoSSettings;
  delete pIdsIps;
}

bool ExpandAppCtrlCategories(const WholeRead& read, void* pvAppCtrl) {
  APPLICATION_CONTROL_SETTINGS* pAppCtrl = static_cast<APPLICATION_CONTROL_SETTINGS*>(pvAppCtrl);
  std::vector<APPCTRL_CATEGORY_STATUS> vtCategories;
  // The swap empties the record's list, which is rebuilt with one full category per listed id, in
  // the same order. On a failure the record keeps only the categories expanded so far.
  vtCategories.swap(pAppCtrl->vtCategories);
  for (size_t i = 0; i < vtCategories.size(); ++i) {
    const int nLoop = static_cast<int>(i);
    const DWORD dwCategoryId = vtCategories[i].dwId;
    DBLOG_AS(read.site, DBLOG_DEBUG,
             "Loop count (%d) Calling GetPolicySettingsFromDB for "
             "SECTION_APPLICATIONCONTROL_SETTINGS category (%u)",
             nLoop, dwCategoryId);
    POLICY_SETTINGS_FILTER filter;
    filter.dwAppCtrlCategoryId = dwCategoryId;
    void* pvTree = nullptr;
    const bool bOk = ReadFilteredPart(read, SECTION_APPLICATIONCONTROL_SETTINGS, filter, &pvTree);
    // The unique_ptr deletes the returned object at the end of each pass, after its contents are
    // moved and also on failure.
    std::unique_ptr<APPCTRL_CATEGORY_STATUS> pTree(static_cast<APPCTRL_CATEGORY_STATUS*>(pvTree));
    if (!bOk) {
      DBLOG_AS(read.site, DBLOG_ERROR,
               "Loop count (%d) Calling GetPolicySettingsFromDB for "
               "SECTION_APPLICATIONCONTROL_SETTINGS category (%u) failed.",
               nLoop, dwCategoryId);
      return false;
    }
    // The moved-from object is freed by pTree when the iteration ends.
    pAppCtrl->vtCategories.push_back(std::move(*pTree));
  }
  return true;
}

}  // namespace polsett
