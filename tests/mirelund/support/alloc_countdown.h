// The count of a thread's allocations until the one that is to fail, which
// both allocation-failure switches keep (alloc_failure.h for the program's
// own allocations, client_alloc_failure.h for the client library's).
#ifndef MIRELUND_TEST_ALLOC_COUNTDOWN_H
#define MIRELUND_TEST_ALLOC_COUNTDOWN_H

namespace mirelund_test {

class AllocationCountdown {
 public:
  // The allocation of index nIndex (0 is the next one) is to fail.
  void Arm(long nIndex) {
    m_bFired = false;
    m_nAllowed = nIndex;
  }
  // Stops the count; true when an allocation was made to fail.
  bool Disarm() {
    m_nAllowed = -1;
    return m_bFired;
  }
  // Counts one allocation; true for the one that is to fail, which also
  // disarms.
  bool FailsNow() {
    if (m_nAllowed < 0) return false;
    if (m_nAllowed > 0) {
      --m_nAllowed;
      return false;
    }
    m_nAllowed = -1;
    m_bFired = true;
    return true;
  }

 private:
  long m_nAllowed = -1;  // -1: disarmed
  bool m_bFired = false;
};

}  // namespace mirelund_test

#endif
