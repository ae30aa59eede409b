// The update managers added to the product, as the policy reads ask for
// them: a whole-policy read of every policy (an export run) would otherwise
// ask MySQL for the same list once a policy.
//
// The rule: a list read from MySQL (or the answer that there is none) is
// kept for one second from the moment it was read; a read after that asks
// MySQL again. A failed read is not kept, nor one read from another server
// (new MySQL settings stored, or a new pool). This library's own writes of
// um_master forget the kept list at once, so a change made here shows in the
// next read; a change made by another process shows at most one second
// later, and always in the next run of a program.
#ifndef MIRELUND_ORVALTUM_KEPT_LIST_H
#define MIRELUND_ORVALTUM_KEPT_LIST_H

#include <platform/win32.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "orvaltum/orvaltum.h"

namespace orvaltum {

class KeptUmList {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Fetch = std::function<bool(std::vector<UM_BASIC_INFO>&, DWORD*)>;
  using Generation = std::function<uint64_t()>;  // which server answers

  KeptUmList(Fetch fetch, Clock clock, Generation generation,
             std::chrono::steady_clock::duration keep);
  KeptUmList(const KeptUmList&) = delete;
  KeptUmList& operator=(const KeptUmList&) = delete;

  // What fetch gives (its result, code and list), from the kept copy while
  // it is fresh.
  bool Get(std::vector<UM_BASIC_INFO>& vtList, DWORD* pdwError);
  void Forget();

 private:
  Fetch m_fetch;
  Clock m_clock;
  Generation m_generation;
  std::chrono::steady_clock::duration m_keep;
  std::mutex m_mutex;
  bool m_bKept = false;
  std::chrono::steady_clock::time_point m_read;
  uint64_t m_qwGeneration = 0;
  bool m_bResult = false;
  DWORD m_dwCode = 0;
  std::vector<UM_BASIC_INFO> m_vtList;
};

}  // namespace orvaltum

// GetUMBasicInfoList through the process's kept list (the rule above).
bool GetKeptUMBasicInfoList(std::vector<UM_BASIC_INFO>& vtUmList, DWORD* pdwError);
// Called by every write of um_master in this library.
void ForgetKeptUMBasicInfoList();

// Forgets the kept list when a write of um_master ends, whichever way: a
// read that ran during the write may have kept the list as it was before.
class ForgetKeptUmListOnExit {
 public:
  ForgetKeptUmListOnExit() = default;
  ForgetKeptUmListOnExit(const ForgetKeptUmListOnExit&) = delete;
  ForgetKeptUmListOnExit& operator=(const ForgetKeptUmListOnExit&) = delete;
  ~ForgetKeptUmListOnExit() { ForgetKeptUMBasicInfoList(); }
};

#endif
