// Makes the GUID source fail for a scope, so tests can show that a write
// that needs a new GUID fails cleanly and writes nothing.
//
// guid_failure.cpp defines CoCreateGuid in the test program itself; code the
// program links statically (the libraries' _core targets) binds to it, and
// it hands every other call to the platform's own.
#ifndef ORV_TESTS_SUPPORT_GUID_FAILURE_H
#define ORV_TESTS_SUPPORT_GUID_FAILURE_H

namespace orvtest {

class ScopedGuidFailure {
 public:
  ScopedGuidFailure();
  ~ScopedGuidFailure();
  ScopedGuidFailure(const ScopedGuidFailure&) = delete;
  ScopedGuidFailure& operator=(const ScopedGuidFailure&) = delete;
};

}  // namespace orvtest

#endif
