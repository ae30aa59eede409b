/*
 * Get serves the update-manager list from one kept copy guarded by m_mutex, so callers on several
 * threads wait on a single fetch and each gets a copy of the list, result and code. Under the
 * lock, Get refetches when nothing is kept, when m_generation reports another server than the one
 * recorded, or when the copy is at least m_keep old. m_bKept is cleared before fetching, so a
 * failed fetch leaves nothing kept. Forget clears the copy under the same lock. ProductList builds
 * the single process-wide instance on first use.
 */
#include "orvaltum/kept_list.h"

#include <utility>

#include "msqlpool/msqlpool.h"
#include "internal/internal.h"
#include "orvaltum/policy_ums.h"

namespace orvaltum {

KeptUmList::KeptUmList(Fetch fetch, Clock clock, Generation generation,
                       std::chrono::steady_clock::duration keep)
    : m_fetch(std::move(fetch)),
      m_clock(std::move(clock)),
      m_generation(std::move(generation)),
      m_keep(keep) {}

bool KeptUmList::Get(std::vector<UM_BASIC_INFO>& vtList, DWORD* pdwError) {
  if (pdwError == nullptr) return m_fetch(vtList, pdwError);  // refused and logged there
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto now = m_clock();
  const uint64_t qwGeneration = m_generation();
  // With a one-second keep, a list read at t is reused by a Get at t+0.9s and fetched again by a
  // Get at t+1s.
  if (!m_bKept || qwGeneration != m_qwGeneration || now - m_read >= m_keep) {
    m_bKept = false;
    std::vector<UM_BASIC_INFO> vtRead;
    DWORD dwCode = 0;
    const bool bResult = m_fetch(vtRead, &dwCode);
    // Only a list, or the answer that there is none, is worth keeping.
    if (!bResult && dwCode != ERR_MIRELUND_NO_RECORD) {
      vtList = std::move(vtRead);
      *pdwError = dwCode;
      return false;
    }
    m_bKept = true;
    m_read = now;
    m_qwGeneration = qwGeneration;
    m_bResult = bResult;
    m_dwCode = dwCode;
    m_vtList = std::move(vtRead);
  }
  vtList = m_vtList;
  *pdwError = m_dwCode;
  return m_bResult;
}

void KeptUmList::Forget() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bKept = false;
  m_vtList.clear();
}

namespace {

KeptUmList& ProductList() {
  static KeptUmList list(&GetUMBasicInfoList, [] { return std::chrono::steady_clock::now(); },
                         &MySqlServerGeneration, std::chrono::seconds(1));
  return list;
}

}  // namespace

}  // namespace orvaltum

bool GetKeptUMBasicInfoList(std::vector<UM_BASIC_INFO>& vtUmList, DWORD* pdwError) {
  return orvaltum::ProductList().Get(vtUmList, pdwError);
}

void ForgetKeptUMBasicInfoList() { orvaltum::ProductList().Forget(); }
